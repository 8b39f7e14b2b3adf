/*
 * Base of pooled rows and tiles. It keeps the reuse identifier and the selection, and paints its
 * background with fillColor(), which subclasses may override, for example to show selection.
 */
#include "ReusableView.h"

#include <QPainter>

namespace uikit {

ReusableView::ReusableView(const QString& reuseIdentifier, const QColor& backgroundColor, QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_backgroundColor(backgroundColor)
{
}

void ReusableView::prepareForReuse()
{
    setSelected(false);
}

void ReusableView::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated);
    // An unchanged value skips the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ReusableView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void ReusableView::paintEvent(QPaintEvent*)
{
    const QColor fill = fillColor();
    // A fully clear fill paints nothing, so the parent shows through.
    if (fill.alpha() > 0) {
        QPainter p(this);
        p.fillRect(rect(), fill);
    }
}

}   // namespace uikit
