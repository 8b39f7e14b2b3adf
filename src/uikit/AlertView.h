#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace uikit {

class AlertView;

// Receives the index of the pressed button.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alertView, int buttonIndex) = 0;
};

// A modal alert over the key window: optional title, message, buttons by index (in the order
// given), an integer tag, a delegate. Several can be open; the newest is on top, and each one
// is answered exactly once.
//
// Keyboard, while it is the top-most overlay (ModalKeys): Enter/Return press the confirming
// button, drawn as the default one; Escape presses the cancelling button. A text field keeps
// its typing, and Enter in it confirms too. A held key, or the key that opened the alert, does
// not answer it.
class AlertView : public QWidget {
    Q_OBJECT
public:
    enum Style { Default, PlainTextInput };

    // `delegate` is a QObject implementing AlertViewDelegate; it may go away before the answer.
    AlertView(const QString& title, const QString& message, QObject* delegate, const QStringList& buttonTitles);
    ~AlertView() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    void setAlertViewStyle(Style style);
    QLineEdit* textFieldAtIndex(int index) const;

    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    // Escape's button: index 0 unless set (an alert whose "取消" comes after "确定" sets 1).
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index);
    // Enter's button: the last one, or the one before it when the last is the cancelling one;
    // the only one of a one-button alert; or the one set (a question whose safe answer is 取消).
    int confirmButtonIndex() const;
    // Makes Enter's button another one (a question whose safe answer is "取消").
    void setConfirmButtonIndex(int index);

    // A second, smaller line under the message (what a question is about); set before show().
    QString detailText() const { return m_detail; }
    void setDetailText(const QString& detail) { m_detail = detail; }
    QString buttonTitleAtIndex(int index) const;
    QPushButton* buttonAtIndex(int index) const;

    // Called after the delegate, for callers that prefer a block.
    void setClickedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

    void show();
    bool isAnswered() const { return m_answered; }
    // What a press of button `index` does: the alert leaves the screen, then the delegate hears.
    void clickButtonAtIndex(int index);

    static QList<AlertView*> visibleAlerts();
    static AlertView* topAlert();

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutBox();
    void styleButtons();
    void pressKey(int key);

    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    QPointer<QObject> m_delegate;
    std::function<void(int)> m_handler;
    QWidget* m_box = nullptr;
    QLineEdit* m_field = nullptr;
    QList<QPushButton*> m_buttons;
    Style m_style = Default;
    int m_tag = 0;
    int m_cancelIndex = 0;
    int m_confirmIndex = -1;   // -1: by the rule of confirmButtonIndex()
    QString m_detail;
    bool m_answered = false;
};

}   // namespace uikit
