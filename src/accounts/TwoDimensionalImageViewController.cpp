#include "TwoDimensionalImageViewController.h"

#include "DataModel.h"
#include "ImageView.h"
#include "RemoteImageLoader.h"

#include <QPointer>
#include <QUrl>

TwoDimensionalImageViewController::TwoDimensionalImageViewController(QObject* parent)
    : BasicViewController(parent)
{
}

QSize TwoDimensionalImageViewController::fittedSize(const QSize& picture, const QSize& area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    if (picture.width() <= area.width() && picture.height() <= area.height())
        return picture;
    // Width matched when the picture is relatively wider than the area, else height.
    return picture.scaled(area, Qt::KeepAspectRatio);
}

void TwoDimensionalImageViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("商家二维码"));
    QWidget* v = view();
    QPalette p = v->palette();
    p.setColor(QPalette::Window, Qt::white);
    v->setPalette(p);

    imageView = new uikit::ImageView(v);
    imageView->setObjectName(QStringLiteral("shopCodeImage"));
    placeImage();

    const QUrl url(DataModel::shareDataSource()->codePicUrl());
    if (url.isEmpty() || !url.isValid())
        return;
    // No picture (no address, no server, not a picture) leaves the view empty, without a word.
    QPointer<TwoDimensionalImageViewController> self(this);
    uikit::RemoteImageLoader::shared().loadImage(url, this, [self](const QPixmap& picture) {
        if (!self || !self->imageView || picture.isNull())
            return;
        self->imageView->setImage(picture);
        self->placeImage();
    });
}

void TwoDimensionalImageViewController::viewDidLayoutSubviews()
{
    if (imageView)
        placeImage();
}

void TwoDimensionalImageViewController::placeImage()
{
    // The area is this screen's view: below the navigation bar, above the tab bar when it shows.
    const QRect area = view()->rect();
    if (imageView->image().isNull()) {
        imageView->setGeometry(area);
        return;
    }
    const QSize own = imageView->image().deviceIndependentSize().toSize();
    QRect frame(QPoint(), fittedSize(own, area.size()));
    frame.moveCenter(area.center());
    imageView->setGeometry(frame);
}
