/*
 * Lets the user change the platform password with three password fields and a button, reached in
 * turn by Tab. The button's tag leads through BtnAction() to changePassword(). That method checks
 * the fields and sends the old and new password. On success it stores the new one under the
 * saved-password key and shows an alert whose button pops the screen. A press on the view outside
 * the fields takes focus from all three, putting the keyboard away.
 */
#include "ChangePasswordViewController.h"

#include "Button.h"
#include "DictionaryHelper.h"
#include "FormKeys.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "Request.h"
#include "Resources.h"
#include "UserDefaults.h"
#include "tooles.h"

#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
// The user-defaults key of the saved password, replaced after a successful change.
const QString kPassword = QStringLiteral("password");
}   // namespace

ChangePasswordViewController::ChangePasswordViewController(QObject* parent)
    : BasicViewController(parent)
{
}

QLineEdit* ChangePasswordViewController::makePasswordField(const QRect& frame, const QString& placeholder)
{
    auto* field = new QLineEdit(view());
    field->setGeometry(frame);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setEchoMode(QLineEdit::Password);
    // Digits-only keyboard, with the field marked as sensitive and prediction turned off.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 15px; }"));
    return field;
}

void ChangePasswordViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("重置密码"));
    QWidget* v = view();

    auto* card = new QLabel(v);
    card->setPixmap(uikit::imageNamed(QStringLiteral("password_backgroundimage")));
    card->setScaledContents(true);
    card->setGeometry(15, 25, 290, 132);

    // The three 44-high rows stack at 25, 69 and 113, filling the 132-high card drawn behind them
    // from 25. The button follows 20 below the card's bottom (157).
    oldpasswordTF = makePasswordField(QRect(50, 25, 245, 44), QStringLiteral("请输入原密码"));
    newpasswordTF = makePasswordField(QRect(50, 69, 245, 44), QStringLiteral("请输入新密码"));
    entpasswordTF = makePasswordField(QRect(50, 113, 245, 44), QStringLiteral("请再次输入新密码"));

    resetButton = new uikit::Button(QStringLiteral("重置密码"), v);
    resetButton->setTag(ResetTag);
    resetButton->setGeometry(15, 177, 290, 44);
    resetButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: #3890d1; color: white; font-size: 17px; }"
        "QPushButton:pressed { background: #2a73aa; }"
        "QPushButton:focus { border: 2px solid #1f5f96; }"));
    // At a counter: Tab from the last field reaches the button, Enter or Space presses it.
    resetButton->setFocusPolicy(Qt::TabFocus);
    resetButton->setAutoDefault(true);
    // Goes through BtnAction(), which picks the action by the button's tag.
    connect(resetButton, &QPushButton::clicked, this, [this] { BtnAction(resetButton); });

    QWidget::setTabOrder(oldpasswordTF, newpasswordTF);
    QWidget::setTabOrder(newpasswordTF, entpasswordTF);
    QWidget::setTabOrder(entpasswordTF, resetButton);
    uikit::submitOnReturn({oldpasswordTF, newpasswordTF, entpasswordTF}, resetButton);

    // Lets eventFilter() see presses on the view itself.
    v->installEventFilter(this);
}

void ChangePasswordViewController::BtnAction(QObject* sender)
{
    if (uikit::Button::tagOf(sender) == ResetTag)
        changePassword();
}

void ChangePasswordViewController::changePassword()
{
    // Only emptiness and a match of the two new entries are checked here; the old password is
    // judged by the platform.
    if (oldpasswordTF->text().isEmpty() || newpasswordTF->text().isEmpty() || entpasswordTF->text().isEmpty()) {
        tooles::MsgBox(QStringLiteral("请输入内容"));
        return;
    }
    if (newpasswordTF->text() != entpasswordTF->text()) {
        tooles::MsgBox(QStringLiteral("两次输入的密码不同"));
        return;
    }
    KVWAReminderClass::showHUD(QStringLiteral("正在处理"));
    // What is remembered on success is what the platform accepted, not what the field holds by
    // the time the reply comes.
    const QString newPassword = newpasswordTF->text();
    // The reply may come after the screen has closed. self.data() is then null, and that is what
    // the success alert receives.
    QPointer<ChangePasswordViewController> self(this);
    Request request;
    request.post_httpChangePasswordWithOldPassword(
        oldpasswordTF->text(), newPassword,
        [self, newPassword](QNetworkReply*, const QJsonValue& responseObject) {
            // The progress display goes in either outcome. On failure, the platform's resultDesc
            // is the only message shown.
            KVWAReminderClass::removeHUD(0);
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
                return;
            }
            // The platform has the new password now, whether or not this screen is still up.
            // Written out at once: losing it would make the next automatic login fail and drop
            // the stored credentials.
            auto& defaults = uikit::UserDefaults::standardUserDefaults();
            defaults.setObject(newPassword, kPassword);
            defaults.synchronize();
            // Its only button (index 0) is what alertViewClickedButtonAtIndex() waits for.
            KVWAReminderClass::showAlertWithMessage(QStringLiteral("密码修改成功"), {QStringLiteral("确定")},
                                                    ChangedAlertTag, self.data());
        },
        [](QNetworkReply*, const RequestError&) { KVWAReminderClass::removeHUD(0); });
}

void ChangePasswordViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    // Only the success alert's button leaves the screen, popped with animation. A screen not in a
    // navigation stack stays.
    if (alertView->tag() == ChangedAlertTag && buttonIndex == 0) {
        if (uikit::NavigationController* nav = navigationController())
            nav->popViewController(true);
    }
}

bool ChangePasswordViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A touch outside the fields puts the keyboard away.
    if (watched == view() && event->type() == QEvent::MouseButtonPress) {
        oldpasswordTF->clearFocus();
        newpasswordTF->clearFocus();
        entpasswordTF->clearFocus();
    }
    // Forwarded in every case, so the press still reaches the view.
    return BasicViewController::eventFilter(watched, event);
}
