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

}   // namespace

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
        for (const Waiter& waiter : fetch.waiters)
            disconnect(waiter.contextGone);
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
        loader = new RemoteImageLoader(QDir(folder).filePath(QStringLiteral("images")), QCoreApplication::instance());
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

void RemoteImageLoader::loadImage(const QUrl& url, QObject* context, std::function<void(const QPixmap&)> done)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Waiter waiter{context, context != nullptr, std::move(done), {}};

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
    if (context)
        waiter.contextGone
            = connect(context, &QObject::destroyed, this, [this, url, context] { forget(url, context); });
    it->waiters.append(std::move(waiter));
}

void RemoteImageLoader::cancelLoad(const QUrl& url, QObject* context)
{
    if (context)
        forget(url, context);
}

void RemoteImageLoader::forget(const QUrl& url, QObject* context)
{
    auto it = m_fetches.find(url);
    if (it == m_fetches.end())
        return;
    QList<Waiter>& waiters = it->waiters;
    for (qsizetype i = waiters.size() - 1; i >= 0; --i) {
        const Waiter& w = waiters[i];
        if (w.hasContext && (!w.context || w.context == context)) {
            disconnect(w.contextGone);
            waiters.removeAt(i);
        }
    }
    if (!waiters.isEmpty())
        return;
    // Nobody wants it any more: the rest of the download is not worth its bytes.
    QNetworkReply* reply = it->reply;
    m_fetches.erase(it);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void RemoteImageLoader::start(const QUrl& url)
{
    QNetworkRequest request(url);
    // A stored copy is good enough however old: pictures at one address do not change, and this
    // is what brings them back without a server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // Qt stops reading the socket while this much waits unread: memory stays bounded.
    reply->setReadBufferSize(64 * 1024);
    m_fetches.insert(url, Fetch{reply, {}, {}, false});
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, url, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        auto it = m_fetches.find(url);
        if (it != m_fetches.end() && !it->tooLarge && length.isValid() && length.toLongLong() > m_maxBytes) {
            tooLarge(*it, length.toLongLong());
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, url, reply] { readSome(url, reply); });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] { finished(url, reply); });
}

void RemoteImageLoader::readSome(const QUrl& url, QNetworkReply* reply)
{
    auto it = m_fetches.find(url);
    if (it == m_fetches.end() || it->tooLarge || !reply->isOpen())
        return;
    // One byte more than the room tells "at the limit" from "past it".
    it->body += reply->read(m_maxBytes - it->body.size() + 1);
    if (it->body.size() > m_maxBytes) {
        tooLarge(*it, it->body.size());
        reply->abort();   // finished() comes from inside abort()
    }
}

void RemoteImageLoader::tooLarge(Fetch& fetch, qint64 bytes)
{
    fetch.tooLarge = true;
    fetch.body.clear();
    qWarning("korvane-merchant: picture %s over %lld bytes (%lld), not loaded",
             qPrintable(fetch.reply->url().toString()), static_cast<long long>(m_maxBytes),
             static_cast<long long>(bytes));
}

void RemoteImageLoader::finished(const QUrl& url, QNetworkReply* reply)
{
    reply->deleteLater();
    readSome(url, reply);
    // Taken out first: a waiter may ask for the same address again from its callback.
    const Fetch fetch = m_fetches.take(url);
    for (const Waiter& waiter : fetch.waiters)
        disconnect(waiter.contextGone);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (!fetch.tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image.loadFromData(fetch.body);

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

}   // namespace uikit
