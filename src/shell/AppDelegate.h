#pragma once

#include <QObject>
#include <QPointer>

#include "Window.h"

// Creates the main window at launch and shows the launch screen in it.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    static constexpr int kJournalNoticeTag = 60;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    uikit::Window* window() const { return m_window; }

    bool applicationDidFinishLaunchingWithOptions();
    // Opens the redemption journal and tells the employee, in an alert over the first screen,
    // when it cannot be used or when the last run left consumes without an answer.
    void openRedemptionJournal(const QString& path);

private:
    QPointer<uikit::Window> m_window;
};
