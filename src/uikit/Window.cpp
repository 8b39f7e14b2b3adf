/*
 * A phone-sized widget that hosts one root controller and keeps children marked as overlays on
 * top. Replacing the root runs the disappearance callbacks on the old visible controllers, hides
 * their views at once and deletes the old root later. It then shows the new root beneath
 * everything else and runs its appearance with no animation. The first window built becomes the
 * key window that presentations use.
 */
#include "Window.h"

#include "Application.h"
#include "ViewController.h"

#include <QResizeEvent>

namespace uikit {

namespace {
const char kOverlayProperty[] = "uikit_overlay";
}

Window::Window(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(Application::screenSize());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // Only the first window takes the key window here; makeKeyAndVisible can take it later.
    if (!Application::keyWindow())
        Application::setKeyWindow(this);
}

Window::~Window()
{
    delete m_root.data();
}

void Window::setRootViewController(ViewController* controller)
{
    QPointer<ViewController> old = m_root;
    if (old == controller)
        return;
    m_root = controller;
    if (old) {
        // The controller on top is the one in view, so it disappears first; the old root follows
        // only when it is a different controller.
        ViewController* top = old->topPresentedController();
        top->beginAppearanceTransition(false, false);
        top->endAppearanceTransition();
        if (top != old) {
            old->beginAppearanceTransition(false, false);
            old->endAppearanceTransition();
        }
        // Everything the old root showed leaves the screen now, not when it is deleted.
        for (ViewController* c = old->presentedViewController(); c; c = c->presentedViewController())
            if (c->isViewLoaded())
                c->view()->hide();
        old->view()->hide();
        // Deleted on a later pass of the event loop, not inside this call.
        old->deleteLater();
    }
    if (controller) {
        controller->setParent(this);
        QWidget* v = controller->view();
        v->setParent(this);
        v->setGeometry(rect());
        v->show();
        // Lowered so that presented screens and overlays already in the window stay above it.
        v->lower();
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
    emit rootViewControllerChanged();
}

ViewController* Window::rootViewController() const
{
    return m_root.data();
}

void Window::makeKeyAndVisible()
{
    Application::setKeyWindow(this);
    show();
}

void Window::markAsOverlay(QWidget* widget)
{
    widget->setProperty(kOverlayProperty, true);
}

void Window::raiseOverlays()
{
    // Only direct children are checked.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property(kOverlayProperty).toBool())
            w->raise();
    }
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Checks isViewLoaded so a resize does not load the root's view early.
    if (m_root && m_root->isViewLoaded())
        m_root->view()->setGeometry(rect());
}

}   // namespace uikit
