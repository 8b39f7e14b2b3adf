/*
 * Screen controllers that create their root widget on first request, link to the containers above
 * them, and present other controllers modally over the key window. Presentation builds a chain in
 * which each presenter points to the controller it presented and back, through QPointers, so a
 * deleted controller reads as null. Appearance moves through four states: a begin call fires the
 * will callback, the matching end call fires did, and both pass down to appearanceChildren.
 * Presenting slides the new view up from the bottom; dismissing slides it down and deletes the
 * controller afterwards.
 */
#include "ViewController.h"

#include "Animation.h"
#include "Application.h"
#include "NavigationController.h"
#include "TabBarController.h"
#include "Window.h"

namespace uikit {

namespace {
constexpr int kPresentMs = 300;
}

ControllerView::ControllerView(ViewController* controller)
    : m_controller(controller)
{
    setAutoFillBackground(true);
}

void ControllerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The QPointer is null once the controller is gone, so a late resize calls nothing.
    if (m_controller)
        m_controller->viewDidLayoutSubviews();
}

ViewController::ViewController(QObject* parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // Deleting the presented controller runs its own destructor, so the whole chain presented
    // above it goes too.
    delete m_presented.data();
    // Bar items live in the navigation bar's widget tree while shown; they belong to this screen.
    delete m_titleView.data();
    delete m_leftBarButton.data();
    delete m_view.data();
}

QWidget* ViewController::view()
{
    if (!m_view) {
        loadView();
        // An override of loadView may set no view; in that case a plain ControllerView is made.
        if (!m_view)
            m_view = new ControllerView(this);
        // Sized to the screen before viewDidLoad, so the screen's setup code sees a real size.
        m_view->resize(Application::screenSize());
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    m_view = new ControllerView(this);
}

void ViewController::setParentViewController(ViewController* parent)
{
    m_parentController = parent;
    if (parent)
        setParent(parent);
}

NavigationController* ViewController::navigationController() const
{
    // Follows the parent controller links, not QObject parents, and returns the nearest match.
    for (ViewController* c = m_parentController; c; c = c->m_parentController) {
        if (auto* nav = qobject_cast<NavigationController*>(c))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* c = m_parentController; c; c = c->m_parentController) {
        if (auto* tabs = qobject_cast<TabBarController*>(c))
            return tabs;
    }
    return nullptr;
}

ViewController* ViewController::topPresentedController()
{
    ViewController* top = this;
    while (top->m_presented)
        top = top->m_presented;
    return top;
}

void ViewController::setNavigationTitleView(QWidget* view)
{
    m_titleView = view;
    emit navigationItemChanged();
}

void ViewController::setLeftBarButton(QWidget* button)
{
    m_leftBarButton = button;
    emit navigationItemChanged();
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    // Present from whatever is on top, so a second presentation never hides under the first.
    ViewController* presenter = topPresentedController();
    Window* window = Application::keyWindow();
    if (!window) {
        // With no window to show it in, the controller is deleted, so the caller's pointer must
        // not be used afterwards.
        delete controller;
        return;
    }
    controller->setParent(presenter);
    presenter->m_presented = controller;
    controller->m_presenting = presenter;

    // Loading the view here runs viewDidLoad before the view joins the window.
    QWidget* v = controller->view();
    v->setParent(window);
    v->setGeometry(0, 0, window->width(), window->height());
    v->show();
    v->raise();
    // Overlays already in the window are raised above the new view again.
    window->raiseOverlays();

    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // Captured as QPointers, so a controller deleted before the animation ends is skipped instead
    // of called.
    auto finish = [presenter = QPointer<ViewController>(presenter), controller = QPointer<ViewController>(controller),
                   completion] {
        if (presenter)
            presenter->endAppearanceTransition();
        if (controller)
            controller->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated) {
        // Slides from just below the window to its top, for example from (0, 640) to (0, 0) in a
        // window 640 high, over 300 ms.
        animate(v, "pos", QPoint(0, window->height()), QPoint(0, 0), kPresentMs, QEasingCurve::OutCubic, this, finish);
    } else {
        finish();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // Called on the presented controller, dismiss through its presenter.
    ViewController* presenter = m_presented ? this : m_presenting.data();
    if (!presenter || !presenter->m_presented) {
        if (completion)
            completion();
        return;
    }
    QPointer<ViewController> presented = presenter->m_presented;
    // Unlinked at once, so presenting or dismissing again during the slide does not find this
    // controller.
    presenter->m_presented = nullptr;
    presented->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);
    auto finish = [presenter = QPointer<ViewController>(presenter), presented, completion] {
        if (presented) {
            presented->endAppearanceTransition();
            presented->deleteLater();
        }
        if (presenter)
            presenter->endAppearanceTransition();
        if (completion)
            completion();
    };
    QWidget* v = presented->view();
    // A view with no parent widget has nowhere to slide, so it is hidden at once.
    if (animated && v->parentWidget()) {
        animate(v, "pos", v->pos(), QPoint(0, v->parentWidget()->height()), kPresentMs, QEasingCurve::InCubic,
                presenter, finish);
    } else {
        v->hide();
        finish();
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // Kept for the did callback, which endAppearanceTransition passes the same flag.
    m_transitionAnimated = animated;
    if (appearing) {
        // A repeated begin in the same direction does nothing and is not passed on to children.
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        // Loads the view so that viewWillAppear can use it.
        view();
        m_appearance = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (ViewController* child : appearanceChildren())
        if (child)
            child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        // An end with no begin before it does nothing.
        return;
    }
    for (ViewController* child : appearanceChildren())
        if (child)
            child->endAppearanceTransition();
}

}   // namespace uikit
