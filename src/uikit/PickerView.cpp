/*
 * Draws a list of texts as a turning drum and lets a person turn it to choose one. All movement is
 * one number, m_offset, the points turned from row 0 to the band; painting turns each row's
 * distance from it into an angle on a circle. A drag writes m_offset directly. Keys, the wheel,
 * taps and the end of a drag go through comeToRest, which fixes m_selected at once and animates
 * the "offset" property there. didSelectRow is sent only from comeToRest, and only for a person's
 * turn that changed the row.
 */
#include "PickerView.h"

#include "Animation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <cmath>

namespace uikit {

namespace {
constexpr qreal kHalfTurn = 1.5;       // radians from the band at which a row is out of sight
constexpr int kDragThreshold = 4;      // points a press may wander and still be a tap
constexpr qreal kCoastSeconds = 0.3;   // how far a flick carries: its speed times this
constexpr int kStepMs = 150;           // one row by key or wheel notch
constexpr int kRestingSpeedMs = 100;   // a finger that rested this long before lifting has no speed
constexpr qreal kRubberBand = 0.4;     // how much of a drag past the ends moves the wheel
const QColor kBandLine(200, 199, 204);
const QColor kFocusBand(56, 144, 209, 28);
}   // namespace

PickerView::PickerView(QWidget* parent)
    : QWidget(parent)
{
    // The paint event fills the whole rect white, so Qt need not erase the background first.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setPixelSize(20);
    setFont(f);
}

void PickerView::setItems(const QStringList& items)
{
    // Stop a running slide first, or it keeps writing an offset meant for the old rows. Example:
    // row 7 selected and 3 new items gives row 2 and offset 72; an empty list gives -1 and offset
    // 0.
    stopAnimation();
    m_items = items;
    if (m_items.isEmpty())
        m_selected = -1;
    else
        m_selected = qBound(0, m_selected, int(m_items.size()) - 1);
    m_offset = qMax(0, m_selected) * qreal(kRowHeight);
    update();
}

void PickerView::selectRow(int row, bool animated)
{
    if (m_items.isEmpty())
        return;
    // The animated path lands on the nearest enabled row without a signal; the direct path keeps
    // the bounded row as given.
    row = qBound(0, row, numberOfRows() - 1);
    if (animated) {
        comeToRest(row, 300, false);
        return;
    }
    stopAnimation();
    m_selected = row;
    setOffset(row * qreal(kRowHeight));
}

void PickerView::setEnabledRange(int first, int last)
{
    // The selected row is not moved here; only the grey drawing changes.
    if (first == m_first && last == m_last)
        return;
    m_first = first;
    m_last = last;
    update();
}

bool PickerView::isRowEnabled(int row) const
{
    // m_last starts at INT_MAX, so by default every row passes.
    return row >= 0 && row < numberOfRows() && row >= m_first && row <= m_last;
}

int PickerView::enabledFirst() const
{
    // Clamped into the rows: with 10 rows, a range of 3..INT_MAX gives 3..9.
    return qBound(0, m_first, qMax(0, numberOfRows() - 1));
}

int PickerView::enabledLast() const
{
    return qBound(0, m_last, qMax(0, numberOfRows() - 1));
}

int PickerView::nearestEnabled(int row) const
{
    const int first = enabledFirst();
    const int last = enabledLast();
    // Only a range given back to front, such as 6..3, leaves first above last; then every row
    // counts.
    if (first > last)
        return qBound(0, row, numberOfRows() - 1);
    return qBound(first, row, last);
}

bool PickerView::isTurning() const
{
    return m_dragging || (m_animation && m_animation->state() == QAbstractAnimation::Running);
}

void PickerView::turnBy(int rows)
{
    // While a finger drags, it alone moves the offset.
    if (m_items.isEmpty() || rows == 0 || m_dragging)
        return;
    comeToRest(m_selected + rows, kStepMs, true);
}

void PickerView::stopAnimation()
{
    if (m_animation)
        m_animation->stop();   // deletes itself
    m_animation = nullptr;
}

void PickerView::comeToRest(int row, int ms, bool byPerson)
{
    if (m_items.isEmpty())
        return;
    // Bound first, then pulled into the enabled range: with rows 2..5 enabled, row 8 becomes 5.
    // m_selected is set before the slide, so selectedRow reports the target while it coasts.
    row = nearestEnabled(qBound(0, row, numberOfRows() - 1));
    const bool changed = row != m_selected;
    m_selected = row;
    stopAnimation();
    const qreal to = row * qreal(kRowHeight);
    // Adding 1 keeps qFuzzyCompare usable near zero. Already at the target, no animation starts.
    if (!qFuzzyCompare(m_offset + 1, to + 1))
        m_animation = animate(this, "offset", m_offset, to, ms, QEasingCurve::OutCubic, this);
    if (byPerson && changed)
        emit didSelectRow(row);
}

void PickerView::setOffset(qreal offset)
{
    m_offset = offset;
    update();
}

qreal PickerView::radius() const
{
    // At least a row height. The default height of 216 gives 108.
    return qMax<qreal>(kRowHeight, height() / 2.0);
}

int PickerView::rowAt(qreal y) const
{
    // Inverts painting, where y = centre + r·sin(angle). Example: height 216, offset 72, y 162
    // gives sine 0.5 and an arc of 56.5, and (72+56.5)/36 rounds to row 4.
    const qreal sine = (y - height() / 2.0) / radius();
    if (sine <= -1 || sine >= 1)
        return -1;
    const qreal arc = std::asin(sine) * radius();
    const int row = int(std::lround((m_offset + arc) / kRowHeight));
    return row >= 0 && row < numberOfRows() ? row : -1;
}

QPointF PickerView::centreOfRow(int row) const
{
    // Measured at the current offset, so it is only right once the wheel rests.
    const qreal angle = (row * qreal(kRowHeight) - m_offset) / radius();
    if (row < 0 || row >= numberOfRows() || std::abs(angle) >= kHalfTurn)
        return {};
    return {width() / 2.0, height() / 2.0 + radius() * std::sin(angle)};
}

// ---- drawing -----------------------------------------------------------------------------------

void PickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal centre = height() / 2.0;
    const QRectF band(0, centre - kRowHeight / 2.0, width(), kRowHeight);
    if (hasFocus())
        p.fillRect(band, kFocusBand);

    // The rows lie on a turning drum: further from the band they come closer together, flatter
    // and paler.
    const qreal r = radius();
    const qreal reach = r * kHalfTurn;
    // Only rows within reach of the offset are visited. Example: r 108, reach 162, offset 72 gives
    // rows 0 to 7.
    const int first = qMax(0, int(std::floor((m_offset - reach) / kRowHeight)));
    const int last = qMin(numberOfRows() - 1, int(std::ceil((m_offset + reach) / kRowHeight)));
    const QFontMetricsF metrics(font());
    const qreal textWidth = qMax<qreal>(0, width() - 16);
    for (int row = first; row <= last; ++row) {
        const qreal arc = row * qreal(kRowHeight) - m_offset;
        const qreal angle = arc / r;
        if (std::abs(angle) >= kHalfTurn)
            continue;
        // cos is 1 on the band and about 0.07 at the edge of sight, so rows flatten towards the
        // edges.
        const qreal squash = std::cos(angle);
        const bool inBand = std::abs(arc) < kRowHeight / 2.0;
        QColor colour;
        if (!isRowEnabled(row))
            colour = QColor(196, 196, 200);
        else if (inBand)
            colour = QColor(17, 17, 17);
        else
            colour = QColor(110, 110, 115);
        // Example: an angle of 1.0 rad gives cos 0.54 and an alpha factor of 0.655. It never falls
        // below 0.25.
        colour.setAlphaF(float(qBound(0.25, 0.25 + 0.75 * squash, 1.0)) * colour.alphaF());

        p.save();
        // The text rect is centred on the origin, so the squash flattens each row about its own
        // centre.
        p.translate(width() / 2.0, centre + r * std::sin(angle));
        p.scale(1.0, squash);
        p.setPen(colour);
        const QString text = metrics.elidedText(m_items.at(row), Qt::ElideRight, textWidth);
        p.drawText(QRectF(-textWidth / 2, -kRowHeight / 2.0, textWidth, kRowHeight), Qt::AlignCenter, text);
        p.restore();
    }

    // The band lines are drawn after the rows so they stay on top.
    p.setPen(QPen(kBandLine, 1));
    p.drawLine(QPointF(0, band.top() + 0.5), QPointF(width(), band.top() + 0.5));
    p.drawLine(QPointF(0, band.bottom() - 0.5), QPointF(width(), band.bottom() - 0.5));
}

// ---- input ---------------------------------------------------------------------------------------

qint64 PickerView::millisecondsSinceLastMove(const QInputEvent* event)
{
    // The window system's times of the events, when it gives them: the speed of the finger, not
    // of the event loop that delivers its moves.
    const quint64 stamp = event->timestamp();
    // Restarted on every call, so the wall-clock fallback always measures the last interval.
    // Stamps that are missing or go backwards fall back to it.
    const qint64 wallClock = m_moveClock.restart();
    const quint64 last = m_lastStamp;
    m_lastStamp = stamp;
    if (stamp != 0 && last != 0 && stamp >= last)
        return qint64(stamp - last);
    return wallClock;
}

void PickerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_items.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    // A finger on a coasting wheel holds it where it is.
    m_pressStoppedTurn = m_animation && m_animation->state() == QAbstractAnimation::Running;
    stopAnimation();
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    m_lastY = m_pressPos.y();
    m_velocity = 0;
    m_moveClock.start();
    // The first move after the press is timed from the press.
    m_lastStamp = event->timestamp();
}

void PickerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    if (!m_dragging) {
        // A press may wander 4 points, counted horizontally plus vertically, and still be a tap.
        if ((pos - m_pressPos).manhattanLength() <= kDragThreshold)
            return;
        m_dragging = true;
    }
    const qreal dy = pos.y() - m_lastY;
    const qint64 ms = millisecondsSinceLastMove(event);
    // Smoothed speed. Example: dy -12 in 16 ms is -750 pts/s, which blends with 0 to give -450. A
    // zero interval is skipped so there is no division by zero.
    if (ms > 0)
        m_velocity = 0.6 * (dy * 1000.0 / ms) + 0.4 * m_velocity;
    m_lastY = pos.y();
    // The rows follow the finger; past either end the drum gives way reluctantly.
    const qreal end = (numberOfRows() - 1) * qreal(kRowHeight);
    const bool beyond = m_offset < 0 || m_offset > end;
    // A finger moving down lowers the offset and brings earlier rows in. Past either end, only 0.4
    // of the move counts.
    setOffset(m_offset - dy * (beyond ? kRubberBand : 1.0));
}

void PickerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // A finger that rested over 100 ms before lifting has no speed. Example: offset 144 and
        // -600 pts/s coast to 324, which is row 9. The travel of 180 gives 600 ms, bounded to
        // 180..900.
        const qreal speed = millisecondsSinceLastMove(event) > kRestingSpeedMs ? 0.0 : m_velocity;
        const qreal coastTo = m_offset - speed * kCoastSeconds;
        const int row = int(std::lround(coastTo / kRowHeight));
        const qreal travel = std::abs(qBound(0, row, numberOfRows() - 1) * qreal(kRowHeight) - m_offset);
        comeToRest(row, qBound(180, int(150 + travel * 2.5), 900), true);
        return;
    }
    // A wheel stopped by the finger settles on the row nearest to where it was held.
    if (m_pressStoppedTurn) {
        // Rounds to the row nearest to where the finger held the wheel.
        comeToRest(int(std::lround(m_offset / kRowHeight)), 200, true);
        return;
    }
    // A tap: the row tapped turns in; a tap on the band leaves the wheel where it is.
    const int row = rowAt(event->position().y());
    if (row >= 0 && isRowEnabled(row))
        comeToRest(row, 250, true);
    else
        comeToRest(m_selected, 250, false);
}

void PickerView::wheelEvent(QWheelEvent* event)
{
    if (m_items.isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    // Still accepted, so the wheel event does not reach the screen below.
    if (m_pressed)
        return;   // the finger owns the wheel
    // Away from the reader (up) is the row before, as when scrolling a list.
    int rows = 0;
    if (!event->pixelDelta().isNull()) {
        // The remainder carries over, since int truncates toward zero: 50 px turns one row and
        // leaves 14. For angles, 120 is one notch, so two 60s make one row.
        m_wheelPixels += event->pixelDelta().y();
        rows = int(m_wheelPixels / kRowHeight);
        m_wheelPixels -= rows * qreal(kRowHeight);
    } else {
        m_wheelAngle += event->angleDelta().y();
        rows = m_wheelAngle / 120;
        m_wheelAngle -= rows * 120;
    }
    // Counts from m_selected, so notches during a slide add to its target.
    turnBy(-rows);
}

void PickerView::keyPressEvent(QKeyEvent* event)
{
    if (m_items.isEmpty()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        turnBy(-1);
        break;
    case Qt::Key_Down:
        turnBy(1);
        break;
    case Qt::Key_PageUp:
        turnBy(-kPageRows);
        break;
    case Qt::Key_PageDown:
        turnBy(kPageRows);
        break;
    case Qt::Key_Home:
        // Home and End pass through comeToRest, so they stop at the enabled ends and signal a
        // change.
        if (!m_dragging)
            comeToRest(enabledFirst(), kStepMs * 2, true);
        break;
    case Qt::Key_End:
        if (!m_dragging)
            comeToRest(enabledLast(), kStepMs * 2, true);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void PickerView::focusInEvent(QFocusEvent* event)
{
    // Repaints so the focus band appears or goes.
    QWidget::focusInEvent(event);
    update();
}

void PickerView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

}   // namespace uikit
