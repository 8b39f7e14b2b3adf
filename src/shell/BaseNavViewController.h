#pragma once

#include "NavigationController.h"

// A tab's navigation stack: every screen pushed above the stack's root hides the tab bar.
class BaseNavViewController : public uikit::NavigationController {
    Q_OBJECT
public:
    explicit BaseNavViewController(uikit::ViewController* root = nullptr, QObject* parent = nullptr);

    void pushViewController(uikit::ViewController* controller, bool animated) override;
};
