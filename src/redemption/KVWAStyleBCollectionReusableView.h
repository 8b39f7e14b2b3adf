#pragma once

#include "CollectionReusableView.h"

namespace uikit {
class Button;
}

// The heading of a group of service tiles: one picture naming the car size.
class KVWAStyleBCollectionReusableView : public uikit::CollectionReusableView {
    Q_OBJECT
public:
    static const QString kReuseIdentifier;   // "KVWAStyleBCollectionReusableView"

    explicit KVWAStyleBCollectionReusableView(QWidget* parent = nullptr);

    uikit::Button* button = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
