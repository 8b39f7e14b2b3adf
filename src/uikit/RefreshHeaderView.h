#pragma once

#include "RefreshBaseView.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

class QLabel;

// The control above a list's first row: pulled down past its height and let go, it calls its
// action and stays in view until endRefreshing(). Shows when the list was last reloaded; that
// time is kept in the preferences, shared by every header of the application.
class RefreshHeaderView : public RefreshBaseView {
    Q_OBJECT
public:
    // Preference key of the last reload's time.
    static constexpr const char* kLastUpdateTimeKey = "RefreshHeaderView";

    explicit RefreshHeaderView(QWidget* parent = nullptr);

    QDateTime lastUpdateTime() const { return m_lastUpdateTime; }
    // Stores the time, writes it to the preferences at once and shows it.
    void setLastUpdateTime(const QDateTime& time);
    QLabel* lastUpdateTimeLabel() const { return m_lastUpdateTimeLabel; }
    void updateTimeLabel();

    // The clock and the time zone the label is read in; tests pin them. A null function gives
    // the system clock back, an invalid zone the system zone.
    static void setCurrentTimeFunction(std::function<QDateTime()> now);
    static QDateTime currentTime();
    static void setTimeZone(const QTimeZone& zone);
    static QTimeZone timeZone();

protected:
    void didAttach() override;
    void stateDidChange(State oldState, State newState) override;
    void layoutControls() override;

private:
    void adjustStateWithContentOffset();

    QLabel* m_lastUpdateTimeLabel = nullptr;
    QDateTime m_lastUpdateTime;
};
