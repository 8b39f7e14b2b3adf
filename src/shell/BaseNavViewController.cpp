/*
 * Overrides push so that every screen pushed above a non-empty stack hides the tab bar, and the
 * stack's root keeps it.
 */
#include "BaseNavViewController.h"

BaseNavViewController::BaseNavViewController(uikit::ViewController* root, QObject* parent)
    : uikit::NavigationController(root, parent)
{
}

void BaseNavViewController::pushViewController(uikit::ViewController* controller, bool animated)
{
    if (controller && !viewControllers().isEmpty())
        controller->setHidesBottomBarWhenPushed(true);
    uikit::NavigationController::pushViewController(controller, animated);
}
