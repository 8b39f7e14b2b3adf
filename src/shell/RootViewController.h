#pragma once

#include "TabBarController.h"

#include <QPointer>

class OrderFormViewController;
class StatisticsViewController;
class TwoDimensionalViewController;
class CodeViewController;
class SetUpViewController;
class AppointmentNotifier;

// The five tabs shown after a login: orders, statistics, scanning, code entry, settings. Each tab
// has its own navigation stack; the scanning tab opens only when the camera may be used.
class RootViewController : public uikit::TabBarController {
    Q_OBJECT
public:
    static const QString kCameraDeniedMessage;
    // The tab bar's pictures, tab by tab: the normal one, then the selected one.
    static QList<QPair<QString, QString>> tabPictureNames();

    explicit RootViewController(QObject* parent = nullptr);

    QPointer<OrderFormViewController> OrderFormVC;
    QPointer<StatisticsViewController> StatisticsVC;
    QPointer<TwoDimensionalViewController> TwoDimensionalVC;
    QPointer<CodeViewController> CodeVC;
    QPointer<SetUpViewController> SetUpVC;

    // The waiting appointments of the signed-in shop, told on the orders tab.
    AppointmentNotifier* appointments() const { return m_appointments; }

    void viewDidLoad() override;

protected:
    bool shouldSelectViewController(uikit::ViewController* controller) override;

private:
    AppointmentNotifier* m_appointments = nullptr;
};
