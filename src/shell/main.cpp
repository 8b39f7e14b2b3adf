#include "AppDelegate.h"
#include "Application.h"
#include "DeploymentConfig.h"
#include "KorvaneResources.h"
#include "LaunchOptions.h"
#include "ScreenshotRecorder.h"
#include "ServerConfig.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // The command line is read before the application exists: --help and mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "korvane-merchant: %s\n%s", qPrintable(options.error), qPrintable(LaunchOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(LaunchOptions::usage()), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationName(QStringLiteral("korvane-merchant"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    if (!options.server.isEmpty())
        ServerConfig::setServerRoot(options.server);
    if (!options.settingsFile.isEmpty())
        uikit::UserDefaults::setStorageFile(options.settingsFile);
    if (!options.hotline.isEmpty())
        DeploymentConfig::setHotline(options.hotline);
    uikit::Application::setScreenSize(options.screen);
    initKorvaneResources();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunchingWithOptions();

    std::unique_ptr<ScreenshotRecorder> recorder;
    if (!options.screenshotDir.isEmpty()) {
        recorder = std::make_unique<ScreenshotRecorder>(delegate.window(), options.screenshotDir);
        std::fprintf(stderr, "korvane-merchant: screenshots go to %s\n", qPrintable(recorder->directory()));
    }

    const int status = QApplication::exec();
    uikit::UserDefaults::standardUserDefaults().synchronize();
    return status;
}
