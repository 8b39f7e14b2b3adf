/*
 * Runs the footer control: it sits below the last row, or at the list's bottom edge when the rows
 * are short, whichever is lower. It moves Normal to Pulling to Refreshing from the content offset
 * while the list is dragged. didAttach() connects content size, offset and dragging changes
 * through observe(), so they are dropped when the control leaves the list. Entering Refreshing
 * records the row count and grows the bottom inset to keep the footer in view. Returning to Normal
 * restores the saved bottom inset and, if the count changed, stops the list where it is.
 */
#include "RefreshFooterView.h"

#include "ArrowImageView.h"
#include "ScrollView.h"

#include <cmath>

RefreshFooterView::RefreshFooterView(QWidget* parent)
    : RefreshBaseView(parent)
{
    setObjectName(QStringLiteral("RefreshFooterView"));
    setPullToRefreshText(QStringLiteral("上拉可以加载更多数据"));
    setReleaseToRefreshText(QStringLiteral("松开立即加载更多数据"));
    setRefreshingText(QStringLiteral("正在帮你加载数据..."));
    // At rest the footer's arrow points up.
    arrowImage()->setAngle(M_PI);
}

int RefreshFooterView::totalDataCount() const
{
    return scrollView() ? scrollView()->totalDataCount() : 0;
}

qreal RefreshFooterView::contentBreak() const
{
    const uikit::ScrollView* list = scrollView();
    if (!list)
        return 0;
    const uikit::EdgeInsets saved = scrollViewOriginalInset();
    // Content 1000 high in a list 600 high with saved insets 20 and 0 gives 1000 - 580 = 420.
    // Content only 300 high gives -280.
    return list->contentSize().height() - (list->height() - saved.top - saved.bottom);
}

qreal RefreshFooterView::triggerOffset() const
{
    const qreal deltaH = contentBreak();
    // With 420 and top inset 20 the trigger is 400. With -280 it is 0 - 20 = -20.
    return (deltaH > 0 ? deltaH : 0) - scrollViewOriginalInset().top;
}

void RefreshFooterView::didAttach()
{
    uikit::ScrollView* list = scrollView();
    placeBelowContent();
    observe(connect(list, &uikit::ScrollView::contentSizeChanged, this, &RefreshFooterView::contentSizeDidChange));
    observe(connect(list, &uikit::ScrollView::contentOffsetChanged, this,
                    &RefreshFooterView::adjustStateWithContentOffset));
    observe(connect(list, &uikit::ScrollView::draggingChanged, this, &RefreshFooterView::adjustStateWithContentOffset));
}

void RefreshFooterView::placeBelowContent()
{
    uikit::ScrollView* list = scrollView();
    if (!list)
        return;
    const uikit::EdgeInsets saved = scrollViewOriginalInset();
    // The larger of content height and visible height wins, e.g. 300 against 580 puts the footer
    // at 580, the list's bottom edge.
    const qreal y = qMax(list->contentSize().height(), list->height() - saved.top - saved.bottom);
    list->setSubviewFrame(this, QRectF(0, y, list->width(), kViewHeight));
}

void RefreshFooterView::contentSizeDidChange()
{
    // While the control ignores changes it keeps its old position until the next size change.
    if (ignoresChanges())
        return;
    placeBelowContent();
}

void RefreshFooterView::scrollViewResized()
{
    // The bottom edge of a short list moves with the list's height.
    placeBelowContent();
}

void RefreshFooterView::adjustStateWithContentOffset()
{
    uikit::ScrollView* list = scrollView();
    // Offsets are ignored while loading, until endRefreshing() returns the state to Normal.
    if (!list || ignoresChanges() || state() == Refreshing)
        return;
    const qreal y = list->contentOffset().y();
    const qreal trigger = triggerOffset();
    if (y <= trigger)
        return;   // not in view
    if (list->isDragging()) {
        // With trigger 400, dragging past 464 switches to Pulling and coming back to 464 or less
        // returns to Normal. Letting go while Pulling starts loading.
        const qreal pullingPoint = trigger + kViewHeight;
        if (state() == Normal && y > pullingPoint)
            setState(Pulling);
        else if (state() == Pulling && y <= pullingPoint)
            setState(Normal);
    } else if (state() == Pulling) {
        setState(Refreshing);
    }
}

void RefreshFooterView::stateDidChange(State oldState, State newState)
{
    uikit::ScrollView* list = scrollView();
    switch (newState) {
    case Pulling:
        arrowImage()->animateAngle(0, kFastAnimationMs);
        break;
    case Normal:
        if (oldState == Refreshing) {
            // Coming out of loading the arrow is set to point up at once, with no turn.
            arrowImage()->setAngle(M_PI);
            if (list) {
                uikit::EdgeInsets inset = list->targetContentInset();
                inset.bottom = scrollViewOriginalInset().bottom;
                // The saved bottom inset comes back over 0.4 s.
                list->animateContentInset(inset, kSlowAnimationMs / 1000.0);
                // New rows below: stop the list's own movement so they stay where they are.
                if (contentBreak() > 0 && totalDataCount() != m_lastRefreshCount)
                    list->setContentOffset(list->contentOffset());
            }
        } else {
            arrowImage()->animateAngle(M_PI, kFastAnimationMs);
        }
        break;
    case Refreshing:
        // stateDidChange() runs after the action, so rows that the action adds before returning
        // are already counted.
        m_lastRefreshCount = totalDataCount();
        if (list) {
            // Room for the footer below the rows; under a short list, also the missing height.
            qreal bottom = kViewHeight + scrollViewOriginalInset().bottom;
            const qreal deltaH = contentBreak();
            // With saved bottom 0 and contentBreak -280, the bottom inset becomes 64 + 280 = 344.
            if (deltaH < 0)
                bottom -= deltaH;
            uikit::EdgeInsets inset = list->targetContentInset();
            inset.bottom = bottom;
            list->animateContentInset(inset, kFastAnimationMs / 1000.0);
        }
        break;
    case WillRefreshing:
        break;
    }
}
