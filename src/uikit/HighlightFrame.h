#pragma once

#include <QWidget>

namespace uikit {

// The outline a list or grid draws over the row or tile the keyboard is on; clicks go through it
// to the cell.
class HighlightFrame : public QWidget {
public:
    explicit HighlightFrame(QWidget* parent);

    // Over `shown` (in the parent's coordinates, rounded as cells are placed), on top; or hidden.
    void showOver(const QRectF& shown);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}   // namespace uikit
