/*
 * A list row widget that creates its text and detail labels only when first asked for and keeps
 * them laid out beside an optional accessory glyph. Creating either label, changing the accessory
 * and resizing all run layoutSubviews, because the accessory takes space from the labels.
 * paintEvent draws the accessory and the bottom separator over the base fill, which fillColor
 * turns grey while selected.
 */
#include "TableViewCell.h"

#include <QLabel>
#include <QPainter>

namespace uikit {

namespace {
constexpr int kMargin = 15;
constexpr int kAccessoryWidth = 20;
}   // namespace

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : ReusableView(reuseIdentifier, Qt::white, parent)
{
    resize(320, 44);
}

QLabel* TableViewCell::textLabel()
{
    // Laid out right away, since a new label would otherwise keep its default geometry until the
    // next resize.
    if (!m_textLabel) {
        m_textLabel = new QLabel(this);
        m_textLabel->setTextFormat(Qt::PlainText);
        m_textLabel->setStyleSheet(QStringLiteral("color: black; font-size: 16px; background: transparent;"));
        m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_textLabel->show();
        layoutSubviews();
    }
    return m_textLabel;
}

QLabel* TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new QLabel(this);
        m_detailTextLabel->setTextFormat(Qt::PlainText);
        m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_detailTextLabel->setStyleSheet(
            QStringLiteral("color: rgb(142,142,147); font-size: 15px; background: transparent;"));
        m_detailTextLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detailTextLabel->show();
        // Also lays out the text label again, because its width shrinks to make room for the
        // detail.
        layoutSubviews();
    }
    return m_detailTextLabel;
}

void TableViewCell::setSelectionStyle(SelectionStyle style)
{
    m_selectionStyle = style;
    update();
}

void TableViewCell::setAccessoryType(AccessoryType type)
{
    m_accessoryType = type;
    layoutSubviews();
    update();
}

void TableViewCell::setShowsSeparator(bool shows)
{
    if (m_showsSeparator == shows)
        return;
    m_showsSeparator = shows;
    update();
}

void TableViewCell::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    update();
}

void TableViewCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void TableViewCell::layoutSubviews()
{
    // Example: a width of 320 with an accessory gives right = 320 - 15 - 20 = 285; with no
    // accessory it is 305.
    const int right = width() - kMargin - (m_accessoryType == AccessoryNone ? 0 : kAccessoryWidth);
    if (m_detailTextLabel) {
        // The detail gets its preferred width, but at most half the space between the margins:
        // with right 285 it caps at (285 - 15) / 2 = 135, and a hint of 60 places it from x 225 to
        // 285.
        const int w = qMin(m_detailTextLabel->sizeHint().width(), (right - kMargin) / 2);
        m_detailTextLabel->setGeometry(right - w, 0, w, height());
    }
    if (m_textLabel) {
        // The text label gives up room only if the detail has text at layout time; beside that
        // 60-wide detail it spans from 15 to 15 + (285 - 15 - 68) = 217.
        const int detail
            = m_detailTextLabel && !m_detailTextLabel->text().isEmpty() ? m_detailTextLabel->width() + 8 : 0;
        m_textLabel->setGeometry(kMargin, 0, qMax(0, right - kMargin - detail), height());
    }
}

QColor TableViewCell::fillColor() const
{
    if (isSelected() && m_selectionStyle != SelectionStyleNone)
        return QColor(217, 217, 217);
    return ReusableView::fillColor();
}

void TableViewCell::paintEvent(QPaintEvent* event)
{
    ReusableView::paintEvent(event);
    QPainter p(this);
    if (m_accessoryType != AccessoryNone) {
        p.setRenderHint(QPainter::Antialiasing);
        // On a 320 by 44 cell, cx = 301 and cy = 22, so the chevron runs from (297, 16) to (303,
        // 22) to (297, 28).
        const qreal cx = width() - kMargin - 4;
        const qreal cy = height() / 2.0;
        if (m_accessoryType == AccessoryDisclosureIndicator) {
            p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(cx - 4, cy - 6), QPointF(cx + 2, cy), QPointF(cx - 4, cy + 6)}));
        } else {
            p.setPen(QPen(QColor(0, 122, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(cx - 10, cy), QPointF(cx - 5, cy + 5), QPointF(cx + 3, cy - 6)}));
        }
    }
    if (m_showsSeparator) {
        // With antialiasing off, the one-pixel line stays sharp on the bottom row; it starts at
        // the left margin and runs to the right edge.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(m_separatorColor);
        p.drawLine(kMargin, height() - 1, width(), height() - 1);
    }
}

}   // namespace uikit
