/*
 * Builds a feedback form with a plain-text box and a send button, caps the text at the length
 * limit as it is typed, and posts it to the platform. viewDidLoad creates the widgets and wires
 * textChanged to textViewDidChange, which uses keptLength to trim. The controller filters key
 * presses on the text box and mouse presses on its view to take focus away. send posts text() and
 * shows a progress HUD; a successful reply raises an alert whose first button pops the screen.
 */
#include "FeedbackViewController.h"

#include "Application.h"
#include "Button.h"
#include "DictionaryHelper.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "Request.h"
#include "tooles.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

FeedbackViewController::FeedbackViewController(QObject* parent)
    : BasicViewController(parent)
{
}

qsizetype FeedbackViewController::keptLength(const QString& text, qsizetype limit)
{
    // Example: 141 units where indices 139 and 140 are a surrogate pair; length starts at 140,
    // index 139 is high and 140 is low, so 139 is kept and the whole character goes.
    if (text.size() <= limit)
        return text.size();
    qsizetype length = limit;
    // Cutting between the halves of a pair would send half a character.
    if (length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return length;
}

QString FeedbackViewController::text() const
{
    // The raw text: the plain-text view would turn non-breaking spaces into spaces, and what the
    // merchant wrote goes out unchanged.
    QString raw = CommentsTextView->document()->toRawText();
    // One paragraph separator becomes one newline, so the length is unchanged and indices into
    // this string match document positions in textViewDidChange.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

void FeedbackViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("意见反馈"));
    QWidget* v = view();

    // Screens taller than 480 pixels get a 238-pixel box; shorter ones get 150, so the send button
    // still fits below it.
    const int height = uikit::Application::screenSize().height() > 480 ? 238 : 150;
    CommentsTextView = new QPlainTextEdit(v);
    CommentsTextView->setObjectName(QStringLiteral("CommentsTextView"));
    CommentsTextView->setGeometry(10, 15, 300, height);
    CommentsTextView->setPlaceholderText(QStringLiteral("请输入您的意见或建议，最多140字"));
    CommentsTextView->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 2px solid rgb(204,204,204); border-radius: 5px;"
                       " font-size: 15px; padding: 2px; }"));
    // Tab leaves the text for the send button instead of typing a tab.
    CommentsTextView->setTabChangesFocus(true);
    // Needed for eventFilter to see Return in the text box.
    CommentsTextView->installEventFilter(this);
    connect(CommentsTextView, &QPlainTextEdit::textChanged, this, &FeedbackViewController::textViewDidChange);

    sendButton = new uikit::Button(QStringLiteral("发 送"), v);
    sendButton->setTag(SendTag);
    sendButton->setGeometry(10, 15 + height + 20, 300, 44);
    sendButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: #3890d1; color: white; font-size: 17px; }"
        "QPushButton:pressed { background: #2a73aa; }"
        "QPushButton:focus { border: 2px solid #1f5f96; }"));
    // At a counter: Tab reaches the button, Enter or Space presses it.
    sendButton->setFocusPolicy(Qt::TabFocus);
    sendButton->setAutoDefault(true);
    connect(sendButton, &QPushButton::clicked, this, [this] { BtnAction(sendButton); });
    QWidget::setTabOrder(CommentsTextView, sendButton);

    v->installEventFilter(this);
}

void FeedbackViewController::textViewDidChange()
{
    const QString current = text();
    const qsizetype kept = keptLength(current);
    // Text within the limit is left alone. After a cut, the text changes again and this runs once
    // more, now returning here.
    if (kept == current.size())
        return;
    // Cut through the document, so the cursor and the undo history stay with the text view.
    QTextCursor cursor(CommentsTextView->document());
    // kept is a document position because text() keeps the document's length.
    cursor.setPosition(int(kept));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

bool FeedbackViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CommentsTextView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The return key types no line break: it puts the keyboard away.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommentsTextView->clearFocus();
            // Returning true swallows the key, so the text box never inserts the line break.
            return true;
        }
    }
    // A touch outside the text puts the keyboard away.
    if (watched == view() && event->type() == QEvent::MouseButtonPress)
        CommentsTextView->clearFocus();
    // The event is still passed on, so the tap on the view keeps its normal effect.
    return BasicViewController::eventFilter(watched, event);
}

void FeedbackViewController::BtnAction(QObject* sender)
{
    if (uikit::Button::tagOf(sender) == SendTag)
        send();
}

void FeedbackViewController::send()
{
    const QString suggestion = text();
    // Only a wholly empty text is refused; text of spaces or line breaks is sent.
    if (suggestion.isEmpty()) {
        tooles::MsgBox(QStringLiteral("请输入反馈内容"));
        return;
    }
    KVWAReminderClass::showHUD(QStringLiteral("正在发送"));
    // The callback may run after the screen is gone; self is then null and the alert gets no
    // delegate.
    QPointer<FeedbackViewController> self(this);
    Request request;
    request.post_httpUserFeedbackWithSuggestion(
        suggestion,
        [self](QNetworkReply*, const QJsonValue& responseObject) {
            // The HUD comes down before the reply is read, so every answer, success or not, clears
            // it.
            KVWAReminderClass::removeHUD(0);
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
                return;
            }
            KVWAReminderClass::showAlertWithMessage(QStringLiteral("发送成功"), {QStringLiteral("确定")}, SentAlertTag,
                                                    self.data());
        },
        [](QNetworkReply*, const RequestError&) { KVWAReminderClass::removeHUD(0); });
}

void FeedbackViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    // Only the first button of the "sent" alert leaves the screen; other alerts do nothing here.
    if (alertView->tag() == SentAlertTag && buttonIndex == 0) {
        if (uikit::NavigationController* nav = navigationController())
            nav->popViewController(true);
    }
}
