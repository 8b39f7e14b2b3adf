/*
 * Shared base of pull-to-refresh controls: it builds a grey status label, an arrow and a small
 * spinner, joins one ScrollView and runs the four-state machine. attachToScrollView() drops the
 * old observations and filter, adds the control to the list's content, then calls the subclass's
 * didAttach(), which registers its connections through observe(). setState() swaps arrow and
 * spinner, stores the state, updates the label, and on entering Refreshing calls the target's
 * action and the callback. It then calls stateDidChange() and emits stateChanged(). A load asked
 * for while the control is off screen is parked as WillRefreshing and started from the next show
 * or paint.
 */
#include "RefreshBaseView.h"

#include "Animation.h"
#include "ArrowImageView.h"
#include "Dispatch.h"
#include "ProgressOverlay.h"
#include "Resources.h"
#include "ScrollView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QTimer>

#include <utility>

RefreshBaseView::RefreshBaseView(QWidget* parent)
    : QWidget(parent)
{
    // The width of 320 lasts only until attachToScrollView() gives the control the list's width.
    resize(320, int(kViewHeight));
    setAttribute(Qt::WA_NoSystemBackground);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::PlainText);
    QFont font = m_statusLabel->font();
    font.setPixelSize(12);
    font.setBold(true);
    m_statusLabel->setFont(font);
    m_statusLabel->setStyleSheet(QStringLiteral("color: rgb(150,150,150); background: transparent;"));

    m_arrowImage = new uikit::ArrowImageView(uikit::imageNamed(QStringLiteral("Refresh.bundle/arrow.png")), this);

    // The spinner stays hidden until the Refreshing state shows it.
    m_activityView = new uikit::Spinner(this, QColor(120, 120, 120));
    m_activityView->setFixedSize(20, 20);
    m_activityView->hide();

    layoutControls();
}

RefreshBaseView::~RefreshBaseView()
{
    stopObserving();
}

void RefreshBaseView::attachToScrollView(uikit::ScrollView* scrollView)
{
    // A control observes one list at a time.
    stopObserving();
    // m_scrollView is a QPointer, so a list already destroyed reads null and is skipped.
    if (m_scrollView)
        m_scrollView->removeEventFilter(this);
    m_scrollView = scrollView;
    if (!scrollView) {
        hide();
        // With no list the control is hidden and taken out of the old list's content, with no new
        // parent.
        setParent(nullptr);
        return;
    }
    scrollView->installEventFilter(this);
    // The inset is saved before didAttach() lets the subclass change it.
    m_scrollViewOriginalInset = scrollView->targetContentInset();
    scrollView->addSubview(this, QRectF(0, 0, scrollView->width(), kViewHeight));
    didAttach();
}

void RefreshBaseView::stopObserving()
{
    // std::as_const keeps the loop from detaching the shared list.
    for (const QMetaObject::Connection& c : std::as_const(m_observations))
        QObject::disconnect(c);
    m_observations.clear();
}

bool RefreshBaseView::ignoresChanges() const
{
    return !isEnabled() || m_alpha <= 0.01 || isHidden();
}

void RefreshBaseView::setAlpha(qreal alpha)
{
    // The value is clamped to 0 to 1. At 1 the opacity effect is removed, and below it one effect
    // is created once and then reused.
    m_alpha = qBound(0.0, alpha, 1.0);
    if (m_alpha >= 1.0) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(m_alpha);
    }
}

// ---- texts ----------------------------------------------------------------------------------

void RefreshBaseView::setPullToRefreshText(const QString& text)
{
    m_pullToRefreshText = text;
    settingLabelText();
}

void RefreshBaseView::setReleaseToRefreshText(const QString& text)
{
    m_releaseToRefreshText = text;
    settingLabelText();
}

void RefreshBaseView::setRefreshingText(const QString& text)
{
    m_refreshingText = text;
    settingLabelText();
}

void RefreshBaseView::settingLabelText()
{
    switch (m_state) {
    case Pulling:
        // The Pulling state shows the release text. WillRefreshing keeps whatever the label
        // already shows.
        m_statusLabel->setText(m_releaseToRefreshText);
        break;
    case Normal:
        m_statusLabel->setText(m_pullToRefreshText);
        break;
    case Refreshing:
        m_statusLabel->setText(m_refreshingText);
        break;
    case WillRefreshing:
        break;
    }
}

// ---- action ---------------------------------------------------------------------------------

void RefreshBaseView::setBeginRefreshingTarget(QObject* target, const char* action)
{
    m_beginRefreshingTaget = target;
    QByteArray name(action ? action : "");
    // SLOT(addHeader()) comes as "1addHeader()"; keep the bare name.
    if (!name.isEmpty() && (name.at(0) == '1' || name.at(0) == '2'))
        name.remove(0, 1);
    // Everything from '(' on is dropped, e.g. "1addHeader(RefreshBaseView*)" becomes "addHeader".
    const qsizetype paren = name.indexOf('(');
    if (paren >= 0)
        name.truncate(paren);
    m_beginRefreshingAction = name.trimmed();
}

void RefreshBaseView::callBeginRefreshing()
{
    // The action may delete the control, so the callback only runs if it still exists.
    QPointer<RefreshBaseView> guard(this);
    if (QObject* target = m_beginRefreshingTaget.data(); target && !m_beginRefreshingAction.isEmpty()) {
        // The action may take the control (as its own class or any base up to this one) or nothing.
        const QMetaObject* mo = target->metaObject();
        bool called = false;
        // The walk goes from the most derived class up to RefreshBaseView. For a RefreshFooterView
        // with action "loadMore" it tries loadMore(RefreshFooterView*), then
        // loadMore(RefreshBaseView*), and only then loadMore().
        for (const QMetaObject* own = metaObject(); own && !called; own = own->superClass()) {
            const QByteArray type = QByteArray(own->className()) + '*';
            const int index = mo->indexOfMethod(m_beginRefreshingAction + '(' + type + ')');
            if (index >= 0) {
                RefreshBaseView* self = this;
                // The argument passes the address of a local pointer under the matched class name,
                // as invoke() expects.
                mo->method(index).invoke(target, Qt::DirectConnection, QGenericArgument(type.constData(), &self));
                called = true;
            }
            if (own == &RefreshBaseView::staticMetaObject)
                break;
        }
        if (!called) {
            const int index = mo->indexOfMethod(m_beginRefreshingAction + "()");
            if (index >= 0)
                mo->method(index).invoke(target, Qt::DirectConnection);
        }
    }
    if (!guard)
        return;
    if (m_beginRefreshingCallback) {
        // The callback is copied so that one which replaces or clears m_beginRefreshingCallback
        // does not destroy the function it is running.
        const std::function<void()> callback = m_beginRefreshingCallback;
        callback();
    }
}

// ---- states ---------------------------------------------------------------------------------

void RefreshBaseView::stopSpinner(bool fade)
{
    // The pointer is cleared before stop(), since DeleteWhenStopped removes the animation. Its
    // finished handler acts only while it is still m_spinnerFade.
    if (m_spinnerFade) {
        QAbstractAnimation* running = m_spinnerFade;
        m_spinnerFade = nullptr;
        running->stop();
    }
    auto finish = [this] {
        m_activityView->stopAnimating();
        m_activityView->hide();
        m_activityView->setGraphicsEffect(nullptr);   // alpha back to 1
    };
    // With no fade asked, or a spinner already still, the spinner is hidden at once.
    if (!fade || !m_activityView->isAnimating()) {
        finish();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(m_activityView);
    effect->setOpacity(1.0);
    m_activityView->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(uikit::scaledMs(kSpinnerFadeMs));
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, animation, finish] {
        // Only the latest fade may finish. A later stopSpinner() call, including the one on
        // entering Refreshing, takes its place and keeps an old fade from hiding a restarted
        // spinner.
        if (m_spinnerFade == animation) {
            m_spinnerFade = nullptr;
            finish();
        }
    });
    m_spinnerFade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RefreshBaseView::setState(State state)
{
    // The saved inset follows the list until loading changes it.
    if (m_state != Refreshing && m_scrollView)
        m_scrollViewOriginalInset = m_scrollView->targetContentInset();
    if (state == m_state)
        return;

    const State oldState = m_state;
    switch (state) {
    case Normal:
        // The spinner fades only when loading ends; other ways into Normal hide it at once.
        stopSpinner(oldState == Refreshing);
        m_arrowImage->show();
        break;
    case Refreshing:
        // A fade still running from the last load is cut off first, so the spinner starts again at
        // full opacity.
        stopSpinner(false);
        m_activityView->show();
        m_activityView->raise();
        m_activityView->startAnimating();
        m_arrowImage->hide();
        break;
    case Pulling:
    case WillRefreshing:
        break;
    }
    // The state is stored before the action runs, so an action that asks again for loading
    // (or reads the state) sees a loading control instead of starting another round inside this one.
    m_state = state;
    settingLabelText();

    QPointer<RefreshBaseView> guard(this);
    if (state == Refreshing) {
        callBeginRefreshing();
        // If the action deleted the control or moved it to another state, the stale Refreshing
        // change is neither passed to stateDidChange() nor emitted.
        if (!guard || m_state != state)
            return;
    }
    stateDidChange(oldState, state);
    // stateDidChange() may also delete the control.
    if (guard)
        emit stateChanged(state);
}

void RefreshBaseView::beginRefreshing()
{
    if (m_state == Refreshing) {
        // Another load while the first one still runs.
        callBeginRefreshing();
        return;
    }
    if (parentWidget() && parentWidget()->isVisible()) {
        setState(Refreshing);
    } else {
        // Not on screen yet: load as soon as the control is shown.
        m_state = WillRefreshing;
        emit stateChanged(m_state);
        update();
    }
}

void RefreshBaseView::endRefreshing()
{
    // Each call schedules its own switch after 0.3 s. A later one finds the state already Normal
    // and only refreshes the saved inset.
    uikit::afterDelay(this, kEndRefreshingDelayMs / 1000.0, [this] { setState(Normal); });
}

void RefreshBaseView::startWillRefreshSoon()
{
    if (m_state != WillRefreshing)
        return;
    // The switch waits for the event loop and checks the state and visibility again, since either
    // may change before then. Paints may queue several timers, but only the first passes the
    // check.
    QTimer::singleShot(0, this, [this] {
        if (m_state == WillRefreshing && isVisible())
            setState(Refreshing);
    });
}

// ---- geometry -------------------------------------------------------------------------------

void RefreshBaseView::layoutControls()
{
    m_statusLabel->setGeometry(rect());
    // The arrow and the spinner sit 100 points left of the middle.
    const QPoint centre(width() / 2 - 100, height() / 2);
    const QSize arrow = m_arrowImage->sizeHint();
    m_arrowImage->setGeometry(QRect(QPoint(centre.x() - arrow.width() / 2, centre.y() - arrow.height() / 2), arrow));
    const QSize spin = m_activityView->size();
    m_activityView->move(centre.x() - spin.width() / 2, centre.y() - spin.height() / 2);
}

void RefreshBaseView::scrollViewResized()
{
    if (!m_scrollView)
        return;
    // The current y is kept; only the width follows the list, and the height stays kViewHeight.
    const QRectF frame = uikit::ScrollView::subviewFrame(this);
    m_scrollView->setSubviewFrame(this, QRectF(0, frame.y(), m_scrollView->width(), kViewHeight));
}

void RefreshBaseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void RefreshBaseView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startWillRefreshSoon();
}

void RefreshBaseView::paintEvent(QPaintEvent*)
{
    // Transparent; the labels, arrow and spinner draw themselves.
    startWillRefreshSoon();
}

bool RefreshBaseView::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the observed list are handled; the event itself is passed on.
    if (watched == m_scrollView && event->type() == QEvent::Resize)
        scrollViewResized();
    return QWidget::eventFilter(watched, event);
}
