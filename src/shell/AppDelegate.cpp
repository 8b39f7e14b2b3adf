#include "AppDelegate.h"

#include "KVWAReminderClass.h"
#include "RedemptionJournal.h"

#include <QApplication>
#include <QFontMetrics>

#include <cstdio>

#include "Application.h"
#include "LoginViewController.h"
#include "Resources.h"
#include "RootViewController.h"
#include "UserDefaults.h"
#include "Window.h"
#include "Zoom.h"
#include "welcomeViewController.h"

const QString AppDelegate::kZoomKey = QStringLiteral("ZoomPercent");

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    delete m_window.data();
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions()
{
    // A successful manual login replaces everything with a fresh root of tabs.
    LoginViewController::setRootViewControllerFactory([] { return new RootViewController; });

    // Before the window is shown, so it opens at its zoomed size.
    setUpZoom();
    m_window = new uikit::Window;
    uikit::Zoom::instance()->installShortcuts(m_window);
    m_window->setWindowTitle(QStringLiteral("Korvane 商户"));
    QPalette p = m_window->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(p);
    m_window->setRootViewController(new welcomeViewController);
    m_window->makeKeyAndVisible();
    return true;
}

void AppDelegate::setUpZoom()
{
    uikit::Zoom* zoom = uikit::Zoom::instance();
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    const int kept = defaults.objectForKey(kZoomKey).toInt();
    zoom->setPercent(m_startZoom ? m_startZoom : uikit::Zoom::isStep(kept) ? kept : uikit::Zoom::kDefault);
    // Only a change the employee makes is kept; --zoom is for this run.
    connect(zoom, &uikit::Zoom::percentChanged, this, [](int percent) {
        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(percent, kZoomKey);
        defaults.synchronize();
    });
}

void AppDelegate::prepareNextScreens()
{
    // The launch screen is a picture; the login screen or the first tab after it is the first to
    // draw text, and the first text makes fontconfig read its configuration and caches and Qt
    // list every font, the largest part of the time from signing in to the first tab. The tab
    // pictures are drawn from SVG (with text) once and then kept in the picture cache. Done
    // here, in the launch screen's wait, neither is on that path.
    QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("商户"));
    for (const auto& [normal, selected] : RootViewController::tabPictureNames()) {
        uikit::imageNamed(normal);
        uikit::imageNamed(selected);
    }
}

void AppDelegate::openRedemptionJournal(const QString& path)
{
    RedemptionJournal& journal = RedemptionJournal::shared();
    QString notice;
    if (!journal.open(path)) {
        std::fprintf(stderr, "korvane-merchant: redemption journal not used: %s\n", qPrintable(journal.problem()));
        notice = QStringLiteral("核销记录无法使用：%1。本次运行不记录核销。").arg(journal.problem());
    } else if (!journal.isRecording()) {
        std::fprintf(stderr, "korvane-merchant: redemption journal cannot be written: %s\n",
                     qPrintable(journal.recordingProblem()));
        notice = QStringLiteral("核销记录无法写入：%1。本次运行不记录核销。").arg(journal.recordingProblem());
    } else if (journal.unknownFromLastRun() > 0) {
        notice = QStringLiteral("上次运行有 %1 笔核销没有收到结果，请在“设置 › 核销记录”中核对。")
                     .arg(journal.unknownFromLastRun());
    }
    if (!notice.isEmpty())
        KVWAReminderClass::showAlertWithMessage(notice, {QStringLiteral("确定")}, kJournalNoticeTag, nullptr);
    // A file deleted or replaced under the running client is opened again; the employee hears once.
    connect(&journal, &RedemptionJournal::reopened, this, [](const QString& text) {
        KVWAReminderClass::showAlertWithMessage(text, {QStringLiteral("确定")}, kJournalReopenedTag, nullptr);
    });
}
