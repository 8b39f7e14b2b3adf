/*
 * A stack of screens shown under a bar, with push sliding the new top in from the right and pop
 * sliding the old top out, plus one application filter that pops on Escape or Alt+Left. Screens
 * pushed before the stack has a view only join m_stack, and loadView parents and lays them out.
 * Push and pop call begin/endAppearanceTransition on both screens only while the stack is visible,
 * and m_transitioning marks a running slide so layout and the back key leave the screens alone.
 * Focus inside a covered screen is kept in m_focusUnderPush at push and given back at pop; popped
 * controllers are deleted once their slide ends.
 */
#include "NavigationController.h"

#include "Animation.h"
#include "Application.h"
#include "ModalOverlay.h"
#include "TabBarController.h"
#include "Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace uikit {

namespace {
constexpr int kPushMs = 250;
// Height kept clear at the top of the bar; its items are centred vertically in the rest.
constexpr int kStatusStrip = 20;

bool isBackKey(const QKeyEvent& key)
{
    // KeypadModifier is masked out so the keypad's Escape and arrow keys count like the others.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (key.key() == Qt::Key_Left && modifiers == Qt::AltModifier);
}

bool holds(const QWidget* view, const QWidget* widget)
{
    return widget && (widget == view || view->isAncestorOf(widget));
}

// The innermost stack on screen in `window`: from its root through the selected tabs and the
// screens on top; anything presented covers everything under it.
NavigationController* stackInView(Window* window)
{
    // E.g. a tab controller whose selected tab is a stack finds that stack, but if its top screen
    // presents something, found resets and the walk goes on from the presented controller, so only
    // a stack inside it can count.
    NavigationController* found = nullptr;
    ViewController* c = window->rootViewController();
    while (c) {
        if (c->presentedViewController()) {
            found = nullptr;
            c = c->topPresentedController();
        } else if (auto* tabs = qobject_cast<TabBarController*>(c)) {
            c = tabs->selectedViewController();
        } else if (auto* nav = qobject_cast<NavigationController*>(c)) {
            found = nav;
            c = nav->topViewController();
        } else {
            break;
        }
    }
    return found;
}

// One filter for every window. A key that no widget took travels up to its window last, so a
// field or a list that uses Escape keeps it, and an open overlay that swallows keys keeps them.
class BackKeys : public QObject {
public:
    static void install()
    {
        // Static, so one filter serves every stack; a new one is made only if it was deleted.
        static QPointer<BackKeys> installed;
        if (installed || !QCoreApplication::instance())
            return;
        installed = new BackKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Only the press as delivered to a Window counts; the same press passing inner widgets is
        // ignored.
        auto* window = qobject_cast<Window*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key goes back one screen, not through the whole stack.
        if (!window || key->isAutoRepeat() || !isBackKey(*key))
            return false;
        // An alert, a sheet or a confirmation box answers Escape itself; until then nothing under one moves.
        if (anyModalOverlayOpen())
            return false;
        NavigationController* nav = stackInView(window);
        // Two slides of one screen would fight over its position.
        if (!nav || nav->isTransitioning() || nav->viewControllers().size() < 2)
            return false;
        nav->popViewController(true);
        key->accept();
        return true;
    }

private:
    using QObject::QObject;
};
}   // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(NavigationController::kBarHeight);
}

void NavigationBar::setBarTintColor(const QColor& color)
{
    m_tint = color;
    update();
}

// Items being replaced are hidden, not deleted; new ones are moved into the bar, shown and raised
// above it.
void NavigationBar::setItems(QWidget* titleView, QWidget* leftButton)
{
    if (m_titleView && m_titleView != titleView)
        m_titleView->hide();
    if (m_leftButton && m_leftButton != leftButton)
        m_leftButton->hide();
    m_titleView = titleView;
    m_leftButton = leftButton;
    for (QWidget* w : {titleView, leftButton}) {
        if (!w)
            continue;
        if (w->parentWidget() != this)
            w->setParent(this);
        w->show();
        w->raise();
    }
    layoutItems();
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_tint);
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void NavigationBar::layoutItems()
{
    const int barTop = kStatusStrip;
    const int barHeight = height() - kStatusStrip;
    if (m_leftButton) {
        QSize s = m_leftButton->size();
        // A button with no size yet, or one taller than the bar, takes its size hint capped at 100
        // wide and the bar's height; it sits 8 pixels from the left.
        if (s.isEmpty() || s.height() > barHeight)
            s = m_leftButton->sizeHint().boundedTo(QSize(100, barHeight));
        m_leftButton->setGeometry(8, barTop + (barHeight - s.height()) / 2, s.width(), s.height());
    }
    if (m_titleView) {
        QSize s = m_titleView->sizeHint();
        // The title is at least its hint and its current width, at most the bar width less 120,
        // e.g. a 375-wide bar allows 255, placed at x 60.
        s.setWidth(qMin(qMax(s.width(), m_titleView->width()), width() - 120));
        s.setHeight(qMin(qMax(s.height(), 30), barHeight));
        m_titleView->setGeometry((width() - s.width()) / 2, barTop + (barHeight - s.height()) / 2, s.width(),
                                 s.height());
    }
}

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent)
{
    BackKeys::install();
    // Before the view exists this push only records the root.
    if (root)
        pushViewController(root, false);
}

void NavigationController::loadView()
{
    ViewController::loadView();
    QWidget* v = view();
    m_bar = new NavigationBar(v);
    m_content = new QWidget(v);
    m_bar->setGeometry(0, 0, v->width(), kBarHeight);
    m_content->setGeometry(0, kBarHeight, v->width(), v->height() - kBarHeight);
    // Screens pushed before the stack had a view load now, the top one shown.
    ViewController* top = topViewController();
    // Entries whose controller was deleted read as null and are skipped here, as elsewhere.
    for (const auto& c : m_stack) {
        if (!c)
            continue;
        QWidget* screen = c->view();
        screen->setParent(m_content);
        layoutScreen(c);
        screen->setVisible(c == top);
    }
    showTop();
}

void NavigationController::viewDidLayoutSubviews()
{
    if (!m_bar)
        return;
    QWidget* v = view();
    m_bar->setGeometry(0, 0, v->width(), kBarHeight);
    // qMax keeps the content height from going negative when the view is shorter than the bar.
    m_content->setGeometry(0, kBarHeight, v->width(), qMax(0, v->height() - kBarHeight));
    // Layout sets each screen's position to 0,0, which would make a sliding screen jump, so it
    // waits while a slide runs.
    for (const auto& c : m_stack)
        if (c && !m_transitioning)
            layoutScreen(c);
}

void NavigationController::layoutScreen(ViewController* controller)
{
    controller->view()->setGeometry(0, 0, m_content->width(), m_content->height());
}

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> list;
    for (const auto& c : m_stack)
        if (c)
            list.append(c);
    return list;
}

ViewController* NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

QList<ViewController*> NavigationController::appearanceChildren() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

void NavigationController::showTop()
{
    ViewController* top = topViewController();
    if (!top) {
        m_bar->setItems(nullptr, nullptr);
        return;
    }
    m_bar->setItems(top->navigationTitleView(), top->leftBarButton());
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller)
        return;
    controller->setParentViewController(this);
    // The guarded pointer lets the connection outlive the screen; only the current top's changes
    // redraw the bar, and only once it exists.
    connect(controller, &ViewController::navigationItemChanged, this, [this, c = QPointer<ViewController>(controller)] {
        if (c && c == topViewController() && isViewLoaded())
            showTop();
    });
    if (!isViewLoaded()) {
        // Nothing of this stack is on screen yet (a tab not shown so far): the screen loads with
        // the stack's view, so its set-up and load-time requests wait until it is first shown.
        m_stack.append(controller);
        emit topViewControllerChanged();
        return;
    }
    ViewController* previous = topViewController();
    // Called before the append so the covered screen is still the top.
    keepFocusOf(previous);
    m_stack.append(controller);
    // Loading runs the screen's set-up, which reads what its creator set before the push.
    QWidget* v = controller->view();
    v->setParent(m_content);
    layoutScreen(controller);
    v->show();
    v->raise();
    showTop();
    emit topViewControllerChanged();

    const bool visible = isVisible();
    if (visible) {
        if (previous)
            previous->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // The previous screen stays shown if it has become the top again by the time the slide ends.
    auto finish
        = [this, previous = QPointer<ViewController>(previous), c = QPointer<ViewController>(controller), visible] {
              m_transitioning = false;
              if (previous && previous != topViewController())
                  previous->view()->hide();
              if (visible) {
                  if (previous)
                      previous->endAppearanceTransition();
                  if (c)
                      c->endAppearanceTransition();
              }
          };
    // Without a previous screen or while hidden there is nothing to slide, so the new screen just
    // appears.
    if (animated && previous && visible) {
        m_transitioning = true;
        animate(v, "pos", QPoint(m_content->width(), 0), QPoint(0, 0), kPushMs, QEasingCurve::OutCubic, this, finish);
    } else {
        finish();
    }
}

ViewController* NavigationController::popViewController(bool animated)
{
    // The root is never popped; with fewer than two screens nothing happens and nullptr is
    // returned.
    if (viewControllers().size() < 2)
        return nullptr;
    QPointer<ViewController> popped = topViewController();
    m_stack.removeAll(popped);
    ViewController* now = topViewController();
    now->view()->show();
    layoutScreen(now);
    // The popped screen stays above the revealed one while it slides out.
    now->view()->stackUnder(popped->view());
    showTop();
    emit topViewControllerChanged();

    const bool visible = isVisible();
    if (visible) {
        popped->beginAppearanceTransition(false, animated);
        now->beginAppearanceTransition(true, animated);
        returnFocusTo(now, popped);
    } else {
        // No one sees this pop, so a focus kept for the revealed screen is dropped rather than
        // given back later.
        m_focusUnderPush.remove(now);
    }
    auto finish = [this, popped, now = QPointer<ViewController>(now), visible] {
        m_transitioning = false;
        if (visible) {
            if (popped)
                popped->endAppearanceTransition();
            if (now)
                now->endAppearanceTransition();
        }
        // The returned pointer stays usable until the event loop deletes the controller.
        if (popped)
            popped->deleteLater();
    };
    if (animated && visible) {
        m_transitioning = true;
        animate(popped->view(), "pos", QPoint(0, 0), QPoint(m_content->width(), 0), kPushMs, QEasingCurve::InCubic,
                this, finish);
    } else {
        popped->view()->hide();
        finish();
    }
    return popped;
}

void NavigationController::popToRootViewController(bool animated)
{
    // E.g. A,B,C,D: C and B are removed and deleted without any transition, then one ordinary pop
    // takes D off, so only the top slides.
    while (viewControllers().size() > 2) {
        QPointer<ViewController> middle = m_stack.at(m_stack.size() - 2);
        m_stack.removeAt(m_stack.size() - 2);
        m_focusUnderPush.remove(middle.data());
        if (middle)
            middle->deleteLater();
    }
    popViewController(animated);
}

void NavigationController::keepFocusOf(ViewController* covered)
{
    if (!covered || !covered->isViewLoaded())
        return;
    QWidget* focus = QApplication::focusWidget();
    // Focus elsewhere leaves nothing to give back, and an older entry for this screen is dropped.
    if (!holds(covered->view(), focus)) {
        m_focusUnderPush.remove(covered);
        return;
    }
    m_focusUnderPush.insert(covered, focus);
    // Keys typed while the new screen slides in are not for the one going under it.
    focus->clearFocus();
}

void NavigationController::returnFocusTo(ViewController* revealed, ViewController* popped)
{
    const QPointer<QWidget> kept = m_focusUnderPush.take(revealed);
    QWidget* shown = revealed->view();
    QWidget* focus = QApplication::focusWidget();
    if (holds(shown, focus))
        return;   // the screen chose its own focus as it appeared
    if (holds(popped->view(), focus)) {
        focus->clearFocus();
        focus = nullptr;
    }
    // Focus is given back only when nothing else holds it and the kept widget is still inside the
    // revealed screen, visible and enabled.
    const bool focusIsFree = !focus || focus->isWindow() || !focus->isVisible();
    if (focusIsFree && kept && holds(shown, kept) && kept->isVisible() && kept->isEnabled())
        kept->setFocus(Qt::OtherFocusReason);
}

}   // namespace uikit
