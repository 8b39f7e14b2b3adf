/*
 * Lets the user pick a day on three wheels for year, month and day, showing it in a time zone and
 * keeping it within optional earliest and latest instants. rebuildRows builds the wheel labels
 * from the locale and the range of years, orders the wheels as the locale writes a short date, and
 * lays them out. showDay selects the rows and limits which months and days can be chosen.
 * wheelTurned reads all three wheels back into a day, keeps it within bounds and emits dateChanged
 * when the day changes. The time of day is kept aside and joined back to the day in date().
 */
#include "DatePicker.h"

#include "PickerView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>

namespace uikit {

namespace {
constexpr int kYearsWithoutBound = 50;   // how far the year wheel reaches past the date without a bound
// Without a minimum, the year wheel starts no later than this year.
constexpr int kEarliestYear = 1970;

bool writesUnits(const QLocale& locale)
{
    // These two languages label the wheels with numbers followed by unit characters instead of
    // plain numbers and month names.
    return locale.language() == QLocale::Chinese || locale.language() == QLocale::Japanese;
}
}   // namespace

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent)
{
    for (int i = 0; i < 3; ++i) {
        m_wheels[i] = new PickerView(this);
        // Turning any wheel leads to wheelTurned, which rereads all three.
        connect(m_wheels[i], &PickerView::didSelectRow, this, &DatePicker::wheelTurned);
    }
    m_wheels[Year]->setObjectName(QStringLiteral("yearWheel"));
    m_wheels[Month]->setObjectName(QStringLiteral("monthWheel"));
    m_wheels[Day]->setObjectName(QStringLiteral("dayWheel"));
    setFocusPolicy(Qt::StrongFocus);
    // The day wheel takes the focus at first; moveFocus later moves the proxy to the wheel last
    // used.
    setFocusProxy(m_wheels[Day]);
    const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(m_zone);
    m_day = now.date();
    m_time = now.time();
    // The day is not yet held within bounds; rebuildRows does that.
    rebuildRows();
}

QSize DatePicker::sizeHint() const
{
    return {320, PickerView::kDefaultHeight};
}

void DatePicker::setTimeZone(const QTimeZone& zone)
{
    // An invalid zone or the same zone changes nothing.
    if (!zone.isValid() || zone == m_zone)
        return;
    // The moment stays the same while its day and time are read again in the new zone. For
    // example, 23:00 UTC shown in a zone two hours ahead becomes 01:00 on the next day.
    const QDateTime instant = date();
    m_zone = zone;
    const QDateTime there = instant.toTimeZone(m_zone);
    m_day = there.date();
    m_time = there.time();
    rebuildRows();
}

void DatePicker::setMinimumDate(const QDateTime& date)
{
    m_min = date;
    // The bounds set the year rows and clamp the day, so every change rebuilds the wheels. An
    // invalid value means no bound.
    rebuildRows();
}

void DatePicker::setMaximumDate(const QDateTime& date)
{
    m_max = date;
    rebuildRows();
}

void DatePicker::setDate(const QDateTime& date, bool animated)
{
    if (!date.isValid())
        return;
    const QDateTime there = date.toTimeZone(m_zone);
    m_time = there.time();
    // The year range is saved before clamping to decide whether the year rows still fit the new
    // day.
    const int firstYear = m_firstYear;
    const int lastYear = m_lastYear;
    m_day = heldWithinBounds(there.date());
    // A year outside the current wheel needs new rows; otherwise the wheels only turn.
    if (m_day.year() < firstYear || m_day.year() > lastYear)
        rebuildRows();
    else
        showDay(m_day, animated);
}

QDateTime DatePicker::date() const
{
    QDateTime chosen(m_day, m_time, m_zone);
    // The time is clamped here as well. On the minimum's day, an earlier time of day returns the
    // minimum itself.
    if (m_max.isValid() && chosen > m_max)
        chosen = m_max;
    if (m_min.isValid() && chosen < m_min)
        chosen = m_min;
    return chosen;
}

QDate DatePicker::minimumDay() const
{
    // The bound's calendar day is taken in the picker's zone; the result is invalid when there is
    // no bound.
    return m_min.isValid() ? m_min.toTimeZone(m_zone).date() : QDate();
}

QDate DatePicker::maximumDay() const
{
    return m_max.isValid() ? m_max.toTimeZone(m_zone).date() : QDate();
}

QDate DatePicker::heldWithinBounds(const QDate& day) const
{
    QDate held = day;
    const QDate latest = maximumDay();
    const QDate earliest = minimumDay();
    if (latest.isValid() && held > latest)
        held = latest;
    if (earliest.isValid() && held < earliest)
        held = earliest;
    return held;
}

void DatePicker::rebuildRows()
{
    m_day = heldWithinBounds(m_day);
    const QDate earliest = minimumDay();
    const QDate latest = maximumDay();
    // With no bounds and the day in year Y, the wheel runs from min(1970, Y) to max(Y, first year)
    // + 50.
    m_firstYear = earliest.isValid() ? earliest.year() : qMin(kEarliestYear, m_day.year());
    m_lastYear = latest.isValid() ? latest.year() : qMax(m_day.year(), m_firstYear) + kYearsWithoutBound;
    if (m_lastYear < m_firstYear)
        m_lastYear = m_firstYear;   // bounds the wrong way round: one year

    const QLocale here = locale();
    const bool units = writesUnits(here);
    QStringList years;
    for (int y = m_firstYear; y <= m_lastYear; ++y)
        years << (units ? QStringLiteral("%1年").arg(y) : QString::number(y));
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << (units ? QStringLiteral("%1月").arg(m) : here.monthName(m, QLocale::ShortFormat));
    QStringList days;
    // The day wheel always has 31 rows; showDay disables those past the month's end.
    for (int d = 1; d <= 31; ++d)
        days << (units ? QStringLiteral("%1日").arg(d) : QString::number(d));
    m_wheels[Year]->setItems(years);
    m_wheels[Month]->setItems(months);
    m_wheels[Day]->setItems(days);

    // Left to right as the locale writes a short date.
    const QString pattern = here.dateFormat(QLocale::ShortFormat);
    // A letter missing from the pattern gives -1 and sorts first. The stable sort keeps ties in
    // year, month, day order.
    QList<std::pair<qsizetype, Component>> places{
        {pattern.indexOf(QLatin1Char('y')), Year},
        {pattern.indexOf(QLatin1Char('M')), Month},
        {pattern.indexOf(QLatin1Char('d')), Day},
    };
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_order.clear();
    for (const auto& place : places)
        m_order << place.second;
    layoutWheels();
    // New items need the rows selected again.
    showDay(m_day, false);
}

void DatePicker::layoutWheels()
{
    // The year needs the most room; month names and days share the rest.
    const int yearWidth = width() * 38 / 100;
    // Any rounding leftover goes to the last wheel. With width 320 the year gets 121 and the
    // others 99 each, and the last wheel takes the rest, for example 122 for a year placed last.
    const int otherWidth = (width() - yearWidth) / 2;
    int x = 0;
    for (int i = 0; i < m_order.size(); ++i) {
        const Component c = m_order.at(i);
        int w = c == Year ? yearWidth : otherWidth;
        if (i == m_order.size() - 1)
            w = width() - x;
        m_wheels[c]->setGeometry(x, 0, w, height());
        x += w;
    }
    // Tab goes left to right.
    for (int i = 0; i + 1 < m_order.size(); ++i)
        setTabOrder(m_wheels[m_order.at(i)], m_wheels[m_order.at(i + 1)]);
}

void DatePicker::showDay(const QDate& day, bool animated)
{
    m_day = day;
    const QDate earliest = minimumDay();
    const QDate latest = maximumDay();
    const int y = day.year();
    const int m = day.month();
    const bool firstMonthOfRange = earliest.isValid() && y == earliest.year() && m == earliest.month();
    const bool lastMonthOfRange = latest.isValid() && y == latest.year() && m == latest.month();
    // In a bound's year, months before the earliest or after the latest month cannot be chosen.
    m_wheels[Month]->setEnabledRange(earliest.isValid() && y == earliest.year() ? earliest.month() - 1 : 0,
                                     latest.isValid() && y == latest.year() ? latest.month() - 1 : 11);
    // Days past the end of the month are disabled, as are days beyond a bound within the bound's
    // own month. For example, with a latest day of 15, rows 0 to 14 stay enabled.
    m_wheels[Day]->setEnabledRange(firstMonthOfRange ? earliest.day() - 1 : 0,
                                   qMin(day.daysInMonth(), lastMonthOfRange ? latest.day() : 31) - 1);
    m_wheels[Year]->selectRow(y - m_firstYear, animated);
    m_wheels[Month]->selectRow(m - 1, animated);
    m_wheels[Day]->selectRow(day.day() - 1, animated);
}

void DatePicker::wheelTurned()
{
    const int y = m_firstYear + m_wheels[Year]->selectedRow();
    const int m = m_wheels[Month]->selectedRow() + 1;
    const QDate firstOfMonth(y, m, 1);
    // Nothing happens when the year and month do not form a valid date.
    if (!firstOfMonth.isValid())
        return;
    // A day the month does not have becomes its last day; a day out of bounds the nearest bound.
    const int d = qMin(m_wheels[Day]->selectedRow() + 1, firstOfMonth.daysInMonth());
    // For example, 31 on the day wheel with April chosen becomes 30.
    const QDate day = heldWithinBounds(QDate(y, m, d));
    const QDate before = m_day;
    showDay(day, true);
    // This compares with the day before showDay overwrote it, so only a change of day emits
    // dateChanged.
    if (day != before)
        emit dateChanged(date());
}

void DatePicker::moveFocus(int step)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_order.size(); ++i)
        if (m_wheels[m_order.at(i)]->hasFocus())
            at = i;
    // With no wheel focused, the move starts from the day wheel.
    if (at < 0)
        at = m_order.indexOf(Day);
    // Steps wrap around: from the last wheel, a step of 1 goes to the first.
    const qsizetype next = (at + step + m_order.size()) % m_order.size();
    PickerView* wheel = m_wheels[m_order.at(next)];
    setFocusProxy(wheel);   // the focus comes back to the wheel last used
    wheel->setFocus(Qt::TabFocusReason);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
        moveFocus(1);
        break;
    default:
        // Other keys are ignored, so the parent widget receives them.
        event->ignore();
        return;
    }
    event->accept();
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // moveFocus wraps around, so Tab and Backtab cycle among the wheels and returning true keeps
    // the focus inside the picker.
    moveFocus(next ? 1 : -1);
    return true;
}

void DatePicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutWheels();
}

void DatePicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Labels and wheel order depend on the locale, so a locale change rebuilds them.
    if (event->type() == QEvent::LocaleChange)
        rebuildRows();
}

}   // namespace uikit
