// korvane-platform-sim as its own program, against peers that misbehave: each case starts the
// built program on a free port and talks to it over loopback.
#include "OutsideAddress.h"
#include "WireCheck.h"
#include <QtTest>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <httplib.h>
#include <sqlite3.h>

#include <csignal>
#include <ctime>
#include <memory>
#include <vector>

#include "sim/Server.h"
#include "sim/Signature.h"

namespace {

using Fields = QList<QPair<QString, QString>>;

// The two service paths the tests call: login answers with a resultCode and, on success, a userId;
// suggest takes feedback text.
const QString login = QStringLiteral("/KorvaneAutoPlatform/client!businessUserLogin");
const QString suggest = QStringLiteral("/KorvaneAutoPlatform/client!suggest");
const QString formType = QStringLiteral("application/x-www-form-urlencoded");
const QString jsonType = QStringLiteral("application/json");

// The client's timestamp for an instant: local time on the 12-hour clock without AM/PM. The
// calendar year stands in for the week-based one: they differ only around New Year, where the
// simulator takes either.
QString clientTimestamp(const QDateTime& at)
{
    // Conversion to local time matters because initTestCase sets the zone to UTC+8, so the digits
    // differ from UTC ones.
    const QDateTime local = at.toLocalTime();
    // Maps the 24-hour hour onto 1 to 12: hour 0 and hour 12 both give 12, and 13 gives 1.
    const int hour = local.time().hour() % 12 == 0 ? 12 : local.time().hour() % 12;
    // Date, two-digit hour, then minutes and seconds: 2026-06-15 13:05:00 local gives
    // "20260615010500", as the timestampReadings rows expect.
    return local.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
        + local.toString(QStringLiteral("mmss"));
}

// Reads the clock at each call, so every request built with it carries a stamp taken just before
// it is sent.
QString nowTimestamp()
{
    return clientTimestamp(QDateTime::currentDateTime());
}

// Percent-encodes each key and value and joins the pairs with '&' in list order. For example
// {("a", "b c")} gives "a=b%20c". No fields give an empty body.
QByteArray encode(const Fields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// The fields with service, timestamp and a digest over word.
QByteArray signedForm(const QString& service, Fields fields, const QString& timestamp, const QString& word = QString())
{
    // Service goes first; timestamp and digest go last, after the caller's fields.
    fields.prepend({QStringLiteral("service"), service});
    fields.append({QStringLiteral("timestamp"), timestamp});
    // With an empty word the digest is taken over the service itself. Any other word, such as
    // "useOrder" for a login, yields a digest that does not match the service, which the
    // stale-timestamp test uses to get the wrong-digest answer.
    fields.append({QStringLiteral("digest"), wire::digest(word.isEmpty() ? service : word, timestamp)});
    return encode(fields);
}

// A login as the demo user, sending the password as its MD5. A non-empty word signs it over that
// word instead of the service.
QByteArray demoLogin(const QString& timestamp, const QString& word = QString())
{
    return signedForm(QStringLiteral("businessUserLogin"),
                      {{QStringLiteral("businessUserName"), QStringLiteral("demo")},
                       {QStringLiteral("businessPassword"), wire::md5(QStringLiteral("123456"))}},
                      timestamp, word);
}

// One HTTP answer as httplib saw it. When no answer arrived, status stays 0 and json stays empty,
// so code() returns an empty string.
struct Reply {
    int status = 0;
    QByteArray body;
    QJsonObject json;

    QString code() const { return json.value(QStringLiteral("resultCode")).toString(); }
};

// A fresh httplib client for each call, so no connection is shared between calls. host lets a test
// reach the program through an address other than loopback.
Reply call(int port, const QString& method, const QString& path, const QByteArray& body = {},
           const QString& contentType = formType, const QString& host = QStringLiteral("127.0.0.1"))
{
    httplib::Client client(host.toStdString(), port);
    // Both timeouts are 5 seconds, so a hung program makes the call return an empty Reply instead
    // of blocking the test.
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    const std::string p = path.toStdString();
    // A GET ignores body and contentType.
    const httplib::Result result = method == QLatin1String("GET")
        ? client.Get(p.c_str())
        : client.Post(p.c_str(), body.toStdString(), contentType.toStdString().c_str());
    Reply reply;
    if (result) {
        reply.status = result->status;
        reply.body = QByteArray::fromStdString(result->body);
        // A body that is not a JSON object leaves json empty.
        reply.json = QJsonDocument::fromJson(reply.body).object();
    }
    return reply;
}

// The program's record of the requests it received, as a JSON array. If the body is not an array,
// the result is empty.
QJsonArray requestLog(int port)
{
    return QJsonDocument::fromJson(call(port, QStringLiteral("GET"), QStringLiteral("/__sim/requests")).body).array();
}

// The program on a free port with the given options, killed if still running at the end.
class SimProcess {
public:
    explicit SimProcess(const QStringList& options)
    {
        // Port 0 lets the system choose a free port. The program prints the URL it listens on as a
        // line on stdout, which is where the port is read from.
        process.start(QStringLiteral(KORVANE_SIM_PROGRAM),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")} + options);
        // If the program never starts, port stays -1 and running() is false.
        if (!process.waitForStarted(10000))
            return;
        // Waits until a whole line is buffered. The loop ends early when waitForReadyRead times
        // out or the process ends.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) { }
        // A line without a port makes QUrl::port() return -1, which running() treats as a failed
        // start.
        port = QUrl(QString::fromUtf8(process.readLine()).trimmed()).port();
    }
    // Kills the program only if it is still running. Tests that stop it themselves leave nothing
    // for this to do.
    ~SimProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Needs both a parsed port and a live process.
    bool running() const { return port > 0 && process.state() == QProcess::Running; }

    QProcess process;
    int port = -1;
};

// Connections that start a request and then send one more piece of it at every tick, never
// finishing it.
class SlowPeers {
public:
    // Opens count connections and writes the opening on each. It returns false at the first
    // connection that fails within 5 seconds; the sockets already opened are kept.
    bool open(int port, int count, const QByteArray& opening, const QByteArray& piece, int intervalMs)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            if (!socket->waitForConnected(5000))
                return false;
            socket->write(opening);
            sockets_.push_back(std::move(socket));
        }
        // Each tick writes the piece to every socket still connected. Ticks only fire while the
        // test spins the event loop, for example in qWait or a QTRY macro.
        QObject::connect(&timer_, &QTimer::timeout, [this, piece] {
            for (const auto& socket : sockets_)
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(piece);
        });
        timer_.start(intervalMs);
        return true;
    }

    // Sockets the program has closed drop out of this count once the event loop has processed
    // their disconnection.
    int connected() const
    {
        int count = 0;
        for (const auto& socket : sockets_)
            count += socket->state() == QAbstractSocket::ConnectedState;
        return count;
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
    QTimer timer_;
};

// A request line and a Host header with no blank line after them, so the header section never
// ends.
QByteArray slowHead()
{
    return "POST " + login.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
}

// One more header line, sent at each tick to keep such a request alive.
const QByteArray slowHeaderLine = "X-Slow: 1\r\n";

// What a --db file says of itself after a run: PRAGMA integrity_check, and the feedback rows
// whose text starts with prefix.
struct DatabaseState {
    // Empty when the integrity check could not be run.
    QString integrity;
    // Stays -1 when the count could not be taken, for instance when the file has no feedback
    // table.
    int feedback = -1;
};

// Opens read-write without SQLITE_OPEN_CREATE, so a missing file fails instead of being created
// empty.
DatabaseState inspect(const QString& path, const QString& prefix)
{
    DatabaseState state;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may allocate a handle even when it fails, so the handle is closed on
        // that path too.
        sqlite3_close(db);
        return state;
    }
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW)
        state.integrity = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
    // sqlite3_finalize accepts a null statement, so this also runs when preparation failed.
    sqlite3_finalize(check);
    sqlite3_stmt* count = nullptr;
    // The trailing % turns the LIKE into a prefix match. For example "stop test " matches "stop
    // test 7".
    const QByteArray pattern = prefix.toUtf8() + '%';
    // SQLITE_TRANSIENT makes SQLite copy the pattern, so it does not depend on the QByteArray
    // living on.
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM feedback WHERE suggestion LIKE ?", -1, &count, nullptr)
            == SQLITE_OK
        && sqlite3_bind_text(count, 1, pattern.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(count) == SQLITE_ROW)
        state.feedback = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return state;
}

// What the request log holds of an entry, counted the way its byte cap counts.
qint64 logSize(const QJsonObject& entry)
{
    // Counts UTF-8 bytes of method, path and body. A missing or non-string field counts as 0.
    qint64 size = entry.value(QStringLiteral("method")).toString().toUtf8().size()
        + entry.value(QStringLiteral("path")).toString().toUtf8().size()
        + entry.value(QStringLiteral("body")).toString().toUtf8().size();
    // Adds the key and value bytes of every header and form pair.
    for (const QString& field : {QStringLiteral("headers"), QStringLiteral("form")}) {
        const QJsonObject pairs = entry.value(field).toObject();
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            size += it.key().toUtf8().size() + it.value().toString().toUtf8().size();
    }
    return size;
}

// One answer read off a connection that may stay open: its status line, headers and the body its
// Content-Length promises.
struct Answer {
    int status = 0;
    QByteArray connection;   // the Connection header, lower case
    QByteArray keepAlive;    // the Keep-Alive header
    QJsonObject json;
};

// Reads one answer and leaves any bytes of a following answer unread in the socket. It returns
// false if the header or the promised body has not fully arrived by the deadline.
bool readAnswer(QTcpSocket& socket, Answer& answer, int timeoutMs = 10000)
{
    QByteArray received;
    // One deadline covers both the header and the body, so the whole answer must arrive within
    // timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    qsizetype end = -1;
    while ((end = received.indexOf("\r\n\r\n")) < 0) {
        if (deadline.hasExpired()
            || (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime()))))
            return false;
        // Reads a single byte at a time so the header search never consumes bytes beyond the blank
        // line.
        received += socket.read(1);
    }
    qsizetype length = 0;
    // Splitting on '\n' leaves a '\r' on each line; trimmed() removes it below.
    const QList<QByteArray> lines = received.left(end).split('\n');
    // The second space-separated token of the status line: "HTTP/1.1 200 OK" gives 200.
    answer.status = lines.first().split(' ').value(1).toInt();
    for (const QByteArray& line : lines.mid(1)) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        // Without a Content-Length, length stays 0 and no body is read.
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "connection")
            answer.connection = value.toLower();
        else if (name == "keep-alive")
            answer.keepAlive = value;
    }
    QByteArray body;
    while (body.size() < length) {
        if (deadline.hasExpired()
            || (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime()))))
            return false;
        // Never asks for more than the body still owes, so the next answer's bytes stay in the
        // socket.
        body += socket.read(length - body.size());
    }
    // A body that is not a JSON object leaves json empty.
    answer.json = QJsonDocument::fromJson(body).object();
    return true;
}

QByteArray loginRequest()
{
    // A complete raw HTTP/1.1 login with a Content-Length and no Connection header. HTTP/1.1 then
    // keeps the connection open by default, so several of these can be sent on one socket.
    const QByteArray form = demoLogin(nowTimestamp());
    return "POST " + login.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + formType.toUtf8()
        + "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// The simulator in this process with the given bounds on its kept-alive connections.
std::unique_ptr<sim::Server> keptAliveServer(std::chrono::milliseconds idle, size_t maxRequests,
                                             std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    // Runs the simulator inside this test process on a free port, for the tests that inspect
    // connection handling through server->port() and connectionsAccepted().
    sim::Server::Config config;
    config.port = 0;
    config.keepAliveIdle = idle;
    config.maxRequestsPerConnection = maxRequests;
    config.requestDeadline = deadline;
    auto server = std::make_unique<sim::Server>(config);
    server->start();
    return server;
}

// Returns false if the connection is not made within 5 seconds.
bool connectTo(QTcpSocket& socket, int port)
{
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return socket.waitForConnected(5000);
}

// What the program is busy with when stopsPromptly sends it a signal. The values travel through
// the test data as ints.
enum Situation { SlowPeer, HeldAnswer, WritesInFlight };

}   // namespace

// One test per slot. Each _data slot supplies the rows of the slot with the same name.
class TestSimHardening : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void slowPeersAreCutOff_data();
    void slowPeersAreCutOff();
    void answersWhileSlowPeersHoldConnections();
    void stopsPromptly_data();
    void stopsPromptly();
    void requestLogKeepsToItsSize();
    void requestLogOnlyForLoopbackPeers();
    void deepJsonRefused_data();
    void deepJsonRefused();
    void staleTimestampsRefused_data();
    void staleTimestampsRefused();
    void timestampReadings_data();
    void timestampReadings();
    void portInUseSaysSo_data();
    void portInUseSaysSo();
    void connectionServesRequestsUpToItsLimit_data();
    void connectionServesRequestsUpToItsLimit();
    void idleConnectionIsClosed();
    void deadlineCountsForEachRequestOfAConnection();
    void slowRequestOnAKeptConnectionIsCutOff();
};

void TestSimHardening::initTestCase()
{
    // A zone other than UTC, here and in the programs started from here, so that local time
    // has to be read as local time.
    qputenv("TZ", "CST-8");
    // tzset makes this process's C library read TZ again. Started programs inherit the variable.
    // In POSIX notation "CST-8" means eight hours east of UTC.
    tzset();
}

void TestSimHardening::slowPeersAreCutOff_data()
{
    // deadline is in seconds and is passed to the program as --request-deadline.
    QTest::addColumn<int>("deadline");
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("piece");

    // Each header line arrives a second after the last, so the header section never ends.
    QTest::newRow("a header line a second") << 2 << slowHead() << slowHeaderLine;
    // The body promises 1000 bytes but sends only "service=suggest", 15 of them, and then one byte
    // a second.
    QTest::newRow("a body byte a second")
        << 2
        << QByteArray("POST " + suggest.toUtf8()
                      + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 1000\r\n\r\nservice=suggest")
        << QByteArray("a");
    // Headers without end as fast as the peer can: cut by their size long before the deadline.
    QByteArray flood = slowHead();
    // Each line is 8 + 100 + 2 = 110 bytes, so roughly 9,500 lines reach the megabyte.
    while (flood.size() < 1024 * 1024)
        flood += "X-Fill: " + QByteArray(100, 'x') + "\r\n";
    // A 30-second deadline cannot fire within the 6 seconds the test waits, so only a limit on
    // header size can close this peer in time.
    QTest::newRow("a megabyte of headers") << 30 << flood << slowHeaderLine;
}

void TestSimHardening::slowPeersAreCutOff()
{
    QFETCH(int, deadline);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, piece);
    // A program of its own per row, so one row's peers do not affect the next row.
    SimProcess sim({QStringLiteral("--request-deadline"), QString::number(deadline)});
    QVERIFY(sim.running());
    SlowPeers peer;
    // Each piece arrives well within the 5 seconds a single read may wait, so only the whole
    // request's deadline (or its size) can end it.
    QVERIFY(peer.open(sim.port, 1, opening, piece, 1000));
    // 6 seconds leaves room for the 2-second deadline. In the megabyte row the connection must
    // close well before its 30-second deadline.
    QTRY_COMPARE_WITH_TIMEOUT(peer.connected(), 0, 6000);
    // After cutting the peer off, the program still answers an ordinary login.
    QCOMPARE(call(sim.port, QStringLiteral("POST"), login, demoLogin(nowTimestamp())).code(),
             QStringLiteral("SUCCESS"));
}

void TestSimHardening::answersWhileSlowPeersHoldConnections()
{
    SimProcess sim({});
    QVERIFY(sim.running());
    SlowPeers peers;
    // 100 connections, each holding an unfinished header section and adding a line every 3
    // seconds.
    QVERIFY(peers.open(sim.port, 100, slowHead(), slowHeaderLine, 3000));
    // Lets all connections settle before counting them.
    QTest::qWait(300);
    QCOMPARE(peers.connected(), 100);
    // One ordinary request while all 100 are held: it must still be answered.
    const Reply reply = call(sim.port, QStringLiteral("POST"), login, demoLogin(nowTimestamp()));
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    // The default deadline, 10 seconds, ends them all.
    QTRY_COMPARE_WITH_TIMEOUT(peers.connected(), 0, 15000);
}

void TestSimHardening::stopsPromptly_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("situation");
    // Two signals times three situations give six rows, named like "SIGTERM, a slow peer".
    const QList<QPair<const char*, int>> signals_ = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const auto& [name, number] : signals_) {
        QTest::addRow("%s, a slow peer", name) << number << int(SlowPeer);
        QTest::addRow("%s, an answer held by a delay", name) << number << int(HeldAnswer);
        QTest::addRow("%s, writes in flight", name) << number << int(WritesInFlight);
    }
}

void TestSimHardening::stopsPromptly()
{
    QFETCH(int, signal);
    QFETCH(int, situation);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("sim.sqlite"));
    // --control enables the /__sim endpoints. --db puts the store in the temporary directory,
    // which is removed when dir goes out of scope.
    SimProcess sim({QStringLiteral("--control"), QStringLiteral("--db"), db});
    QVERIFY(sim.running());
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(sim.port);

    // Counted by the reply handlers below and compared with the stored rows at the end.
    int acknowledged = 0;
    SlowPeers peers;
    QNetworkAccessManager manager;
    // QNetworkAccessManager posts asynchronously, so requests can still be in flight when the
    // signal is sent.
    const auto post = [&](const QString& path, const QByteArray& body) {
        QNetworkRequest request(QUrl(root + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, formType);
        return manager.post(request, body);
    };
    const QString prefix = QStringLiteral("stop test ");
    switch (situation) {
    case SlowPeer:
        // One connection stuck mid-header, fed every 500 ms, then a short wait so it is open when
        // the signal comes.
        QVERIFY(peers.open(sim.port, 1, slowHead(), slowHeaderLine, 500));
        QTest::qWait(300);
        break;
    case HeldAnswer: {
        // delayMs of 60000 holds the login's answer for a minute, far beyond the 2 seconds the
        // program has to stop.
        const QByteArray fault
            = QJsonDocument(QJsonObject{{"path", login}, {"status", 0}, {"delayMs", 60000}}).toJson();
        QCOMPARE(call(sim.port, QStringLiteral("POST"), QStringLiteral("/__sim/faults"), fault, jsonType).status, 200);
        // The reply is not awaited; the answer is meant to be pending at the signal.
        post(login, demoLogin(nowTimestamp()));
        // Logged as it arrives, before the delay holds it.
        QTRY_VERIFY_WITH_TIMEOUT(requestLog(sim.port).size() == 1, 5000);
        break;
    }
    case WritesInFlight: {
        // The login's userId, read through toVariant so a numeric JSON value also works, serves as
        // the shopId of the feedback.
        const QString shop = QString::number(call(sim.port, QStringLiteral("POST"), login, demoLogin(nowTimestamp()))
                                                 .json.value(QStringLiteral("userId"))
                                                 .toVariant()
                                                 .toLongLong());
        // 40 suggest posts started together, each with its own text: "stop test 0" to "stop test
        // 39".
        for (int i = 0; i < 40; ++i) {
            QNetworkReply* reply = post(suggest,
                                        signedForm(QStringLiteral("suggest"),
                                                   {{QStringLiteral("shopId"), shop},
                                                    {QStringLiteral("suggestion"), prefix + QString::number(i)}},
                                                   nowTimestamp()));
            // Counts only answers whose resultCode is SUCCESS. The lambda captures the counter by
            // reference and runs only while the event loop is spun below.
            QObject::connect(reply, &QNetworkReply::finished, [reply, &acknowledged] {
                const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
                acknowledged += answer.value(QStringLiteral("resultCode")).toString() == QLatin1String("SUCCESS");
            });
        }
        // Waits for the first confirmation, so the signal lands while other posts are likely still
        // pending.
        QTRY_VERIFY_WITH_TIMEOUT(acknowledged > 0, 5000);
        break;
    }
    }

    // Sends the row's signal straight to the program's process id.
    QCOMPARE(::kill(static_cast<pid_t>(sim.process.processId()), signal), 0);
    QVERIFY2(sim.process.waitForFinished(2000), "still running 2 seconds after the signal");
    // A normal exit with code 0 means the program handled the signal and stopped on its own,
    // rather than being ended by it.
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    // Answers that arrived before the end are counted too.
    QTest::qWait(100);

    // Read only after the program has exited, so the file is no longer being written.
    const DatabaseState state = inspect(db, prefix);
    // "ok" is SQLite's answer for a database that passes the check.
    QCOMPARE(state.integrity, QStringLiteral("ok"));
    // Every feedback the simulator confirmed is stored.
    QVERIFY2(state.feedback >= acknowledged,
             qPrintable(QStringLiteral("%1 stored, %2 confirmed").arg(state.feedback).arg(acknowledged)));
}

void TestSimHardening::requestLogKeepsToItsSize()
{
    SimProcess sim({QStringLiteral("--control")});
    QVERIFY(sim.running());
    // 200 requests of about 120 KB each as the log counts them (body and form): far over 16 MiB.
    const int sent = 200;
    // With "n=" and the service field, each body is about 60 KB. The form's pad value repeats
    // those 60,000 bytes in the log's count.
    const QByteArray pad(60000, 'x');
    // One client is reused for all 200 posts.
    httplib::Client client("127.0.0.1", sim.port);
    for (int i = 0; i < sent; ++i) {
        const QByteArray body = "service=suggest&n=" + QByteArray::number(i) + "&pad=" + pad;
        // Passes as long as any answer came back; the log is what is checked.
        QVERIFY(client.Post(suggest.toStdString(), body.toStdString(), formType.toStdString()));
    }
    const QJsonArray entries = requestLog(sim.port);
    QVERIFY(!entries.isEmpty());
    // Fewer entries than requests: some were dropped to keep under the cap.
    QVERIFY(entries.size() < sent);
    // The newest ones, in order: the oldest went first.
    qint64 bytes = 0;
    // The number of the oldest entry kept. For example, if 139 entries remain, the first must
    // carry n = 61 and the last n = 199.
    int n = sent - static_cast<int>(entries.size());
    for (const QJsonValue& entry : entries) {
        QCOMPARE(entry[QStringLiteral("form")][QStringLiteral("n")].toString().toInt(), n++);
        bytes += logSize(entry.toObject());
    }
    // 16 MiB, that is 16,777,216 bytes.
    const qint64 cap = 16 * 1024 * 1024;
    QVERIFY2(bytes <= cap, qPrintable(QString::number(bytes)));
    // No more went than had to.
    QVERIFY2(bytes > cap - 2 * logSize(entries.first().toObject()), qPrintable(QString::number(bytes)));
}

void TestSimHardening::requestLogOnlyForLoopbackPeers()
{
    // An address of this machine other than loopback, or a null address when there is none.
    const QHostAddress outside = outsideAddress();
    if (outside.isNull())
        QSKIP("no address other than loopback on this machine");
    // Listening on every interface, so the outside address reaches the program too.
    SimProcess sim({QStringLiteral("--control"), QStringLiteral("--bind"), QStringLiteral("0.0.0.0")});
    QVERIFY(sim.running());
    // Both posts are answered normally; only the logging differs.
    QCOMPARE(
        call(sim.port, QStringLiteral("POST"), suggest, "service=suggest&from=outside", formType, outside.toString())
            .status,
        200);
    QCOMPARE(call(sim.port, QStringLiteral("POST"), suggest, "service=suggest&from=loopback").status, 200);
    const QJsonArray entries = requestLog(sim.port);
    // Only the loopback request is logged; the one that came through the outside address is not.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0][QStringLiteral("form")][QStringLiteral("from")].toString(), QStringLiteral("loopback"));
}

void TestSimHardening::deepJsonRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // depth opening brackets followed by depth closing ones: arrays(2) gives "[[]]".
    const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // Left open so each row can add a field before the closing brace.
    const QByteArray fault = R"({"path":"/x","status":503)";
    QTest::newRow("a fault") << fault + "}" << 200;
    // Brackets inside a string value are text and must not count as nesting.
    QTest::newRow("brackets inside a string") << fault + R"(,"body":")" + QByteArray(100, '[') + "\"}" << 200;
    // The string begins with an escaped quote. A scan that ignored the escape would think the
    // string ends there and count the 100 braces that follow as nesting.
    QTest::newRow("brackets after an escaped quote") << fault + R"(,"body":"\")" + QByteArray(100, '{') + "\"}" << 200;
    // Fields the fault does not know are ignored, however they are shaped, up to the limit.
    QTest::newRow("32 deep") << fault + R"(,"extra":)" + arrays(31) + "}" << 200;
    // One more level, 33, is refused with 400.
    QTest::newRow("33 deep") << fault + R"(,"extra":)" + arrays(32) + "}" << 400;
    // A body of 30,000 nested arrays alone, refused without bringing the program down.
    QTest::newRow("30000 arrays deep") << arrays(30000) << 400;
    QByteArray objects;
    // 10,000 nested objects: "{"a":" repeated, then 1, then as many closing braces.
    for (int i = 0; i < 10000; ++i)
        objects += R"({"a":)";
    QTest::newRow("10000 objects deep") << objects + "1" + QByteArray(10000, '}') << 400;
}

void TestSimHardening::deepJsonRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    SimProcess sim({QStringLiteral("--control")});
    QVERIFY(sim.running());
    QCOMPARE(call(sim.port, QStringLiteral("POST"), QStringLiteral("/__sim/faults"), body, jsonType).status, status);
    // Checks the program is still alive after parsing the body.
    QVERIFY(sim.running());
    QCOMPARE(call(sim.port, QStringLiteral("POST"), login, demoLogin(nowTimestamp())).code(),
             QStringLiteral("SUCCESS"));
}

void TestSimHardening::staleTimestampsRefused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("offset");            // seconds from now
    QTest::addColumn<bool>("otherHalfOfDay");   // the same clock digits twelve hours away
    QTest::addColumn<bool>("accepted");

    const int minute = 60;
    const int day = 24 * 60 * minute;
    // These rows place the default window between 10 minutes, which passes, and 20 minutes, which
    // fails, in either direction.
    QTest::newRow("now") << QStringList() << 0 << false << true;
    QTest::newRow("10 minutes ago") << QStringList() << -10 * minute << false << true;
    QTest::newRow("10 minutes ahead") << QStringList() << 10 * minute << false << true;
    QTest::newRow("20 minutes ago") << QStringList() << -20 * minute << false << false;
    QTest::newRow("20 minutes ahead") << QStringList() << 20 * minute << false << false;
    // Without AM/PM these read as now too.
    QTest::newRow("the other half of the day") << QStringList() << 0 << true << true;
    QTest::newRow("a day ago") << QStringList() << -day << false << false;
    // Thirteen months, not twelve: in the first days of January the date of a year ago, written
    // with the calendar year, reads as today written with the week-based year.
    QTest::newRow("thirteen months ago") << QStringList() << -400 * day << false << false;
    // 60 is read here as an hour, as the row name says, so 40 minutes back passes.
    QTest::newRow("40 minutes ago, an hour allowed")
        << QStringList{QStringLiteral("--max-skew"), QStringLiteral("60")} << -40 * minute << false << true;
    // 0 switches the check off, so even a year back passes.
    QTest::newRow("a year ago, check off")
        << QStringList{QStringLiteral("--max-skew"), QStringLiteral("0")} << -365 * day << false << true;
}

void TestSimHardening::staleTimestampsRefused()
{
    QFETCH(QStringList, options);
    QFETCH(int, offset);
    QFETCH(bool, otherHalfOfDay);
    QFETCH(bool, accepted);
    SimProcess sim(options);
    QVERIFY(sim.running());
    const QDateTime now = QDateTime::currentDateTime();
    // Moves twelve hours toward the middle of the same day, so the date stays the same. For
    // example 15:00 becomes 03:00; both are written "03" on the 12-hour clock, giving identical
    // stamps.
    const QDateTime at = !otherHalfOfDay ? now.addSecs(offset)
        : now.time().hour() >= 12        ? now.addSecs(-12 * 3600)
                                         : now.addSecs(12 * 3600);
    const Reply reply = call(sim.port, QStringLiteral("POST"), login, demoLogin(clientTimestamp(at)));
    // Refused and accepted logins both answer with status 200; the outcome is in the body.
    QCOMPARE(reply.status, 200);
    if (accepted) {
        QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    } else {
        // The platform's answer to a wrong digest, word for word.
        const Reply wrongDigest
            = call(sim.port, QStringLiteral("POST"), login, demoLogin(nowTimestamp(), QStringLiteral("useOrder")));
        // Makes sure the comparison below cannot pass on two empty objects.
        QVERIFY(!wrongDigest.json.isEmpty());
        QCOMPARE(reply.json, wrongDigest.json);
    }
}

void TestSimHardening::timestampReadings_data()
{
    QTest::addColumn<QString>("now");   // local time, UTC+8
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("fresh");

    // 29 December 2025 is a Monday: in week 1 of 2026 by ISO rules, of 2025 by others.
    QTest::newRow("next week-based year in late December") << "2025-12-29 10:00:00"
                                                           << "20261229100000" << true;
    QTest::newRow("the calendar year in late December") << "2025-12-29 10:00:00"
                                                        << "20251229100000" << true;
    // A whole year back is refused, even with the same day and hour.
    QTest::newRow("a year back in late December") << "2025-12-29 10:00:00"
                                                  << "20241229100000" << false;
    // 2 January 2027 is a Saturday: in the last week of 2026 by ISO rules.
    QTest::newRow("previous week-based year in early January") << "2027-01-02 15:00:00"
                                                               << "20260102030000" << true;
    QTest::newRow("a year ahead in early January") << "2027-01-02 15:00:00"
                                                   << "20280102030000" << false;
    // In June the calendar and week-based years agree, so a year-old stamp is simply stale.
    QTest::newRow("a year-old request in June") << "2026-06-15 13:05:00"
                                                << "20250615010500" << false;
    QTest::newRow("afternoon on the 12-hour clock") << "2026-06-15 13:05:00"
                                                    << "20260615010500" << true;
    // At ten past midnight the 12-hour clock reads 12:10.
    QTest::newRow("12 past midnight") << "2026-06-15 00:10:00"
                                      << "20260615121000" << true;
    QTest::newRow("12 past noon") << "2026-06-15 12:10:00"
                                  << "20260615121000" << true;
    // 11:55 on the previous day, read as 23:55, is ten minutes before 00:05.
    QTest::newRow("before midnight, the day before") << "2026-06-15 00:05:00"
                                                     << "20260614115500" << true;
    // 12:50:00 is exactly 15 minutes before 13:05, so the bound is inclusive.
    QTest::newRow("15 minutes early") << "2026-06-15 13:05:00"
                                      << "20260615125000" << true;
    // 12:49:59 is 15 minutes and one second early.
    QTest::newRow("a second more than 15 minutes early") << "2026-06-15 13:05:00"
                                                         << "20260615124959" << false;
    // 01:20 read as 13:20 is exactly 15 minutes late.
    QTest::newRow("15 minutes late") << "2026-06-15 13:05:00"
                                     << "20260615012000" << true;
    QTest::newRow("16 minutes late") << "2026-06-15 13:05:00"
                                     << "20260615012100" << false;
    // Never written by a 12-hour clock or a calendar.
    QTest::newRow("hour 13") << "2026-06-15 13:05:00"
                             << "20260615130500" << false;
    QTest::newRow("hour 00") << "2026-06-15 00:05:00"
                             << "20260615000500" << false;
    // February 2026 has 28 days. A date that rolled over would become 2 March, which is today, so
    // this row shows the impossible date is refused instead.
    QTest::newRow("30 February") << "2026-03-02 01:05:00"
                                 << "20260230010500" << false;
    // Month 13 must be refused, not rolled over into the next year.
    QTest::newRow("month 13") << "2026-06-15 13:05:00"
                              << "20261315010500" << false;
}

// Calls the freshness check directly at fixed instants with a 15-minute window, so no clock or
// program is involved.
void TestSimHardening::timestampReadings()
{
    QFETCH(QString, now);
    QFETCH(QString, stamp);
    QFETCH(bool, fresh);
    // The instant is built at UTC+8 explicitly, independent of the process's zone.
    const QDateTime at(QDate::fromString(now.left(10), Qt::ISODate), QTime::fromString(now.mid(11), Qt::ISODate),
                       Qt::OffsetFromUTC, 8 * 3600);
    QVERIFY(at.isValid());
    const sim::Clock::TimePoint instant{std::chrono::milliseconds(at.toMSecsSinceEpoch())};
    QCOMPARE(sim::Signature::timestampFresh(stamp.toStdString(), instant, std::chrono::minutes(15)), fresh);
}

void TestSimHardening::portInUseSaysSo_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("takePort");
    QTest::addColumn<QString>("message");   // %1: the port
    QTest::addColumn<bool>("exact");

    // The port is taken first, so the program must fail with this exact line on stderr.
    QTest::newRow("port in use") << "127.0.0.1" << true
                                 << "korvane-platform-sim: port %1 on 127.0.0.1 is already in use" << true;
    // A documentation address, on no interface here: the reason follows.
    QTest::newRow("address of no interface")
        << "192.0.2.1" << false << "korvane-platform-sim: cannot listen on 192.0.2.1:%1: " << false;
}

void TestSimHardening::portInUseSaysSo()
{
    QFETCH(QString, bind);
    QFETCH(bool, takePort);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QTcpServer holder;
    // The holder listens on a free loopback port, so the program is then started on a taken port.
    if (takePort)
        QVERIFY(holder.listen(QHostAddress(bind)));
    // 0 when no port is taken, and the program picks its own.
    const QString port = QString::number(takePort ? holder.serverPort() : 0);
    QProcess program;
    program.start(QStringLiteral(KORVANE_SIM_PROGRAM),
                  {QStringLiteral("--bind"), bind, QStringLiteral("--port"), port, QStringLiteral("--quiet")});
    // The program must end by itself; it never reaches the point of listening.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    // No URL line on stdout, because nothing is listening.
    QVERIFY(program.readAllStandardOutput().isEmpty());
    const QString said = QString::fromUtf8(program.readAllStandardError()).trimmed();
    if (exact) {
        QCOMPARE(said, message.arg(port));
    } else {
        // For this row the message must start with the given text and be followed by a non-empty
        // reason.
        QVERIFY2(said.startsWith(message.arg(port)) && said.size() > message.arg(port).size(), qPrintable(said));
        // A failure to bind an absent address must not be reported as the port being in use.
        QVERIFY2(!said.contains(QLatin1String("in use")), qPrintable(said));
    }
}

void TestSimHardening::connectionServesRequestsUpToItsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("one request per connection") << 1;
    QTest::newRow("three requests per connection") << 3;
}

void TestSimHardening::connectionServesRequestsUpToItsLimit()
{
    QFETCH(int, limit);
    // 10-second idle time and a limit of limit requests on each connection.
    const auto server = keptAliveServer(std::chrono::seconds(10), size_t(limit));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server->port()));
    // All requests go out on the one socket, each sent only after the previous answer has been
    // read.
    for (int i = 1; i <= limit; ++i) {
        socket.write(loginRequest());
        Answer answer;
        QVERIFY2(readAnswer(socket, answer), qPrintable(QStringLiteral("answer %1").arg(i)));
        QCOMPARE(answer.json.value(QStringLiteral("resultCode")).toString(), QStringLiteral("SUCCESS"));
        // Every answer but the last says how long and for how many more the connection stays.
        QCOMPARE(answer.connection, i == limit ? QByteArray("close") : QByteArray());
        if (i < limit)
            QCOMPARE(answer.keepAlive, QByteArray("timeout=10, max=") + QByteArray::number(limit));
    }
    // The last answer closes the connection: a further request is not read.
    socket.write(loginRequest());
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    // A single accepted connection proves all the answers came on the same one.
    QCOMPARE(server->connectionsAccepted(), size_t(1));
}

void TestSimHardening::idleConnectionIsClosed()
{
    // 300 ms idle time, and a request limit high enough not to matter.
    const auto server = keptAliveServer(std::chrono::milliseconds(300), 100);
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server->port()));
    socket.write(loginRequest());
    Answer answer;
    QVERIFY(readAnswer(socket, answer));
    QCOMPARE(answer.json.value(QStringLiteral("resultCode")).toString(), QStringLiteral("SUCCESS"));
    // No Connection header, so the connection stays open after this answer.
    QCOMPARE(answer.connection, QByteArray());
    // Nothing more is sent: the simulator lets the connection go after its idle time.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestSimHardening::deadlineCountsForEachRequestOfAConnection()
{
    // A connection older than the deadline still gets its next request answered: the deadline
    // runs from each request's first byte, not from the connection's start.
    const auto server = keptAliveServer(std::chrono::seconds(10), 100, std::chrono::seconds(1));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server->port()));
    for (int i = 0; i < 2; ++i) {
        // 1.5 seconds, beyond the 1-second deadline, so by the second request the connection is
        // older than the deadline.
        if (i > 0)
            QTest::qWait(1500);
        socket.write(loginRequest());
        Answer answer;
        QVERIFY2(readAnswer(socket, answer), qPrintable(QStringLiteral("answer %1").arg(i + 1)));
        QCOMPARE(answer.json.value(QStringLiteral("resultCode")).toString(), QStringLiteral("SUCCESS"));
    }
    // Both answers came over the same connection.
    QCOMPARE(server->connectionsAccepted(), size_t(1));
}

void TestSimHardening::slowRequestOnAKeptConnectionIsCutOff()
{
    // After an answered request, a second one that trickles in is cut at its own deadline, and
    // the connection with it: what such a peer sends later is no request.
    const auto server = keptAliveServer(std::chrono::seconds(10), 100, std::chrono::seconds(1));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server->port()));
    socket.write(loginRequest());
    Answer answer;
    QVERIFY(readAnswer(socket, answer));
    // Starts a second request on the kept connection, with headers that never end.
    socket.write(slowHead());
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&socket] { socket.write(slowHeaderLine); });
    // A header line every 200 ms, five a second, which keeps the request going without finishing
    // it.
    trickle.start(200);
    // 6 seconds leaves ample room for the 1-second deadline.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 6000);
}

// Provides main with a QCoreApplication, whose event loop the timers, sockets and
// QNetworkAccessManager here need. The .moc include is required because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSimHardening)
#include "test_sim_hardening.moc"
