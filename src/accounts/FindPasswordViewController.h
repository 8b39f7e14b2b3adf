#pragma once

#include "AlertView.h"
#include "BasicViewController.h"

class QFrame;
class QLineEdit;
namespace uikit {
class Button;
}

// Asks the platform to send the merchant's password by text message to the registered mobile.
class FindPasswordViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kSentAlertTag = 10;

    explicit FindPasswordViewController(QObject* parent = nullptr);

    // The account typed on the login screen (possibly empty); set before the screen is shown.
    QString userName;

    QFrame* userView = nullptr;
    QFrame* telephoneView = nullptr;
    QLineEdit* userNameText = nullptr;
    QLineEdit* telephoneText = nullptr;
    uikit::Button* findPwdButton = nullptr;

    void viewDidLoad() override;
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void clickBtn(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* framedField(const QRect& frame, QLineEdit** field);
};
