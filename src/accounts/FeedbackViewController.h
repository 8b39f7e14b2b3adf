#pragma once

#include "AlertView.h"
#include "BasicViewController.h"

class QPlainTextEdit;
namespace uikit {
class Button;
}

// The merchant's feedback to the platform: up to 140 UTF-16 units of text and a send button.
class FeedbackViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tag { SendTag = 10, SentAlertTag = 20 };
    static constexpr int kMaxLength = 140;

    explicit FeedbackViewController(QObject* parent = nullptr);

    // How much of `text` the limit keeps: at most `limit` UTF-16 units, never half a surrogate
    // pair (a character outside the basic plane is kept whole or not at all).
    static qsizetype keptLength(const QString& text, qsizetype limit = kMaxLength);

    QPlainTextEdit* CommentsTextView = nullptr;
    uikit::Button* sendButton = nullptr;

    // The text as it will be sent; line breaks as "\n".
    QString text() const;

    void viewDidLoad() override;
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void BtnAction(QObject* sender);
    void textViewDidChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send();
};
