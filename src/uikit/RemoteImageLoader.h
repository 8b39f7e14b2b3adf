#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace uikit {

// Fetches pictures by address for image views, with two caches in front of the network:
// - memory: decoded pictures, limited by their size in bytes; a hit answers synchronously,
//   inside loadImage(), so a reused grid tile never flashes its placeholder;
// - disk: the raw replies in a QNetworkDiskCache, limited to 50 MB, preferred over the network
//   even when old, so pictures come back after a restart without a server.
// Requests for an address already on its way join that fetch instead of sending another.
// A picture may not be larger than the limit set with setMaximumPictureBytes(): it is read as it comes, and past the
// limit the download is aborted and answered with a null pixmap. A download nobody waits for
// any more (every asker's context gone or its request cancelled) is aborted too.
// Everything happens on the thread the loader lives on (the main thread).
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    // Caches its replies in diskCacheDirectory. Two loaders must not share one folder at once.
    explicit RemoteImageLoader(const QString& diskCacheDirectory, QObject* parent = nullptr);
    ~RemoteImageLoader() override;

    // The application's loader: its disk cache is the "images" folder in the user's cache folder.
    // Made on first use and owned by the application object.
    static RemoteImageLoader& shared();

    // Calls done with the picture at url, or with a null pixmap when there is none (no valid
    // http(s) address, an HTTP error, no connection, a body that is no picture, 30 s without
    // progress). A memory-cache hit calls done before loadImage returns; everything else calls it
    // later from the event loop. done is skipped when context is gone by then (a null context
    // means no such condition), and when the loader itself goes first.
    void loadImage(const QUrl& url, QObject* context, std::function<void(const QPixmap&)> done);

    // The asker with this context no longer wants the picture at url; it is not answered. The
    // download stops when nobody else waits for it.
    void cancelLoad(const QUrl& url, QObject* context);

    void setMaximumPictureBytes(qint64 bytes) { m_maxBytes = bytes; }
    // Whether a download of url is under way (for tests).
    bool isFetching(const QUrl& url) const { return m_fetches.contains(url); }

    void clearMemoryCache();

    QString diskCacheDirectory() const;

    static constexpr qint64 kDiskCacheBytes = 50 * 1024 * 1024;
    static constexpr qsizetype kMemoryCacheBytes = 32 * 1024 * 1024;
    static constexpr int kTimeoutMs = 30 * 1000;
    // The shop's QR code and the service tiles are a few KiB each.
    static constexpr qint64 kDefaultMaximumPictureBytes = 4 * 1024 * 1024;

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(const QPixmap&)> done;
        QMetaObject::Connection contextGone;
    };
    struct Fetch {
        QNetworkReply* reply = nullptr;
        QList<Waiter> waiters;
        QByteArray body;
        bool tooLarge = false;
    };

    void start(const QUrl& url);
    void readSome(const QUrl& url, QNetworkReply* reply);
    void tooLarge(Fetch& fetch, qint64 bytes);
    void finished(const QUrl& url, QNetworkReply* reply);
    // Drops the waiters whose context is `context` (or gone); aborts the fetch left with none.
    void forget(const QUrl& url, QObject* context);
    static void answer(const QList<Waiter>& waiters, const QPixmap& picture);

    QNetworkAccessManager* m_network = nullptr;
    QNetworkDiskCache* m_diskCache = nullptr;
    QCache<QUrl, QPixmap> m_memory;
    QHash<QUrl, Fetch> m_fetches;
    qint64 m_maxBytes = kDefaultMaximumPictureBytes;
};

}   // namespace uikit
