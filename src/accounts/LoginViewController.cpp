/*
 * Builds the sign-in screen by hand and handles its buttons. The two borderless fields sit on a
 * stretched background picture, and the check boxes, the forgotten-password link and the login
 * button are placed beneath it. BtnAction dispatches every click by the button's tag. Each time
 * the screen is about to appear, the fields and boxes are refilled from the user defaults. A
 * successful login stores the account and the box states, fills the shared DataModel session, and
 * replaces the window's root through the factory. That factory must be set through
 * setRootViewControllerFactory before a login succeeds; without it the screen stays put.
 */
#include "LoginViewController.h"

#include "Application.h"
#include "Button.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "FindPasswordViewController.h"
#include "FormKeys.h"
#include "NavigationController.h"
#include "Request.h"
#include "Resources.h"
#include "UserDefaults.h"
#include "Window.h"
#include "tooles.h"

#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// A function-local static, so every instance shares one factory and it exists on first use
// whatever the order of static initialization; it stays empty until setRootViewControllerFactory
// is called.
std::function<uikit::ViewController*()>& rootFactory()
{
    static std::function<uikit::ViewController*()> factory;
    return factory;
}

// Blanks are spaces and tabs; a line break at either end stays.
QString trimBlanks(const QString& text)
{
    // Example: " \n a " stops begin at 1 on the line break and end at 4 on the 'a', giving "\n a";
    // a text of only blanks ends with begin == end and yields an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// User-default keys. SetUpViewController::logout writes the automatic-login key under the same
// literal, so the two must stay equal.
const QString kUsername = QStringLiteral("username");
const QString kPassword = QStringLiteral("password");
const QString kRememberPassword = QStringLiteral("RememberPassword");
const QString kAutomaticLogin = QStringLiteral("AutomaticLogin");

}   // namespace

LoginViewController::LoginViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void LoginViewController::setRootViewControllerFactory(std::function<uikit::ViewController*()> factory)
{
    rootFactory() = std::move(factory);
}

void LoginViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("登录"));
    QWidget* v = view();

    // The card spans y 25 to 113, exactly the two 44-px fields stacked at y 25 and 69, so they
    // read as one box.
    auto* card = new QLabel(v);
    card->setPixmap(uikit::imageNamed(QStringLiteral("login_backgroundimage")));
    card->setScaledContents(true);
    card->setGeometry(15, 25, 290, 88);

    // Input method hints only shape the on-screen keyboard; no validator is set, so any text can
    // still be typed.
    usernameTF = creatTextFieldWithFrame(QRect(50, 25, 245, 44), QStringLiteral("请输入账户名"),
                                         Qt::ImhPreferNumbers | Qt::ImhNoAutoUppercase);
    passwordTF = creatTextFieldWithFrame(QRect(50, 69, 245, 44), QStringLiteral("请输入密码"), Qt::ImhDigitsOnly);
    passwordTF->setEchoMode(QLineEdit::Password);
    // The sensitive and no-predictive hints are added to the digits hint set above, not put in its
    // place.
    passwordTF->setInputMethodHints(passwordTF->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    // The check boxes start with the plain "checkbox" picture; restoreFromPreferences sets their
    // real state before the screen shows.
    RememberPassword
        = creatBtnWithFrame(QRect(15, 128, 95, 28), QStringLiteral("checkbox"), QStringLiteral("记住密码"));
    RememberPassword->setTag(RememberPasswordTag);
    AutomaticLogin = creatBtnWithFrame(QRect(115, 128, 95, 28), QStringLiteral("checkbox"), QStringLiteral("自动登录"));
    AutomaticLogin->setTag(AutomaticLoginTag);
    // An empty image name makes creatBtnWithFrame skip setImage, so this link shows only its
    // title.
    findPassword = creatBtnWithFrame(QRect(215, 128, 90, 28), QString(), QStringLiteral("忘记密码?"));
    findPassword->setTag(FindPasswordTag);
    findPassword->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: #3890d1;"
                                               " text-align: right; padding: 0; }"));

    auto* loginButton = creatBtnWithFrame(QRect(15, 176, 290, 44), QString(), QStringLiteral("登录"));
    loginButton->setTag(LoginTag);
    loginButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: #3890d1; color: white; font-size: 17px; }"
        "QPushButton:pressed { background: #2a73aa; }"));
    uikit::submitOnReturn({usernameTF, passwordTF}, loginButton);

    // The filter on the bare view lets eventFilter see presses on the background between the
    // widgets.
    v->installEventFilter(this);
}

void LoginViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // Runs on every appearance, so text typed earlier, for example before opening the password
    // recovery screen, is replaced by what the defaults hold.
    restoreFromPreferences();
}

QLineEdit* LoginViewController::creatTextFieldWithFrame(const QRect& frame, const QString& placeHoder,
                                                        Qt::InputMethodHints keyBoardType)
{
    // Parented to the view, which owns and deletes the field.
    auto* field = new QLineEdit(view());
    field->setGeometry(frame);
    field->setFrame(false);
    field->setPlaceholderText(placeHoder);
    field->setInputMethodHints(keyBoardType);
    field->setText(QString());
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 15px; }"));
    return field;
}

uikit::Button* LoginViewController::creatBtnWithFrame(const QRect& frame, const QString& imageName,
                                                      const QString& title)
{
    auto* button = new uikit::Button(title, view());
    button->setGeometry(frame);
    if (!imageName.isEmpty())
        button->setImage(uikit::imageNamed(imageName));
    QFont font = button->font();
    font.setPixelSize(13);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: #4a4a4f;"
                                         " text-align: left; padding: 0; }"));
    // Using this as the context drops the connection when the controller is destroyed; the
    // captured button tells BtnAction which tag was clicked.
    connect(button, &QPushButton::clicked, this, [this, button] { BtnAction(button); });
    return button;
}

void LoginViewController::setChecked(uikit::Button* box, bool selected)
{
    // The button's selected flag is the state the rest of the class reads; the picture is switched
    // with it so the two never disagree.
    box->setSelected(selected);
    box->setImage(uikit::imageNamed(selected ? QStringLiteral("checkbox_selected") : QStringLiteral("checkbox")));
}

void LoginViewController::restoreFromPreferences()
{
    // Before viewDidLoad the fields and boxes are still null.
    if (!isViewLoaded())
        return;
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(kRememberPassword)) {
        setChecked(RememberPassword, true);
        usernameTF->setText(defaults.stringForKey(kUsername));
        passwordTF->setText(defaults.stringForKey(kPassword));
    } else {
        setChecked(RememberPassword, false);
        usernameTF->setText(QString());
        passwordTF->setText(QString());
    }
    setChecked(AutomaticLogin, defaults.boolForKey(kAutomaticLogin));
}

void LoginViewController::BtnAction(QObject* sender)
{
    switch (uikit::Button::tagOf(sender)) {
    case RememberPasswordTag:
        // Automatic login without a remembered password cannot work: unticking one unticks both.
        if (!RememberPassword->isSelected()) {
            setChecked(RememberPassword, true);
        } else {
            setChecked(AutomaticLogin, false);
            setChecked(RememberPassword, false);
        }
        break;
    case AutomaticLoginTag:
        // Ticking automatic login ticks remember too, while unticking it leaves remember alone, so
        // automatic selected always implies remember selected.
        if (!AutomaticLogin->isSelected()) {
            setChecked(RememberPassword, true);
            setChecked(AutomaticLogin, true);
        } else {
            setChecked(AutomaticLogin, false);
        }
        break;
    case LoginTag:
        login();
        break;
    case FindPasswordTag:
        openFindPassword();
        break;
    default:
        break;
    }
}

void LoginViewController::login()
{
    // Checks the raw text; trimming happens only after this test.
    if (usernameTF->text().isEmpty() || passwordTF->text().isEmpty()) {
        tooles::MsgBox(QStringLiteral("账号或密码不能为空"));
        return;
    }
    // The busy notice holds the keyboard and gives it back to the field after a refusal.
    tooles::showHUD(QStringLiteral("正在登录"));

    // The trimmed name is written back, so the field shows what is sent; the password is sent
    // exactly as typed.
    usernameTF->setText(trimBlanks(usernameTF->text()));
    // What is stored on success is what the platform accepted, not what the fields hold by the
    // time the reply comes.
    const QString account = usernameTF->text();
    const QString password = passwordTF->text();

    // The screen may be gone before the reply arrives, since a login replaces the root. The guard
    // is checked only after the busy notice is removed, so the notice never outlives a closed
    // screen.
    QPointer<LoginViewController> self(this);
    Request request;
    request.post_httpUserLoginWithAccountNum(
        account, password,
        [self, account, password](QNetworkReply*, const QJsonValue& responseObject) {
            tooles::removeHUD(0);
            if (!self)
                return;
            const QJsonObject reply = responseObject.toObject();
            // On refusal only the platform's resultDesc is shown; fields and defaults stay
            // untouched.
            if (!DictionaryHelper::isSuccess(reply)) {
                tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
                return;
            }
            auto& defaults = uikit::UserDefaults::standardUserDefaults();
            // The password is kept whatever the box says: automatic login and a later password
            // change rely on it. The box only decides whether this screen shows it.
            defaults.setObject(account, kUsername);
            defaults.setObject(password, kPassword);

            DataModel* session = DataModel::shareDataSource();
            session->setUserId(DictionaryHelper::stringForKey(reply, QStringLiteral("userId")));
            session->setUserName(DictionaryHelper::stringForKey(reply, QStringLiteral("userName")));
            session->setCodePicUrl(DictionaryHelper::stringForKey(reply, QStringLiteral("codePic")));
            session->setUserIsLogin(true);

            // The boxes are read when the reply arrives, so a box toggled while the request was
            // running counts.
            defaults.setBool(self->RememberPassword->isSelected(), kRememberPassword);
            defaults.setBool(self->AutomaticLogin->isSelected(), kAutomaticLogin);
            // Written out before the root is replaced, because that call can destroy this screen.
            defaults.synchronize();

            // Last use of self: nothing after this call may touch the controller.
            self->goToRootViewController();
        },
        [](QNetworkReply*, const RequestError&) { tooles::removeHUD(0); });
}

void LoginViewController::goToRootViewController()
{
    uikit::Window* window = uikit::Application::keyWindow();
    // With no key window or no factory nothing changes and the user stays on this screen.
    if (!window || !rootFactory())
        return;
    // The factory is called on every login, so each login gets a fresh root.
    window->setRootViewController(rootFactory()());
}

void LoginViewController::openFindPassword()
{
    uikit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Created only after a navigation controller is known to exist, so an early return leaks
    // nothing; the name is passed as currently typed, which may be untrimmed.
    auto* screen = new FindPasswordViewController;
    screen->NavBackBtn_is_show = true;
    screen->userName = usernameTF->text();
    nav->pushViewController(screen, true);
}

bool LoginViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A touch outside the fields puts the keyboard away.
    if (watched == view() && event->type() == QEvent::MouseButtonPress) {
        usernameTF->clearFocus();
        passwordTF->clearFocus();
    }
    // Never consumes the event: the press still reaches the view after focus is cleared.
    return BasicViewController::eventFilter(watched, event);
}
