/*
 * Builds and runs one modal alert: the widget waits hidden until show(), which builds the box
 * once, centres it over the host and pushes the alert onto a stack shared by all alerts, so the
 * newest is the top one. Keys come back through pressKey() and clicks through the buttons'
 * lambdas, and both end in clickButtonAtIndex(). That method answers only once: it takes the alert
 * off the stack, closes its overlay, tells the delegate, the handler and the signal in that order,
 * and deletes the alert.
 */
#include "AlertView.h"

#include "Application.h"
#include "ModalOverlay.h"
#include "Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace uikit {

namespace {
// A function-local static, so every alert shares one stack and it exists before the first push.
ModalOverlayStack<AlertView>& openAlerts()
{
    static ModalOverlayStack<AlertView> alerts;
    return alerts;
}
// The widest the box gets; layoutBox() narrows it to the width less 20 on a narrow host, so a
// 280-wide host gives 260.
constexpr int kBoxWidth = 270;

// The confirming button is drawn bold, as a desktop's default button, so Enter's meaning shows.
QString buttonStyle(bool confirming)
{
    return QStringLiteral("QPushButton { border: none; border-top: 1px solid #d0d0d4; color: #1a73d9; font-size: 16px;"
                          " background: transparent; min-height: 44px; %1}"
                          "QPushButton:pressed { background: #e4e4e8; }")
        .arg(confirming ? QStringLiteral("font-weight: bold; ") : QString());
}
}   // namespace

// Nothing is built here, so setAlertViewStyle() and setDetailText() still take effect if they are
// called before show().
AlertView::AlertView(const QString& title, const QString& message, QObject* delegate, const QStringList& buttonTitles)
    : QWidget(Application::keyWindow())
    , m_title(title)
    , m_message(message)
    , m_buttonTitles(buttonTitles)
    , m_delegate(delegate)
{
    hide();
    setAttribute(Qt::WA_DeleteOnClose);
    Window::markAsOverlay(this);
}

AlertView::~AlertView()
{
    // Keeps a deleted alert out of topAlert() and visibleAlerts(), also when it dies without being
    // answered.
    openAlerts().remove(this);
}

void AlertView::setAlertViewStyle(Style style)
{
    m_style = style;
}

QLineEdit* AlertView::textFieldAtIndex(int index) const
{
    // There is only one field, at index 0. This is null before show() and for the Default style.
    return index == 0 ? m_field : nullptr;
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    return m_buttonTitles.value(index);
}

QPushButton* AlertView::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void AlertView::setCancelButtonIndex(int index)
{
    m_cancelIndex = index;
    // Before build() there are no buttons, so this does nothing then; build() styles them itself.
    styleButtons();
}

void AlertView::setConfirmButtonIndex(int index)
{
    m_confirmIndex = index;
    styleButtons();
}

int AlertView::confirmButtonIndex() const
{
    // A set index that is out of range falls back to the rule below. With three buttons and cancel
    // 2, last is 2, which is the cancel button, so the result is 1. With two buttons and cancel 0
    // it is 1. With one button it is 0, because last > 0 fails. With no buttons it is -1, which
    // clickButtonAtIndex() ignores.
    if (m_confirmIndex >= 0 && m_confirmIndex < numberOfButtons())
        return m_confirmIndex;
    const int last = numberOfButtons() - 1;
    return last == m_cancelIndex && last > 0 ? last - 1 : last;
}

void AlertView::styleButtons()
{
    const int confirming = confirmButtonIndex();
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton* b = m_buttons.at(i);
        // Both the default flag and the bold style follow the same index, so the look matches
        // Enter's button.
        b->setDefault(i == confirming);
        b->setStyleSheet(buttonStyle(i == confirming));
    }
}

void AlertView::pressKey(int key)
{
    // Escape goes to the cancel index. Every other key handed here goes to the confirming button.
    clickButtonAtIndex(key == Qt::Key_Escape ? m_cancelIndex : confirmButtonIndex());
}

// Called once, from show(). The order is title, message, detail, field, a 12-pixel gap, then the
// button row. Empty texts add no label.
void AlertView::build()
{
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("alertBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#alertBox { background: #f7f7f7; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 18, 0, 0);
    layout->setSpacing(6);
    if (!m_title.isEmpty()) {
        auto* t = new QLabel(m_title, m_box);
        t->setObjectName(QStringLiteral("alertTitle"));
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px; color: black; padding: 0 14px;"));
        layout->addWidget(t);
    }
    if (!m_message.isEmpty()) {
        auto* m = new QLabel(m_message, m_box);
        m->setObjectName(QStringLiteral("alertMessage"));
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        m->setTextFormat(Qt::PlainText);
        m->setStyleSheet(QStringLiteral("font-size: 14px; color: black; padding: 0 14px;"));
        layout->addWidget(m);
    }
    if (!m_detail.isEmpty()) {
        auto* d = new QLabel(m_detail, m_box);
        d->setObjectName(QStringLiteral("alertDetail"));
        d->setAlignment(Qt::AlignCenter);
        d->setWordWrap(true);
        d->setTextFormat(Qt::PlainText);
        d->setStyleSheet(QStringLiteral("font-size: 13px; color: #555555; padding: 0 14px;"));
        layout->addWidget(d);
    }
    // The style is read only here, so changing it after show() adds no field.
    if (m_style == PlainTextInput) {
        m_field = new QLineEdit(m_box);
        m_field->setStyleSheet(
            QStringLiteral("margin: 4px 14px; padding: 4px; border: 1px solid #c8c8cc; background: white;"));
        layout->addWidget(m_field);
    }
    layout->addSpacing(12);
    auto* row = new QWidget(m_box);
    // Exactly two buttons sit side by side; one, three or more are stacked.
    QBoxLayout* rowLayout = m_buttonTitles.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout(row))
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout(row));
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto* b = new QPushButton(m_buttonTitles.at(i), row);
        // Buttons never take focus, so typing stays in the field and the keys reach the overlay's
        // handler.
        b->setFocusPolicy(Qt::NoFocus);
        // Each button's index is captured by value, so a click reports its own position.
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        rowLayout->addWidget(b);
        m_buttons.append(b);
    }
    styleButtons();
    layout->addWidget(row);
}

void AlertView::show()
{
    QWidget* host = modalOverlayHost(this, parentWidget());
    if (!host)
        return;   // nowhere to show it, so nothing would ever answer it: it goes now
    // The m_box check keeps a second show() from building the box twice.
    if (!m_box)
        build();
    coverWithModalOverlay(host, this);
    // This centres the box in the widget's current size, so it comes after the alert has covered
    // the host. The push comes before the overlay opens, so this alert is already top when keys
    // start arriving.
    layoutBox();
    openAlerts().push(this);
    openModalOverlay(this, answeringKeys([this](int key) { pressKey(key); }), m_field);
}

void AlertView::layoutBox()
{
    if (!m_box)
        return;
    // With a 320-wide overlay the width is 270 and x is 25. heightForWidth lets the wrapped labels
    // size the height, and sizeHint is used when it gives none.
    const int w = qMin(kBoxWidth, width() - 20);
    const int h
        = m_box->layout()->heightForWidth(w) > 0 ? m_box->layout()->heightForWidth(w) : m_box->sizeHint().height();
    m_box->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    // The box is re-centred whenever the host's change is followed.
    if (followModalOverlayHost(this, watched, event))
        layoutBox();
    return QWidget::eventFilter(watched, event);
}

void AlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the newest alert dims the screen, so stacked alerts do not darken it further.
    if (topAlert() == this)
        p.fillRect(rect(), QColor(0, 0, 0, 90));
}

void AlertView::clickButtonAtIndex(int index)
{
    // A second press and an index of -1 or out of range do nothing, so the alert is answered at
    // most once.
    if (m_answered || index < 0 || index >= m_buttonTitles.size())
        return;
    m_answered = true;
    // The alert leaves the stack and the screen before anyone hears, so a delegate that opens a
    // new alert sees it as top.
    openAlerts().remove(this);
    closeModalOverlay(this);
    uncoverModalOverlay(this);
    // The delegate or handler may delete this alert; once `self` is null, the later steps are
    // skipped.
    QPointer<AlertView> self(this);
    if (auto* d = dynamic_cast<AlertViewDelegate*>(m_delegate.data()))
        d->alertViewClickedButtonAtIndex(this, index);
    if (self && m_handler)
        m_handler(index);
    if (self) {
        emit clicked(index);
        deleteLater();
    }
    // The alert below now becomes top and must be repainted to take over the dimming.
    if (AlertView* top = topAlert())
        top->update();
}

QList<AlertView*> AlertView::visibleAlerts()
{
    return openAlerts().visible();
}

AlertView* AlertView::topAlert()
{
    return openAlerts().top();
}

}   // namespace uikit
