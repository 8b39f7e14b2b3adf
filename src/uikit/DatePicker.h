#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <QTimeZone>
#include <QWidget>

namespace uikit {

class PickerView;

// A chooser of calendar days made of three wheels, year, month and day, in the order the
// widget's locale writes dates (year first for Chinese), for the days of one time zone. Days
// outside the minimum and maximum dates are grey and the wheels turn back from them; so are the
// days a month does not have.
//
// Keyboard: Up/Down turn the wheel that has the focus (the day wheel at first), Left/Right move
// the focus between the wheels (Tab too, except in a modal overlay, which keeps Tab from
// taking the focus out of it); other keys go on to the parent.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum Component { Year, Month, Day };

    explicit DatePicker(QWidget* parent = nullptr);

    // The zone whose days the wheels show; the device's zone unless set. The chosen instant stays.
    void setTimeZone(const QTimeZone& zone);
    QTimeZone timeZone() const { return m_zone; }

    // The earliest and latest instants that may be chosen; an invalid one sets no bound.
    void setMinimumDate(const QDateTime& date);
    void setMaximumDate(const QDateTime& date);

    // Shows the day of `date` in the zone and keeps its time of day; held within the bounds.
    void setDate(const QDateTime& date, bool animated = false);
    // The day chosen, at the time of day of the date last set, held within the bounds.
    QDateTime date() const;
    // The day the wheels show (in the zone).
    QDate calendarDate() const { return m_day; }

    PickerView* wheel(Component component) const { return m_wheels[component]; }
    // The wheels from left to right.
    QList<Component> componentOrder() const { return m_order; }

    QSize sizeHint() const override;

signals:
    // A person turned the wheels to another day.
    void dateChanged(const QDateTime& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QDate minimumDay() const;
    QDate maximumDay() const;
    QDate heldWithinBounds(const QDate& day) const;
    void rebuildRows();
    void layoutWheels();
    void showDay(const QDate& day, bool animated);
    void wheelTurned();
    void moveFocus(int step);

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QDateTime m_min;
    QDateTime m_max;
    QDate m_day;
    QTime m_time;
    int m_firstYear = 0;
    int m_lastYear = 0;
    PickerView* m_wheels[3] = {};
    QList<Component> m_order;
};

}   // namespace uikit
