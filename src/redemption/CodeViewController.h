#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "RedemptionGate.h"

class QLineEdit;
namespace uikit {
class Button;
}

// The code-entry tab: the number a customer shows, typed instead of scanned. Accounts go to the
// service selection, direct orders to a confirmation, anything else through the order check.
class CodeViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags {
        ConfirmBtnTag = 10,
        RefusedAlertTag = 15,
        ConfirmOrderAlertTag = 20,   // a checked platform order
        ConfirmDirectOrderAlertTag = 25,
        FailedAlertTag = 16,
        UnknownOutcomeAlertTag = 17,
        ConsumedAlertTag = 50,
        StatusAlertTag = 200,
    };

    explicit CodeViewController(QObject* parent = nullptr);

    QLineEdit* TextF_1 = nullptr;
    uikit::Button* confirmButton = nullptr;
    QString orderId;   // the number being worked on
    QString OrderID;   // the record the last consume returned

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void BtnAction(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkOrder(RedemptionGate::Hold hold, const QString& number);
    // The question and the consume of a checked order (tag 20) or of a direct order (25).
    void confirmConsume(RedemptionGate::Hold hold, const QString& number, int confirmationTag);
};
