/*
 * Scrolls content vertically by keeping a content offset, size and inset, and routing every offset
 * change through applyContentOffset, which runs layoutSubviews, moves each content-view child that
 * carries a stored content frame, and emits contentOffsetChanged. Mouse drags and wheel bursts go
 * through beginDragging, dragBy/dragTo and endDragging; during a drag m_unresistedY holds the raw
 * finger position and rubberBand turns it into the shown offset. On release endDragging bounces
 * back inside the ends, coasts with the release speed, or leaves the offset alone. settle()
 * re-clamps an idle offset whenever the size, inset or height changes.
 */
#include "ScrollView.h"

#include "Animation.h"
#include "RefreshFooterView.h"
#include "RefreshHeaderView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace uikit {

namespace {
// Dynamic property that holds a subview's frame in content coordinates; positionSubviews moves
// only the children that carry it.
const char kFrameProperty[] = "uikit_contentFrame";
// The c of the rubber-band formula in rubberBand(); smaller values make pulling past an end
// stiffer.
constexpr qreal kRubberBandCoefficient = 0.55;
constexpr int kWheelEndMs = 150;              // a pause this long ends a wheel "drag"
constexpr qreal kWheelNotchPoints = 48;       // one notch of a classic mouse wheel
constexpr qreal kMinimumFlickSpeed = 150;     // points per second
// A release at 1000 points per second aims 350 points further along, clamped to the ends.
constexpr qreal kDecelerationTravel = 0.35;   // seconds of release speed the content coasts
}   // namespace

ScrollView::ScrollView(QWidget* parent)
    : QWidget(parent)
{
    // Registered so EdgeInsets, the argument of contentInsetChanged, can pass through the
    // meta-object system.
    qRegisterMetaType<uikit::EdgeInsets>();
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // The content view always covers the whole scroll view (resizeEvent keeps it so); scrolling
    // moves each subview's geometry, not the content view.
    m_contentView->setGeometry(rect());
    m_wheelTimer = new QTimer(this);
    m_wheelTimer->setSingleShot(true);
    m_wheelTimer->setInterval(kWheelEndMs);
    // Every wheel event restarts this single-shot timer, so the wheel drag ends 150 ms after the
    // last wheel event.
    connect(m_wheelTimer, &QTimer::timeout, this, &ScrollView::endDragging);
}

ScrollView::~ScrollView()
{
    // The refresh controls observe this view; let them go before the signals do.
    delete m_header.data();
    delete m_footer.data();
}

// ---- subviews -------------------------------------------------------------------------------

void ScrollView::addSubview(QWidget* view, const QRectF& frame)
{
    if (!view)
        return;
    // Read before setParent(), which leaves the widget hidden; a hidden widget with
    // WA_WState_ExplicitShowHide was hidden on purpose and stays hidden, any other is shown
    // afterwards.
    const bool explicitlyHidden = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (view->parentWidget() != m_contentView)
        view->setParent(m_contentView);
    setSubviewFrame(view, frame);
    if (!explicitlyHidden)
        view->show();
}

void ScrollView::setSubviewFrame(QWidget* view, const QRectF& frame)
{
    if (!view)
        return;
    // Stored so a later offset change repositions the view without the caller.
    view->setProperty(kFrameProperty, frame);
    positionSubview(view, frame);
}

QRectF ScrollView::subviewFrame(const QWidget* view)
{
    return view ? view->property(kFrameProperty).toRectF() : QRectF();
}

void ScrollView::positionSubview(QWidget* view, const QRectF& frame)
{
    // Widget position is the content frame minus the offset: a frame at y 100 with offset y 40
    // sits at y 60. Position and size are rounded separately.
    const QRectF shown = frame.translated(-m_offset);
    view->setGeometry(
        QRect(QPoint(qRound(shown.x()), qRound(shown.y())), QSize(qRound(frame.width()), qRound(frame.height()))));
}

void ScrollView::positionSubviews()
{
    // Only direct children of the content view that carry a stored frame move; any other child is
    // left where it is.
    for (QObject* child : m_contentView->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        const QVariant frame = w->property(kFrameProperty);
        if (frame.isValid())
            positionSubview(w, frame.toRectF());
    }
}

// ---- offset, size, inset --------------------------------------------------------------------

void ScrollView::applyContentOffset(const QPointF& offset)
{
    // An unchanged offset returns here, so it causes no layout and no signal.
    if (offset == m_offset)
        return;
    m_offset = offset;
    // Subclasses lay out (and may add or reframe views) first; then every framed child is placed
    // for the new offset.
    layoutSubviews();
    positionSubviews();
    emit contentOffsetChanged(m_offset);
}

void ScrollView::setContentOffset(const QPointF& offset)
{
    // A direct set cancels any running animation and clears the decelerating flag before the
    // offset jumps.
    stopOffsetAnimation();
    applyContentOffset(offset);
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    // The animated form uses the bounce duration, 0.3 s, with the default InOutQuad curve.
    if (animated)
        animateContentOffset(offset, kBounceMs / 1000.0);
    else
        setContentOffset(offset);
}

void ScrollView::stopOffsetAnimation()
{
    if (m_offsetAnimation) {
        // The pointer is cleared before stop() so the animation's callbacks, which check they are
        // still current, do nothing from here on.
        QVariantAnimation* animation = m_offsetAnimation;
        m_offsetAnimation = nullptr;
        animation->stop();
    }
    // Cleared even when no animation ran, so isDecelerating() is false after any stop.
    m_decelerating = false;
}

void ScrollView::animateContentOffset(const QPointF& offset, double seconds, QEasingCurve::Type curve)
{
    stopOffsetAnimation();
    // A duration that comes out zero or less, or a target equal to the current offset, jumps at
    // once and emits neither end signal.
    const int ms = scaledMs(int(std::lround(seconds * 1000.0)));
    if (ms <= 0 || offset == m_offset) {
        applyContentOffset(offset);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    animation->setStartValue(m_offset);
    animation->setEndValue(offset);
    // Each callback compares against m_offsetAnimation, so an animation that was stopped or
    // replaced can no longer move the offset.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& value) {
        if (m_offsetAnimation == animation)
            applyContentOffset(value.toPointF());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        if (m_offsetAnimation != animation)
            return;
        m_offsetAnimation = nullptr;
        // The flag, set by endDragging after it starts a coast, picks which end signal fires;
        // settle() then pulls the offset back if the ends moved while it ran.
        const bool decelerated = m_decelerating;
        m_decelerating = false;
        if (decelerated)
            emit didEndDecelerating();
        else
            emit didEndScrollingAnimation();
        settle();
    });
    m_offsetAnimation = animation;
    // DeleteWhenStopped frees the animation when it ends or is stopped, which nulls the QPointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ScrollView::isAnimatingContentOffset() const
{
    return !m_offsetAnimation.isNull();
}

void ScrollView::setContentSize(const QSizeF& size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    layoutSubviews();
    positionSubviews();
    emit contentSizeChanged(m_contentSize);
    // A shorter content may have moved the maximum offset below the current one; settle() brings
    // an idle offset back.
    settle();
}

EdgeInsets ScrollView::targetContentInset() const
{
    // m_insetTo is only meaningful while an inset animation runs.
    return m_insetAnimation ? m_insetTo : m_inset;
}

void ScrollView::applyContentInset(const EdgeInsets& inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    emit contentInsetChanged(m_inset);
    settle();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    // Setting the inset directly cancels a running inset animation; the value set here wins.
    if (m_insetAnimation) {
        QVariantAnimation* animation = m_insetAnimation;
        m_insetAnimation = nullptr;
        animation->stop();
    }
    applyContentInset(inset);
}

void ScrollView::animateContentInset(const EdgeInsets& inset, double seconds, QEasingCurve::Type curve)
{
    const int ms = scaledMs(int(std::lround(seconds * 1000.0)));
    if (ms <= 0) {
        setContentInset(inset);
        return;
    }
    if (m_insetAnimation) {
        QVariantAnimation* old = m_insetAnimation;
        m_insetAnimation = nullptr;
        old->stop();
    }
    // Starts from the inset in effect now, so interrupting a running animation continues from its
    // in-between value.
    m_insetFrom = m_inset;
    m_insetTo = inset;
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // The animation runs a 0..1 fraction; each tick interpolates the inset between the stored
    // ends.
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& value) {
        if (m_insetAnimation == animation)
            applyContentInset(EdgeInsets::interpolate(m_insetFrom, m_insetTo, value.toReal()));
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        if (m_insetAnimation != animation)
            return;
        m_insetAnimation = nullptr;
        // Applies the target once more so the inset ends exactly on it, then settles the offset
        // against it.
        applyContentInset(m_insetTo);
        settle();
    });
    m_insetAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ScrollView::isAnimatingContentInset() const
{
    return !m_insetAnimation.isNull();
}

qreal ScrollView::maximumY(const EdgeInsets& inset) const
{
    // The bottom end: content 1000 tall, bottom inset 50, view 600 gives 450. Content 300 tall
    // gives -250, so the larger -inset.top wins and short content rests at the top.
    return qMax(-inset.top, m_contentSize.height() + inset.bottom - height());
}

qreal ScrollView::minimumContentOffsetY() const
{
    return -m_inset.top;
}

qreal ScrollView::maximumContentOffsetY() const
{
    return maximumY(m_inset);
}

qreal ScrollView::clampedY(qreal y, const EdgeInsets& inset) const
{
    return qBound(-inset.top, y, maximumY(inset));
}

void ScrollView::settle()
{
    // Only an idle offset is moved; a drag or an offset animation owns it and settles through
    // endDragging or the animation's end.
    if (m_dragging || m_offsetAnimation)
        return;
    // While the inset animates, the offset may rest anywhere the inset allows now or will allow
    // at the end: a shrinking inset pulls the content along, a growing one leaves it alone.
    const EdgeInsets target = targetContentInset();
    // A top inset growing from 0 to 60, now at 20, allows offsets down to -60, so -50 stays; one
    // shrinking from 60, now at 30, allows only -30, so -50 is pulled to -30.
    const qreal minY = qMin(-m_inset.top, -target.top);
    const qreal maxY = qMax(maximumY(m_inset), maximumY(target));
    const qreal y = qBound(minY, m_offset.y(), maxY);
    if (y != m_offset.y())
        applyContentOffset(QPointF(m_offset.x(), y));
}

void ScrollView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    // A fully transparent colour turns off background filling so the parent shows through; any
    // other colour fills through the palette's Window role.
    if (color.alpha() == 0) {
        setAutoFillBackground(false);
    } else {
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setAutoFillBackground(true);
    }
    update();
}

// ---- the finger -----------------------------------------------------------------------------

// Past an end the content follows the finger less and less: a finger that has travelled x points
// beyond the end moves the content (1 - 1 / (x c / d + 1)) d, d being the view's height.
qreal ScrollView::rubberBand(qreal y) const
{
    const qreal minY = minimumContentOffsetY();
    const qreal maxY = maximumContentOffsetY();
    // Content shorter than the view bounces too, as on the phone.
    if (!m_bounces)
        return qBound(minY, y, maxY);
    // d is the view's height, with 568 used while the height is zero. With d 568, a finger 100
    // points past an end moves the content about 50 points; the travel can approach d but never
    // reach it.
    const qreal d = height() > 0 ? qreal(height()) : 568.0;
    auto resist = [d](qreal x) { return (1.0 - 1.0 / (x * kRubberBandCoefficient / d + 1.0)) * d; };
    if (y < minY)
        return minY - resist(minY - y);
    if (y > maxY)
        return maxY + resist(y - maxY);
    return y;
}

// The finger position that gives content offset `y` under rubberBand().
qreal ScrollView::unresisted(qreal y) const
{
    const qreal minY = minimumContentOffsetY();
    const qreal maxY = maximumContentOffsetY();
    const qreal d = height() > 0 ? qreal(height()) : 568.0;
    // Solving o = (1 - 1 / (x c / d + 1)) d for x gives o / (d - o) * d / c; o is capped just
    // under d, where the travel would be infinite. With d 568, o 50.13 gives back about 100.
    auto travel = [d](qreal o) {
        o = qMin(o, d * 0.999);
        return o / (d - o) * d / kRubberBandCoefficient;
    };
    // Without bounces rubberBand only clamps, so the offset is the finger position itself.
    if (!m_bounces)
        return y;
    if (y < minY)
        return minY - travel(minY - y);
    if (y > maxY)
        return maxY + travel(y - maxY);
    return y;
}

void ScrollView::beginDragging()
{
    if (m_dragging)
        return;
    // A finger that lands on moving content stops it.
    stopOffsetAnimation();
    m_dragging = true;
    // The finger starts where it would have to be to hold the current offset, so a drag begun
    // while the content rests past an end continues without a jump.
    m_unresistedY = unresisted(m_offset.y());
    emit willBeginDragging();
    emit draggingChanged(true);
}

void ScrollView::dragBy(qreal dy)
{
    if (!m_dragging)
        beginDragging();
    // A finger moving down (positive dy) lowers the offset, which moves the content down.
    m_unresistedY -= dy;
    applyContentOffset(QPointF(m_offset.x(), rubberBand(m_unresistedY)));
}

void ScrollView::dragTo(const QPointF& offset)
{
    if (!m_dragging)
        beginDragging();
    // The offset is set exactly and the finger position derived from it, so a following dragBy
    // continues from here.
    m_unresistedY = unresisted(offset.y());
    applyContentOffset(offset);
}

void ScrollView::endDragging()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Stops a pending wheel timeout so it cannot end a drag begun later.
    m_wheelTimer->stop();
    const qreal velocity = m_releaseVelocity;
    m_releaseVelocity = 0;

    const EdgeInsets inset = targetContentInset();
    // Only a release inside the ends that is at least 150 points per second fast coasts; a release
    // past an end springs back instead.
    const bool inRange = clampedY(m_offset.y(), inset) == m_offset.y();
    const bool willDecelerate = inRange && std::abs(velocity) >= kMinimumFlickSpeed;

    // Listeners of draggingChanged or didEndDragging may delete this view; the guard notices and
    // nothing more is touched.
    QPointer<ScrollView> guard(this);
    emit draggingChanged(false);
    if (!guard)
        return;
    emit didEndDragging(willDecelerate);
    if (!guard || m_dragging || m_offsetAnimation)
        return;   // a listener took over the offset (a refresh header showing itself)

    // Listeners may have changed the inset: aim at where it is heading.
    const EdgeInsets target = targetContentInset();
    const qreal y = m_offset.y();
    const qreal resting = clampedY(y, target);
    // An offset past an end springs back to it in 0.3 s.
    if (resting != y) {
        animateContentOffset(QPointF(m_offset.x(), resting), kBounceMs / 1000.0, QEasingCurve::OutCubic);
    } else if (willDecelerate) {
        // Coasts against the finger's speed: offset 1000 at 1000 points per second aims at 650,
        // clamped to the ends.
        const qreal to = clampedY(y - velocity * kDecelerationTravel, target);
        if (to != y) {
            animateContentOffset(QPointF(m_offset.x(), to), kDecelerationMs / 1000.0, QEasingCurve::OutCubic);
            // Set after animateContentOffset(), whose stopOffsetAnimation() clears the flag.
            m_decelerating = true;
        }
    }
}

// ---- input ----------------------------------------------------------------------------------

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content view follows the new size; the height changes the maximum offset, so layout,
    // positioning and settling follow.
    m_contentView->setGeometry(rect());
    layoutSubviews();
    positionSubviews();
    settle();
}

void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPos = event->position();
    m_lastMovePos = m_pressPos;
    m_velocity = 0;
    // The clock times each move so mouseMoveEvent can derive a speed from it.
    m_moveClock.start();
    // A press that stops moving content is not a tap.
    m_pressStoppedScrolling = !m_offsetAnimation.isNull();
    if (m_pressStoppedScrolling)
        stopOffsetAnimation();
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    if (!m_dragging) {
        // A press may wander 4 points (horizontal plus vertical) and still be a tap; the first
        // move beyond that begins the drag, and its dy, measured from the press, includes that
        // wander.
        if ((pos - m_pressPos).manhattanLength() <= kDragThreshold)
            return;
        beginDragging();
    }
    const qreal dy = pos.y() - m_lastMovePos.y();
    const qint64 ms = m_moveClock.restart();
    if (ms > 0)
        m_velocity = 0.6 * (dy * 1000.0 / ms) + 0.4 * m_velocity;
    m_lastMovePos = pos;
    dragBy(dy);
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    if (m_dragging) {
        // A finger that rested before lifting has no speed left.
        m_releaseVelocity = m_moveClock.elapsed() > 100 ? 0.0 : m_velocity;
        endDragging();
    } else {
        if (!m_pressStoppedScrolling)
            tapAtContentPoint(contentPointFromViewPoint(event->position()));
    }
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas are used when the device gives them; otherwise angle deltas count 120 per
    // notch, so 240 scrolls 96 points.
    qreal dy = event->pixelDelta().y();
    if (dy == 0)
        dy = event->angleDelta().y() / 120.0 * kWheelNotchPoints;
    if (dy == 0) {
        // Ignored so the event can go on to the parent.
        event->ignore();
        return;
    }
    event->accept();
    if (m_pressed)
        return;   // the mouse drag owns the content
    // A burst of wheel events is one drag; it ends when the wheel rests.
    dragBy(dy);
    m_wheelTimer->start();
}

// ---- pull-to-refresh ------------------------------------------------------------------------

RefreshHeaderView* ScrollView::header() const
{
    return m_header.data();
}
RefreshFooterView* ScrollView::footer() const
{
    return m_footer.data();
}

RefreshHeaderView* ScrollView::ensureHeader()
{
    // Made once; m_header is a QPointer, so a header deleted elsewhere reads as none and a new one
    // is made on the next call.
    if (!m_header) {
        m_header = new RefreshHeaderView;
        m_header->attachToScrollView(this);
    }
    return m_header;
}

RefreshFooterView* ScrollView::ensureFooter()
{
    if (!m_footer) {
        m_footer = new RefreshFooterView;
        m_footer->attachToScrollView(this);
    }
    return m_footer;
}

void ScrollView::addHeaderWithTarget(QObject* target, const char* action)
{
    ensureHeader()->setBeginRefreshingTarget(target, action);
}

void ScrollView::addHeaderWithCallback(std::function<void()> callback)
{
    ensureHeader()->setBeginRefreshingCallback(std::move(callback));
}

void ScrollView::removeHeader()
{
    // m_header is cleared before the header detaches, so this view already reports no header then;
    // the deletion waits for the event loop.
    if (RefreshHeaderView* h = m_header) {
        m_header = nullptr;
        h->attachToScrollView(nullptr);
        h->deleteLater();
    }
}

void ScrollView::headerBeginRefreshing()
{
    // This and the header and footer calls below do nothing, or answer false, while there is no
    // header or footer.
    if (m_header)
        m_header->beginRefreshing();
}
void ScrollView::headerEndRefreshing()
{
    if (m_header)
        m_header->endRefreshing();
}
void ScrollView::setHeaderHidden(bool hidden)
{
    if (m_header)
        m_header->setHidden(hidden);
}
bool ScrollView::isHeaderHidden() const
{
    return m_header && m_header->isHidden();
}
bool ScrollView::isHeaderRefreshing() const
{
    return m_header && m_header->isRefreshing();
}

void ScrollView::addFooterWithTarget(QObject* target, const char* action)
{
    ensureFooter()->setBeginRefreshingTarget(target, action);
}

void ScrollView::addFooterWithCallback(std::function<void()> callback)
{
    ensureFooter()->setBeginRefreshingCallback(std::move(callback));
}

void ScrollView::footerBeginRefreshing()
{
    if (m_footer)
        m_footer->beginRefreshing();
}
void ScrollView::footerEndRefreshing()
{
    if (m_footer)
        m_footer->endRefreshing();
}
bool ScrollView::isFooterHidden() const
{
    return m_footer && m_footer->isHidden();
}
bool ScrollView::isFooterRefreshing() const
{
    return m_footer && m_footer->isRefreshing();
}

}   // namespace uikit
