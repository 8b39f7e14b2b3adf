/*
 * Draws one journal entry as a white rounded card with a coloured stripe and four text lines, laid
 * out by fixed offsets. setEntry stores the check callback and outcome, fills the labels and
 * recolours the outcome text, then relays out, because the right-hand widths depend on whether a
 * check text or the check button is shown. layoutSubviews and paintEvent both read m_outcome: one
 * to decide how the detail line is sized, the other to colour the stripe. The button runs whatever
 * callback setEntry last stored.
 */
#include "JournalTableViewCell.h"

#include "Button.h"
#include "LabelText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

const QString JournalTableViewCell::kReuseIdentifier = QStringLiteral("JournalTableViewCell");

namespace {
// Layout at width 320: x = 10 + 10 = 20 and usable width 320 - 20 - 20 = 280; lines start at y 14,
// 36, 58 and 78, the last ending at 98 inside the 104-pixel row.
constexpr int kSide = 10;
constexpr int kTop = 8;
constexpr int kPadding = 10;
constexpr int kLineHeight = 20;
constexpr int kNumberLine = 22;
constexpr int kNumberSize = 14;
constexpr int kNumberFloor = 9;
const char kTextStyle[] = "color: rgb(51,51,51); font-size: 13px; background: transparent;";
const char kDimStyle[] = "color: rgb(120,120,125); font-size: 12px; background: transparent;";
}   // namespace

JournalTableViewCell::JournalTableViewCell(QWidget* parent)
    : uikit::TableViewCell(kReuseIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyleNone);
    // Cells are built before any entry and reused, so every label is created once here and only
    // refilled in setEntry.
    timeLabel = makeLabel(QStringLiteral("color: black; font-size: 14px; font-weight: bold; background: transparent;"));
    outcomeLabel = makeLabel(QString());
    outcomeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = outcomeLabel->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    outcomeLabel->setFont(bold);
    // Sized to fit the number, so the style sheet leaves the font alone.
    codeLabel = makeLabel(QStringLiteral("color: rgb(51,51,51); background: transparent;"));
    codeLabel->setFont(uikit::fontOfSize(kNumberSize));
    serviceLabel = makeLabel(QLatin1String(kDimStyle));
    detailLabel = makeLabel(QStringLiteral("color: rgb(120,120,125); background: transparent;"));
    detailLabel->setFont(uikit::fontOfSize(12));
    checkLabel = makeLabel(QStringLiteral("color: rgb(56,144,209); font-size: 12px; background: transparent;"));
    checkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    checkButton = new uikit::Button(QStringLiteral("核对"), this);
    checkButton->setFocusPolicy(Qt::NoFocus);   // Enter on the row does the same
    checkButton->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid rgb(240,130,20); border-radius: 4px; color: rgb(240,130,20);"
                       " font-size: 13px; background: white; }"
                       "QPushButton:pressed { background: rgb(253,236,218); }"));
    connect(checkButton, &QPushButton::clicked, this, [this] {
        // Empty until setEntry gives a callback, so a press before that does nothing.
        if (m_check)
            m_check();
    });
    // Gives the cell a size and laid-out labels before the first setEntry.
    resize(320, int(kRowHeight));
    layoutSubviews();
}

QLabel* JournalTableViewCell::makeLabel(const QString& style)
{
    auto* label = new QLabel(this);
    // Numbers and platform replies are shown as typed, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    // Clicks fall through the labels to the cell, so a press anywhere on the row selects it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QColor JournalTableViewCell::colourOf(JournalEntry::Outcome outcome)
{
    switch (outcome) {
    case JournalEntry::Outcome::Success:
        return QColor(52, 168, 83);
    case JournalEntry::Outcome::Refused:
    case JournalEntry::Outcome::Failed:
        return QColor(220, 68, 55);
    case JournalEntry::Outcome::Unknown:
    case JournalEntry::Outcome::Pending:
        return QColor(240, 130, 20);
    }
    // Reached only by a value outside the listed cases; it is shown like an unfinished outcome.
    return QColor(240, 130, 20);
}

void JournalTableViewCell::setEntry(const JournalEntry& e, std::function<void()> check)
{
    m_check = std::move(check);
    m_outcome = e.outcome;
    timeLabel->setText(e.at.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    outcomeLabel->setText(JournalEntry::outcomeText(e.outcome));
    QPalette palette = outcomeLabel->palette();
    palette.setColor(QPalette::WindowText, colourOf(e.outcome));
    outcomeLabel->setPalette(palette);
    codeLabel->setText(e.number);
    serviceLabel->setText(
        QStringLiteral("%1 · %2 · %3")
            .arg(JournalOrigin::kindText(e.origin.codeKind), JournalOrigin::viaText(e.origin.via), e.serviceText()));
    QString detail = e.detail;
    if (e.outcome == JournalEntry::Outcome::Success) {
        // The order a points or customer-code consume made; an order's own number is above.
        detail
            = e.resultId.isEmpty() || e.resultId == e.number ? QString() : QStringLiteral("订单号 %1").arg(e.resultId);
    }
    // simplified folds a multi-line reply into the single line the label has.
    detailLabel->setText(detail.simplified());
    // A non-success reason may be cut off, so the tooltip holds it in full.
    detailLabel->setToolTip(e.outcome == JournalEntry::Outcome::Success ? QString() : e.detail);

    QString checkText;
    if (e.isChecked())
        checkText = QStringLiteral("核对：%1 %2")
                        .arg(JournalEntry::checkText(e.checkedConsumed),
                             e.checkedAt.toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
    else if (e.outcome == JournalEntry::Outcome::Unknown && !e.canCheckOrder())
        checkText = QStringLiteral("请在订单列表中核对");
    checkLabel->setText(checkText);
    checkButton->setVisible(e.canCheckOrder());
    layoutSubviews();
}

void JournalTableViewCell::layoutSubviews()
{
    uikit::TableViewCell::layoutSubviews();
    const int w = width() - 2 * kSide - 2 * kPadding;
    const int x = kSide + kPadding;
    int y = kTop + 6;
    timeLabel->setGeometry(x, y, w / 2, kLineHeight);
    outcomeLabel->setGeometry(x + w / 2, y, w - w / 2, kLineHeight);
    y += kLineHeight + 2;
    codeLabel->setGeometry(x, y, w, kNumberLine);
    uikit::fitLabelText(codeLabel, kNumberSize, kNumberFloor);
    y += kNumberLine;
    // What a check found, or where to check, sits at the right of the service line.
    const int checkWidth = checkLabel->text().isEmpty() ? 0 : 165;
    serviceLabel->setGeometry(x, y, w - checkWidth, kLineHeight);
    checkLabel->setGeometry(x + w - checkWidth, y, checkWidth, kLineHeight);
    y += kLineHeight;
    // The detail line leaves 56 pixels for the 48-pixel button plus a gap, only when the button
    // shows.
    const int buttonWidth = checkButton->isHidden() ? 0 : 56;
    detailLabel->setGeometry(x, y, w - buttonWidth, kLineHeight);
    // A success's line holds an order number; other lines are reasons, with a tooltip.
    if (m_outcome == JournalEntry::Outcome::Success)
        uikit::fitLabelText(detailLabel, 12, kNumberFloor);
    else if (detailLabel->font().pixelSize() != 12)
        detailLabel->setFont(uikit::fontOfSize(12));
    // Placed even when hidden; it starts 4 pixels above the detail line and is 26 high, so it sits
    // centred on it.
    checkButton->setGeometry(x + w - 48, y - 4, 48, kLineHeight + 6);
}

void JournalTableViewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The card starts kTop down, leaving the gap between rows, and runs to the cell's bottom.
    card.addRoundedRect(QRectF(kSide, kTop, width() - 2 * kSide, height() - kTop), 6, 6);
    painter.fillPath(card, Qt::white);
    // A stripe in the outcome's colour reads faster than the word at a busy counter.
    painter.fillRect(QRectF(kSide, kTop + 6, 3, height() - kTop - 12), colourOf(m_outcome));
}
