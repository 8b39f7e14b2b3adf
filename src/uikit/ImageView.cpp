#include "ImageView.h"

#include "RemoteImageLoader.h"

#include <QPainter>

namespace uikit {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
}

ImageView::ImageView(const QPixmap& image, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
{
    resize(sizeHint());
}

void ImageView::setImage(const QPixmap& image)
{
    dropPendingURL();
    display(image);
}

void ImageView::dropPendingURL()
{
    // The old address's download need not go on for this view's sake.
    if (!m_url.isEmpty())
        imageLoader()->cancelLoad(m_url, this);
    m_url = QUrl();
}

void ImageView::setImageWithURL(const QUrl& url, const QPixmap& placeholder)
{
    if (url != m_url)
        dropPendingURL();
    m_url = url;
    display(placeholder);
    if (url.isEmpty() || !url.isValid())
        return;
    // The view may have been reused for another address by the time this one answers.
    imageLoader()->loadImage(url, this, [this, url](const QPixmap& picture) {
        if (m_url == url && !picture.isNull())
            display(picture);
    });
}

void ImageView::setContentMode(ContentMode mode)
{
    if (m_contentMode == mode)
        return;
    m_contentMode = mode;
    update();
}

void ImageView::setImageLoader(RemoteImageLoader* loader)
{
    m_loader = loader;
}

RemoteImageLoader* ImageView::imageLoader() const
{
    return m_loader ? m_loader.data() : &RemoteImageLoader::shared();
}

QSize ImageView::sizeHint() const
{
    if (m_image.isNull())
        return {0, 0};
    return m_image.deviceIndependentSize().toSize();
}

void ImageView::display(const QPixmap& image)
{
    m_image = image;
    updateGeometry();
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QRectF target(rect());
    QRectF source(m_image.rect());
    const QSizeF own = m_image.deviceIndependentSize();
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::ScaleAspectFit: {
        const QSizeF fitted = own.scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF(), fitted);
        target.moveCenter(QRectF(rect()).center());
        break;
    }
    case ContentMode::ScaleAspectFill: {
        // The part of the picture that, scaled up, covers the view exactly.
        const QSizeF shown = target.size().scaled(source.size(), Qt::KeepAspectRatio);
        QRectF cut(QPointF(), shown);
        cut.moveCenter(source.center());
        source = cut;
        break;
    }
    }
    QPainter painter(this);
    // A picture blown up by a whole number (a QR code at a 200 % zoom) keeps its edges: each of
    // its pixels becomes a square, blurred no more than the source is.
    const qreal scale = target.width() * devicePixelRatioF() / qMax<qreal>(1.0, source.width());
    const bool whole = scale >= 1.99 && qAbs(scale - qRound(scale)) < 0.01;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    painter.drawPixmap(target, m_image, source);
}

}   // namespace uikit
