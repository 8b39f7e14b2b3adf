#pragma once

#include "BasicViewController.h"

#include <QRect>

#include <functional>

class QLineEdit;
namespace uikit {
class Button;
}

// The merchant signs in here with account and password; two check boxes decide whether the
// next visit fills the fields and whether the next start signs in by itself.
class LoginViewController : public BasicViewController {
    Q_OBJECT
public:
    enum Tag { RememberPasswordTag = 8, AutomaticLoginTag = 9, LoginTag = 10, FindPasswordTag = 999 };

    explicit LoginViewController(QObject* parent = nullptr);

    QLineEdit* usernameTF = nullptr;
    QLineEdit* passwordTF = nullptr;
    uikit::Button* RememberPassword = nullptr;
    uikit::Button* AutomaticLogin = nullptr;
    uikit::Button* findPassword = nullptr;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Replaces the window's content with a new root of tabs, dropping this screen and its presenter.
    void goToRootViewController();
    // The shell says what the root is; the accounts screens cannot know it themselves.
    static void setRootViewControllerFactory(std::function<uikit::ViewController*()> factory);

public slots:
    void BtnAction(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* creatTextFieldWithFrame(const QRect& frame, const QString& placeHoder,
                                       Qt::InputMethodHints keyBoardType);
    uikit::Button* creatBtnWithFrame(const QRect& frame, const QString& imageName, const QString& title);
    void restoreFromPreferences();
    void setChecked(uikit::Button* box, bool selected);
    void login();
    void openFindPassword();
};
