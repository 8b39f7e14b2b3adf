/*
 * Draws one service tile: a white rounded card inset by kGap, its picture on top, and a band below
 * with the name on the left and the price on the right. A stamp image covers the whole card and a
 * hidden label covers the picture. resizeEvent places the picture, the stamp and the hidden label.
 * layoutBand places the band and runs again whenever a label asks for layout, so a longer price
 * widens its slot.
 */
#include "KVWAServiceCell.h"

#include "ImageView.h"
#include "Resources.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

// The same identifier is given to the base class and used by the controller when it dequeues
// cells.
const QString KVWAServiceCell::kReuseIdentifier = QStringLiteral("KVWAServiceCell");

namespace {
constexpr int kGap = 3;           // keeps neighbouring tiles apart inside their equal share
constexpr int kBandHeight = 30;   // the name and price under the picture
}   // namespace

KVWAServiceCell::KVWAServiceCell(QWidget* parent)
    : uikit::CollectionReusableView(kReuseIdentifier, parent)
{
    bgImageView = new uikit::ImageView(this);
    bgImageView->setContentMode(uikit::ImageView::ContentMode::ScaleAspectFill);
    // The children let clicks through to the cell, so a tap anywhere on the tile selects it.
    bgImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto makeLabel = [this](const QString& style) {
        auto* label = new QLabel(this);
        label->setStyleSheet(style);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    leftLabel = makeLabel(QStringLiteral("color: rgb(51,51,51); font-size: 12px; background: transparent;"));
    // Plain text, so a service name is never read as markup.
    leftLabel->setTextFormat(Qt::PlainText);
    rightLabel = makeLabel(QStringLiteral("font-size: 14px; background: transparent;"));
    rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    middleLabel = makeLabel(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
    // Hidden from the start, though resizeEvent still sizes it over the picture.
    middleLabel->hide();
    topImageView = new uikit::ImageView(uikit::imageNamed(QStringLiteral("Consume_No_Source_A")), this);
    topImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until the controller shows it for a used-up service.
    topImageView->hide();
}

bool KVWAServiceCell::event(QEvent* event)
{
    // A label's new text asks its parent to lay out again: the price may have grown.
    if (event->type() == QEvent::LayoutRequest)
        layoutBand();
    return uikit::CollectionReusableView::event(event);
}

void KVWAServiceCell::resizeEvent(QResizeEvent* event)
{
    uikit::CollectionReusableView::resizeEvent(event);
    // A 200×160 cell gives a 194×154 card at (3,3), a 124-high picture and a band starting at y
    // 127.
    const QRect card = rect().adjusted(kGap, kGap, -kGap, -kGap);
    // qMax keeps the picture height at zero on cells shorter than the band.
    const int pictureHeight = qMax(0, card.height() - kBandHeight);
    bgImageView->setGeometry(card.x(), card.y(), card.width(), pictureHeight);
    layoutBand();
    middleLabel->setGeometry(card.x(), card.y(), card.width(), pictureHeight);
    topImageView->setGeometry(card);
}

void KVWAServiceCell::layoutBand()
{
    const QRect card = rect().adjusted(kGap, kGap, -kGap, -kGap);
    const int bandTop = card.y() + qMax(0, card.height() - kBandHeight);
    // The whole price always shows ("118.00 点" as well as "8 点"); the name takes what is left.
    const int priceWidth = qBound(0, rightLabel->sizeHint().width(), qMax(0, card.width() - 10));
    rightLabel->setGeometry(card.right() - priceWidth - 4, bandTop, priceWidth, kBandHeight);
    leftLabel->setGeometry(card.x() + 5, bandTop, qMax(0, card.width() - priceWidth - 13), kBandHeight);
}

void KVWAServiceCell::paintEvent(QPaintEvent* event)
{
    uikit::CollectionReusableView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect().adjusted(kGap, kGap, -kGap, -kGap)), 4, 4);
    // Filled after the base paint and before the children draw, so the card lies under the picture
    // and labels.
    p.fillPath(path, Qt::white);
}
