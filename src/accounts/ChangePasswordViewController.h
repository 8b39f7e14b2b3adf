#pragma once

#include "AlertView.h"
#include "BasicViewController.h"

class QLineEdit;
namespace uikit {
class Button;
}

// The signed-in merchant replaces the account password: the old one, the new one twice. On
// success the remembered password becomes the new one, so the next automatic login uses it.
class ChangePasswordViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tag { ResetTag = 10, ChangedAlertTag = 20 };

    explicit ChangePasswordViewController(QObject* parent = nullptr);

    QLineEdit* oldpasswordTF = nullptr;
    QLineEdit* newpasswordTF = nullptr;
    QLineEdit* entpasswordTF = nullptr;
    uikit::Button* resetButton = nullptr;

    void viewDidLoad() override;
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void BtnAction(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* makePasswordField(const QRect& frame, const QString& placeholder);
    void changePassword();
};
