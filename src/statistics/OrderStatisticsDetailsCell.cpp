/*
 * A table row drawn as a rounded white card, with the name and count labels on top and a bar under
 * them. The card, the grey track and the bar are painted in paintEvent. The labels are placed in
 * layoutSubviews. barTrackRect and barRect derive the bar's geometry from the cell's width alone,
 * and paintEvent draws from them. setBarFraction clamps its input and repaints only when the value
 * really changes.
 */
#include "OrderStatisticsDetailsCell.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

const QString OrderStatisticsDetailsCell::kReuseIdentifier = QStringLiteral("OrderStatisticsDetailsCell");
const QColor OrderStatisticsDetailsCell::kBarColour(56, 144, 209);

namespace {
constexpr int kSide = 10;      // card margin left and right
constexpr int kTop = 8;        // gap above each card
constexpr int kPadding = 12;   // inside the card
constexpr int kTextHeight = 28;
constexpr qreal kBarHeight = 8;
constexpr qreal kBarGap = 4;        // under the texts
// Only a positive fraction gets this minimum; zero draws no bar at all.
constexpr qreal kShortestBar = 3;   // a count above zero always shows
const QColor kTrackColour(236, 236, 240);
}   // namespace

OrderStatisticsDetailsCell::OrderStatisticsDetailsCell(QWidget* parent)
    : uikit::TableViewCell(kReuseIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyleNone);

    name = new QLabel(this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 15px; background: transparent;"));
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("count"));
    count->setTextFormat(Qt::PlainText);
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setStyleSheet(
        QStringLiteral("color: rgb(56,144,209); font-size: 15px; font-weight: bold; background: transparent;"));

    // Gives the cell a real size before the first layout pass, so the labels start with sensible
    // geometry.
    resize(320, int(kRowHeight));
    layoutSubviews();
}

void OrderStatisticsDetailsCell::setBarFraction(qreal fraction)
{
    // Clamped first, so 1.7 is stored as 1 and -0.2 as 0.
    fraction = qBound<qreal>(0, fraction, 1);
    // Adding 1 to both sides makes qFuzzyCompare usable near zero, where comparing raw values
    // would never report them as equal.
    if (qFuzzyCompare(fraction + 1, m_fraction + 1))
        return;
    m_fraction = fraction;
    update();
}

QRectF OrderStatisticsDetailsCell::barTrackRect() const
{
    const qreal left = kSide + kPadding;
    // At width 320 the track starts at (22, 46) and is 276 wide and 8 high: 46 = 8 + 6 + 28 + 4.
    const qreal top = kTop + kPadding / 2 + kTextHeight + kBarGap;
    return QRectF(left, top, qMax<qreal>(0, width() - 2 * left), kBarHeight);
}

QRectF OrderStatisticsDetailsCell::barRect() const
{
    const QRectF track = barTrackRect();
    if (m_fraction <= 0)
        return QRectF(track.topLeft(), QSizeF(0, track.height()));
    // The fraction times the track width, raised to 3 px for small counts. On a 276-wide track,
    // 0.5 gives 138 and 0.005 gives 1.38, which is raised to 3. A track narrower than 3 caps the
    // minimum at its own width.
    const qreal length = qBound(qMin(kShortestBar, track.width()), track.width() * m_fraction, track.width());
    return QRectF(track.topLeft(), QSizeF(length, track.height()));
}

void OrderStatisticsDetailsCell::layoutSubviews()
{
    if (!count)
        return;   // still being built
    const int left = kSide + kPadding;
    // At width 320, right is 298: the count spans x 198–298 and the name x 22–190, with an 8 px
    // gap before the count.
    const int right = width() - kSide - kPadding;
    const int top = kTop + kPadding / 2;
    // Room for a count of seven digits; the name gets the rest.
    const int countWidth = 100;
    count->setGeometry(right - countWidth, top, countWidth, kTextHeight);
    name->setGeometry(left, top, qMax(0, right - countWidth - 8 - left), kTextHeight);
}

void OrderStatisticsDetailsCell::paintEvent(QPaintEvent* event)
{
    // The base cell paints first; the card is then drawn over it.
    uikit::TableViewCell::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The card starts kTop down, so the strip above it stays transparent and separates the cards.
    card.addRoundedRect(QRectF(kSide, kTop, width() - 2 * kSide, height() - kTop), 6, 6);
    p.fillPath(card, Qt::white);

    const QRectF track = barTrackRect();
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    p.fillPath(trackPath, kTrackColour);
    const QRectF bar = barRect();
    if (bar.width() > 0) {
        QPainterPath barPath;
        // The horizontal radius is capped at half the bar's width, so a 3 px bar stays a small
        // rounded shape instead of a distorted one.
        barPath.addRoundedRect(bar, qMin(radius, bar.width() / 2), radius);
        p.fillPath(barPath, kBarColour);
    }
}
