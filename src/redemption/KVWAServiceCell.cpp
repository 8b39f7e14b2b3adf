#include "KVWAServiceCell.h"

#include "ImageView.h"
#include "Resources.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

const QString KVWAServiceCell::kReuseIdentifier = QStringLiteral("KVWAServiceCell");

namespace {
constexpr int kGap = 3;          // keeps neighbouring tiles apart inside their equal share
constexpr int kBandHeight = 30;  // the name and price under the picture
} // namespace

KVWAServiceCell::KVWAServiceCell(QWidget* parent)
    : uikit::CollectionReusableView(kReuseIdentifier, parent)
{
    bgImageView = new uikit::ImageView(this);
    bgImageView->setContentMode(uikit::ImageView::ContentMode::ScaleAspectFill);
    bgImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto makeLabel = [this](const QString& style) {
        auto* label = new QLabel(this);
        label->setStyleSheet(style);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    leftLabel = makeLabel(QStringLiteral("color: rgb(51,51,51); font-size: 12px; background: transparent;"));
    leftLabel->setTextFormat(Qt::PlainText);
    rightLabel = makeLabel(QStringLiteral("font-size: 14px; background: transparent;"));
    rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    middleLabel = makeLabel(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
    middleLabel->hide();
    topImageView = new uikit::ImageView(uikit::imageNamed(QStringLiteral("Consume_No_Source_A")), this);
    topImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    topImageView->hide();
}

void KVWAServiceCell::resizeEvent(QResizeEvent* event)
{
    uikit::CollectionReusableView::resizeEvent(event);
    const QRect card = rect().adjusted(kGap, kGap, -kGap, -kGap);
    const int pictureHeight = qMax(0, card.height() - kBandHeight);
    bgImageView->setGeometry(card.x(), card.y(), card.width(), pictureHeight);
    // The price takes what a price needs at most ("9999 点"); the name the rest.
    const int priceWidth = 50;
    leftLabel->setGeometry(card.x() + 5, card.y() + pictureHeight, qMax(0, card.width() - priceWidth - 8), kBandHeight);
    rightLabel->setGeometry(card.right() - priceWidth - 4, card.y() + pictureHeight, priceWidth, kBandHeight);
    middleLabel->setGeometry(card.x(), card.y(), card.width(), pictureHeight);
    topImageView->setGeometry(card);
}

void KVWAServiceCell::paintEvent(QPaintEvent* event)
{
    uikit::CollectionReusableView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect().adjusted(kGap, kGap, -kGap, -kGap)), 4, 4);
    p.fillPath(path, Qt::white);
}
