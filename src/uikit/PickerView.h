#pragma once

#include <climits>

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QInputEvent;
class QPropertyAnimation;

namespace uikit {

// One turning wheel of texts, as on a phone: the row under the band in the middle is the chosen
// one. A finger (a mouse drag) turns and flicks it, a tap on a row above or below the band turns
// that row in, the mouse wheel turns it a row a notch and Up/Down a row a key. Rows outside the
// enabled range are grey and the wheel never comes to rest on them.
//
// Keys the wheel has no use for (Enter, Escape, Left/Right) go on to its parent.
class PickerView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset)
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kDefaultHeight = 216;
    static constexpr int kPageRows = 5;   // PageUp/PageDown

    explicit PickerView(QWidget* parent = nullptr);

    // The selected row stays where it was when it still exists, else the last row.
    void setItems(const QStringList& items);
    QStringList items() const { return m_items; }
    int numberOfRows() const { return int(m_items.size()); }

    // Where the wheel rests, or where it is heading while it coasts; -1 without rows.
    int selectedRow() const { return m_selected; }
    // A program's choice: turns to `row` without telling didSelectRow.
    void selectRow(int row, bool animated);

    // Rows first..last (inclusive) may be chosen; every row when the range is reset.
    void setEnabledRange(int first, int last);
    bool isRowEnabled(int row) const;

    // A person's turn by `rows` (keys, the mouse wheel): stops at the ends of the enabled range
    // and tells didSelectRow when the row changed.
    void turnBy(int rows);

    // Still moving: a finger on it or coasting to its row.
    bool isTurning() const;

    // The row drawn at `y` (widget coordinates), or -1 outside the rows.
    int rowAt(qreal y) const;
    // The centre of `row` on screen while the wheel rests, for taps; invalid when hidden.
    QPointF centreOfRow(int row) const;

    QSize sizeHint() const override { return {320, kDefaultHeight}; }

signals:
    // A person chose `row`: sent as soon as the row the wheel comes to rest on is known, so a
    // confirmation right after a turn reads the new row.
    void didSelectRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);
    qreal radius() const;
    int enabledFirst() const;
    int enabledLast() const;
    int nearestEnabled(int row) const;
    void stopAnimation();
    // Heads for `row` (made an enabled one); tells didSelectRow when a person's turn changed it.
    void comeToRest(int row, int ms, bool byPerson);
    qint64 millisecondsSinceLastMove(const QInputEvent* event);

    QStringList m_items;
    int m_selected = -1;
    int m_first = 0;
    int m_last = INT_MAX;
    qreal m_offset = 0;   // points turned from row 0 to the band
    QPointer<QPropertyAnimation> m_animation;

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_pressStoppedTurn = false;
    QPointF m_pressPos;
    qreal m_lastY = 0;
    qreal m_velocity = 0;   // points per second, positive downwards
    QElapsedTimer m_moveClock;
    quint64 m_lastStamp = 0;
    int m_wheelAngle = 0;
    qreal m_wheelPixels = 0;
};

}   // namespace uikit
