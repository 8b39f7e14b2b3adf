/*
 * Pull-to-refresh header that sits above a list's content. It watches the list's offset and
 * dragging to move from Normal to Pulling to Refreshing, and stateDidChange reacts by turning the
 * arrow and growing or shrinking the list's top inset. When a refresh ends (Refreshing back to
 * Normal), it stamps the current time, saves it under kLastUpdateTimeKey and relabels. The clock
 * and time zone come from process-wide hooks, so tests can pin the label's choice between today,
 * this year and older.
 */
#include "RefreshHeaderView.h"

#include "ArrowImageView.h"
#include "ScrollView.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QLocale>

#include <cmath>

namespace {
std::function<QDateTime()>& nowFunction()
{
    // Empty by default, so currentTime() falls back to the system clock.
    static std::function<QDateTime()> now;
    return now;
}

QTimeZone& pinnedZone()
{
    // A default QTimeZone is invalid, so timeZone() gives the system zone until setTimeZone() is
    // called.
    static QTimeZone z;
    return z;
}
}   // namespace

RefreshHeaderView::RefreshHeaderView(QWidget* parent)
    : RefreshBaseView(parent)
{
    setObjectName(QStringLiteral("RefreshHeaderView"));
    m_lastUpdateTimeLabel = new QLabel(this);
    m_lastUpdateTimeLabel->setAlignment(Qt::AlignCenter);
    m_lastUpdateTimeLabel->setTextFormat(Qt::PlainText);
    // Font and style are copied once, so both lines look alike; later changes to the status label
    // are not followed.
    m_lastUpdateTimeLabel->setFont(statusLabel()->font());
    m_lastUpdateTimeLabel->setStyleSheet(statusLabel()->styleSheet());

    setPullToRefreshText(QStringLiteral("下拉可以刷新"));
    setReleaseToRefreshText(QStringLiteral("松开立即刷新"));
    setRefreshingText(QStringLiteral("正在帮你刷新..."));

    // The key is shared, so this restores a time saved by any header; an invalid date leaves the
    // label empty.
    m_lastUpdateTime = uikit::UserDefaults::standardUserDefaults().dateForKey(QString::fromLatin1(kLastUpdateTimeKey));
    updateTimeLabel();
    // Needed here: the base constructor's call returned early because the label did not exist yet.
    layoutControls();
}

void RefreshHeaderView::setCurrentTimeFunction(std::function<QDateTime()> now)
{
    nowFunction() = std::move(now);
}

QDateTime RefreshHeaderView::currentTime()
{
    return nowFunction() ? nowFunction()() : QDateTime::currentDateTime();
}

void RefreshHeaderView::setTimeZone(const QTimeZone& z)
{
    pinnedZone() = z;
}

QTimeZone RefreshHeaderView::timeZone()
{
    return pinnedZone().isValid() ? pinnedZone() : QTimeZone::systemTimeZone();
}

void RefreshHeaderView::setLastUpdateTime(const QDateTime& time)
{
    m_lastUpdateTime = time;
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    defaults.setObject(time, QString::fromLatin1(kLastUpdateTimeKey));
    defaults.synchronize();
    updateTimeLabel();
}

void RefreshHeaderView::updateTimeLabel()
{
    // With no stored time the label keeps its previous text.
    if (!m_lastUpdateTime.isValid())
        return;
    const QTimeZone z = timeZone();
    // Both times are read in one zone, so the checks below compare calendar days there. A time
    // from yesterday evening this year gets "MM-dd HH:mm"; one from last year gets the full date.
    const QDateTime now = currentTime().toTimeZone(z);
    const QDateTime then = m_lastUpdateTime.toTimeZone(z);
    QString format;
    if (then.date() == now.date())
        format = QStringLiteral("'今天' HH:mm");
    else if (then.date().year() == now.date().year())
        format = QStringLiteral("MM-dd HH:mm");
    else
        format = QStringLiteral("yyyy-MM-dd HH:mm");
    // The C locale keeps digits and separators the same whatever the system locale is.
    m_lastUpdateTimeLabel->setText(QStringLiteral("最后更新：%1").arg(QLocale::c().toString(then, format)));
}

void RefreshHeaderView::layoutControls()
{
    RefreshBaseView::layoutControls();
    if (!m_lastUpdateTimeLabel)
        return;   // called from the base constructor
    // With a height of 65, the status label gets rows 0 to 31 and the time label gets 32 to 64:
    // the odd pixel goes below.
    const int half = height() / 2;
    statusLabel()->setGeometry(0, 0, width(), half);
    m_lastUpdateTimeLabel->setGeometry(0, half, width(), height() - half);
}

void RefreshHeaderView::didAttach()
{
    uikit::ScrollView* list = scrollView();
    // Just above the first row.
    list->setSubviewFrame(this, QRectF(0, -kViewHeight, list->width(), kViewHeight));
    observe(connect(list, &uikit::ScrollView::contentOffsetChanged, this,
                    &RefreshHeaderView::adjustStateWithContentOffset));
    observe(connect(list, &uikit::ScrollView::draggingChanged, this, &RefreshHeaderView::adjustStateWithContentOffset));
}

void RefreshHeaderView::adjustStateWithContentOffset()
{
    uikit::ScrollView* list = scrollView();
    // During Refreshing, the offset moves from the inset animation must not change the state.
    if (!list || ignoresChanges() || state() == Refreshing)
        return;
    const qreal y = list->contentOffset().y();
    // This is the resting offset: with a top inset of 64 it is -64, and any y at or above it hides
    // the header.
    const qreal trigger = -scrollViewOriginalInset().top;
    if (y >= trigger)
        return;   // not in view
    if (list->isDragging()) {
        // With inset 64 and a height of 65, pullingPoint is -129: y of -130 means Pulling, and
        // going back to -129 or more means Normal.
        const qreal pullingPoint = trigger - kViewHeight;
        if (state() == Normal && y < pullingPoint)
            setState(Pulling);
        else if (state() == Pulling && y >= pullingPoint)
            setState(Normal);
    } else if (state() == Pulling) {
        // Letting go while Pulling starts the refresh; letting go in Normal does nothing.
        setState(Refreshing);
    }
}

void RefreshHeaderView::stateDidChange(State oldState, State newState)
{
    uikit::ScrollView* list = scrollView();
    switch (newState) {
    case Pulling:
        arrowImage()->animateAngle(M_PI, kFastAnimationMs);
        break;
    case Normal:
        if (oldState == Refreshing) {
            arrowImage()->setAngle(0);
            setLastUpdateTime(currentTime());
            if (list) {
                uikit::EdgeInsets inset = list->targetContentInset();
                // This undoes the Refreshing step's addition. The target inset is used so an
                // animation still running counts at its end value.
                inset.top -= kViewHeight;
                list->animateContentInset(inset, kSlowAnimationMs / 1000.0);
            }
        } else {
            arrowImage()->animateAngle(0, kFastAnimationMs);
        }
        break;
    case Refreshing:
        if (list) {
            // Keep the header in view while loading.
            const qreal top = scrollViewOriginalInset().top + kViewHeight;
            uikit::EdgeInsets inset = list->targetContentInset();
            inset.top = top;
            list->animateContentInset(inset, kFastAnimationMs / 1000.0);
            list->animateContentOffset(QPointF(list->contentOffset().x(), -top), kFastAnimationMs / 1000.0);
        }
        break;
    case WillRefreshing:
        break;
    }
}
