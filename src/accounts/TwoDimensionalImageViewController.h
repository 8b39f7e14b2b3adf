#pragma once

#include "BasicViewController.h"

#include <QSize>

namespace uikit {
class ImageView;
}

// The shop's own QR code, fetched from the address the login gave; customers scan it at the
// counter.
class TwoDimensionalImageViewController : public BasicViewController {
    Q_OBJECT
public:
    explicit TwoDimensionalImageViewController(QObject* parent = nullptr);

    // The size a picture is shown at in `area`: its own size when it fits, else scaled down with
    // its aspect ratio kept until it just fits.
    static QSize fittedSize(const QSize& picture, const QSize& area);

    uikit::ImageView* imageView = nullptr;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void placeImage();
};
