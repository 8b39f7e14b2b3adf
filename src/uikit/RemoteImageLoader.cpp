#include "RemoteImageLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <utility>

namespace uikit {

namespace {

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

RemoteImageLoader::RemoteImageLoader(const QString& diskCacheDirectory, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_diskCache(new QNetworkDiskCache(this))
    , m_memory(kMemoryCacheBytes)
{
    m_diskCache->setCacheDirectory(diskCacheDirectory);
    m_diskCache->setMaximumCacheSize(kDiskCacheBytes);
    // The manager does not take the cache's ownership from us; both are our children.
    m_network->setCache(m_diskCache);
}

RemoteImageLoader::~RemoteImageLoader()
{
    // The waiters are not answered: whoever asked may be going down with us.
    const auto fetches = std::exchange(m_fetches, {});
    for (const Fetch& fetch : fetches) {
        fetch.reply->disconnect(this);
        fetch.reply->abort();
    }
}

RemoteImageLoader& RemoteImageLoader::shared()
{
    // Owned by the application, like the transport's manager, so it goes before the event loop.
    static QPointer<RemoteImageLoader> loader;
    if (!loader) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        loader = new RemoteImageLoader(QDir(folder).filePath(QStringLiteral("images")),
                                       QCoreApplication::instance());
    }
    return *loader;
}

QString RemoteImageLoader::diskCacheDirectory() const
{
    return m_diskCache->cacheDirectory();
}

void RemoteImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void RemoteImageLoader::loadImage(const QUrl& url, QObject* context,
                                  std::function<void(const QPixmap&)> done)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Waiter waiter{context, context != nullptr, std::move(done)};

    if (const QPixmap* cached = m_memory.object(url)) {
        const QPixmap picture = *cached;   // done may clear the cache
        answer({waiter}, picture);
        return;
    }
    if (!isFetchable(url)) {
        // Same timing as a failed fetch, so a caller need not expect both orders.
        QTimer::singleShot(0, this, [waiter] { answer({waiter}, QPixmap()); });
        return;
    }
    auto it = m_fetches.find(url);
    if (it == m_fetches.end()) {
        start(url);
        it = m_fetches.find(url);
    }
    it->waiters.append(std::move(waiter));
}

void RemoteImageLoader::start(const QUrl& url)
{
    QNetworkRequest request(url);
    // A stored copy is good enough however old: pictures at one address do not change, and this
    // is what brings them back without a server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_fetches.insert(url, Fetch{reply, {}});
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] { finished(url, reply); });
}

void RemoteImageLoader::finished(const QUrl& url, QNetworkReply* reply)
{
    reply->deleteLater();
    // Taken out first: a waiter may ask for the same address again from its callback.
    const Fetch fetch = m_fetches.take(url);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image.loadFromData(reply->readAll());

    QPixmap picture;
    if (image.isNull()) {
        // Whatever came instead of a picture must not be served from disk next time.
        m_diskCache->remove(url);
    } else {
        picture = QPixmap::fromImage(std::move(image));
        const qsizetype bytes = qsizetype(picture.width()) * picture.height() * picture.depth() / 8;
        m_memory.insert(url, new QPixmap(picture), qMax<qsizetype>(1, bytes));
    }
    answer(fetch.waiters, picture);
}

void RemoteImageLoader::answer(const QList<Waiter>& waiters, const QPixmap& picture)
{
    for (const Waiter& waiter : waiters) {
        if (waiter.hasContext && !waiter.context)
            continue;
        if (waiter.done)
            waiter.done(picture);
    }
}

} // namespace uikit
