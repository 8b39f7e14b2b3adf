/*
 * Shows a notice widget at the top of a window and keeps it fitted to that window's width. An
 * application-wide event filter lets it catch Escape. It closes through dismiss() or by being
 * deleted, and emits `closed` once either way.
 */
#include "Banner.h"

#include "ModalOverlay.h"
#include "Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace uikit {

namespace {
constexpr int kMargin = 8;
constexpr int kTop = 24;   // below the status strip
}   // namespace

// Labels are plain text and ignore the mouse, so a click anywhere reaches the banner. The window
// filter tracks resizes, and the application filter sees key presses meant for any widget.
Banner::Banner(const QString& title, const QString& message, QWidget* window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("banner"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    Window::markAsOverlay(this);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(
        QStringLiteral("color: white; font-size: 15px; font-weight: bold; background: transparent;"));
    m_message = new QLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(QStringLiteral("color: rgb(230,230,230); font-size: 13px; background: transparent;"));
    for (QLabel* label : {m_title, m_message})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    place();
    if (window)
        window->installEventFilter(this);
    qApp->installEventFilter(this);
    show();
    raise();
}

Banner::~Banner()
{
    // When the banner is deleted without dismiss(), for example with its window, `closed` is still
    // emitted.
    if (!m_closing)
        emit closed();
}

QString Banner::title() const
{
    return m_title->text();
}
QString Banner::message() const
{
    return m_message->text();
}

void Banner::dismiss()
{
    // Repeat calls do nothing. The filter is removed at once so no further Escape is taken before
    // deleteLater() runs.
    if (m_closing)
        return;
    m_closing = true;
    qApp->removeEventFilter(this);
    hide();
    emit closed();
    deleteLater();
}

void Banner::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A 320-wide window gives a 304-wide banner at x 8, with labels 276 wide.
    const int w = host->width() - 2 * kMargin;
    setGeometry(kMargin, kTop, w, kHeight);
    m_title->setGeometry(14, 10, w - 28, 22);
    m_message->setGeometry(14, 34, w - 28, 20);
}

void Banner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40, 235));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void Banner::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged outside before release does not count as a click.
    if (m_closing || !rect().contains(event->position().toPoint()))
        return;
    emit clicked();
    dismiss();
}

bool Banner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
        // Resizes are only observed and still reach the window.
        return false;
    }
    if (event->type() != QEvent::KeyPress || m_closing || !isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* target = qobject_cast<QWidget*>(watched);
    // Escape of this window, when no alert would take it.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !target || target->window() != window()
        || anyModalOverlayOpen())
        return false;
    // Escape is consumed here, so the focused field does not also receive it.
    dismiss();
    return true;
}

}   // namespace uikit
