/*
 * Sets up the shared look of each screen once its view loads: the bar tint, an optional back
 * button, a centred white title label and the grey background. It also offers helpers for pushing
 * a child screen and for first keyboard focus. The back-button flag links pushScreen and
 * viewDidLoad: pushScreen sets it on the child, and viewDidLoad reads it and clears it. So the
 * flag must be set before the child's view loads.
 */
#include "BasicViewController.h"

#include "Button.h"
#include "NavigationController.h"
#include "Resources.h"

#include <QApplication>
#include <QLabel>

BasicViewController::BasicViewController(QObject* parent)
    : uikit::ViewController(parent)
{
}

void BasicViewController::viewDidLoad()
{
    uikit::ViewController::viewDidLoad();

    if (uikit::NavigationController* nav = navigationController()) {
        if (uikit::NavigationBar* bar = nav->navigationBar())
            bar->setBarTintColor(QColor(56, 144, 209));
    }

    // The flag is cleared once the button is made, so each request gives one button.
    if (NavBackBtn_is_show) {
        auto* back = new uikit::Button;
        back->setTag(kBackButtonTag);
        back->setImage(uikit::imageNamed(QStringLiteral("NavbackBtn")));
        back->setFlat(true);
        back->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
        back->setFixedSize(44, 44);
        back->setAccessibleName(QStringLiteral("返回"));
        // The lambda captures the button so that BackBtnAction can check its tag. Passing this as
        // the context object ties the connection to this screen's lifetime.
        connect(back, &QPushButton::clicked, this, [this, back] { BackBtnAction(back); });
        setLeftBarButton(back);
        NavBackBtn_is_show = false;
    }

    Nav_title = new QLabel;
    Nav_title->setAlignment(Qt::AlignCenter);
    Nav_title->setAttribute(Qt::WA_TranslucentBackground);
    QFont font = Nav_title->font();
    font.setPixelSize(20);
    Nav_title->setFont(font);
    Nav_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Nav_title->setMinimumWidth(160);
    setNavigationTitleView(Nav_title);

    QWidget* v = view();
    QPalette p = v->palette();
    p.setColor(QPalette::Window, QColor(246, 246, 246));
    v->setPalette(p);
    v->setAutoFillBackground(true);
}

void BasicViewController::pushScreen(BasicViewController* screen, bool animated)
{
    if (!screen)
        return;
    // Set before the push, so the flag is already true when the pushed screen's view loads.
    screen->NavBackBtn_is_show = true;
    screen->setHidesBottomBarWhenPushed(true);
    // With no navigation stack the screen is deleted here, so the caller must not use the pointer
    // after this call.
    if (uikit::NavigationController* nav = navigationController())
        nav->pushViewController(screen, animated);
    else
        delete screen;
}

void BasicViewController::BackBtnAction(QObject* sender)
{
    if (uikit::Button::tagOf(sender) != kBackButtonTag)
        return;
    if (uikit::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void BasicViewController::giveKeyboardTo(QWidget* control)
{
    QWidget* focused = QApplication::focusWidget();
    // Focus held by any widget inside this screen's view is left alone. Focus elsewhere, or no
    // focus at all, moves to control. A null control does nothing.
    if (control && !(focused && view()->isAncestorOf(focused)))
        control->setFocus(Qt::OtherFocusReason);
}
