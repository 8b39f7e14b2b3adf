#include "OrderTableViewCell.h"

#include "LabelText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

const QString OrderTableViewCell::kReuseIdentifier = QStringLiteral("OrderTableViewCell");

namespace {
constexpr int kSide = 10;          // card margin left and right
constexpr int kTop = 10;           // gap above each card
constexpr int kPadding = 12;       // inside the card
constexpr int kCaptionLine = 20;   // "订单号" and the status
constexpr int kNumberLine = 22;    // the number, across the whole card
constexpr int kHeadHeight = kCaptionLine + kNumberLine;
constexpr int kLineHeight = 24;
constexpr int kNumberSize = 14;
constexpr int kNumberFloor = 9;
constexpr int kCaptionWidth = 62;
const char kCaptionStyle[] = "color: rgb(142,142,147); font-size: 13px; background: transparent;";
const char kValueStyle[] = "color: rgb(51,51,51); font-size: 13px; background: transparent;";
}   // namespace

OrderTableViewCell::OrderTableViewCell(QWidget* parent)
    : uikit::TableViewCell(kReuseIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyleNone);

    m_numberCaption = makeLabel(QStringLiteral("color: rgb(142,142,147); font-size: 12px; background: transparent;"));
    m_numberCaption->setText(QStringLiteral("订单号"));
    // Its size is chosen to fit the number, so the style sheet leaves the font alone.
    orderNumber = makeLabel(QStringLiteral("color: black; background: transparent;"));
    orderNumber->setObjectName(QStringLiteral("orderNumber"));
    orderNumber->setFont(uikit::fontOfSize(kNumberSize, true));
    orderStatus = new QLabel(this);
    orderStatus->setTextFormat(Qt::PlainText);
    orderStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    orderStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont statusFont = orderStatus->font();
    statusFont.setPixelSize(14);
    statusFont.setBold(true);
    orderStatus->setFont(statusFont);

    m_phoneCaption = makeLabel(QLatin1String(kCaptionStyle));
    m_phoneCaption->setText(QStringLiteral("客户账号"));
    PhoneNumber = makeLabel(QLatin1String(kValueStyle));
    m_timeCaption = makeLabel(QLatin1String(kCaptionStyle));
    m_timeCaption->setText(QStringLiteral("下单时间"));
    Time = makeLabel(QLatin1String(kValueStyle));
    m_activityCaption = makeLabel(QLatin1String(kCaptionStyle));
    m_activityCaption->setText(QStringLiteral("服务项目"));
    activityName = makeLabel(QLatin1String(kValueStyle));

    resize(320, int(kRowHeight));
    layoutSubviews();
}

QLabel* OrderTableViewCell::makeLabel(const QString& style)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void OrderTableViewCell::setStatusText(const QString& text)
{
    // Colours tell at a glance what needs the shop: orange waits for the shop, blue for the
    // customer, green is done, red refused, grey is over. A palette, not a style sheet: rows
    // are filled again on every scroll step and reload.
    QColor colour(142, 142, 147);
    if (text == QStringLiteral("待预约确认"))
        colour = QColor(240, 130, 20);
    else if (text == QStringLiteral("待服务"))
        colour = QColor(56, 144, 209);
    else if (text == QStringLiteral("完成订单"))
        colour = QColor(52, 168, 83);
    else if (text == QStringLiteral("预约拒绝"))
        colour = QColor(220, 68, 55);
    QPalette palette = orderStatus->palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        orderStatus->setPalette(palette);
    }
    if (orderStatus->text() != text)
        orderStatus->setText(text);
    // The number of a reused row has changed too.
    layoutSubviews();
}

void OrderTableViewCell::layoutSubviews()
{
    if (!activityName)
        return;   // still being built
    const int left = kSide + kPadding;
    const int right = width() - kSide - kPadding;
    // The caption and the status share the first line; the number has the card's whole width
    // below them, and a smaller size when even that is short (up to 31 characters at 240 wide).
    const int statusWidth = orderStatus->sizeHint().width();
    m_numberCaption->setGeometry(left, kTop + 2, qMax(0, right - left - statusWidth - 6), kCaptionLine - 2);
    orderStatus->setGeometry(right - statusWidth, kTop + 2, statusWidth, kCaptionLine - 2);
    orderNumber->setGeometry(left, kTop + kCaptionLine, qMax(0, right - left), kNumberLine);
    uikit::fitLabelText(orderNumber, kNumberSize, kNumberFloor);
    int y = kTop + kHeadHeight + 4;
    QLabel* captions[] = {m_phoneCaption, m_timeCaption, m_activityCaption};
    QLabel* values[] = {PhoneNumber, Time, activityName};
    for (int i = 0; i < 3; ++i) {
        captions[i]->setGeometry(left, y, kCaptionWidth, kLineHeight);
        values[i]->setGeometry(left + kCaptionWidth, y, qMax(0, right - left - kCaptionWidth), kLineHeight);
        y += kLineHeight;
    }
}

void OrderTableViewCell::paintEvent(QPaintEvent* event)
{
    uikit::TableViewCell::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(kSide, kTop, width() - 2 * kSide, height() - kTop);
    QPainterPath path;
    path.addRoundedRect(card, 6, 6);
    p.fillPath(path, Qt::white);
    p.setPen(QPen(QColor(232, 232, 236), 1));
    const qreal line = kTop + kHeadHeight + 0.5;
    p.drawLine(QPointF(card.left() + kPadding, line), QPointF(card.right() - kPadding, line));
}
