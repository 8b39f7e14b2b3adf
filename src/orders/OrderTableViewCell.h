#pragma once

#include "TableViewCell.h"

class QLabel;

// One order of the list: a white card with the order number and its status on top, then the
// customer, the order time and the service. Transparent around the card; no highlight on tap.
class OrderTableViewCell : public uikit::TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 131;
    static const QString kReuseIdentifier;   // "OrderTableViewCell"

    explicit OrderTableViewCell(QWidget* parent = nullptr);

    QLabel* orderNumber = nullptr;
    QLabel* PhoneNumber = nullptr;
    QLabel* Time = nullptr;
    QLabel* orderStatus = nullptr;
    QLabel* activityName = nullptr;

    // Sets the status text and gives it the colour of its state.
    void setStatusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    QLabel* makeLabel(const QString& style);

    QLabel* m_numberCaption = nullptr;
    QLabel* m_phoneCaption = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLabel* m_activityCaption = nullptr;
};
