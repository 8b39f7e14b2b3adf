#pragma once

#include "TableViewCell.h"

#include <QColor>

class QLabel;

// One figure of a settlement query: the name and the count on top, and under them a bar whose
// length is the count against the largest count of the list, so the rows compare at a glance.
// Transparent around its card; no highlight on tap.
class OrderStatisticsDetailsCell : public uikit::TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 66;
    static const QString kReuseIdentifier;   // "OrderStatisticsDetailsCell"
    static const QColor kBarColour;

    explicit OrderStatisticsDetailsCell(QWidget* parent = nullptr);

    QLabel* name = nullptr;
    QLabel* count = nullptr;

    // 0 (no bar) to 1 (the whole track).
    void setBarFraction(qreal fraction);
    qreal barFraction() const { return m_fraction; }
    // Where the bar may reach, and the part of it painted.
    QRectF barTrackRect() const;
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    qreal m_fraction = 0;
};
