// The signed transport against the simulator: what reaches the server, and what the employee
// sees when the wire fails.
#include "BaseRequest.h"
#include "HttpClient.h"
#include "Request.h"
#include "ServerConfig.h"
#include "SimFixture.h"
#include "UiHarness.h"
#include "Window.h"
#include "WireCheck.h"
#include "sim/Server.h"
#include "tooles.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace {

// Every fault injected here is keyed on this path, so it hits the login request that `login()`
// sends through `Request` and leaves other requests alone.
const QString kLoginPath = QStringLiteral("/KorvaneAutoPlatform/client!businessUserLogin");
using FaultKind = SimFixture::FaultKind;

// Holds which callback fired and what it was handed. If both flags are still false, neither
// callback ran before the wait ended.
struct Outcome {
    bool succeeded = false;
    bool failed = false;
    QJsonValue reply;
    RequestError error;
};

}   // namespace

// Registers `FaultKind` with the meta-type system, which `QTest::addColumn<FaultKind>` and
// `QFETCH` need to store it in data rows.
Q_DECLARE_METATYPE(FaultKind)

class TestTransport : public QObject {
    Q_OBJECT

private:
    // One simulator for the whole run: `initTestCase` creates it, `init` clears its faults and
    // recorded requests before each test, and `cleanupTestCase` destroys it.
    std::unique_ptr<SimFixture> sim;
    // Made by the harness before the simulator exists and deleted by hand in `cleanupTestCase`.
    uikit::Window* window = nullptr;

    // Sends one login through `Request` and waits for a callback, then returns a copy of what was
    // recorded. The result of `waitFor` is ignored, so a wait that runs out returns with both
    // flags false.
    Outcome login(const QString& account, const QString& password, bool withFailure = true)
    {
        // Both values live in shared pointers held by the callbacks. A callback that arrives after
        // this function has returned then writes to live storage rather than a dead stack frame.
        auto outcome = std::make_shared<Outcome>();
        auto done = std::make_shared<bool>(false);
        Request().post_httpUserLoginWithAccountNum(
            account, password,
            [outcome, done](QNetworkReply*, const QJsonValue& reply) {
                outcome->succeeded = true;
                outcome->reply = reply;
                *done = true;
            },
            withFailure ? BaseRequest::Failure([outcome, done](QNetworkReply*, const RequestError& error) {
                outcome->failed = true;
                outcome->error = error;
                *done = true;
            })
                        : BaseRequest::Failure());
        // Without a failure callback a failing request never sets `done`, so the shorter limit
        // caps how long such a test waits for nothing.
        harness::waitFor([&] { return *done; }, withFailure ? 8000 : 1500);
        return *outcome;
    }

private slots:
    // Preferences are redirected before the window and simulator are built, so nothing they read
    // or write touches real settings.
    void initTestCase()
    {
        harness::useTemporaryPreferences();
        window = harness::makeWindow();
        sim = std::make_unique<SimFixture>();
    }

    // Puts back everything a test may change: tests point the root at other servers, shorten the
    // time-out, inject faults and leave alerts open. Without this, `alertCount` and `requests()`
    // would carry over between tests.
    void init()
    {
        ServerConfig::setServerRoot(sim->root());
        ServerConfig::setRequestTimeoutMs(ServerConfig::kDefaultTimeoutMs);
        sim->clearFaults();
        sim->clearRequests();
        harness::dismissAllAlerts();
    }

    void cleanupTestCase()
    {
        harness::dismissAllAlerts();
        delete window;
        sim.reset();
    }

    // A wrong password is a refusal by the platform, not a transport failure. It reaches the
    // success callback with a `resultCode` other than SUCCESS and a non-empty `resultDesc`, and
    // raises no alert.
    void refusedOperationReachesSuccessWithoutMessage()
    {
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("wrong-password"));
        QVERIFY(o.succeeded);
        QVERIFY(o.reply.isObject());
        QVERIFY(o.reply.toObject().value(QStringLiteral("resultCode")).toString() != QLatin1String("SUCCESS"));
        QVERIFY(!o.reply.toObject().value(QStringLiteral("resultDesc")).toString().isEmpty());
        QCOMPARE(harness::alertCount(), 0);
    }

    void acceptedLoginCarriesItsFields()
    {
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.succeeded);
        const QJsonObject reply = o.reply.toObject();
        QCOMPARE(reply.value(QStringLiteral("resultCode")).toString(), QStringLiteral("SUCCESS"));
        QVERIFY(reply.contains(QStringLiteral("userId")));
    }

    // The client keeps its connection to the platform: requests sent one after another (a
    // screen's load, then each action) all travel on one connection, not one each.
    void requestsInARowShareOneConnection()
    {
        // A fresh fixture starts with an empty request list and no accepted connections, so the
        // counts below reflect only these eight logins. The next test's `init` restores the shared
        // simulator's root.
        SimFixture own;
        ServerConfig::setServerRoot(own.root());
        for (int i = 0; i < 8; ++i)
            QVERIFY(login(QStringLiteral("demo"), QStringLiteral("123456")).succeeded);
        QCOMPARE(own.requests().size(), 8);
        // Eight requests but one accepted connection means every login after the first reused the
        // open connection.
        QCOMPARE(own.server().connectionsAccepted(), size_t(1));
    }

    void emptyBodyGivesNoObject_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::newRow("text/plain") << "text/plain";
        QTest::newRow("no content type") << "";
    }

    // A 200 reply with an empty body counts as success: the callback gets a value that is not an
    // object, and no alert is shown.
    void emptyBodyGivesNoObject()
    {
        QFETCH(QString, contentType);
        sim->injectFault(kLoginPath, 200, contentType, QByteArray());
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.succeeded);
        QVERIFY(!o.reply.isObject());
        QCOMPARE(harness::alertCount(), 0);
    }

    // The body is sent as text/plain yet still parsed as JSON. A null member is kept as a present
    // key with a null value rather than dropped or turned into a string.
    void nullValuesStayNull()
    {
        sim->injectFault(kLoginPath, 200, QStringLiteral("text/plain"),
                         R"({"resultCode":"SUCCESS","userId":null,"codePic":"x"})");
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.succeeded);
        const QJsonObject reply = o.reply.toObject();
        QVERIFY(reply.contains(QStringLiteral("userId")));
        QVERIFY(reply.value(QStringLiteral("userId")).isNull());
    }

    // Each row is checked at two levels: the code the bare `HttpClient` reports, and the message
    // alert the employee sees through the signed transport.
    void failuresShowOneMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<FaultKind>("kind");
        QTest::addColumn<int>("code");   // the HTTP client's own error code
        QTest::addColumn<QString>("message");

        const QByteArray ok = R"({"resultCode":"SUCCESS"})";
        const QString network = QStringLiteral("\n网络异常,请检查网络");
        const QString server = QStringLiteral("\n服务器异常");
        const FaultKind whole = FaultKind::Complete;
        // Even with a well-formed JSON body, the application/json content type makes the client
        // report `CannotDecodeContentData`.
        QTest::newRow("json content type")
            << 200 << "application/json" << ok << 0 << whole << int(HttpClient::CannotDecodeContentData) << network;
        QTest::newRow("server error") << 500 << "text/plain" << ok << 0 << whole << int(HttpClient::BadServerResponse)
                                      << server;
        QTest::newRow("not found") << 404 << "text/html" << QByteArray("<html/>") << 0 << whole
                                   << int(HttpClient::BadServerResponse) << server;
        // Never followed, and said as what it is.
        QTest::newRow("redirect") << 302 << "text/plain" << ok << 0 << whole << int(HttpClient::UnexpectedRedirect)
                                  << "\n服务器异常,平台返回了意外的重定向";
        QTest::newRow("undecodable json") << 200 << "text/plain" << QByteArray("{not json") << 0 << whole
                                          << int(HttpClient::CannotParseResponse) << network;
        QTest::newRow("blanks") << 200 << "text/plain" << QByteArray(" \r\n\t ") << 0 << whole
                                << int(HttpClient::CannotParseResponse) << network;
        // The delay of 1500 ms outlasts the 400 ms time-out the test sets, so the reply never
        // arrives in time.
        QTest::newRow("no answer in time")
            << 0 << "" << QByteArray() << 1500 << whole << int(HttpClient::TimedOut) << "\n请求超时";
        // Damaged bodies that would pass for whole replies if the damage went unnoticed.
        QTest::newRow("cut short") << 200 << "text/plain" << ok << 0 << FaultKind::Truncated
                                   << int(HttpClient::NetworkConnectionLost) << network;
        // With nothing sent at all, a truncated reply is still reported as a lost connection, not
        // as an empty success.
        QTest::newRow("cut short, no content type") << 200 << "" << QByteArray() << 0 << FaultKind::Truncated
                                                    << int(HttpClient::NetworkConnectionLost) << network;
        QTest::newRow("gzip that will not inflate") << 200 << "text/plain" << ok << 0 << FaultKind::BadGzip
                                                    << int(HttpClient::CannotDecodeContentData) << network;
        QTest::newRow("empty gzip that will not inflate")
            << 200 << "text/plain" << QByteArray() << 0 << FaultKind::BadGzip
            << int(HttpClient::CannotDecodeContentData) << network;
        // The status is the server's own answer; it decides the message whatever the body.
        QTest::newRow("server error cut short")
            << 500 << "text/plain" << ok << 0 << FaultKind::Truncated << int(HttpClient::BadServerResponse) << server;
        // Both 500 and 503 give the server message. Any status in that range outranks the body
        // fault, whether it is truncation or bad gzip.
        QTest::newRow("server error, gzip that will not inflate")
            << 503 << "text/plain" << ok << 0 << FaultKind::BadGzip << int(HttpClient::BadServerResponse) << server;
    }

    // The fault is injected once but two requests go out: first a bare `HttpClient` call, then a
    // signed login. The same fault is expected to shape both outcomes.
    void failuresShowOneMessage()
    {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(FaultKind, kind);
        QFETCH(int, code);
        QFETCH(QString, message);

        // The 400 ms limit is what lets the timed-out row fail well inside the waits below.
        ServerConfig::setRequestTimeoutMs(400);
        sim->injectFault(kLoginPath, status, contentType, body, delayMs, 2, kind);

        // The HTTP client's verdict: one failure with its code, no success.
        int successes = 0;
        QList<HttpClient::Error> errors;
        // The bare client posts straight to the login path with its own matching time-out, which
        // shows the code it reports before the signed layer rewraps it.
        auto* client = new HttpClient;
        client->setTimeoutInterval(400);
        client->POST(
            sim->root() + kLoginPath, {{QStringLiteral("service"), QStringLiteral("businessUserLogin")}},
            [&](QNetworkReply*, const QJsonValue&) { ++successes; },
            [&](QNetworkReply*, const HttpClient::Error& error) { errors << error; });
        // Waits for the first callback of either kind. Success and failure are counted together so
        // that a wrong success also ends the wait.
        QVERIFY(harness::waitFor([&] { return successes + errors.size() > 0; }, 8000));
        harness::spin(50);   // room for a second callback that must not come
        QCOMPARE(successes, 0);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, code);

        // What the employee sees through the signed transport.
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.failed);
        QVERIFY(!o.succeeded);
        // Whatever code the client reported, the signed transport always hands back domain
        // Korvane, code 500 and the same description. Only the alert message tells the cases
        // apart.
        QCOMPARE(o.error.domain, QStringLiteral("Korvane"));
        QCOMPARE(o.error.code, 500);
        QCOMPARE(o.error.localizedDescription, QStringLiteral("网络请求失败"));
        QCOMPARE(harness::alertCount(), 1);
        // The alert has no title, the row's message and a single OK button.
        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertMessage(), message);
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
    }

    void refusedConnection()
    {
        // Binding to port 0 gets a free port. Closing the listener right away leaves that port
        // with nothing behind it, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        ServerConfig::setServerRoot(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.failed);
        QCOMPARE(o.error.code, 500);
        QCOMPARE(harness::alertMessage(), QStringLiteral("\n网络异常,请检查网络"));
    }

    void bodyStallingPastTheTimeOut()
    {
        // A peer that sends its headers and then stops: the time-out is what the employee hears of.
        QTcpServer stalling;
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> peers;
        // Each accepted connection drains the request, then sends headers announcing 100 bytes
        // followed by far fewer. The socket stays open, so the reply never completes and only the
        // time-out can end it.
        connect(&stalling, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = stalling.nextPendingConnection();
            peers << peer;
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                peer->readAll();
                peer->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n{\"resultCode\"");
            });
        });
        ServerConfig::setServerRoot(QStringLiteral("http://127.0.0.1:%1").arg(stalling.serverPort()));
        ServerConfig::setRequestTimeoutMs(400);
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"));
        QVERIFY(o.failed);
        QCOMPARE(harness::alertMessage(), QStringLiteral("\n请求超时"));
    }

    // A 500 with no failure callback must stay silent. `login` waits its short 1500 ms, then the
    // extra spin gives any late alert time to appear.
    void noFailureCallbackNoAlert()
    {
        sim->injectFault(kLoginPath, 500, QStringLiteral("text/plain"), "{}");
        const Outcome o = login(QStringLiteral("demo"), QStringLiteral("123456"), false);
        harness::spin(200);
        QVERIFY(!o.succeeded);
        QVERIFY(!o.failed);
        QCOMPARE(harness::alertCount(), 0);
    }

    // The account mixes every reserved character, a space and Chinese text, to test escaping end
    // to end.
    void bodyAsReceived()
    {
        const QString account = QStringLiteral("a:/?&=;+!@#$()',*b 中文[].~-_");
        bool done = false;
        Request().post_httpFindPasswordWithAccountNum(account, QStringLiteral("138 0013"),
                                                      [&](QNetworkReply*, const QJsonValue&) { done = true; }, {});
        QVERIFY(harness::waitFor([&] { return done; }));
        // The simulator's record holds the raw headers and body as they arrived, plus a `form`
        // object with the body decoded.
        const QJsonObject received = sim->lastRequestTo(QStringLiteral("enterprise!getPasswsord"));
        QVERIFY(!received.isEmpty());

        const QJsonObject headers = received.value(QStringLiteral("headers")).toObject();
        QString contentType;
        // Header names are matched without regard to case, so the check does not depend on how the
        // name's case was sent.
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
                contentType = it.value().toString();
        QCOMPARE(contentType, QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));

        const QString body = received.value(QStringLiteral("body")).toString();
        QStringList keys;
        // Collects the keys in the order they appear in the body. The expected list is in
        // ascending order and includes the `service`, `timestamp` and `digest` fields the
        // transport adds.
        for (const QString& pair : body.split(QLatin1Char('&')))
            keys << pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(keys, (QStringList{"digest", "mobile", "service", "timestamp", "userName"}));
        // Every reserved character is escaped; the server reads the text back unchanged.
        const QString encodedAccount = body.section(QStringLiteral("userName="), 1);
        // For example `:` becomes %3A and a space becomes %20 rather than `+`. 中 becomes its UTF-8
        // bytes %E4%B8%AD, while `.`, `~`, `-` and `_` stay as they are.
        QCOMPARE(encodedAccount,
                 QStringLiteral("a%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2Ab%20%E4%B8%AD%E6%96%87%5B%5D.~-_"));
        const QJsonObject form = received.value(QStringLiteral("form")).toObject();
        QCOMPARE(form.value(QStringLiteral("userName")).toString(), account);
        QCOMPARE(form.value(QStringLiteral("mobile")).toString(), QStringLiteral("138 0013"));

        // A 14-character timestamp fits the yyyyMMddhhmmss shape checked in `timestamps`. The
        // digest must equal one computed locally from the service name and that same timestamp.
        const QString timestamp = form.value(QStringLiteral("timestamp")).toString();
        QCOMPARE(timestamp.size(), 14);
        QCOMPARE(form.value(QStringLiteral("digest")).toString(),
                 wire::digest(QStringLiteral("getPasswsord"), timestamp));
    }

    // A null value is written as the key alone, with no `=`. Pairs follow the map's key order, so
    // `a[0].k` comes before `b`, its brackets and dot are left unescaped, and the value's space is
    // sent as %20.
    void nullValueIsBareKey_data()
    {
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("bracketed key") << QVariantMap{{"b", "x y"}, {"a[0].k", QVariant()}}
                                       << QByteArray("a[0].k&b=x%20y");
        // A first pair that encodes to nothing still has its separator: the pair count stays right.
        QTest::newRow("empty key first") << QVariantMap{{"", QVariant()}, {"a", "1"}} << QByteArray("&a=1");
    }

    void nullValueIsBareKey()
    {
        QFETCH(QVariantMap, parameters);
        QFETCH(QByteArray, body);
        QCOMPARE(HttpClient::formEncode(parameters), body);
    }

    // Quality starts at 1 and drops by 0.1 per language, so `fr` in third place gets 0.8. Eight
    // languages are given but only six appear, ending at 0.5.
    void headers()
    {
        const QByteArray languages
            = HttpClient::acceptLanguage({"zh-Hans-CN", "en-US", "fr", "de", "ja", "ko", "it", "es"});
        QCOMPARE(languages, QByteArray("zh-Hans-CN;q=1, en-US;q=0.9, fr;q=0.8, de;q=0.7, ja;q=0.6, ko;q=0.5"));
        const QByteArray agent = HttpClient::userAgent();
        // The user agent must contain the " (", "; iOS " and "; Scale/" parts, and every byte must
        // be ASCII.
        QVERIFY(agent.contains(" (") && agent.contains("; iOS ") && agent.contains("; Scale/"));
        for (char c : agent)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
    }

    // The hour uses a 12-hour clock with no AM/PM, so 15:04:05 and 03:04:05 give the same digits
    // and 00:30 prints as 12. The year is the locale's week-based year: in en_US, 30 December 2026
    // falls in a week counted as 2027's first, so it prints 2027.
    void timestamps_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("expected");

        const auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Asia/Shanghai"));
        };
        QTest::newRow("afternoon on the 12-hour clock")
            << at(2026, 6, 15, 15, 4, 5) << QByteArray("Asia/Shanghai") << QByteArray("zh_CN") << "20260615030405";
        QTest::newRow("same digits in the morning")
            << at(2026, 6, 15, 3, 4, 5) << QByteArray("Asia/Shanghai") << QByteArray("zh_CN") << "20260615030405";
        QTest::newRow("half past midnight is twelve")
            << at(2026, 6, 15, 0, 30, 0) << QByteArray("Asia/Shanghai") << QByteArray("zh_CN") << "20260615123000";
        QTest::newRow("late December, next week-based year")
            << at(2026, 12, 30, 10, 0, 0) << QByteArray("Asia/Shanghai") << QByteArray("en_US") << "20271230100000";
        QTest::newRow("early December, calendar year")
            << at(2026, 12, 12, 10, 0, 0) << QByteArray("Asia/Shanghai") << QByteArray("en_US") << "20261212100000";
        // The same instant shown in UTC is 8 hours earlier, 07:04:05, which already reads 07 on
        // the 12-hour clock.
        QTest::newRow("device zone applies")
            << at(2026, 6, 15, 15, 4, 5) << QByteArray("UTC") << QByteArray("en_GB") << "20260615070405";
    }

    void timestamps()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, locale);
        QFETCH(QString, expected);
        QCOMPARE(tooles::formatNowTime(instant, zone, locale), expected);
    }

    // `describe` replaces each of the three password fields with six asterisks and leaves other
    // values readable, such as the user name.
    void passwordsNeverLogged()
    {
        const QString secret = tooles::MD5(QStringLiteral("123456"));
        const QVariantMap p{{QStringLiteral("businessPassword"), secret},
                            {QStringLiteral("password"), secret},
                            {QStringLiteral("newPassword"), secret},
                            {QStringLiteral("businessUserName"), QStringLiteral("demo")}};
        const QString text = BaseRequest::describe(p);
        QVERIFY(!text.contains(secret));
        QVERIFY(text.contains(QStringLiteral("demo")));
        QCOMPARE(text.count(QStringLiteral("******")), 3);
    }

    // The digest comes out as lowercase hexadecimal text. Non-ASCII input must hash the same as
    // the wire helper's MD5, so both sides must encode the text to bytes the same way.
    void md5TextForm()
    {
        QCOMPARE(tooles::MD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(tooles::MD5(QStringLiteral("123456")), QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
        QCOMPARE(tooles::MD5(QStringLiteral("中文")), wire::md5(QStringLiteral("中文")));
    }
};

QTEST_MAIN(TestTransport)
#include "test_transport.moc"
