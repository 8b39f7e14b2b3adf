/*
 * Covers a view with a transparent layer that centres a dark rounded box holding a spinner and
 * label, or a label alone; the Spinner that draws the wheel is defined here too. showOn() builds
 * an overlay and calls show(), which fits it to its parent, sizes the box, starts the spinner,
 * fades opacity in and, in spinner mode, opens a modal overlay that takes every key. hide() only
 * arms a single-shot timer. Its timeout closes the modal overlay and either fades to zero or goes
 * straight to finishHiding(), which stops the spinner, hides, emits hidden() and schedules
 * deletion. A resize of the parent, seen through the event filter, refits the layer and re-centres
 * the box.
 */
#include "ProgressOverlay.h"

#include "Animation.h"
#include "ModalOverlay.h"
#include "Window.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace uikit {

ProgressOverlay::ProgressOverlay(QWidget* view, Mode mode, const QString& text)
    : QWidget(view)
    , m_mode(mode)
{
    Window::markAsOverlay(this);
    setObjectName(QStringLiteral("progressOverlay"));
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("progressBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#progressBox { background: rgba(0,0,0,200); border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    // Only Indeterminate builds a spinner, so m_spinner stays null in Text mode and every later
    // use checks it.
    if (mode == Indeterminate) {
        m_spinner = new Spinner(m_box);
        layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    }
    m_label = new QLabel(text, m_box);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: bold;"));
    // An empty text hides the label, so a spinner-only box takes the spinner's size.
    m_label->setVisible(!text.isEmpty());
    layout->addWidget(m_label);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
    // With a null view the overlay has no parent and no filter, and show() leaves its geometry as
    // it is.
    if (view) {
        view->installEventFilter(this);
        setGeometry(view->rect());
    }
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // The keys go back as the notice starts to go, to where they were before it came.
        closeModalOverlay(this);
        if (!m_animatedHide) {
            finishHiding();
            return;
        }
        animate(m_opacity, "opacity", m_opacity->opacity(), 0.0, kFadeMs, QEasingCurve::Linear, this,
                [this] { finishHiding(); });
    });
    // The base hide is named because this class's hide(bool, double) hides it and would start the
    // timer instead.
    QWidget::hide();
}

QString ProgressOverlay::text() const
{
    return m_label->text();
}

ProgressOverlay* ProgressOverlay::showOn(QWidget* view, Mode mode, const QString& text, bool animated)
{
    auto* overlay = new ProgressOverlay(view, mode, text);
    overlay->show(animated);
    return overlay;
}

void ProgressOverlay::showInSlot(QPointer<ProgressOverlay>& slot, QWidget* view, const QString& text)
{
    if (!view)
        return;
    // The old notice fades out at once, and the slot then holds the new one; being a QPointer, it
    // also reads null once a notice deletes itself.
    if (slot)
        slot->hide(true);
    slot = showOn(view, Indeterminate, text, true);
}

QList<ProgressOverlay*> ProgressOverlay::overlaysOn(QWidget* view)
{
    QList<ProgressOverlay*> list;
    if (!view)
        return list;
    // Only direct children count, and a notice still fading out is listed until finishHiding()
    // hides it.
    for (QObject* child : view->children())
        if (auto* o = qobject_cast<ProgressOverlay*>(child))
            if (!o->isHidden())
                list.append(o);
    return list;
}

void ProgressOverlay::show(bool animated)
{
    // The parent may have changed size since construction.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    layoutBox();
    if (m_spinner)
        m_spinner->startAnimating();
    QWidget::show();
    raise();
    if (animated) {
        animate(m_opacity, "opacity", 0.0, 1.0, kFadeMs, QEasingCurve::Linear, this);
    }
    // A busy notice holds the keyboard as well as the mouse: nothing under it takes a key, so
    // no key can press the button that started the work a second time.
    if (m_mode == Indeterminate)
        openModalOverlay(this, {[](int) { return true; }, nullptr});
}

ProgressOverlay::~ProgressOverlay()
{
    // An overlay destroyed along with its view, without finishHiding(), still gives the keys back
    // here.
    closeModalOverlay(this);
}

void ProgressOverlay::hide(bool animated, double delaySeconds)
{
    // A second hide() while one is pending is ignored, so the first call's delay and animation
    // win.
    if (m_hiding)
        return;
    m_hiding = true;
    m_animatedHide = animated;
    // The seconds become rounded milliseconds before scaling, e.g. 1.5 gives 1500. Zero or a
    // negative delay gives a 0 ms timer, so hiding still waits for the event loop.
    m_hideTimer->start(delaySeconds > 0 ? scaledMs(int(std::lround(delaySeconds * 1000))) : 0);
}

void ProgressOverlay::finishHiding()
{
    closeModalOverlay(this);
    if (m_spinner)
        m_spinner->stopAnimating();
    QWidget::hide();
    emit hidden();
    // The object lives until control returns to the event loop, so slots on hidden() can still
    // read it.
    deleteLater();
}

void ProgressOverlay::layoutBox()
{
    // The box is at least 120 wide and otherwise 60 narrower than the overlay. The label loses
    // another 36 for the box's 18+18 margins, e.g. an overlay 400 wide gives maxW 340 and a label
    // at most 304.
    const int maxW = qMax(120, width() - 60);
    m_label->setMaximumWidth(maxW - 36);
    // A short text stays on one line; a word-wrapped label would otherwise stack its characters.
    m_label->ensurePolished();
    m_label->setMinimumWidth(qMin(m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2, maxW - 36));
    QSize s = m_box->sizeHint();
    // The floors keep a spinner box at least 110 by 100 and a text box at least 60 by 40.
    s.setWidth(qMax(s.width(), m_mode == Indeterminate ? 110 : 60));
    s.setHeight(qMax(s.height(), m_mode == Indeterminate ? 100 : 40));
    m_box->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressOverlay::paintEvent(QPaintEvent*)
{
    // Transparent; the overlay still takes the touches, as the notice blocks the screen below.
}

// Each 80 ms tick moves the bright spoke on by one of 12, so a full turn takes about 960 ms.
Spinner::Spinner(QWidget* parent, const QColor& color)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_color(color)
{
    setFixedSize(37, 37);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void Spinner::startAnimating()
{
    m_timer->start();
}
void Spinner::stopAnimating()
{
    m_timer->stop();
}
bool Spinner::isAnimating() const
{
    return m_timer->isActive();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = qMin(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        // (i - m_step + 12) % 12 runs from 0 to 11, giving alpha 0.15 to 1.0. With m_step 3, spoke
        // 3 is faintest and spoke 2 (value 11) is fully bright.
        c.setAlphaF(0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0));
        // For the 37 px wheel, r is 18.5 and the pen is about 3.1 wide; it never goes under 2.
        p.setPen(QPen(c, qMax(2.0, r / 6.0), Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 45% to 90% of the radius above the centre. Twelve 30° turns bring
        // the painter back to the start.
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.rotate(30);
    }
}

}   // namespace uikit
