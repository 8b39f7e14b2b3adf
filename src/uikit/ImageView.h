#pragma once

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace uikit {

class RemoteImageLoader;

// Shows one picture scaled to the view, either set directly or fetched by address.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode {
        ScaleToFill,       // stretched to the view's size
        ScaleAspectFit,    // whole picture, centred, aspect ratio kept
        ScaleAspectFill,   // covers the view, centred, aspect ratio kept, the rest cut off
    };
    Q_ENUM(ContentMode)

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QPixmap& image, QWidget* parent = nullptr);

    QPixmap image() const { return m_image; }
    // Shows image and forgets any address asked for before, so a late picture cannot replace it.
    void setImage(const QPixmap& image);

    // Shows placeholder at once and the picture at url when it comes, unless the view has been
    // given another address or image by then. A picture in the loader's memory shows before this
    // returns. An empty or unusable address, or a failed fetch, leaves the placeholder.
    void setImageWithURL(const QUrl& url, const QPixmap& placeholder = QPixmap());
    // The address whose picture the view waits for or shows; empty after setImage().
    QUrl imageURL() const { return m_url; }

    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Null means RemoteImageLoader::shared().
    void setImageLoader(RemoteImageLoader* loader);
    RemoteImageLoader* imageLoader() const;

    // The picture's own size.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void display(const QPixmap& image);
    void dropPendingURL();

    QPixmap m_image;
    QUrl m_url;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QPointer<RemoteImageLoader> m_loader;
};

}   // namespace uikit
