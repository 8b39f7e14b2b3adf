#include "CollectionReusableView.h"

#include <QPainter>

namespace uikit {

CollectionReusableView::CollectionReusableView(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
}

void CollectionReusableView::prepareForReuse()
{
    setSelected(false);
}

void CollectionReusableView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void CollectionReusableView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void CollectionReusableView::paintEvent(QPaintEvent*)
{
    if (m_backgroundColor.alpha() > 0) {
        QPainter p(this);
        p.fillRect(rect(), m_backgroundColor);
    }
}

} // namespace uikit
