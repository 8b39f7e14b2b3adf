/*
 * Reads the command line and then takes one of three paths. It can print usage or an error with no
 * GUI, export the redemption journal as CSV with a non-GUI application, or start the windowed app.
 * Every error exit returns 2. The windowed path applies the options to the process-wide config
 * (server, preferences file, hotline, decoder, screen size, poll interval) before AppDelegate
 * launches. Opening the journal waits until after the first paint. The optional screenshot
 * recorder and the first-paint report are attached to the delegate's window, then the event loop
 * runs. Preferences are written once it ends.
 */
#include "AppDelegate.h"
#include "Application.h"
#include "DeploymentConfig.h"
#include "FileDialogs.h"
#include "FirstPaintReport.h"
#include "FrameDecoder.h"
#include "JournalCsv.h"
#include "KorvaneResources.h"
#include "LaunchOptions.h"
#include "PendingAppointmentWatcher.h"
#include "RedemptionJournal.h"
#include "RootViewController.h"
#include "ScreenshotRecorder.h"
#include "ServerConfig.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("korvane-merchant"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

int exportJournal(const LaunchOptions& options)
{
    // The same default journal path as the windowed path below.
    const QString path = options.journalFile.isEmpty() ? RedemptionJournal::defaultPath() : options.journalFile;
    RedemptionJournal& journal = RedemptionJournal::shared();
    if (!journal.openForReading(path)) {
        std::fprintf(stderr, "korvane-merchant: cannot read the journal: %s\n", qPrintable(journal.problem()));
        return 2;
    }
    // A missing bound becomes the widest date Qt accepts, so giving only --to exports everything
    // up to and including that day.
    const QDate from = options.exportFrom.isValid() ? options.exportFrom : QDate(1, 1, 1);
    const QDate to = options.exportTo.isValid() ? options.exportTo : QDate(9999, 12, 31);
    const QList<JournalEntry> entries = journal.entriesBetween(from, to);
    QString error;
    if (!JournalCsv::write(entries, options.exportJournal, &error)) {
        std::fprintf(stderr, "korvane-merchant: cannot write %s: %s\n", qPrintable(options.exportJournal),
                     qPrintable(error));
        return 2;
    }
    // The count goes to stderr, like the errors, so nothing is printed on stdout.
    std::fprintf(stderr, "korvane-merchant: %lld entries written to %s\n", static_cast<long long>(entries.size()),
                 qPrintable(options.exportJournal));
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    // The command line is read before the application exists: --help and mistakes need no display.
    QStringList arguments;
    // Arguments are decoded with the local 8-bit encoding; argv[0] stays first, as parse expects.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        // The error line comes first, then the full usage text.
        std::fprintf(stderr, "korvane-merchant: %s\n%s", qPrintable(options.error), qPrintable(LaunchOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(LaunchOptions::usage()), stdout);
        return 0;
    }

    // Checked before the export branch, so an unwritable screenshot folder also stops an export
    // run.
    if (!options.screenshotDir.isEmpty()) {
        QString error;
        if (!ScreenshotRecorder::prepareDirectory(options.screenshotDir, &error)) {
            std::fprintf(stderr, "korvane-merchant: --screenshot-dir %s cannot be written: %s\n",
                         qPrintable(options.screenshotDir), qPrintable(error));
            return 2;
        }
    }
    if (!options.exportJournal.isEmpty()) {
        // A report for the office: no window, no display needed.
        QCoreApplication app(argc, argv);
        nameApplication();
        return exportJournal(options);
    }

    QApplication app(argc, argv);
    nameApplication();
    uikit::installQtTranslations();

    // These overrides are set before the preferences check and before the delegate launches, so
    // both see them.
    if (!options.server.isEmpty())
        ServerConfig::setServerRoot(options.server);
    if (!options.settingsFile.isEmpty())
        uikit::UserDefaults::setStorageFile(options.settingsFile);
    // Before any window: preferences that cannot be kept are said now, not lost at the first login.
    QString settingsProblem;
    // Checks whichever file is now in effect: the one given with --settings-file or the default.
    if (!uikit::UserDefaults::checkStorageFile(uikit::UserDefaults::storageFile(), &settingsProblem)) {
        std::fprintf(stderr, "korvane-merchant: preferences %s\n", qPrintable(settingsProblem));
        return 2;
    }
    if (!options.hotline.isEmpty())
        DeploymentConfig::setHotline(options.hotline);
    if (!options.decoder.isEmpty())
        FrameDecoder::setDefaultBackend(*FrameDecoder::backendNamed(options.decoder));
    // Set before the resources and the delegate so the first window uses this size.
    uikit::Application::setScreenSize(options.screen);
    initKorvaneResources();

    // Always called: the default of 60 seconds applies when the option is not given, and 0 turns
    // polling off.
    PendingAppointmentWatcher::setDefaultInterval(options.appointmentPoll);

    AppDelegate delegate;
    delegate.setStartZoom(options.zoom);
    delegate.applicationDidFinishLaunchingWithOptions();
    // Opening the journal loads the SQL driver and reads the file: the launch screen does not need
    // it, and nothing is consumed before someone has signed in. Nor does it draw text or the tabs.
    const QString journalFile = options.journalFile.isEmpty() ? RedemptionJournal::defaultPath() : options.journalFile;
    // The delegate is captured by reference; it lives until main returns, which is after exec
    // ends. The path is captured by value.
    FirstPaintReport::afterFirstPaint(delegate.window(), [&delegate, journalFile] {
        delegate.openRedemptionJournal(journalFile);
        AppDelegate::prepareNextScreens();
    });

    // Declared after the application, so it is destroyed before it and removes its event filter
    // while qApp still exists.
    std::unique_ptr<ScreenshotRecorder> recorder;
    if (!options.screenshotDir.isEmpty()) {
        recorder = std::make_unique<ScreenshotRecorder>(delegate.window(), options.screenshotDir);
        std::fprintf(stderr, "korvane-merchant: screenshots go to %s\n", qPrintable(recorder->directory()));
    }

    // KORVANE_FIRST_PAINT_AFTER_SIGN_IN=1: the benchmark times the first tab that an automatic
    // sign-in shows instead of the launch screen.
    if (qEnvironmentVariable("KORVANE_FIRST_PAINT_AFTER_SIGN_IN") == QLatin1String("1"))
        FirstPaintReport::watch(delegate.window(), [window = delegate.window()] {
            return qobject_cast<RootViewController*>(window->rootViewController()) != nullptr;
        });
    else
        FirstPaintReport::watch(delegate.window());
    const int status = QApplication::exec();
    // Runs after the event loop returns, so preferences changed during the session are written at
    // quit.
    uikit::UserDefaults::standardUserDefaults().synchronize();
    return status;
}
