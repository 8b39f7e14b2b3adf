/*
 * Builds the five tabs shown after a login and decides whether the scanning tab may open.
 * viewDidLoad creates the five content controllers, wraps each in its own navigation controller,
 * and hands them over in a fixed order. That order also sets each tab's index, which matches the
 * picture pairs from tabPictureNames and the item tags. Each time a tab is chosen,
 * shouldSelectViewController checks the camera, but only for the scanning tab. If the camera is
 * denied, the tab stays closed and an alert appears.
 */
#include "RootViewController.h"

#include "AppointmentNotifier.h"
#include "BaseNavViewController.h"
#include "CameraAuthorization.h"
#include "CodeViewController.h"
#include "KVWAReminderClass.h"
#include "OrderFormViewController.h"
#include "Resources.h"
#include "SetUpViewController.h"
#include "StatisticsViewController.h"
#include "TwoDimensionalViewController.h"

const QString RootViewController::kCameraDeniedMessage
    = QStringLiteral("请在iPhone的“设置－隐私－相机”选项中，允许栎桥访问你的相机。");

RootViewController::RootViewController(QObject* parent)
    : uikit::TabBarController(parent)
{
}

QList<QPair<QString, QString>> RootViewController::tabPictureNames()
{
    // The scanning tab sits third but draws picture pair 4; code entry, fourth, draws pair 3.
    QList<QPair<QString, QString>> names;
    // Tab i takes the i-th pair, so index 2 draws "tabbar_4_1" and "tabbar_4_2".
    for (const int pair : {1, 2, 4, 3, 5})
        names.append({QStringLiteral("tabbar_%1_1").arg(pair), QStringLiteral("tabbar_%1_2").arg(pair)});
    return names;
}

void RootViewController::viewDidLoad()
{
    uikit::TabBarController::viewDidLoad();

    OrderFormVC = new OrderFormViewController;
    StatisticsVC = new StatisticsViewController;
    TwoDimensionalVC = new TwoDimensionalViewController;
    CodeVC = new CodeViewController;
    SetUpVC = new SetUpViewController;

    // The QPointer fields point to the inner controllers, not to these navigation wrappers; the
    // tab bar holds only the wrappers.
    setViewControllers({
        new BaseNavViewController(OrderFormVC),
        new BaseNavViewController(StatisticsVC),
        new BaseNavViewController(TwoDimensionalVC),
        new BaseNavViewController(CodeVC),
        new BaseNavViewController(SetUpVC),
    });

    const QList<QPair<QString, QString>> pictures = tabPictureNames();
    for (int i = 0; i < int(pictures.size()); ++i) {
        uikit::TabBarItem item;
        item.image = uikit::imageNamed(pictures[i].first);
        item.selectedImage = uikit::imageNamed(pictures[i].second);
        // The tag equals the tab's index, 0 to 4, in the same order as setViewControllers.
        item.tag = i;
        item.imageInsets = QMargins(6, 5, -6, -5);
        setItem(i, item);
    }
    setSelectedIndex(0);
    tabBar()->setBackgroundColor(Qt::black);
    // Parented to this controller, so it is deleted with it.
    m_appointments = new AppointmentNotifier(this);
}

bool RootViewController::shouldSelectViewController(uikit::ViewController* controller)
{
    // Tabs hold navigation wrappers, so the check looks at the top of the stack; a screen pushed
    // over the scanning one passes without a camera check.
    uikit::ViewController* top = controller;
    if (auto* nav = qobject_cast<uikit::NavigationController*>(controller))
        top = nav->topViewController();
    if (!qobject_cast<TwoDimensionalViewController*>(top))
        return true;
    // Without a camera there is nothing to ask permission for, and the tab opens.
    if (!uikit::CameraAuthorization::hasCamera())
        return true;
    switch (uikit::CameraAuthorization::authorizationStatus()) {
    case uikit::CameraAuthorization::Status::Authorized:
        return true;
    case uikit::CameraAuthorization::Status::Restricted:
    case uikit::CameraAuthorization::Status::Denied:
        // The alert has an empty title; returning false leaves the current tab selected.
        KVWAReminderClass::showAlertViewWithTitle(QString(), kCameraDeniedMessage, nullptr, false);
        return false;
    case uikit::CameraAuthorization::Status::NotDetermined:
        // The answer comes later; the tab opens now either way.
        uikit::CameraAuthorization::requestAccess(this);
        return true;
    }
    // Reached only for a status outside the listed cases.
    return true;
}
