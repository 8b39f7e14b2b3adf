/*
 * Builds a form asking for account name and mobile number and posts them so the platform sends the
 * password by text message. viewDidLoad builds two framed fields with framedField, pre-fills the
 * account from userName, and wires the button to clickBtn. A successful reply shows an alert
 * tagged kSentAlertTag; its first button pops back through alertViewClickedButtonAtIndex. A press
 * on the bare view takes focus from both fields.
 */
#include "FindPasswordViewController.h"

#include "Button.h"
#include "DictionaryHelper.h"
#include "FormKeys.h"
#include "NavigationController.h"
#include "Request.h"
#include "tooles.h"

#include <QEvent>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

FindPasswordViewController::FindPasswordViewController(QObject* parent)
    : BasicViewController(parent)
{
}

// The frame draws the border; the edit inside is inset 12 pixels each side and 1 pixel top and
// bottom, so the text clears the rounded border. The edit is handed back through field, the frame
// is returned.
QFrame* FindPasswordViewController::framedField(const QRect& frame, QLineEdit** field)
{
    auto* box = new QFrame(view());
    box->setGeometry(frame);
    box->setObjectName(QStringLiteral("fieldFrame"));
    box->setStyleSheet(
        QStringLiteral("#fieldFrame { background: white; border: 1px solid #cfcfd4; border-radius: 6px; }"));
    auto* edit = new QLineEdit(box);
    edit->setGeometry(12, 1, frame.width() - 24, frame.height() - 2);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 15px; }"));
    *field = edit;
    return box;
}

void FindPasswordViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("找回密码"));
    QWidget* v = view();

    userView = framedField(QRect(15, 25, 290, 44), &userNameText);
    userNameText->setPlaceholderText(QStringLiteral("用户名"));
    // An empty userName leaves the placeholder showing.
    if (!userName.isEmpty())
        userNameText->setText(userName);

    telephoneView = framedField(QRect(15, 81, 290, 44), &telephoneText);
    telephoneText->setPlaceholderText(QStringLiteral("手机号"));
    telephoneText->setInputMethodHints(Qt::ImhDigitsOnly);

    findPwdButton = new uikit::Button(QStringLiteral("找回密码"), v);
    findPwdButton->setGeometry(15, 145, 290, 44);
    findPwdButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: #3890d1; color: white; font-size: 17px; }"
        "QPushButton:pressed { background: #2a73aa; }"));
    connect(findPwdButton, &QPushButton::clicked, this, [this] { clickBtn(findPwdButton); });
    uikit::submitOnReturn({userNameText, telephoneText}, findPwdButton);

    v->installEventFilter(this);
}

void FindPasswordViewController::clickBtn(QObject* sender)
{
    Q_UNUSED(sender);
    const QString account = userNameText->text();
    const QString mobile = telephoneText->text();
    // Both values are required; neither is checked for format before sending.
    if (account.isEmpty() || mobile.isEmpty()) {
        tooles::MsgBox(QStringLiteral("用户名或手机号不能为空"));
        return;
    }
    // Guards the delegate handed to the alert if the screen is left before the reply.
    QPointer<FindPasswordViewController> self(this);
    Request request;
    request.post_httpFindPasswordWithAccountNum(
        account, mobile,
        [self](QNetworkReply*, const QJsonValue& responseObject) {
            const QJsonObject reply = responseObject.toObject();
            if (DictionaryHelper::isSuccess(reply)) {
                // The message went out even if the screen has been left meanwhile: say so anyway.
                auto* alert = new uikit::AlertView(QString(), QStringLiteral("短信发送成功，请耐心等候"), self.data(),
                                                   {QStringLiteral("确定")});
                // The tag lets alertViewClickedButtonAtIndex tell this alert apart.
                alert->setTag(kSentAlertTag);
                alert->show();
            } else {
                tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
            }
        },
        [](QNetworkReply*, const RequestError&) {});
}

void FindPasswordViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    if (alertView->tag() == kSentAlertTag && buttonIndex == 0) {
        if (uikit::NavigationController* nav = navigationController())
            nav->popViewController(true);
    }
}

bool FindPasswordViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Clears focus from both fields, since either may hold it.
    if (watched == view() && event->type() == QEvent::MouseButtonPress) {
        userNameText->clearFocus();
        telephoneText->clearFocus();
    }
    return BasicViewController::eventFilter(watched, event);
}
