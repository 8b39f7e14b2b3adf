#pragma once

#include "CollectionReusableView.h"

class QLabel;
namespace uikit {
class ImageView;
}

// A service tile: the service's picture, its name and its price in points, and a stamp over it
// when the customer has none of it left.
class KVWAServiceCell : public uikit::CollectionReusableView {
    Q_OBJECT
public:
    static const QString kReuseIdentifier;   // "KVWAServiceCell"

    explicit KVWAServiceCell(QWidget* parent = nullptr);

    uikit::ImageView* bgImageView = nullptr;
    QLabel* leftLabel = nullptr;
    QLabel* rightLabel = nullptr;
    QLabel* middleLabel = nullptr;
    uikit::ImageView* topImageView = nullptr;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The band under the picture: the price as wide as its whole text, the name the rest.
    void layoutBand();
};
