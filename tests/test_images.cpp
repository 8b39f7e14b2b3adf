// Image views fed by the remote image loader, against the simulator's pictures: placeholder first,
// one fetch shared by many views, a reused view that only ever shows its latest address, failures
// that keep the placeholder, and the disk cache bringing pictures back after a restart.

#include "ImageView.h"
#include "RemoteImageLoader.h"
#include "SimFixture.h"
#include "UiHarness.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using uikit::ImageView;
using uikit::RemoteImageLoader;

namespace {

// Stands in for the tiles' placeholder: a grey card with a cross, the shape of a tile.
QPixmap makePlaceholder()
{
    // A fixed 150 x 100 grey card with both diagonals drawn, so it is easy to tell apart from
    // every simulator picture when a test waits for the view to stop showing it.
    QPixmap pixmap(150, 100);
    pixmap.fill(QColor(0xdd, 0xdd, 0xdd));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 3));
    painter.drawLine(0, 0, 150, 100);
    painter.drawLine(150, 0, 0, 100);
    return pixmap;
}

// Compares what is drawn rather than pixmap identity: two null pixmaps count as equal, and a null
// against a non-null one never does, so a missing image and a loaded one are not confused.
bool samePixels(const QPixmap& a, const QPixmap& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Both sides are converted to ARGB32 first, since a decoded PNG and a painted pixmap can hold
    // the same pixels in different formats, and QImage equality would then fail.
    return a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Fetches url with its own network manager, outside the loader and its caches, so the bytes are
// what the simulator serves; the simulator still records this GET.
QByteArray downloadBytes(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    // Waits up to ten seconds; readAll then returns whatever has arrived by that point.
    harness::waitFor([reply] { return reply->isFinished(); }, 10000);
    const QByteArray bytes = reply->readAll();
    // The reply is deleted here, before the manager that made it goes out of scope on return.
    delete reply;
    return bytes;
}

// The picture at url as a plain download decodes it, to compare with what the views show.
QImage download(const QUrl& url)
{
    // Converted to ARGB32 so it compares equal with view.image() converted the same way.
    return QImage::fromData(downloadBytes(url)).convertToFormat(QImage::Format_ARGB32);
}

// Asks the loader for url and waits for its answer. Asked after the views, it joins their fetch
// and is answered after them, so when it returns the views have had their answer too.
struct Answer {
    // Set by the callback, so a null picture with arrived true tells a failed load apart from no
    // answer at all.
    bool arrived = false;
    QPixmap picture;
};
Answer awaitAnswer(RemoteImageLoader& loader, const QUrl& url)
{
    // Held by shared pointer so the callback, which the loader may keep, writes into memory that
    // lives as long as the callback does, even after this function has returned.
    auto answer = std::make_shared<Answer>();
    QObject context;
    loader.loadImage(url, &context, [answer](const QPixmap& picture) {
        answer->arrived = true;
        answer->picture = picture;
    });
    // Fifteen seconds, longer than any delay the tests inject; the wait's result isn't checked
    // here, and callers check arrived or the picture instead.
    harness::waitFor([answer] { return answer->arrived; }, 15000);
    return *answer;
}

// Counts the GET requests the simulator logged for exactly this path, so a shared fetch counts as
// one and a request that went to another host or port counts as none.
int getsOf(const SimFixture& sim, const QString& path)
{
    int count = 0;
    for (const QJsonValue& entry : sim.requests()) {
        const QJsonObject request = entry.toObject();
        if (request[QStringLiteral("method")].toString() == QLatin1String("GET")
            && request[QStringLiteral("path")].toString() == path)
            ++count;
    }
    return count;
}

// A port on loopback with nothing listening.
int closedPort()
{
    // Port 0 lets the system pick a free port; the server closes when it goes out of scope on
    // return, leaving that port with nothing listening.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}   // namespace

// Each test gets a fresh loader over a fresh temporary folder from init, so memory and disk caches
// start empty; the simulator lives for the whole run, and only its injected replies and request
// log are cleared between tests.
class TestImages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placeholderThenPicture_data();
    void placeholderThenPicture();
    void memoryCacheAnswersAtOnce();
    void sameAddressFetchedOnce();
    void reusedViewShowsOnlyItsLatestAddress_data();
    void reusedViewShowsOnlyItsLatestAddress();
    void setImageDropsPendingAddress();
    void failureKeepsPlaceholder_data();
    void failureKeepsPlaceholder();
    void goneWhileFetching_data();
    void goneWhileFetching();
    void diskCacheServesAfterRestart();
    void sharedLoaderUsesUserCacheFolder();
    void contentModes_data();
    void contentModes();
    void screenshot();

private:
    // Address of a named PNG under the simulator's image folder, e.g. "ozone" gives root +
    // "/sim/images/ozone.png".
    QUrl picture(const QString& name) const
    {
        return QUrl(m_sim->root() + QStringLiteral("/sim/images/") + name + QStringLiteral(".png"));
    }
    QString shopQrPath() const
    {
        // The QR path is built from the first demo shop's userId, so it follows whatever demo data
        // the simulator holds.
        const QString id
            = m_sim->demo()[QStringLiteral("shops")].toArray().first().toObject()[QStringLiteral("userId")].toString();
        return QStringLiteral("/sim/shop/%1/qr.png").arg(id);
    }

    std::unique_ptr<SimFixture> m_sim;
    // Recreated for each test and removed in cleanup, taking the loader's disk cache with it.
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<RemoteImageLoader> m_loader;
    QPixmap m_placeholder;
};

void TestImages::initTestCase()
{
    // The shared loader's disk cache goes to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode is switched on before anything asks for the cache location, including the shared
    // loader, so the shared loader's disk cache lands in a test folder.
    m_sim = std::make_unique<SimFixture>();
    m_placeholder = makePlaceholder();
}

void TestImages::init()
{
    // Injected replies left by an earlier failed test must not leak into this one, and the request
    // log must hold only this test's requests.
    m_sim->clearFaults();
    m_sim->clearRequests();
    m_cacheDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cacheDir->isValid());
    // The loader is built on the new folder, so its disk cache never holds pictures from another
    // test.
    m_loader = std::make_unique<RemoteImageLoader>(m_cacheDir->path());
}

void TestImages::cleanup()
{
    // The loader goes first because it was built on the folder's path; the folder is removed after
    // it.
    m_loader.reset();
    m_cacheDir.reset();
    m_sim->clearFaults();
}

void TestImages::placeholderThenPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The tile picture is checked for its known 300 x 200 size; the QR row passes an invalid
    // QSize, which skips the size check.
    QTest::newRow("service tile") << QStringLiteral("/sim/images/wash_small.png") << QSize(300, 200);
    QTest::newRow("shop QR code") << shopQrPath() << QSize();
}

void TestImages::placeholderThenPicture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QUrl url(m_sim->root() + path);
    // Downloaded before the view asks, so this request doesn't share the view's fetch; the
    // loader's caches are empty at this point.
    const QImage expected = download(url);
    QVERIFY(!expected.isNull());
    if (size.isValid())
        QCOMPARE(expected.size(), size);

    ImageView view;
    view.setImageLoader(m_loader.get());
    view.setImageWithURL(url, m_placeholder);
    // With empty caches the placeholder must be showing as soon as setImageWithURL returns, and
    // the address is recorded before any answer.
    QVERIFY(samePixels(view.image(), m_placeholder));
    QCOMPARE(view.imageURL(), url);

    // Any change away from the placeholder ends the wait; the next line then requires exactly the
    // downloaded picture.
    QVERIFY(harness::waitFor([&] { return !samePixels(view.image(), m_placeholder); }));
    QCOMPARE(view.image().toImage().convertToFormat(QImage::Format_ARGB32), expected);
    QCOMPARE(view.imageURL(), url);
}

void TestImages::memoryCacheAnswersAtOnce()
{
    const QUrl url = picture(QStringLiteral("wax_big"));
    // The first request fills the loader's memory cache; the log is cleared after it, so the
    // zero-request check below counts only what follows.
    const Answer first = awaitAnswer(*m_loader, url);
    QVERIFY(!first.picture.isNull());
    m_sim->clearRequests();

    // A tile reused for an address already seen shows it without a frame of placeholder.
    ImageView view;
    view.setImageLoader(m_loader.get());
    view.setImageWithURL(url, m_placeholder);
    // Checked straight after setImageWithURL, with no turn of the event loop in between, so the
    // picture must come from memory synchronously.
    QVERIFY(samePixels(view.image(), first.picture));

    QPixmap direct;
    // With a null context the callback must still be called, and synchronously, since direct is
    // read on the very next line.
    m_loader->loadImage(url, nullptr, [&direct](const QPixmap& p) { direct = p; });
    QVERIFY(samePixels(direct, first.picture));
    QCOMPARE(m_sim->requests().size(), 0);
}

void TestImages::sameAddressFetchedOnce()
{
    const QUrl url = picture(QStringLiteral("polish_small"));
    std::vector<std::unique_ptr<ImageView>> views;
    // Eight views ask for the same address before any reply, and awaitAnswer adds a ninth asker;
    // all nine must share one GET.
    for (int i = 0; i < 8; ++i) {
        views.push_back(std::make_unique<ImageView>());
        views.back()->setImageLoader(m_loader.get());
        views.back()->setImageWithURL(url, m_placeholder);
    }
    const Answer answer = awaitAnswer(*m_loader, url);
    QVERIFY(!answer.picture.isNull());
    for (const auto& view : views)
        QVERIFY(samePixels(view->image(), answer.picture));
    QCOMPARE(getsOf(*m_sim, url.path()), 1);
}

void TestImages::reusedViewShowsOnlyItsLatestAddress_data()
{
    // Addresses given to one view in turn; the one whose reply is held back; what it ends showing.
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QString>("delayed");
    QTest::addColumn<QString>("shown");
    // With wash_small held back, its late answer must be dropped, since the view has moved on to
    // wash_big.
    QTest::newRow("old address answers last") << QStringList{"wash_small", "wash_big"} << "wash_small"
                                              << "wash_big";
    QTest::newRow("new address answers last") << QStringList{"wash_small", "wash_big"} << "wash_big"
                                              << "wash_big";
    // Here wash_big is held back while the view returns to wash_small; the pending wash_big answer
    // must not replace it.
    QTest::newRow("back to the first address") << QStringList{"wash_small", "wash_big", "wash_small"} << "wash_big"
                                               << "wash_small";
    // An empty name is passed as an empty QUrl: the view falls back to the placeholder and its
    // address becomes empty.
    QTest::newRow("then no address") << QStringList{"wash_small", ""} << "wash_small"
                                     << "";
}

void TestImages::reusedViewShowsOnlyItsLatestAddress()
{
    QFETCH(QStringList, sequence);
    QFETCH(QString, delayed);
    QFETCH(QString, shown);
    // Status 0 with a 600 ms delay holds back the simulator's normal reply for the delayed picture
    // only, so each row sets the order in which replies arrive.
    m_sim->injectFault(picture(delayed).path(), 0, QString(), QByteArray(), 600);

    ImageView view;
    view.setImageLoader(m_loader.get());
    // All addresses are given at once without waiting, so each later call lands while earlier
    // fetches are still open.
    for (const QString& name : sequence)
        view.setImageWithURL(name.isEmpty() ? QUrl() : picture(name), m_placeholder);

    // Waiting for every address in turn: each answer reaches the view before ours.
    QHash<QString, QPixmap> pictures;
    // Names are awaited in sequence order; a name given twice is awaited twice, the second time
    // answered from memory.
    for (const QString& name : sequence) {
        if (name.isEmpty())
            continue;
        const Answer answer = awaitAnswer(*m_loader, picture(name));
        QVERIFY(answer.arrived);
        QVERIFY(!answer.picture.isNull());
        pictures.insert(name, answer.picture);
    }
    // The two pictures must differ, or the check of which one is shown would prove nothing.
    QVERIFY(!samePixels(pictures.value("wash_small"), pictures.value("wash_big")));
    if (shown.isEmpty()) {
        QVERIFY(samePixels(view.image(), m_placeholder));
        QCOMPARE(view.imageURL(), QUrl());
    } else {
        QVERIFY(samePixels(view.image(), pictures.value(shown)));
        QCOMPARE(view.imageURL(), picture(shown));
    }
}

void TestImages::setImageDropsPendingAddress()
{
    const QUrl url = picture(QStringLiteral("sauna"));
    // A 20 x 20 magenta pixmap, unlike both the placeholder and the sauna picture.
    QPixmap own(20, 20);
    own.fill(Qt::magenta);
    ImageView view;
    view.setImageLoader(m_loader.get());
    view.setImageWithURL(url, m_placeholder);
    view.setImage(own);
    QCOMPARE(view.imageURL(), QUrl());

    // Waits until the fetch started by setImageWithURL has been answered, so the view has had its
    // chance to take the picture.
    QVERIFY(!awaitAnswer(*m_loader, url).picture.isNull());
    QVERIFY(samePixels(view.image(), own));
}

void TestImages::failureKeepsPlaceholder_data()
{
    // url: a picture name on the simulator, or one of "closed port", "empty", "relative".
    // A fault, when given, answers the first request only: asked again, the picture must come,
    // so nothing of the failure may have been kept.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("truncated");
    // requested says whether a GET for the address must reach the simulator: it never does for the
    // closed port, which is another port, nor for the empty and relative addresses.
    QTest::addColumn<bool>("requested");

    // Status 0 skips injection, so the simulator's own answer for a missing file is what fails,
    // and there is no second round.
    QTest::newRow("HTTP 404, no such picture") << "no_such_picture" << 0 << QString() << QByteArray() << false << true;
    QTest::newRow("HTTP 404 once") << "ozone" << 404 << "text/html" << QByteArray("<h1>Not Found</h1>") << false
                                   << true;
    QTest::newRow("HTTP 500 once") << "ozone" << 500 << "text/plain" << QByteArray("{\"resultCode\":\"ERROR\"}")
                                   << false << true;
    QTest::newRow("text instead of a picture")
        << "ozone" << 200 << "image/png" << QByteArray("this is not a picture") << false << true;
    QTest::newRow("empty body") << "ozone" << 200 << "image/png" << QByteArray() << false << true;
    // Marked truncated: the body given here is replaced in the test by the first 100 bytes of the
    // real picture.
    QTest::newRow("picture cut short") << "ozone" << 200 << "image/png" << QByteArray("cut") << true << true;
    QTest::newRow("connection refused") << "closed port" << 0 << QString() << QByteArray() << false << false;
    QTest::newRow("empty address") << "empty" << 0 << QString() << QByteArray() << false << false;
    QTest::newRow("relative address") << "relative" << 0 << QString() << QByteArray() << false << false;
}

void TestImages::failureKeepsPlaceholder()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, truncated);
    QFETCH(bool, requested);

    QUrl address;
    // The closed-port address keeps ozone's path on a port with nothing listening, so getsOf finds
    // no request for it; the relative one has no host, and "empty" leaves address as an empty
    // QUrl.
    if (url == QLatin1String("closed port"))
        address = QUrl(QStringLiteral("http://127.0.0.1:%1/sim/images/ozone.png").arg(closedPort()));
    else if (url == QLatin1String("relative"))
        address = QUrl(QStringLiteral("sim/images/ozone.png"));
    else if (url != QLatin1String("empty"))
        address = picture(url);

    if (status != 0) {
        // Downloaded before the reply is injected, so the real bytes come back; the log is then
        // cleared so this download isn't counted as the view's request.
        if (truncated) {
            // The start of the real picture, then the connection ends before its length.
            body = downloadBytes(address).left(100);
            m_sim->clearRequests();
        }
        // The trailing 1 limits the injected reply to one request; Truncated ends the connection
        // short of the picture's length, while Complete sends the whole body.
        m_sim->injectFault(address.path(), status, contentType, body, 0, 1,
                           truncated ? SimFixture::FaultKind::Truncated : SimFixture::FaultKind::Complete);
    }

    ImageView view;
    view.setImageLoader(m_loader.get());
    view.setImageWithURL(address, m_placeholder);
    // Asked after the view, so it joins the view's fetch and shares its failure: arrived is set
    // and the picture is null.
    const Answer answer = awaitAnswer(*m_loader, address);
    QVERIFY(answer.arrived);
    QVERIFY(answer.picture.isNull());
    QVERIFY(samePixels(view.image(), m_placeholder));
    QCOMPARE(view.imageURL(), address);
    // Compared as booleans: any number of GETs satisfies requested true, and none satisfies false.
    QCOMPARE(getsOf(*m_sim, address.path()) > 0, requested);

    if (status != 0) {
        // The injected reply is used up, so asking again must fetch the real picture; had the
        // failure been cached, the placeholder would stay.
        view.setImageWithURL(address, m_placeholder);
        QVERIFY(harness::waitFor([&] { return !samePixels(view.image(), m_placeholder); }));
        QCOMPARE(view.image().toImage().convertToFormat(QImage::Format_ARGB32), download(address));
    }
}

void TestImages::goneWhileFetching_data()
{
    QTest::addColumn<bool>("viewGoes");
    QTest::addColumn<bool>("loaderGoes");
    QTest::newRow("view") << true << false;
    QTest::newRow("loader") << false << true;
    QTest::newRow("both") << true << true;
}

void TestImages::goneWhileFetching()
{
    QFETCH(bool, viewGoes);
    QFETCH(bool, loaderGoes);
    const QUrl url = picture(QStringLiteral("wax_small"));
    // A 300 ms delay keeps the fetch open long enough to destroy the view or the loader in the
    // middle of it.
    m_sim->injectFault(url.path(), 0, QString(), QByteArray(), 300);

    auto view = std::make_unique<ImageView>();
    view->setImageLoader(m_loader.get());
    view->setImageWithURL(url, m_placeholder);
    // Waits until the simulator has the GET, so the fetch is under way before anything is
    // destroyed.
    QVERIFY(harness::waitFor([&] { return getsOf(*m_sim, url.path()) == 1; }));
    if (viewGoes)
        view.reset();
    if (loaderGoes) {
        // Destroying the loader with the fetch still open must drop the fetch without calling back
        // into the view.
        m_loader.reset();
        // Nothing is left to wait on: give a stray answer the time it would have needed.
        harness::spin(500);
    } else {
        // The loader stays, so the fetch still completes and answers a later asker even though its
        // first asker is gone.
        QVERIFY(!awaitAnswer(*m_loader, url).picture.isNull());
    }
    // Only in the "loader" row does the view survive, and there it must still show the
    // placeholder.
    if (view)
        QVERIFY(samePixels(view->image(), m_placeholder) == loaderGoes);
}

void TestImages::diskCacheServesAfterRestart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A simulator of its own, so it can be shut down mid-test without touching m_sim.
    auto sim = std::make_unique<SimFixture>();
    const QUrl url(sim->root() + QStringLiteral("/sim/images/wash_big.png"));
    // Never requested through the first loader, so it cannot be on disk.
    const QUrl neverLoaded(sim->root() + QStringLiteral("/sim/images/wax_big.png"));

    auto first = std::make_unique<RemoteImageLoader>(folder.path());
    const Answer before = awaitAnswer(*first, url);
    QVERIFY(!before.picture.isNull());
    // The loader is destroyed before the simulator; the second loader then reads the same folder,
    // as a restarted client would.
    first.reset();
    sim.reset();

    RemoteImageLoader second(folder.path());
    ImageView view;
    view.setImageLoader(&second);
    view.setImageWithURL(url, m_placeholder);
    // A new loader starts with an empty memory cache, so the view shows the placeholder until the
    // disk read answers.
    QVERIFY(samePixels(view.image(), m_placeholder));   // the memory cache started empty
    const Answer after = awaitAnswer(second, url);
    // Same pixels as before the restart, while no server is running: the picture must have come
    // from the folder.
    QVERIFY(samePixels(after.picture, before.picture));
    QVERIFY(samePixels(view.image(), before.picture));

    // The server is really gone: what was never stored does not come.
    QVERIFY(awaitAnswer(second, neverLoaded).picture.isNull());
}

void TestImages::sharedLoaderUsesUserCacheFolder()
{
    RemoteImageLoader& shared = RemoteImageLoader::shared();
    // shared() must return the same object on every call.
    QCOMPARE(&shared, &RemoteImageLoader::shared());
    // Compared as QDir so that equivalent spellings of the path still match; with test mode on,
    // the cache location is a test folder.
    QCOMPARE(QDir(shared.diskCacheDirectory()),
             QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images"));

    ImageView view;
    // A view that is given no loader uses the shared one.
    QCOMPARE(view.imageLoader(), &shared);
    const QUrl url = picture(QStringLiteral("ozone"));
    view.setImageWithURL(url, m_placeholder);
    QVERIFY(!awaitAnswer(shared, url).picture.isNull());
    QVERIFY(!samePixels(view.image(), m_placeholder));
    // The shared loader outlives the test, so its memory cache is emptied to keep this picture
    // from answering later tests.
    shared.clearMemoryCache();
}

void TestImages::contentModes_data()
{
    // A 300 x 100 picture, red, green and blue thirds, in a 100 x 100 white view.
    QTest::addColumn<ImageView::ContentMode>("mode");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    using M = ImageView::ContentMode;
    // ScaleToFill squeezes 300 wide into 100, a factor of one third: view x 10 maps to picture x
    // 30 (red), x 50 to 150 (green), x 90 to 270 (blue).
    QTest::newRow("fill, left") << M::ScaleToFill << QPoint(10, 50) << QColor(Qt::red);
    QTest::newRow("fill, top") << M::ScaleToFill << QPoint(50, 5) << QColor(Qt::green);
    QTest::newRow("fill, right") << M::ScaleToFill << QPoint(90, 95) << QColor(Qt::blue);
    // ScaleAspectFit scales by one third to 100 x 33, centred vertically at about y 33 to 67, so y
    // 50 is inside the picture and y 5 and y 95 show the white host.
    QTest::newRow("fit, left") << M::ScaleAspectFit << QPoint(10, 50) << QColor(Qt::red);
    QTest::newRow("fit, above") << M::ScaleAspectFit << QPoint(50, 5) << QColor(Qt::white);
    QTest::newRow("fit, below") << M::ScaleAspectFit << QPoint(90, 95) << QColor(Qt::white);
    // ScaleAspectFill scales to full height at 300 x 100 and keeps the centre, picture x 100 to
    // 200, so every point shows green.
    QTest::newRow("aspect fill, left") << M::ScaleAspectFill << QPoint(10, 50) << QColor(Qt::green);
    QTest::newRow("aspect fill, right") << M::ScaleAspectFill << QPoint(90, 95) << QColor(Qt::green);
}

void TestImages::contentModes()
{
    QFETCH(ImageView::ContentMode, mode);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);

    QPixmap thirds(300, 100);
    QPainter painter(&thirds);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::green);
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    // The painter is ended before the pixmap is handed to the view.
    painter.end();

    QWidget host;
    // A white host makes any part the picture doesn't cover read as white in the grab.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.resize(100, 100);
    ImageView view(&host);
    // The default mode must be ScaleToFill before setContentMode changes it.
    QCOMPARE(view.contentMode(), ImageView::ContentMode::ScaleToFill);
    view.setContentMode(mode);
    view.setImage(thirds);
    view.setGeometry(0, 0, 100, 100);
    // The grab renders host and view together, so the colour at a point is what a person would
    // see.
    QCOMPARE(host.grab().toImage().pixelColor(at), colour);
}

void TestImages::screenshot()
{
    const QStringList names{"wash_small", "wash_big", "wax_small", "polish_big", "sauna", "ozone"};
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
    window.setPalette(palette);
    // Two columns of tiles as the service grid lays them out, a failing address last, and the
    // shop's QR code fitted below.
    const int tileWidth = (320 - 15) / 2;
    // With a 320-wide window, 5 of margin on each side and 5 between the columns take 15, so
    // tileWidth is 305 / 2 = 152 and tileHeight is 152 * 100 / 150 = 101 in integer arithmetic,
    // keeping the tiles' 3:2 shape.
    const int tileHeight = tileWidth * 100 / 150;
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    std::vector<ImageView*> views;
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << picture(name);
    // Six pictures, then a missing one and the QR code: eight tiles in four rows of two.
    urls << picture(QStringLiteral("no_such_picture"));
    urls << QUrl(m_sim->root() + shopQrPath());
    for (int i = 0; i < urls.size(); ++i) {
        auto* view = new ImageView(&window);
        view->setImageLoader(m_loader.get());
        view->setFixedSize(tileWidth, tileHeight);
        // Only the QR code, the last tile, is fitted rather than filled.
        if (i == urls.size() - 1)
            view->setContentMode(ImageView::ContentMode::ScaleAspectFit);
        view->setImageWithURL(urls[i], m_placeholder);
        // Index i goes to row i / 2 and column i % 2; e.g. the QR code at 7 lands in row 3, column
        // 1.
        grid->addWidget(view, i / 2, i % 2);
        views.push_back(view);
    }
    // A top margin of 5, then four rows of 101 with 5 below each: 5 + 4 * 106 = 429 high.
    window.resize(320, 5 + 4 * (tileHeight + 5));
    window.show();
    // Each awaited answer comes after the view's own, so once all are in, every tile has had its
    // answer.
    for (const QUrl& url : urls)
        awaitAnswer(*m_loader, url);
    for (int i = 0; i < urls.size(); ++i)
        QVERIFY(samePixels(views[i]->image(), m_placeholder) == (i == urls.size() - 2));

    const QString path = harness::screenshot(&window, harness::screenshotPath("images-grid.png"));
    // The saved file must read back as an image.
    QVERIFY(!QImage(path).isNull());
}

QTEST_MAIN(TestImages)
#include "test_images.moc"
