#pragma once

#include "JournalEntry.h"
#include "TableViewCell.h"

#include <functional>

class QLabel;
namespace uikit {
class Button;
}

// One consume of the redemption journal: time and outcome in its colour, the number (never cut),
// the code's kind, how it came in and the service, then what the platform said; "核对" where an
// unknown outcome can be asked of the platform.
class JournalTableViewCell : public uikit::TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 104;
    static const QString kReuseIdentifier;   // "JournalTableViewCell"

    explicit JournalTableViewCell(QWidget* parent = nullptr);

    void setEntry(const JournalEntry& entry, std::function<void()> check);
    static QColor colourOf(JournalEntry::Outcome outcome);

    QLabel* timeLabel = nullptr;
    QLabel* outcomeLabel = nullptr;
    QLabel* codeLabel = nullptr;
    QLabel* serviceLabel = nullptr;
    QLabel* detailLabel = nullptr;
    QLabel* checkLabel = nullptr;
    uikit::Button* checkButton = nullptr;   // "核对"

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    QLabel* makeLabel(const QString& style);
    std::function<void()> m_check;
    JournalEntry::Outcome m_outcome = JournalEntry::Outcome::Pending;
};
