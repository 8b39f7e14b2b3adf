/*
 * Gives a settings row an icon at its left edge. The base cell lays out the row first, then
 * layoutSubviews places the icon, centered vertically, and moves the title right by the icon's
 * width plus a gap. setIcon lays the row out again at once.
 */
#include "SetUpTableViewCell.h"

#include <QLabel>

namespace {
constexpr int kMargin = 15;
constexpr int kIconGap = 12;
}   // namespace

SetUpTableViewCell::SetUpTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : uikit::TableViewCell(reuseIdentifier, parent)
{
    m_imageView = new QLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    // Clicks pass through the icon to the row, so they still select it.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setStyleSheet(QStringLiteral("background: transparent;"));
    setAccessoryType(AccessoryDisclosureIndicator);
    layoutSubviews();
}

void SetUpTableViewCell::setIcon(const QPixmap& icon)
{
    m_icon = icon;
    m_imageView->setPixmap(icon);
    layoutSubviews();
}

void SetUpTableViewCell::layoutSubviews()
{
    uikit::TableViewCell::layoutSubviews();
    // Null while the constructor has not yet created the label.
    if (!m_imageView)
        return;
    // Without an icon the title keeps the plain row's place.
    const bool hasIcon = !m_icon.isNull();
    m_imageView->setVisible(hasIcon);
    m_imageView->setGeometry(kMargin, (height() - kIconSize) / 2, kIconSize, kIconSize);
    if (hasIcon) {
        QLabel* title = textLabel();
        const int left = kMargin + kIconSize + kIconGap;
        const QRect r = title->geometry();
        // Example: a title at x 15 ending at x 214 moves to x 51 (15 + 24 + 12) with width 164,
        // keeping its right edge; a 44-px row puts the icon at y 10. A repeated call leaves the
        // title where it is.
        title->setGeometry(left, r.y(), qMax(0, r.right() + 1 - left), r.height());
    }
}
