/*
 * A mouse-transparent, unfocusable overlay that starts hidden, is moved and raised by showOver,
 * and paints a two-pixel blue rounded outline.
 */
#include "HighlightFrame.h"

#include <QPainter>

namespace uikit {

HighlightFrame::HighlightFrame(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("keyboardHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HighlightFrame::showOver(const QRectF& shown)
{
    setGeometry(
        QRect(QPoint(qRound(shown.x()), qRound(shown.y())), QSize(qRound(shown.width()), qRound(shown.height()))));
    raise();
    show();
}

void HighlightFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 122, 255), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel so that the 2-pixel pen, centred on the path, stays inside the widget
    // instead of being clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

}   // namespace uikit
