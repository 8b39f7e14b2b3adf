#include "PickerOverlay.h"

#include "Animation.h"
#include "Application.h"
#include "Button.h"
#include "ModalOverlay.h"
#include "Window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWheelEvent>

namespace uikit {

namespace {
ModalOverlayStack<PickerOverlay>& openOverlays()
{
    static ModalOverlayStack<PickerOverlay> overlays;
    return overlays;
}

constexpr int kDimAlpha = 128;   // black at half
const QColor kDefaultBar(247, 247, 247);
const QColor kTint(26, 115, 217);

QString barButtonStyle(const QColor& text)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 17px;"
                          " padding: 0 14px; }"
                          "QPushButton:pressed { color: rgba(%2,%3,%4,90); }")
        .arg(text.name())
        .arg(text.red())
        .arg(text.green())
        .arg(text.blue());
}
}   // namespace

PickerOverlay::PickerOverlay(QWidget* control, const QString& cancelTitle)
    : QWidget(Application::keyWindow())
    , m_control(control)
{
    hide();
    // A tap on the backdrop must not take the focus from the control.
    setFocusPolicy(Qt::NoFocus);
    Window::markAsOverlay(this);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pickerPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);

    m_toolBar = new QWidget(m_panel);
    m_toolBar->setObjectName(QStringLiteral("pickerToolBar"));
    m_toolBar->setAttribute(Qt::WA_StyledBackground);
    m_done = new Button(QStringLiteral("确定"), m_toolBar);
    m_done->setTag(kDoneTag);
    m_done->setFocusPolicy(Qt::NoFocus);
    m_done->setAutoDefault(false);
    if (!cancelTitle.isEmpty()) {
        m_cancel = new Button(cancelTitle, m_toolBar);
        m_cancel->setFocusPolicy(Qt::NoFocus);
        m_cancel->setAutoDefault(false);
    }
    setToolBarBackColor(kDefaultBar);

    if (m_control)
        m_control->setParent(m_panel);
}

PickerOverlay::~PickerOverlay()
{
    openOverlays().remove(this);
    closeModalOverlay(this);
}

void PickerOverlay::setToolBarBackColor(const QColor& color)
{
    if (!color.isValid())
        return;
    m_toolBar->setStyleSheet(QStringLiteral("#pickerToolBar { background: %1; border-top: 1px solid #c8c7cc;"
                                            " border-bottom: 1px solid #dcdce0; }")
                                 .arg(color.name(QColor::HexArgb)));
    // On a dark bar the blue would vanish.
    const QColor text = color.lightnessF() < 0.5 ? QColor(Qt::white) : kTint;
    m_done->setStyleSheet(barButtonStyle(text));
    if (m_cancel)
        m_cancel->setStyleSheet(barButtonStyle(text));
}

QRect PickerOverlay::panelFrame() const
{
    const int controlHeight = m_control ? qMin(m_control->sizeHint().height(), qMax(0, height() - kToolBarHeight)) : 0;
    const int h = kToolBarHeight + controlHeight;
    return QRect(0, height() - h, width(), h);
}

void PickerOverlay::layoutPanel()
{
    const QRect frame = panelFrame();
    if (m_slide && !m_dismissed)
        m_slide->stop();   // a new size ends the slide where the panel belongs
    if (!m_dismissed)
        m_panel->setGeometry(frame);
    else
        m_panel->resize(frame.size());
    m_toolBar->setGeometry(0, 0, frame.width(), kToolBarHeight);
    const int doneWidth = m_done->sizeHint().width();
    m_done->setGeometry(frame.width() - doneWidth, 0, doneWidth, kToolBarHeight);
    if (m_cancel)
        m_cancel->setGeometry(0, 0, m_cancel->sizeHint().width(), kToolBarHeight);
    if (m_control)
        m_control->setGeometry(0, kToolBarHeight, frame.width(), frame.height() - kToolBarHeight);
}

void PickerOverlay::showInView(QWidget* view)
{
    if (m_shown || m_dismissed)
        return;
    QWidget* host = modalOverlayHost(this, view);
    if (!host)
        return;   // nowhere to show it, so nothing could ever answer it: it goes now
    m_shown = true;
    coverWithModalOverlay(host, this);
    openOverlays().push(this);
    layoutPanel();
    const QRect frame = panelFrame();
    m_slide = animate(m_panel, "pos", QPoint(0, height()), frame.topLeft(), kSlideMs, QEasingCurve::OutCubic, this);
    animate(this, "dimAlpha", 0, kDimAlpha, kSlideMs, QEasingCurve::Linear, this);

    // The innermost focus of the control (a wheel) has the keys; the ones it does not use come up
    // to keyPressEvent, and Enter and Escape are answered through pressKey.
    QWidget* focus = m_control;
    while (focus && focus->focusProxy())
        focus = focus->focusProxy();
    openModalOverlay(this, answeringKeys([self = QPointer<PickerOverlay>(this)](int key) {
                         if (self)
                             self->pressKey(key);
                     }),
                     focus);
}

void PickerOverlay::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    openOverlays().remove(this);
    if (!m_shown) {
        deleteLater();
        return;
    }
    // Until the panel is down the backdrop still takes every tap and key, as on the phone, and
    // the control turns no more.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_slide)
        m_slide->stop();
    m_slide
        = animate(m_panel, "pos", m_panel->pos(), QPoint(0, height()), kSlideMs, QEasingCurve::InCubic, this, [this] {
              closeModalOverlay(this);
              uncoverModalOverlay(this);
              emit dismissed();
              deleteLater();
          });
    animate(this, "dimAlpha", m_dimAlpha, 0, kSlideMs, QEasingCurve::Linear, this);
}

bool PickerOverlay::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void PickerOverlay::setDimAlpha(int alpha)
{
    m_dimAlpha = alpha;
    update();
}

void PickerOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, m_dimAlpha));
}

void PickerOverlay::pressKey(int key)
{
    if (m_dismissed)
        return;   // going away: nothing to answer
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        m_done->click();
    else if (key == Qt::Key_Escape && m_cancel)
        m_cancel->click();
}

void PickerOverlay::keyPressEvent(QKeyEvent* event)
{
    event->accept();   // keys the control had no use for end here, never in the screen below
}

void PickerOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PickerOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();   // the backdrop takes taps and does nothing with them
}

void PickerOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

bool PickerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (followModalOverlayHost(this, watched, event))
        layoutPanel();
    return false;
}

QList<PickerOverlay*> PickerOverlay::visibleOverlays()
{
    return openOverlays().visible();
}

PickerOverlay* PickerOverlay::topOverlay()
{
    return openOverlays().top();
}

}   // namespace uikit
