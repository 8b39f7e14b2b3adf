// The client against a server of the test's own that answers too much: replies and pictures just
// under and just over their byte limits, bodies that never end, redirects. Under the limit the
// reply is used; over it the request is aborted early (the server sees the client hang up long
// before it could send everything) and takes its failure path; the log stays short.
#include "BaseRequest.h"
#include "DataModel.h"
#include "DirectConsumePost.h"
#include "HostileServer.h"
#include "HttpClient.h"
#include "ImageView.h"
#include "Log.h"
#include "RedemptionJournal.h"
#include "RemoteImageLoader.h"
#include "Request.h"
#include "ServerConfig.h"
#include "UiHarness.h"
#include "Window.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include <memory>

using uikit::ImageView;
using uikit::RemoteImageLoader;

namespace {

constexpr qint64 kReplyLimit = HttpClient::kDefaultMaximumReplyBytes;
constexpr qint64 kPictureLimit = RemoteImageLoader::kDefaultMaximumPictureBytes;
// The client hangs up long before the server could send all of a large or endless body. What
// the server got out meanwhile is what the client read plus what the kernel's socket buffers
// took (tens of MiB on some machines), far less than this.
constexpr qint64 kHungUpBefore = 128LL * 1024 * 1024;

// Standard error, written to a file while it lives, for reading the client's log lines.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The peak resident size of this process, in bytes, since the last resetPeakMemory().
qint64 peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
// A reply or picture thrown away past its limit may cost the client its limit, a few buffers and
// what a decoder needs, never the size of what the server offered.
constexpr qint64 kMemorySlack = 96LL * 1024 * 1024;

struct Outcome {
    bool done = false;
    bool succeeded = false;
    QJsonValue reply;
    int code = 0;
};

Outcome post(const QString& url, int timeoutMs)
{
    auto outcome = std::make_shared<Outcome>();
    auto* client = new HttpClient;
    client->setTimeoutInterval(timeoutMs);
    client->POST(
        url, {{QStringLiteral("service"), QStringLiteral("businessQueryOrder")}},
        [outcome](QNetworkReply*, const QJsonValue& reply) {
            outcome->done = outcome->succeeded = true;
            outcome->reply = reply;
        },
        [outcome](QNetworkReply*, const HttpClient::Error& error) {
            outcome->done = true;
            outcome->code = error.code;
        });
    harness::waitFor([&] { return outcome->done; }, timeoutMs + 10000);
    return *outcome;
}

QPixmap placeholder()
{
    QPixmap pixmap(30, 20);
    pixmap.fill(Qt::lightGray);
    return pixmap;
}

HostileServer::Answer pictureAnswer(qint64 bytes)
{
    HostileServer::Answer answer;
    answer.contentType = "image/png";
    answer.body = HostileServer::pngOfSize(bytes);
    return answer;
}

bool samePixels(const QPixmap& a, const QPixmap& b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

}   // namespace

class TestHostile : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HostileServer> server;
    std::unique_ptr<QTemporaryDir> folder;
    uikit::Window* window = nullptr;

    // Waits until the server has finished with every connection it took.
    void serverDone(int connections = 1)
    {
        QVERIFY(harness::waitFor([&] { return server->connectionsEnded() >= connections; }, 20000));
    }

private slots:
    void initTestCase()
    {
        // The log lines are part of what is checked here, whatever the environment turns off.
        const_cast<QLoggingCategory&>(korvaneLogCategory()).setEnabled(QtInfoMsg, true);
        harness::useTemporaryPreferences();
        window = harness::makeWindow();
    }

    void init()
    {
        server = std::make_unique<HostileServer>();
        folder = std::make_unique<QTemporaryDir>();
        ServerConfig::setServerRoot(server->root());
        ServerConfig::setRequestTimeoutMs(ServerConfig::kDefaultTimeoutMs);
    }

    void cleanup()
    {
        harness::dismissAllAlerts();
        server.reset();
        RedemptionJournal::shared().close();
    }

    void cleanupTestCase() { delete window; }

    void replyAroundTheLimit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("announced");   // Content-Length sent
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at the limit") << kReplyLimit << true << false << true;
        QTest::newRow("at the limit, read till close") << kReplyLimit << false << false << true;
        QTest::newRow("one byte over") << kReplyLimit + 1 << true << false << false;
        QTest::newRow("one byte over, read till close") << kReplyLimit + 1 << false << false << false;
        QTest::newRow("200 MB") << 200LL * 1024 * 1024 << true << false << false;
        QTest::newRow("200 MB, read till close") << 200LL * 1024 * 1024 << false << false << false;
        QTest::newRow("endless") << qint64(0) << false << true << false;
    }

    void replyAroundTheLimit()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, announced);
        QFETCH(bool, endless);
        QFETCH(bool, fits);
        HostileServer::Answer answer = HostileServer::jsonOfSize(bytes);
        answer.announceLength = announced;
        answer.endless = endless;
        server->setAnswer(answer);
        resetPeakMemory();
        const qint64 before = peakMemory();

        // A time-out far away: what ends the endless reply must be the limit.
        const Outcome o = post(server->root() + QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder"),
                               HostileServer::kMaxSeconds * 1000);
        QVERIFY(o.done);
        serverDone();
        if (fits) {
            QVERIFY(o.succeeded);
            QCOMPARE(o.reply[QStringLiteral("pad")].toString().size(),
                     bytes - answer.prefix.size() - answer.suffix.size());
            return;
        }
        QVERIFY(!o.succeeded);
        QCOMPARE(o.code, int(HttpClient::DataLengthExceedsMaximum));
        QVERIFY2(peakMemory() - before < kMemorySlack, qPrintable(QString::number(peakMemory() - before)));
        if (bytes > kHungUpBefore || endless) {
            // The client hung up; what the server got out is about what the client would read.
            QCOMPARE(server->clientHangUps(), 1);
            QVERIFY2(server->bodyBytesSent() < kHungUpBefore, qPrintable(QString::number(server->bodyBytesSent())));
        }
    }

    void tooLargeReplyFailsLikeABrokenConnection()
    {
        // Through the signed transport: the employee hears of the network, the log of the limit.
        server->setAnswer(HostileServer::jsonOfSize(kReplyLimit + 1));
        StderrCapture log;
        bool failed = false;
        Request().post_httpQueryActivityListAndSuccess([](QNetworkReply*, const QJsonValue&) {},
                                                       [&](QNetworkReply*, const RequestError&) { failed = true; });
        QVERIFY(harness::waitFor([&] { return failed; }, 20000));
        const QString text = QString::fromUtf8(log.text());
        QCOMPARE(harness::alertMessage(), QStringLiteral("\n网络异常,请检查网络"));
        QVERIFY2(text.contains(QStringLiteral("回复超过 %1 字节的上限").arg(kReplyLimit)), qPrintable(text.left(2000)));
    }

    void logLinesOfLargeRepliesAreCut()
    {
        const qint64 bytes = 1024 * 1024;
        server->setAnswer(HostileServer::jsonOfSize(bytes));
        StderrCapture log;
        bool succeeded = false;
        Request().post_httpQueryActivityListAndSuccess(
            [&](QNetworkReply*, const QJsonValue& reply) { succeeded = reply.isObject(); }, {});
        QVERIFY(harness::waitFor([&] { return succeeded; }, 20000));
        const QByteArray text = log.text();
        QVERIFY(text.size() < 4 * kLogLineBytes);   // the request line and the cut reply line
        const QList<QByteArray> lines = text.split('\n');
        const auto reply
            = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return l.contains("只记前"); });
        QVERIFY(reply != lines.cend());
        QVERIFY(reply->size() <= kLogLineBytes + 200);
        // The full length of the line is said: the pretty-printed reply is longer than its body.
        const QString said
            = QString::fromUtf8(*reply).section(QStringLiteral("(共 "), 1).section(QLatin1Char(' '), 0, 0);
        QVERIFY(said.toLongLong() > bytes);
    }

    void logCutKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("消费成功") << false;
        QTest::newRow("exactly the limit") << QString(kLogLineBytes, QLatin1Char('a')) << false;
        QTest::newRow("one over") << QString(kLogLineBytes + 1, QLatin1Char('a')) << true;
        // Three bytes a character: the limit falls inside one.
        QTest::newRow("Chinese") << QString(kLogLineBytes, QChar(0x6838)) << true;
    }

    void logCutKeepsCharactersWhole()
    {
        QFETCH(QString, message);
        QFETCH(bool, cut);
        const QByteArray text = korvaneLogText(message);
        QCOMPARE(text == message.toUtf8(), !cut);
        if (!cut)
            return;
        const QString back = QString::fromUtf8(text);
        QVERIFY(!back.contains(QChar::ReplacementCharacter));
        QVERIFY(back.endsWith(
            QStringLiteral("(共 %1 字节，只记前 %2 字节)").arg(message.toUtf8().size()).arg(text.indexOf("……"))));
        QVERIFY(text.indexOf("……") <= kLogLineBytes);
    }

    void consumeEndedByTheWire_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("code");
        QTest::newRow("reply over the limit") << 200 << kReplyLimit + 1 << int(HttpClient::DataLengthExceedsMaximum);
        QTest::newRow("redirect to another host") << 302 << qint64(60) << int(HttpClient::UnexpectedRedirect);
        QTest::newRow("permanent redirect") << 308 << qint64(60) << int(HttpClient::UnexpectedRedirect);
    }

    void consumeEndedByTheWire()
    {
        // The journal and the employee say the same thing; the consume may have been carried out.
        QFETCH(int, status);
        QFETCH(qint64, bytes);
        QFETCH(int, code);
        QVERIFY(RedemptionJournal::shared().open(folder->filePath(QStringLiteral("journal.sqlite"))));
        DataModel::shareDataSource()->setUserId(QStringLiteral("shop-1"));
        HostileServer::Answer answer = HostileServer::jsonOfSize(bytes);
        answer.status = status;
        answer.headers << qMakePair(QByteArray("Location"), QByteArray("http://elsewhere.invalid/pay"));
        server->setAnswer(answer);

        DirectConsumePost::Parameters parameters;
        parameters.orderId = QStringLiteral("2016010100001");
        int failedWith = 0;
        bool succeeded = false;
        DirectConsumePost::send(
            parameters, [&](const QJsonObject&) { succeeded = true; }, [&](int errorCode) { failedWith = errorCode; });
        QVERIFY(harness::waitFor([&] { return failedWith != 0 || succeeded; }, 20000));
        QVERIFY(!succeeded);
        QCOMPARE(failedWith, code);
        const QList<JournalEntry> entries
            = RedemptionJournal::shared().entriesBetween(QDate(2000, 1, 1), QDate(2100, 1, 1));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().outcome, JournalEntry::Outcome::Unknown);
        QCOMPARE(entries.first().detail, DirectConsumePost::messageForErrorCode(code).trimmed());
        if (code == HttpClient::UnexpectedRedirect)
            QCOMPARE(DirectConsumePost::messageForErrorCode(code),
                     QStringLiteral("\n服务器异常,平台返回了意外的重定向"));
    }

    void pictureAroundTheLimit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the limit") << kPictureLimit << true << false << true;
        QTest::newRow("at the limit, read till close") << kPictureLimit << false << false << true;
        QTest::newRow("one byte over") << kPictureLimit + 1 << true << false << false;
        QTest::newRow("one byte over, read till close") << kPictureLimit + 1 << false << false << false;
        QTest::newRow("300 MB, read till close") << 300LL * 1024 * 1024 << false << false << false;
        QTest::newRow("endless") << qint64(0) << false << true << false;
    }

    void pictureAroundTheLimit()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, announced);
        QFETCH(bool, endless);
        QFETCH(bool, shown);
        HostileServer::Answer answer;
        answer.contentType = "image/png";
        answer.announceLength = announced;
        answer.endless = endless;
        if (!endless && bytes <= kPictureLimit + 1) {
            answer.body = HostileServer::pngOfSize(bytes);
            QCOMPARE(answer.body.size(), bytes);
            QVERIFY(!QImage::fromData(answer.body).isNull());
        } else {
            answer.prefix = HostileServer::pngOfSize(0);
            answer.bodyBytes = bytes;
        }
        server->setAnswer(answer);
        resetPeakMemory();
        const qint64 before = peakMemory();

        RemoteImageLoader loader(folder->filePath(QStringLiteral("cache")));
        ImageView view;
        view.setImageLoader(&loader);
        const QUrl url(server->root() + QStringLiteral("/shop/qr.png"));
        view.setImageWithURL(url, placeholder());
        serverDone();
        QVERIFY(harness::waitFor([&] { return !loader.isFetching(url); }, 20000));
        QCOMPARE(!samePixels(view.image(), placeholder()), shown);
        if (shown) {
            QCOMPARE(view.image().size(), QSize(40, 30));
            return;
        }
        QVERIFY2(peakMemory() - before < kMemorySlack, qPrintable(QString::number(peakMemory() - before)));
        if (bytes > kHungUpBefore || endless) {
            QCOMPARE(server->clientHangUps(), 1);
            QVERIFY2(server->bodyBytesSent() < kHungUpBefore, qPrintable(QString::number(server->bodyBytesSent())));
        }
        // Nothing of it was kept: asked again, the loader goes to the network again.
        server->resetCounts();
        server->setAnswer(pictureAnswer(1000));
        view.setImageWithURL(QUrl(), placeholder());
        view.setImageWithURL(url, placeholder());
        QVERIFY(harness::waitFor([&] { return !samePixels(view.image(), placeholder()); }, 20000));
    }

    void downloadNobodyWantsIsAborted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the view goes") << "deleted";
        QTest::newRow("the view shows another address") << "other address";
        QTest::newRow("the view is given a picture") << "set image";
    }

    void downloadNobodyWantsIsAborted()
    {
        QFETCH(QString, how);
        HostileServer::Answer answer;
        answer.contentType = "image/png";
        answer.endless = true;
        answer.prefix = HostileServer::pngOfSize(0);
        server->setAnswer(answer);
        // A limit the endless body would take long to reach over a throttled read.
        RemoteImageLoader loader(folder->filePath(QStringLiteral("cache")));
        loader.setMaximumPictureBytes(HostileServer::kMaxBodyBytes * 2);
        auto view = std::make_unique<ImageView>();
        view->setImageLoader(&loader);
        const QUrl url(server->root() + QStringLiteral("/tiles/wash.png"));
        view->setImageWithURL(url, placeholder());
        QVERIFY(harness::waitFor([&] { return server->bodyBytesSent() > 0; }));

        if (how == QLatin1String("deleted"))
            view.reset();
        else if (how == QLatin1String("other address"))
            view->setImageWithURL(QUrl(QStringLiteral("http://127.0.0.1:1/other.png")), placeholder());
        else
            view->setImage(placeholder());
        QVERIFY(!loader.isFetching(url));
        serverDone();
        QCOMPARE(server->clientHangUps(), 1);
        QVERIFY(server->bodyBytesSent() < HostileServer::kMaxBodyBytes);
    }

    void downloadStillWantedGoesOn()
    {
        // Two views on one address: the first leaving does not stop the second's picture.
        server->setAnswer(pictureAnswer(200 * 1024));
        RemoteImageLoader loader(folder->filePath(QStringLiteral("cache")));
        auto first = std::make_unique<ImageView>();
        ImageView second;
        const QUrl url(server->root() + QStringLiteral("/tiles/wax.png"));
        for (ImageView* view : {first.get(), &second}) {
            view->setImageLoader(&loader);
            view->setImageWithURL(url, placeholder());
        }
        first.reset();
        QVERIFY(harness::waitFor([&] { return !samePixels(second.image(), placeholder()); }, 20000));
        QCOMPARE(server->clientHangUps(), 0);
    }
};

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
