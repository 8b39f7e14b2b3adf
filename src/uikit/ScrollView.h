#pragma once

#include "EdgeInsets.h"

#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;
class RefreshFooterView;
class RefreshHeaderView;

namespace uikit {

// A view that scrolls its content vertically the way a phone list does: the content offset is the
// content point shown at the top-left corner; it may go past the ends while a finger (mouse drag,
// wheel) pulls, with growing resistance, and springs back when let go. Subviews added with
// addSubview() live in content coordinates and move with the offset.
//
// Everything a finger does goes through beginDragging(), dragBy()/dragTo() and endDragging(), so
// tests can pull a list exactly as the mouse handlers do.
class ScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBounceMs = 300;
    static constexpr int kDecelerationMs = 600;
    static constexpr int kDragThreshold = 4;   // points a press may wander and still be a tap

    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // Scrolling subviews: `frame` is in content coordinates (y = 0 is the top of the content;
    // negative y lies above it, like a refresh header). The scroll view takes ownership.
    QWidget* contentView() const { return m_contentView; }
    void addSubview(QWidget* view, const QRectF& frame);
    void setSubviewFrame(QWidget* view, const QRectF& frame);
    static QRectF subviewFrame(const QWidget* view);

    QPointF contentOffset() const { return m_offset; }
    // Sets the offset at once; stops a running bounce, deceleration or offset animation.
    void setContentOffset(const QPointF& offset);
    void setContentOffset(const QPointF& offset, bool animated);
    void animateContentOffset(const QPointF& offset, double seconds,
                              QEasingCurve::Type curve = QEasingCurve::InOutQuad);
    bool isAnimatingContentOffset() const;

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);

    // The inset in effect now (mid-animation values included).
    EdgeInsets contentInset() const { return m_inset; }
    // Where a running inset animation is heading; the current inset when none runs.
    EdgeInsets targetContentInset() const;
    void setContentInset(const EdgeInsets& inset);
    void animateContentInset(const EdgeInsets& inset, double seconds,
                             QEasingCurve::Type curve = QEasingCurve::InOutQuad);
    bool isAnimatingContentInset() const;

    // The offsets the content rests between (with the inset in effect now).
    qreal minimumContentOffsetY() const;
    qreal maximumContentOffsetY() const;

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // With bounces off the offset never leaves [minimum, maximum].
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // The finger. dragBy() moves the finger by `dy` points (positive = down, pulling the content
    // down); past the ends the content follows with rubber-band resistance. dragTo() puts the
    // content at `offset` exactly, as a finger that has travelled just far enough would.
    // Both begin a drag when none is in progress.
    void beginDragging();
    void dragBy(qreal dy);
    void dragTo(const QPointF& offset);
    void endDragging();

    // Where a point of this widget lies in content coordinates.
    QPointF contentPointFromViewPoint(const QPointF& viewPoint) const { return viewPoint + m_offset; }

    // Rows (list) or items (grid) over all sections; 0 for a plain scroll view.
    virtual int totalDataCount() const { return 0; }

    // Pull-to-refresh: at most one header and one footer per list.
    RefreshHeaderView* header() const;
    RefreshFooterView* footer() const;

    // `action` names a slot or Q_INVOKABLE method of `target` by name ("addHeader") or in
    // SLOT() form; it may take the control (RefreshBaseView*) or nothing.
    void addHeaderWithTarget(QObject* target, const char* action);
    void addHeaderWithCallback(std::function<void()> callback);
    void removeHeader();
    void headerBeginRefreshing();
    void headerEndRefreshing();
    void setHeaderHidden(bool hidden);
    bool isHeaderHidden() const;
    bool isHeaderRefreshing() const;

    void addFooterWithTarget(QObject* target, const char* action);
    void addFooterWithCallback(std::function<void()> callback);
    void footerBeginRefreshing();
    void footerEndRefreshing();
    bool isFooterHidden() const;
    bool isFooterRefreshing() const;

signals:
    void contentOffsetChanged(const QPointF& offset);
    void contentSizeChanged(const QSizeF& size);
    void contentInsetChanged(const uikit::EdgeInsets& inset);
    void draggingChanged(bool dragging);
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void didEndDecelerating();
    void didEndScrollingAnimation();

protected:
    // The offset or the size changed: place (and, in lists, build) what is visible.
    virtual void layoutSubviews() { }
    // A press released without dragging.
    virtual void tapAtContentPoint(const QPointF& point) { Q_UNUSED(point); }

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The list's one header or footer, made and attached on first use.
    RefreshHeaderView* ensureHeader();
    RefreshFooterView* ensureFooter();

    void applyContentOffset(const QPointF& offset);
    void applyContentInset(const EdgeInsets& inset);
    void positionSubviews();
    void positionSubview(QWidget* view, const QRectF& frame);
    void stopOffsetAnimation();
    // Brings an idle offset back between the ends (after the inset, size or height changed).
    void settle();
    qreal clampedY(qreal y, const EdgeInsets& inset) const;
    qreal maximumY(const EdgeInsets& inset) const;
    qreal rubberBand(qreal unresistedY) const;
    qreal unresisted(qreal y) const;

    QWidget* m_contentView = nullptr;
    QPointF m_offset;
    QSizeF m_contentSize;
    EdgeInsets m_inset;
    EdgeInsets m_insetFrom;
    EdgeInsets m_insetTo;
    QPointer<QVariantAnimation> m_offsetAnimation;
    QPointer<QVariantAnimation> m_insetAnimation;
    QColor m_backgroundColor = Qt::transparent;

    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_bounces = true;
    qreal m_unresistedY = 0;   // where the finger would hold the content without resistance

    // Mouse and wheel tracking.
    bool m_pressed = false;
    bool m_pressStoppedScrolling = false;
    QPointF m_pressPos;
    QPointF m_lastMovePos;
    QElapsedTimer m_moveClock;
    qreal m_velocity = 0;   // points per second, finger direction
    qreal m_releaseVelocity = 0;
    QTimer* m_wheelTimer = nullptr;

    QPointer<RefreshHeaderView> m_header;
    QPointer<RefreshFooterView> m_footer;
};

}   // namespace uikit
