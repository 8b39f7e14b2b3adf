#pragma once

#include <QObject>
#include <QPointer>

#include "Window.h"

// Creates the main window at launch and shows the launch screen in it.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kJournalNoticeTag = 60;
    static constexpr int kJournalReopenedTag = 62;
    // The preference that keeps the last zoom, in percent.
    static const QString kZoomKey;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    uikit::Window* window() const { return m_window; }

    // The zoom to start at (--zoom); 0, the default, starts at the one kept in the preferences.
    void setStartZoom(int percent) { m_startZoom = percent; }

    bool applicationDidFinishLaunchingWithOptions();
    // Opens the redemption journal and tells the employee, in an alert over the first screen,
    // when it cannot be used or written ("本次运行不记录核销"), when an ended run left consumes
    // without an answer, and, later, when the file was deleted or replaced and opened again.
    void openRedemptionJournal(const QString& path);
    // Loads what the screens after the launch screen need first (the font database, the Chinese
    // font, the tab bar's pictures), while the launch screen waits before signing in.
    static void prepareNextScreens();

private:
    void setUpZoom();

    QPointer<uikit::Window> m_window;
    int m_startZoom = 0;
};
