// The platform simulator's contract, over real HTTP on loopback.
#include "OutsideAddress.h"
#include "WireCheck.h"
#include <QtTest>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>
#include <openssl/evp.h>
#include <zbar.h>
#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SimFixture.h"
#include "sim/Server.h"
#include "sim/Statement.h"
#include "sim/Store.h"

namespace {

using Fields = QList<QPair<QString, QString>>;

// Every platform operation is posted under this prefix followed by its action, such as
// "client!useOrder". Requests to paths outside it, like "/", are answered with ERROR_NOT_FOUND, as
// bodyLimit checks.
const QString base = QStringLiteral("/KorvaneAutoPlatform/");
// The fixed 14-digit timestamp that call() signs with unless told otherwise. wrongSignatureRefused
// derives malformed variants from the same form: one digit short, or with colons. Those variants
// fail even when the digest is computed over them.
const QString stamp = QStringLiteral("20250101093000");

// One HTTP answer as the tests read it. If a request got no answer at all, status stays 0 and
// every other member stays empty. A comparison against 200 then fails cleanly instead of touching
// a missing result.
struct Reply {
    int status = 0;
    QString contentType;
    QByteArray body;
    // The body parsed as a JSON object. It stays empty for HTML, PNG or any body that is not an
    // object, and then code() and desc() return empty strings.
    QJsonObject json;

    // Refusals normally keep HTTP 200, so most tests judge an outcome by resultCode and resultDesc
    // rather than by status.
    QString code() const { return json.value(QStringLiteral("resultCode")).toString(); }
    QString desc() const { return json.value(QStringLiteral("resultDesc")).toString(); }
};

// Builds an application/x-www-form-urlencoded body, keeping the order of the fields. Keys and
// values are both percent-encoded, so a value such as "a b&c=d" reaches the server as one field.
// controlEndpoints reads that value back decoded from the request log. An empty list gives an
// empty body.
QByteArray encode(const Fields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        // The separator goes before every pair except the first, so the body never starts or ends
        // with '&'.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Sends one request with cpp-httplib and wraps the outcome in a Reply. Any method other than GET
// or DELETE is sent as a POST carrying the body and content type. GET and DELETE send no body.
Reply raw(int port, const QString& method, const QString& path, const QByteArray& body,
          const QString& contentType = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"))
{
    httplib::Client client("127.0.0.1", port);
    // Twenty seconds is long enough to read a request that a fault holds for ten seconds, as in
    // controlResetRestoresTheDemoData, before the client gives up.
    client.set_read_timeout(20, 0);
    const std::string p = path.toStdString();
    const std::string b = body.toStdString();
    const std::string t = contentType.toStdString();
    httplib::Result result = method == QLatin1String("GET") ? client.Get(p.c_str())
        : method == QLatin1String("DELETE")                 ? client.Delete(p.c_str())
                                                            : client.Post(p.c_str(), b, t.c_str());
    Reply reply;
    // A failed connection or a timeout gives a null result, and the Reply goes back with status 0.
    if (!result)
        return reply;
    reply.status = result->status;
    reply.contentType = QString::fromStdString(result->get_header_value("Content-Type"));
    reply.body = QByteArray::fromStdString(result->body);
    // fromJson gives a null document for a body that is not JSON, and object() of that is empty.
    // This leaves json empty instead of failing.
    reply.json = QJsonDocument::fromJson(reply.body).object();
    return reply;
}

// Posts fields signed over word with the client's service word for the path.
Reply call(int port, const QString& action, const QString& service, const QString& word, Fields fields,
           const QString& timestamp = stamp)
{
    // The service field goes first, and timestamp and digest go last. qtClientAcceptsReplies posts
    // the same fields in a different order and is still accepted.
    fields.prepend({QStringLiteral("service"), service});
    fields.append({QStringLiteral("timestamp"), timestamp});
    // The digest covers only the signing word and the timestamp, not the other fields. This is why
    // wrongSignatureRefused can attach a complete consume request and get ERROR_SIGN purely from
    // the word or timestamp it chose.
    fields.append({QStringLiteral("digest"), wire::digest(word, timestamp)});
    return raw(port, QStringLiteral("POST"), base + action, encode(fields));
}

// The operations by the action the client posts to, with their service and digest words.
struct Operation {
    // action is the path after base. service is the value sent in the service field. word is what
    // the digest is computed over.
    QString action;
    QString service;
    QString word;
};

// Maps an action to its service and signing word. The service is the text after the first '!', so
// "client!businessUserLogin" gives "businessUserLogin" as both service and word. The source query
// and the 1001 consume are the two exceptions: they keep their own service name but are signed
// over "useOrder". wrongSignatureRefused confirms this by refusing both when they are signed over
// their service name.
Operation op(const QString& action)
{
    // section(..., 1) takes everything after the first '!'. An action without '!' would give an
    // empty service and an empty word.
    const QString name = action.section(QLatin1Char('!'), 1);
    if (action == QLatin1String("activity!querySourceActivity"))
        return {action, name, QStringLiteral("useOrder")};
    if (action == QLatin1String("client!scanQRCode"))
        return {action, name, QStringLiteral("useOrder")};
    return {action, name, name};
}

// The usual way tests call an operation. op() supplies the service and word, and the timestamp
// defaults to stamp.
Reply call(int port, const QString& action, const Fields& fields)
{
    const Operation o = op(action);
    return call(port, o.action, o.service, o.word, fields);
}

// Reads demo().codes[name]. An unknown name gives an empty string, because a missing JSON value
// converts to an empty QString.
QString code(const SimFixture& sim, const QString& name)
{
    return sim.demo().value(QStringLiteral("codes")).toObject().value(name).toString();
}

// Partner orders are keyed by channel name, such as "QLBKAPP", under codes.partnerOrders. An
// unknown channel gives an empty string.
QString partner(const SimFixture& sim, const QString& channel)
{
    return sim.demo()
        .value(QStringLiteral("codes"))
        .toObject()
        .value(QStringLiteral("partnerOrders"))
        .toObject()
        .value(channel)
        .toString();
}

// Index 0 is the shop the data tables call "@shop", whose account is "demo". Index 1 is "@shop2".
// An index past the end of the array yields an empty id.
QString shopId(const SimFixture& sim, int index)
{
    return sim.demo()
        .value(QStringLiteral("shops"))
        .toArray()
        .at(index)
        .toObject()
        .value(QStringLiteral("userId"))
        .toString();
}

// The coupon's order number is its payload without the channel suffix.
QString couponOrder(const SimFixture& sim)
{
    // The coupon code is 31 characters long and ends in the seven-character suffix checked in
    // demoDataCoversTheCodeKinds. chopped(7) therefore leaves the 24-character order number.
    return code(sim, QStringLiteral("coupon")).chopped(7);
}

QString customerUser(const SimFixture& sim)
{
    // The customer code starts with "1013". mid(4) drops those four characters, leaving the user
    // name that the entitlement operations take.
    return code(sim, QStringLiteral("customer")).mid(4);
}

// Looks an order up by its number alone, without an id. Tests mainly read its status to see
// whether an action changed the order.
Reply lookup(const SimFixture& sim, const QString& orderNo)
{
    return call(sim.port(), QStringLiteral("client!orderDetailQuery"), {{QStringLiteral("orderId"), orderNo}});
}

// The id that orderDetailQuery reports for an order number, or empty when the lookup fails. A
// detail query must repeat this id for the full details, as orderDetailNeedsMatchingId shows.
QString idOf(const SimFixture& sim, const QString& orderNo)
{
    return lookup(sim, orderNo).json.value(QStringLiteral("id")).toString();
}

double balanceOf(const SimFixture& sim, const QString& user)
{
    return call(sim.port(), QStringLiteral("gj!accountQuery"), {{QStringLiteral("userName"), user}})
        .json.value(QStringLiteral("balance"))
        .toDouble(-1);
}

// Fills in the demo's values for names written as "@name" in the data tables.
QString resolve(const SimFixture& sim, const QString& value)
{
    // Values without a leading '@' pass through unchanged. This includes empty strings and literal
    // numbers such as "81" or "880000000999999".
    if (!value.startsWith(QLatin1Char('@')))
        return value;
    const QString name = value.mid(1);
    if (name == QLatin1String("shop"))
        return shopId(sim, 0);
    if (name == QLatin1String("shop2"))
        return shopId(sim, 1);
    if (name == QLatin1String("couponOrder"))
        return couponOrder(sim);
    if (name == QLatin1String("customerUser"))
        return customerUser(sim);
    // The md5 names give the hex MD5 of a fixed password, the form that login and password change
    // expect on the wire.
    if (name == QLatin1String("md5:123456"))
        return wire::md5(QStringLiteral("123456"));
    if (name == QLatin1String("md5:654321"))
        return wire::md5(QStringLiteral("654321"));
    if (name == QLatin1String("md5:new"))
        return wire::md5(QStringLiteral("new-secret"));
    // "partner:" is eight characters long, so "@partner:TNHG" looks up the TNHG channel's order.
    if (name.startsWith(QLatin1String("partner:")))
        return partner(sim, name.mid(8));
    // "@id:consumedOrder" first resolves "@consumedOrder" and then asks the server for that
    // order's id. It costs one extra request and gives an empty id if the lookup fails.
    if (name.startsWith(QLatin1String("id:")))
        return idOf(sim, resolve(sim, QLatin1Char('@') + name.mid(3)));
    // Any other name is read from the demo codes, so a misspelled name silently becomes an empty
    // value.
    return code(sim, name);
}

// Reads the list as name, value, name, value. A trailing name without a value is dropped, because
// the loop needs both i and i + 1 in range.
Fields resolve(const SimFixture& sim, const QStringList& pairs)
{
    Fields fields;
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        fields.append({pairs[i], resolve(sim, pairs[i + 1])});
    return fields;
}

// Runs a single-value SQL query directly on the server's store inside a transaction, bypassing
// HTTP, so tests can check what was actually stored. It returns -1 when the query yields no row.
int count(sim::Store& store, const char* sql)
{
    return store.transaction([&] {
        sim::Statement query = store.prepare(sql);
        return query.step() ? static_cast<int>(query.integer(0)) : -1;
    });
}

// The texts of the QR codes in a PNG, read the way the client's code reader reads camera frames.
QStringList qrTexts(const QByteArray& png)
{
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return {};
    // zbar's Y800 format is one grey byte per pixel, so the image is first converted to 8-bit
    // greyscale.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray grey;
    // Only the first width bytes of each scan line are copied. QImage pads scan lines to four-byte
    // boundaries, so copying whole lines would shift the rows of any image whose width is not a
    // multiple of four.
    for (int y = 0; y < image.height(); ++y)
        grey.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    zbar::ImageScanner scanner;
    // Configuring ZBAR_NONE turns the setting on for every symbol type, not just QR.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), "Y800",
                      grey.constData(), static_cast<unsigned long>(grey.size()));
    scanner.scan(frame);
    QStringList texts;
    // Each decoded symbol becomes one string. A picture holding a single code gives a one-element
    // list, which servesItsOwnPictures compares exactly.
    for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol)
        texts << QString::fromStdString(symbol->get_data());
    return texts;
}

// A customer's code back to its payload: base64, AES-128-ECB under the salt's MD5 middle.
QString decipher(const QString& code)
{
    const QByteArray cipher = QByteArray::fromBase64(code.toLatin1());
    // The key is sixteen hex characters taken from position 8 of the salt's 32-character MD5 hex
    // string. Used as Latin-1 bytes, that is exactly sixteen bytes, the size of an AES-128 key.
    const QByteArray key = wire::md5(QStringLiteral("VORTEXPLANE")).mid(8, 16).toLatin1();
    // One spare block of room, because EVP_DecryptUpdate may write up to one block more than its
    // input length.
    QByteArray plain(cipher.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // ECB takes no IV, hence the null pointer. The three calls are chained with &&, so a failure
    // skips the rest. EVP_DecryptFinal_ex also checks the block padding, so a wrong key or damaged
    // text normally fails there.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr)
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &written,
                             reinterpret_cast<const unsigned char*>(cipher.constData()),
                             static_cast<int>(cipher.size()))
            == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + written, &tail) == 1;
    // The context is freed whether or not decryption succeeded.
    EVP_CIPHER_CTX_free(ctx);
    // Only written + tail bytes are real plaintext; the rest of the buffer is the zero fill. A
    // failed decryption yields an empty string.
    return ok ? QString::fromUtf8(plain.left(written + tail)) : QString();
}

}   // namespace

// Each private slot runs as one QtTest test. A slot whose name ends in _data fills the rows that
// its namesake then runs once per row. Each test constructs its own SimFixture and works only
// against it.
class TestSim : public QObject {
    Q_OBJECT

private slots:
    void operationSucceeds_data();
    void operationSucceeds();
    void wrongSignatureRefused_data();
    void wrongSignatureRefused();
    void consumeRefusedByOrderState_data();
    void consumeRefusedByOrderState();
    void secondConsumeRefused_data();
    void secondConsumeRefused();
    void pointsConsumeDeductsSeriesPrice_data();
    void pointsConsumeDeductsSeriesPrice();
    void pointsConsumeRefused_data();
    void pointsConsumeRefused();
    void entitlementIsUsedUp();
    void shopSeesOnlyItsOwnOrders_data();
    void shopSeesOnlyItsOwnOrders();
    void concurrentConsumesSucceedOnce();
    void appointmentDecisions_data();
    void appointmentDecisions();
    void orderListFilters_data();
    void orderListFilters();
    void orderListPagesNewestFirst();
    void orderDetailNeedsMatchingId();
    void passwordChange();
    void feedbackAndRecoveryAreStored();
    void settlementFigures_data();
    void settlementFigures();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void bodyLimit_data();
    void bodyLimit();
    void quotesAndSqlAreData();
    void demoDataCoversTheCodeKinds();
    void servesItsOwnPictures();
    void controlEndpoints();
    void controlResetRestoresTheDemoData();
    void controlEndpointsNeedControl();
    void addingAnOrder_data();
    void addingAnOrder();
    void controlEndpointsOnlyForLoopback();
    void fixtureFaults();
    void refusalsAfterEmptyFaults();
    void damagedBodiesOnTheWire_data();
    void damagedBodiesOnTheWire();
    void qtClientAcceptsReplies();
    void programRunsOnItsOwn();
};

// Each row is one operation: the fields it needs, and the keys its success reply must contain.
// Values starting with "@" are filled in from the demo by resolve(). An empty key list means only
// the result code and envelope are checked.
void TestSim::operationSucceeds_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("replyKeys");

    QTest::newRow("login") << "client!businessUserLogin"
                           << QStringList{"businessUserName", "demo", "businessPassword", "@md5:123456"}
                           << QStringList{"userId", "userName", "codePic"};
    // orderType 5 asks for orders of every status, as orderListFilters shows. An empty querydate
    // puts no date bound on the list.
    QTest::newRow("order list") << "client!businessQueryOrder"
                                << QStringList{"shopId", "@shop", "orderType", "5",        "querydate",
                                               "",       "page",  "1",         "pageSize", "10"}
                                << QStringList{"orders"};
    // A lookup by order number alone, checked here only for the status. With a matching id, the
    // next row expects the full details.
    QTest::newRow("code lookup") << "client!orderDetailQuery" << QStringList{"orderId", "@platformOrder"}
                                 << QStringList{"status"};
    QTest::newRow("order details") << "client!orderDetailQuery"
                                   << QStringList{"orderId", "@consumedOrder", "id", "@id:consumedOrder"}
                                   << QStringList{"status",     "activityName", "relaMerchant", "userName",
                                                  "createTime", "useTime",      "remark"};
    QTest::newRow("source") << "client!source" << QStringList{"orderId", "@partner:QLBKAPP"} << QStringList{"company"};
    QTest::newRow("points balance") << "gj!accountQuery" << QStringList{"userName", "@account1011"}
                                    << QStringList{"balance"};
    QTest::newRow("customer balance") << "gj!accountQuery" << QStringList{"userName", "@customerUser"}
                                      << QStringList{"balance"};
    QTest::newRow("customer services") << "activity!querySourceActivity"
                                       << QStringList{"shopId", "@shop", "userName", "@customerUser"}
                                       << QStringList{"list"};
    // gj!useOrder has two forms. Given activityID and a points account, it charges the account for
    // that service and returns the new order's id and number. Given an empty userName and an
    // orderId, as in the next row, it consumes a coupon order.
    QTest::newRow("points consume") << "gj!useOrder"
                                    << QStringList{"shopId", "@shop", "activityID", "81", "userName", "@account1011"}
                                    << QStringList{"id", "orderId"};
    QTest::newRow("coupon consume") << "gj!useOrder"
                                    << QStringList{"shopId", "@shop", "userName", "", "orderId", "@couponOrder"}
                                    << QStringList{"id"};
    // nc!useOrder takes activityId spelled with a lower-case d, unlike the points consume's
    // activityID.
    QTest::newRow("entitlement consume") << "nc!useOrder" << QStringList{"shopId",        "@shop",      "userName",
                                                                         "@customerUser", "activityId", "81"}
                                         << QStringList{"id", "orderId"};
    QTest::newRow("direct consume") << "client!useOrder" << QStringList{"orderId", "@directOrder", "shopId", "@shop"}
                                    << QStringList{"id"};
    QTest::newRow("platform consume") << "client!useOrder"
                                      << QStringList{"orderId", "@platformOrder", "shopId", "@shop"}
                                      << QStringList{"id"};
    QTest::newRow("partner consume") << "client!useOrder" << QStringList{"orderId", "@partner:PRVMZ", "shopId",
                                                                         "@shop",   "activityId",     "3000"}
                                     << QStringList{"id"};
    // Consumes platformOrder through the same action as the direct consume, this time passing
    // activityID 82 as well.
    QTest::newRow("catalogue consume") << "client!useOrder" << QStringList{"shopId", "@shop",   "activityID",
                                                                           "82",     "orderId", "@platformOrder"}
                                       << QStringList{"id"};
    QTest::newRow("1001 consume") << "client!scanQRCode" << QStringList{"orderId", "@scanOrder1001", "shopId", "@shop"}
                                  << QStringList{"id"};
    QTest::newRow("activities") << "activity!activityListQuery" << QStringList{"page", "1", "pageSize", "50"}
                                << QStringList{"list"};
    QTest::newRow("settlement") << "financial!queryAppShopSettlement"
                                << QStringList{"shopId",  "@shop",    "status", "5", "setStatus", "",
                                               "type",    "",         "code",   "",  "startTime", "20000101",
                                               "endTime", "20991231", "page",   "1", "pageSize",  "1"}
                                << QStringList{"list"};
    // The password change in this row does not disturb the login row, because each row runs on its
    // own fixture.
    QTest::newRow("change password") << "client!changePassword" << QStringList{"shopId",      "@shop",       "password",
                                                                               "@md5:123456", "newPassword", "@md5:new"}
                                     << QStringList{};
    QTest::newRow("find password") << "enterprise!getPasswsord"
                                   << QStringList{"userName", "demo", "mobile", "13800000001"} << QStringList{};
    QTest::newRow("feedback") << "client!suggest" << QStringList{"shopId", "@shop", "suggestion", "扫码很快"}
                              << QStringList{};
    QTest::newRow("appointment") << "order!orderScheduleConfirmed" << QStringList{"orderId", "@pendingAppointment",
                                                                                  "shopId",  "@shop",
                                                                                  "op",      "1",
                                                                                  "remark",  ""}
                                 << QStringList{};
}

// Besides SUCCESS, every reply must come with HTTP 200 and the bare content type "text/plain",
// with no charset, even though its body is JSON.
void TestSim::operationSucceeds()
{
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, replyKeys);
    SimFixture sim;
    const Reply reply = call(sim.port(), action, resolve(sim, fields));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QStringLiteral("text/plain"));
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    for (const QString& key : replyKeys)
        QVERIFY2(reply.json.contains(key), qPrintable(key + " missing in " + reply.body));
    // For rows whose reply is a list under "orders" or "list", the array must also be non-empty.
    // An operation that answers with an empty list therefore does not pass.
    for (const char* key : {"orders", "list"}) {
        if (replyKeys.contains(QLatin1String(key)))
            QVERIFY2(!reply.json.value(QLatin1String(key)).toArray().isEmpty(), key);
    }
}

// Every row signs the request wrongly in one way: a word that belongs to another operation, a
// malformed timestamp, a digest in the wrong letter case, or no digest at all.
void TestSim::wrongSignatureRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QString>("digest");   // empty: the MD5 over word and timestamp

    const QString account = QStringLiteral("@account1011");
    // A login signed over the word of a different operation.
    QTest::newRow("other word") << "client!businessUserLogin"
                                << "businessUserLogin"
                                << "useOrder" << stamp << "";
    // Both this row and the 1001 consume row are signed over their own service name. They are
    // refused because their signing word is "useOrder".
    QTest::newRow("source query over its service") << "activity!querySourceActivity"
                                                   << "querySourceActivity"
                                                   << "querySourceActivity" << stamp << "";
    QTest::newRow("1001 consume over its service") << "client!scanQRCode"
                                                   << "scanQRCode"
                                                   << "scanQRCode" << stamp << "";
    // nc!useOrder signed over "nc", its action prefix, instead of its service.
    QTest::newRow("entitlement consume over nc") << "nc!useOrder"
                                                 << "useOrder"
                                                 << "nc" << stamp << "";
    QTest::newRow("account query over another word") << "gj!accountQuery"
                                                     << "accountQuery"
                                                     << "balance" << stamp << "";
    // Both timestamp rows compute the digest over the malformed value itself, so only the
    // timestamp's shape can cause the refusal.
    QTest::newRow("13-digit timestamp") << "client!source"
                                        << "source"
                                        << "source"
                                        << "2025010109300"
                                        << "";
    QTest::newRow("timestamp with colons") << "client!source"
                                           << "source"
                                           << "source"
                                           << "20250101:09:30"
                                           << "";
    // The digest is correct apart from letter case, so the server's comparison is case-sensitive.
    QTest::newRow("upper-case digest") << "client!source"
                                       << "source"
                                       << "source" << stamp << wire::digest(QStringLiteral("source"), stamp).toUpper();
    // "-" leaves the digest field out of the body entirely.
    QTest::newRow("no digest") << "client!source"
                               << "source"
                               << "source" << stamp << "-";
}

void TestSim::wrongSignatureRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, service);
    QFETCH(QString, word);
    QFETCH(QString, timestamp);
    QFETCH(QString, digest);
    SimFixture sim;
    // The body carries every field a 1001 consume needs, plus shop, user and service. If any row
    // slipped through the signature check, scanOrder1001 would change status. The final lookup,
    // which is itself signed correctly, checks that the status is still 1.
    Fields fields = {{QStringLiteral("service"), service},
                     {QStringLiteral("shopId"), shopId(sim, 0)},
                     {QStringLiteral("orderId"), code(sim, QStringLiteral("scanOrder1001"))},
                     {QStringLiteral("userName"), customerUser(sim)},
                     {QStringLiteral("activityId"), QStringLiteral("81")},
                     {QStringLiteral("timestamp"), timestamp}};
    if (digest != QLatin1String("-"))
        fields.append({QStringLiteral("digest"), digest.isEmpty() ? wire::digest(word, timestamp) : digest});
    const Reply reply = raw(sim.port(), QStringLiteral("POST"), base + action, encode(fields));
    QCOMPARE(reply.status, 200);
    // Signature failures still answer HTTP 200, with ERROR_SIGN and one fixed description for
    // every way the signature can be wrong.
    QCOMPARE(reply.code(), QStringLiteral("ERROR_SIGN"));
    QCOMPARE(reply.desc(), QStringLiteral("签名错误"));
    // Nothing was consumed.
    QCOMPARE(lookup(sim, code(sim, QStringLiteral("scanOrder1001"))).json.value(QStringLiteral("status")).toInt(), 1);
}

// Each row names an order whose state forbids consuming it, and the exact description the refusal
// must carry. The unknown order is a literal number with no '@', so resolve() passes it through
// unchanged.
void TestSim::consumeRefusedByOrderState_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("desc");
    QTest::newRow("consumed") << "@consumedOrder"
                              << "该订单已消费";
    QTest::newRow("refused") << "@refusedOrder"
                             << "该预约已被拒绝";
    QTest::newRow("expired") << "@expiredOrder"
                             << "该订单已失效";
    QTest::newRow("cancelled") << "@cancelledOrder"
                               << "该订单已取消";
    QTest::newRow("unknown") << "880000000999999"
                             << "订单不存在";
}

void TestSim::consumeRefusedByOrderState()
{
    QFETCH(QString, order);
    QFETCH(QString, desc);
    SimFixture sim;
    const Reply reply
        = call(sim.port(), QStringLiteral("client!useOrder"), resolve(sim, {"orderId", order, "shopId", "@shop"}));
    // Only the description is compared exactly; the result code just has to be something other
    // than SUCCESS.
    QVERIFY(reply.code() != QLatin1String("SUCCESS"));
    QCOMPARE(reply.desc(), desc);
}

// One row per consume path: the action, its fields, and the order it consumes, which the test
// reads back afterwards.
void TestSim::secondConsumeRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("order");
    QTest::newRow("direct") << "client!useOrder" << QStringList{"orderId", "@directOrder", "shopId", "@shop"}
                            << "@directOrder";
    QTest::newRow("partner") << "client!useOrder"
                             << QStringList{"orderId", "@partner:TNHG", "shopId", "@shop", "activityId", "81"}
                             << "@partner:TNHG";
    QTest::newRow("1001") << "client!scanQRCode" << QStringList{"orderId", "@scanOrder1001", "shopId", "@shop"}
                          << "@scanOrder1001";
    QTest::newRow("coupon") << "gj!useOrder"
                            << QStringList{"shopId", "@shop", "userName", "", "orderId", "@couponOrder"}
                            << "@couponOrder";
}

void TestSim::secondConsumeRefused()
{
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QString, order);
    SimFixture sim;
    const Reply first = call(sim.port(), action, resolve(sim, fields));
    // The first consume must report the order's existing id, the same one a plain lookup returns,
    // rather than creating a new order.
    QCOMPARE(first.code(), QStringLiteral("SUCCESS"));
    const QString orderNo = resolve(sim, order);
    QCOMPARE(first.json.value(QStringLiteral("id")).toString(), idOf(sim, orderNo));

    // The identical request sent again must be refused as used, whichever path consumed the order.
    const Reply second = call(sim.port(), action, resolve(sim, fields));
    QCOMPARE(second.code(), QStringLiteral("ERROR_ORDER_USED"));
    QCOMPARE(second.desc(), QStringLiteral("该订单已消费"));

    // The consume is on record: status, time and shop.
    const Reply detail = call(sim.port(), QStringLiteral("client!orderDetailQuery"),
                              {{QStringLiteral("orderId"), orderNo},
                               {QStringLiteral("id"), first.json.value(QStringLiteral("id")).toString()}});
    // Status 5 is the consumed status. useTime must now be filled, and relaMerchant must be the
    // consuming shop's userName as the demo lists it.
    QCOMPARE(detail.json.value(QStringLiteral("status")).toInt(), 5);
    QVERIFY(!detail.json.value(QStringLiteral("useTime")).toString().isEmpty());
    QCOMPARE(detail.json.value(QStringLiteral("relaMerchant")).toString(),
             sim.demo()
                 .value(QStringLiteral("shops"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("userName"))
                 .toString());
}

// Lists, per service code, the price charged to a 1011 account and to a 1012 account. A price of
// -1 marks a service that kind of account does not offer. Rows are added only for prices of zero
// or more, which gives fourteen rows named like "1011 81".
void TestSim::pointsConsumeDeductsSeriesPrice_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("service");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("name");
    const struct {
        const char* service;
        double p1011;
        double p1012;
        const char* name;
    } table[] = {
        {"81", 30.5, 33, "洗车(小车)"},       {"3021", 118, -1, "汽车桑拿"},        {"4102", -1, 118, "臭氧杀菌"},
        {"82", 95, 125, "普通打蜡(小车)"},    {"3023", 338, 338, "机器抛光(小车)"}, {"3000", 38, 40, "洗车(大车)"},
        {"3020", 115, 145, "普通打蜡(大车)"}, {"3024", 428, 428, "机器抛光(大车)"},
    };
    for (const auto& row : table) {
        if (row.p1011 >= 0)
            QTest::addRow("1011 %s", row.service) << "@account1011" << row.service << row.p1011 << row.name;
        if (row.p1012 >= 0)
            QTest::addRow("1012 %s", row.service) << "@account1012" << row.service << row.p1012 << row.name;
    }
}

void TestSim::pointsConsumeDeductsSeriesPrice()
{
    QFETCH(QString, account);
    QFETCH(QString, service);
    QFETCH(double, price);
    QFETCH(QString, name);
    SimFixture sim;
    const QString number = resolve(sim, account);
    // The balance is read before the consume so that only the difference is checked. For the row
    // "1011 81", a balance b must become b - 30.5.
    const double before = balanceOf(sim, number);
    const Reply reply = call(sim.port(), QStringLiteral("gj!useOrder"),
                             resolve(sim, {"shopId", "@shop", "activityID", service, "userName", account}));
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    QCOMPARE(balanceOf(sim, number), before - price);

    // The consume made a consumed order of that service, shown in the shop's list first.
    const QString orderNo = reply.json.value(QStringLiteral("orderId")).toString();
    // The consume created a new order. Its full details need the reply's id as well as its number.
    const Reply detail = call(sim.port(), QStringLiteral("client!orderDetailQuery"),
                              {{QStringLiteral("orderId"), orderNo},
                               {QStringLiteral("id"), reply.json.value(QStringLiteral("id")).toString()}});
    QCOMPARE(detail.code(), QStringLiteral("SUCCESS"));
    QCOMPARE(detail.json.value(QStringLiteral("status")).toInt(), 5);
    QCOMPARE(detail.json.value(QStringLiteral("activityName")).toString(), name);
    QCOMPARE(detail.json.value(QStringLiteral("userName")).toString(), number);
    // With orderType 5 and no date, the newest order comes first, so the order just created must
    // head the first shop's list.
    const Reply list
        = call(sim.port(), QStringLiteral("client!businessQueryOrder"),
               resolve(sim, {"shopId", "@shop", "orderType", "5", "querydate", "", "page", "1", "pageSize", "10"}));
    QCOMPARE(list.json.value(QStringLiteral("orders"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("orderId"))
                 .toString(),
             orderNo);
}

// Each row must be refused with its description and must leave the balance as it was. The unknown
// account has 16 characters and the 1011 prefix, so only its absence from the store can reject it.
void TestSim::pointsConsumeRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("desc");
    QTest::newRow("empty account") << "@account1011Empty"
                                   << "81"
                                   << "余额不足";
    QTest::newRow("sauna for 1012") << "@account1012"
                                    << "3021"
                                    << "该账户不支持此服务";
    QTest::newRow("ozone for 1011") << "@account1011"
                                    << "4102"
                                    << "该账户不支持此服务";
    QTest::newRow("unknown code") << "@account1011"
                                  << "9999"
                                  << "该账户不支持此服务";
    QTest::newRow("unknown account") << "1011999999999999"
                                     << "81"
                                     << "账户不存在";
}

void TestSim::pointsConsumeRefused()
{
    QFETCH(QString, account);
    QFETCH(QString, service);
    QFETCH(QString, desc);
    SimFixture sim;
    const QString number = resolve(sim, account);
    const double before = balanceOf(sim, number);
    const Reply reply = call(sim.port(), QStringLiteral("gj!useOrder"),
                             resolve(sim, {"shopId", "@shop", "activityID", service, "userName", account}));
    QCOMPARE(reply.desc(), desc);
    // For the unknown account, both balance reads give -1 from balanceOf, so this comparison holds
    // there too.
    QCOMPARE(balanceOf(sim, number), before);
}

// services() maps each of the customer's activityIds at the first shop to its type. Type 0 means
// uses remain and type 1 means used up. Service 82 starts at 0, one nc!useOrder turns it to 1, and
// a second consume is refused with ERROR_NO_RESOURCE and its description.
void TestSim::entitlementIsUsedUp()
{
    SimFixture sim;
    const QString user = customerUser(sim);
    auto services = [&] {
        QMap<QString, int> types;
        const Reply reply = call(sim.port(), QStringLiteral("activity!querySourceActivity"),
                                 resolve(sim, {"shopId", "@shop", "userName", "@customerUser"}));
        for (const QJsonValue& item : reply.json.value(QStringLiteral("list")).toArray())
            types[item[QStringLiteral("activityId")].toString()] = item[QStringLiteral("type")].toInt();
        return types;
    };
    QCOMPARE(services().value(QStringLiteral("82")), 0);
    const Fields consume = resolve(sim, {"shopId", "@shop", "userName", "@customerUser", "activityId", "82"});
    QCOMPARE(call(sim.port(), QStringLiteral("nc!useOrder"), consume).code(), QStringLiteral("SUCCESS"));
    QCOMPARE(services().value(QStringLiteral("82")), 1);
    const Reply again = call(sim.port(), QStringLiteral("nc!useOrder"), consume);
    QCOMPARE(again.code(), QStringLiteral("ERROR_NO_RESOURCE"));
    QCOMPARE(again.desc(), QStringLiteral("该服务已无剩余次数"));

    // The second shop offers this customer only its own services.
    const Reply other = call(sim.port(), QStringLiteral("nc!useOrder"),
                             resolve(sim, {"shopId", "@shop2", "userName", "@customerUser", "activityId", "3000"}));
    // Service 3000 is not among the services the second shop offers this customer, so the consume
    // there is refused with ERROR_SERVICE.
    QCOMPARE(other.code(), QStringLiteral("ERROR_SERVICE"));
    QVERIFY(user.size() > 0);
}

// Each row is an action by a shop that does not own the order. The order column names the order
// whose status must not change.
void TestSim::shopSeesOnlyItsOwnOrders_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("order");   // must stay in its status
    QTest::newRow("consume") << "client!useOrder" << QStringList{"orderId", "@platformOrder", "shopId", "@shop2"}
                             << "@platformOrder";
    QTest::newRow("1001 consume") << "client!scanQRCode" << QStringList{"orderId", "@scanOrder1001", "shopId", "@shop2"}
                                  << "@scanOrder1001";
    QTest::newRow("coupon consume") << "gj!useOrder"
                                    << QStringList{"shopId", "@shop2", "userName", "", "orderId", "@couponOrder"}
                                    << "@couponOrder";
    QTest::newRow("partner consume") << "client!useOrder" << QStringList{"orderId", "@partner:WKDLAPP", "shopId",
                                                                         "@shop2",  "activityId",       "81"}
                                     << "@partner:WKDLAPP";
    QTest::newRow("confirm") << "order!orderScheduleConfirmed"
                             << QStringList{"orderId", "@pendingAppointment", "shopId", "@shop2", "op", "1", "remark",
                                            ""}
                             << "@pendingAppointment";
    QTest::newRow("refuse") << "order!orderScheduleConfirmed"
                            << QStringList{"orderId", "@pendingAppointment", "shopId", "@shop2", "op", "2", "remark",
                                           "满了"}
                            << "@pendingAppointment";
    // The reverse case: the first shop tries to consume the second shop's order.
    QTest::newRow("other way round") << "client!useOrder"
                                     << QStringList{"orderId", "@otherShopOrder", "shopId", "@shop"}
                                     << "@otherShopOrder";
}

void TestSim::shopSeesOnlyItsOwnOrders()
{
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QString, order);
    SimFixture sim;
    const QString orderNo = resolve(sim, order);
    // The status is read first, so the check afterwards holds whatever status the order started
    // in: 1 for the open orders, 2 for the pending appointment.
    const int before = lookup(sim, orderNo).json.value(QStringLiteral("status")).toInt();
    const Reply reply = call(sim.port(), action, resolve(sim, fields));
    QCOMPARE(reply.code(), QStringLiteral("ERROR_ORDER_SHOP"));
    QCOMPARE(reply.desc(), QStringLiteral("该订单不属于本店"));
    QCOMPARE(lookup(sim, orderNo).json.value(QStringLiteral("status")).toInt(), before);

    // Neither shop's list shows the other's orders.
    for (int shop = 0; shop < 2; ++shop) {
        // A pageSize of 100 covers every order of a shop. orderListPagesNewestFirst shows that the
        // first shop's list fits within four pages of ten.
        const Reply list = call(sim.port(), QStringLiteral("client!businessQueryOrder"),
                                {{QStringLiteral("shopId"), shopId(sim, shop)},
                                 {QStringLiteral("orderType"), QStringLiteral("5")},
                                 {QStringLiteral("querydate"), QString()},
                                 {QStringLiteral("page"), QStringLiteral("1")},
                                 {QStringLiteral("pageSize"), QStringLiteral("100")}});
        QStringList numbers;
        for (const QJsonValue& item : list.json.value(QStringLiteral("orders")).toArray())
            numbers << item[QStringLiteral("orderId")].toString();
        QVERIFY(!numbers.isEmpty());
        // platformOrder belongs to the first shop and otherShopOrder to the second, so each must
        // appear in exactly one of the two lists.
        QCOMPARE(numbers.contains(code(sim, QStringLiteral("platformOrder"))), shop == 0);
        QCOMPARE(numbers.contains(code(sim, QStringLiteral("otherShopOrder"))), shop == 1);
    }
}

// Twenty threads post the same signed consume at once. Exactly one may succeed and the other
// nineteen must be refused as used, so the server has to check and mark the order as one step. The
// second half does the same with a points account, showing that the balance check and the
// deduction do not interleave either.
void TestSim::concurrentConsumesSucceedOnce()
{
    SimFixture sim;
    // The body is encoded once and shared read-only by every thread. Its word "useOrder" is the
    // one op() gives for client!useOrder.
    const QByteArray body = encode({{QStringLiteral("service"), QStringLiteral("useOrder")},
                                    {QStringLiteral("orderId"), code(sim, QStringLiteral("platformOrder"))},
                                    {QStringLiteral("shopId"), shopId(sim, 0)},
                                    {QStringLiteral("timestamp"), stamp},
                                    {QStringLiteral("digest"), wire::digest(QStringLiteral("useOrder"), stamp)}});
    // The counters are atomic because up to twenty threads increment them at the same time.
    std::atomic<int> succeeded{0};
    std::atomic<int> refusedAsUsed{0};
    std::atomic<int> other{0};
    std::vector<std::thread> threads;
    // The port is copied out first, so the threads use a plain int instead of calling into the
    // fixture.
    const int port = sim.port();
    for (int i = 0; i < 20; ++i) {
        threads.emplace_back([&] {
            const Reply reply = raw(port, QStringLiteral("POST"), base + QStringLiteral("client!useOrder"), body);
            if (reply.code() == QLatin1String("SUCCESS"))
                ++succeeded;
            else if (reply.code() == QLatin1String("ERROR_ORDER_USED"))
                ++refusedAsUsed;
            else {
                // Any other outcome, for example status 0 after a timeout, is logged with its body
                // and counted, so the final check catches it.
                qWarning() << "odd reply" << reply.status << reply.body;
                ++other;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(succeeded.load(), 1);
    QCOMPARE(refusedAsUsed.load(), 19);
    QCOMPARE(other.load(), 0);

    // Twenty points consumes of 30.5 from 500 leave 500 - 16 × 30.5 = 12 and refuse four.
    const QByteArray points = encode({{QStringLiteral("service"), QStringLiteral("useOrder")},
                                      {QStringLiteral("shopId"), shopId(sim, 0)},
                                      {QStringLiteral("activityID"), QStringLiteral("81")},
                                      {QStringLiteral("userName"), code(sim, QStringLiteral("account1011"))},
                                      {QStringLiteral("timestamp"), stamp},
                                      {QStringLiteral("digest"), wire::digest(QStringLiteral("useOrder"), stamp)}});
    // succeeded is reused for the second batch. threads is cleared only after every thread of the
    // first batch has been joined.
    succeeded = 0;
    std::atomic<int> short_{0};
    threads.clear();
    for (int i = 0; i < 20; ++i) {
        threads.emplace_back([&] {
            const Reply reply = raw(port, QStringLiteral("POST"), base + QStringLiteral("gj!useOrder"), points);
            // Replies that are neither a success nor the shortfall refusal are only logged, not
            // counted, so they show up as missing from the two totals below.
            if (reply.code() == QLatin1String("SUCCESS"))
                ++succeeded;
            else if (reply.desc() == QStringLiteral("余额不足"))
                ++short_;
            else
                qWarning() << "odd reply" << reply.status << reply.body;
        });
    }
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(succeeded.load(), 16);
    QCOMPARE(short_.load(), 4);
    QCOMPARE(balanceOf(sim, code(sim, QStringLiteral("account1011"))), 12.0);
}

// op 1 confirms: status goes from 2 to 3 and the seeded remark stays. op 2 refuses: status becomes
// 4 and the remark is replaced by the reason. A refusal needs a non-empty reason, and a single
// blank counts because it is stored as sent. Failed rows leave the order unchanged: status 2 with
// the seeded remark for the pending appointment, or the original status and an empty remark for
// orders not awaiting a decision.
void TestSim::appointmentDecisions_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("resultCode");
    QTest::addColumn<int>("statusAfter");
    QTest::addColumn<QString>("remarkAfter");
    QTest::newRow("confirm") << "@pendingAppointment"
                             << "1"
                             << ""
                             << "SUCCESS" << 3 << "希望上午到店";
    QTest::newRow("refuse") << "@pendingAppointment"
                            << "2"
                            << "当天已约满"
                            << "SUCCESS" << 4 << "当天已约满";
    QTest::newRow("refuse with a blank") << "@pendingAppointment"
                                         << "2"
                                         << " "
                                         << "SUCCESS" << 4 << " ";
    QTest::newRow("refuse without reason") << "@pendingAppointment"
                                           << "2"
                                           << ""
                                           << "ERROR_PARAM" << 2 << "希望上午到店";
    QTest::newRow("unknown decision") << "@pendingAppointment"
                                      << "3"
                                      << ""
                                      << "ERROR_PARAM" << 2 << "希望上午到店";
    QTest::newRow("not awaiting") << "@platformOrder"
                                  << "1"
                                  << ""
                                  << "ERROR_ORDER_STATUS" << 1 << "";
    QTest::newRow("refuse consumed") << "@consumedOrder"
                                     << "2"
                                     << "晚了"
                                     << "ERROR_ORDER_STATUS" << 5 << "";
}

void TestSim::appointmentDecisions()
{
    QFETCH(QString, order);
    QFETCH(QString, op);
    QFETCH(QString, remark);
    QFETCH(QString, resultCode);
    QFETCH(int, statusAfter);
    QFETCH(QString, remarkAfter);
    SimFixture sim;
    const Reply reply = call(sim.port(), QStringLiteral("order!orderScheduleConfirmed"),
                             resolve(sim, {"orderId", order, "shopId", "@shop", "op", op, "remark", remark}));
    // Every outcome, success or refusal, must carry a description. The detail lookup then shows
    // what, if anything, the decision changed.
    QCOMPARE(reply.code(), resultCode);
    QVERIFY(!reply.desc().isEmpty());
    const Reply detail = lookup(sim, resolve(sim, order));
    QCOMPARE(detail.json.value(QStringLiteral("status")).toInt(), statusAfter);
    QCOMPARE(detail.json.value(QStringLiteral("remark")).toString(), remarkAfter);
}

// orderType 5 lists every status from 1 to 7. orderType 7 lists both 6 and 7, so expired and
// cancelled orders share one filter. Every other type lists only its own status.
void TestSim::orderListFilters_data()
{
    QTest::addColumn<QString>("orderType");
    QTest::addColumn<QList<int>>("statuses");
    QTest::newRow("all") << "5" << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("awaiting confirmation") << "2" << QList<int>{2};
    QTest::newRow("to serve") << "3" << QList<int>{3};
    QTest::newRow("refused") << "4" << QList<int>{4};
    QTest::newRow("cancelled") << "7" << QList<int>{6, 7};
}

void TestSim::orderListFilters()
{
    QFETCH(QString, orderType);
    QFETCH(QList<int>, statuses);
    SimFixture sim;
    const Reply reply = call(
        sim.port(), QStringLiteral("client!businessQueryOrder"),
        resolve(sim, {"shopId", "@shop", "orderType", orderType, "querydate", "", "page", "1", "pageSize", "100"}));
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    QSet<int> seen;
    for (const QJsonValue& item : reply.json.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject order = item.toObject();
        // Every listed order must carry all six of these keys, whatever the filter.
        for (const char* key : {"orderId", "id", "userName", "date", "activityName", "orderStatus"})
            QVERIFY2(order.contains(QLatin1String(key)), key);
        // An order of a status outside the row's list fails here. The comparison of seen below
        // catches a status that is missing from the list.
        QVERIFY(statuses.contains(order.value(QStringLiteral("orderStatus")).toInt()));
        seen.insert(order.value(QStringLiteral("orderStatus")).toInt());
    }
    // The demo has orders of every status.
    QCOMPARE(seen, QSet<int>(statuses.begin(), statuses.end()));
    // The unfiltered list of the first shop must hold at least 25 orders.
    if (orderType == QLatin1String("5"))
        QVERIFY(reply.json.value(QStringLiteral("orders")).toArray().size() >= 25);
}

void TestSim::orderListPagesNewestFirst()
{
    SimFixture sim;
    // Fetches one page of the first shop's unfiltered list, with an optional yyyyMMdd start day.
    auto page = [&](const QString& number, const QString& size, const QString& date = QString()) {
        return call(sim.port(), QStringLiteral("client!businessQueryOrder"),
                    resolve(sim,
                            {"shopId", "@shop", "orderType", "5", "querydate", date, "page", number, "pageSize", size}))
            .json.value(QStringLiteral("orders"))
            .toArray();
    };
    // Four pages of ten joined together must equal one page of 100. So paging neither drops nor
    // repeats orders, and the shop has at most 40 orders. Page 99 lies past the end and gives an
    // empty list rather than an error.
    const QJsonArray all = page(QStringLiteral("1"), QStringLiteral("100"));
    QJsonArray paged;
    for (int n = 1; n <= 4; ++n)
        for (const QJsonValue& item : page(QString::number(n), QStringLiteral("10")))
            paged.append(item);
    QCOMPARE(paged, all);
    QVERIFY(page(QStringLiteral("99"), QStringLiteral("10")).isEmpty());
    // Dates are compared as text, which sorts correctly because they begin with the year. Equal
    // dates next to each other are allowed.
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1][QStringLiteral("date")].toString() >= all[i][QStringLiteral("date")].toString());

    // From a day on: the orders made on or after it, here today's.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // querydate takes yyyyMMdd, while replies show the day in ISO form, as the startsWith check
    // below relies on.
    const QJsonArray fromToday = page(QStringLiteral("1"), QStringLiteral("100"), today);
    QVERIFY(!fromToday.isEmpty());
    QVERIFY(fromToday.size() < all.size());
    for (const QJsonValue& item : fromToday)
        QVERIFY(item[QStringLiteral("date")].toString().startsWith(QDate::currentDate().toString(Qt::ISODate)));
    // A start day in the far future yields an empty list, not an error.
    QVERIFY(page(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("20991231")).isEmpty());
}

// A detail query with an id must match both number and id. Another order's id gives "not found", a
// non-numeric id gives ERROR_PARAM, and only the order's own id returns its details.
void TestSim::orderDetailNeedsMatchingId()
{
    SimFixture sim;
    const QString consumed = code(sim, QStringLiteral("consumedOrder"));
    const QString otherId = idOf(sim, code(sim, QStringLiteral("platformOrder")));
    const Reply wrong = call(sim.port(), QStringLiteral("client!orderDetailQuery"),
                             {{QStringLiteral("orderId"), consumed}, {QStringLiteral("id"), otherId}});
    QCOMPARE(wrong.desc(), QStringLiteral("订单不存在"));
    const Reply notNumber
        = call(sim.port(), QStringLiteral("client!orderDetailQuery"),
               {{QStringLiteral("orderId"), consumed}, {QStringLiteral("id"), QStringLiteral("abc")}});
    QCOMPARE(notNumber.code(), QStringLiteral("ERROR_PARAM"));
    const Reply right = call(sim.port(), QStringLiteral("client!orderDetailQuery"),
                             {{QStringLiteral("orderId"), consumed}, {QStringLiteral("id"), idOf(sim, consumed)}});
    QCOMPARE(right.code(), QStringLiteral("SUCCESS"));
    QCOMPARE(right.json.value(QStringLiteral("status")).toInt(), 5);
    QCOMPARE(right.json.value(QStringLiteral("orderId")).toString(), consumed);
}

void TestSim::passwordChange()
{
    SimFixture sim;
    // Logs in as the first shop's account "demo", sending the MD5 of the given password.
    auto login = [&](const QString& password) {
        return call(sim.port(), QStringLiteral("client!businessUserLogin"),
                    {{QStringLiteral("businessUserName"), QStringLiteral("demo")},
                     {QStringLiteral("businessPassword"), wire::md5(password)}});
    };
    QCOMPARE(login(QStringLiteral("123456")).code(), QStringLiteral("SUCCESS"));
    // A wrong old password is refused with its own description, and nothing changes.
    const Reply wrongOld
        = call(sim.port(), QStringLiteral("client!changePassword"),
               resolve(sim, {"shopId", "@shop", "password", "@md5:654321", "newPassword", "@md5:new"}));
    QCOMPARE(wrongOld.desc(), QStringLiteral("原密码错误"));
    // The new password is sent in plain text instead of as an MD5 and is refused with ERROR_PARAM.
    const Reply plain = call(sim.port(), QStringLiteral("client!changePassword"),
                             resolve(sim, {"shopId", "@shop", "password", "@md5:123456", "newPassword", "new-secret"}));
    QCOMPARE(plain.code(), QStringLiteral("ERROR_PARAM"));
    const Reply changed = call(sim.port(), QStringLiteral("client!changePassword"),
                               resolve(sim, {"shopId", "@shop", "password", "@md5:123456", "newPassword", "@md5:new"}));
    QCOMPARE(changed.code(), QStringLiteral("SUCCESS"));
    // After the change, the old password fails with ERROR_LOGIN and the new one works.
    const Reply old = login(QStringLiteral("123456"));
    QCOMPARE(old.code(), QStringLiteral("ERROR_LOGIN"));
    QCOMPARE(old.desc(), QStringLiteral("账号或密码错误"));
    QCOMPARE(login(QStringLiteral("new-secret")).code(), QStringLiteral("SUCCESS"));
    // Only the MD5 is kept.
    QCOMPARE(count(sim.server().store(), "SELECT count(*) FROM shops WHERE password_md5 = 'new-secret'"), 0);
    // The plain password is no password.
    const Reply plainLogin = call(sim.port(), QStringLiteral("client!businessUserLogin"),
                                  {{QStringLiteral("businessUserName"), QStringLiteral("demo2")},
                                   {QStringLiteral("businessPassword"), QStringLiteral("654321")}});
    // demo2's real password sent without hashing is refused, so login matches only the MD5 form.
    QCOMPARE(plainLogin.code(), QStringLiteral("ERROR_LOGIN"));
}

void TestSim::feedbackAndRecoveryAreStored()
{
    SimFixture sim;
    // A non-empty suggestion is accepted, and an empty one is refused. The count below reads the
    // store directly, with 10001 taken as the first shop's id, the same number addingAnOrder posts
    // for that shop.
    QCOMPARE(call(sim.port(), QStringLiteral("client!suggest"),
                  resolve(sim, {"shopId", "@shop", "suggestion", "希望增加夜间模式"}))
                 .code(),
             QStringLiteral("SUCCESS"));
    QCOMPARE(
        call(sim.port(), QStringLiteral("client!suggest"), resolve(sim, {"shopId", "@shop", "suggestion", ""})).code(),
        QStringLiteral("ERROR_PARAM"));
    QCOMPARE(count(sim.server().store(),
                   "SELECT count(*) FROM feedback WHERE suggestion = '希望增加夜间模式' AND shop_id = 10001"),
             1);

    // A wrong mobile for the account is refused and leaves the outbox empty. The right pair adds
    // exactly one outbox row for that account and number.
    const Reply wrongMobile = call(sim.port(), QStringLiteral("enterprise!getPasswsord"),
                                   {{QStringLiteral("userName"), QStringLiteral("demo")},
                                    {QStringLiteral("mobile"), QStringLiteral("13800000002")}});
    QCOMPARE(wrongMobile.desc(), QStringLiteral("用户名或手机号不正确"));
    QCOMPARE(count(sim.server().store(), "SELECT count(*) FROM outbox"), 0);
    QCOMPARE(call(sim.port(), QStringLiteral("enterprise!getPasswsord"),
                  {{QStringLiteral("userName"), QStringLiteral("demo")},
                   {QStringLiteral("mobile"), QStringLiteral("13800000001")}})
                 .code(),
             QStringLiteral("SUCCESS"));
    QCOMPARE(
        count(sim.server().store(), "SELECT count(*) FROM outbox WHERE account = 'demo' AND mobile = '13800000001'"),
        1);
}

void TestSim::settlementFigures_data()
{
    QTest::addColumn<QString>("setStatus");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    // Each row's condition is appended after AND in settlementFigures. "1" adds no condition. The
    // aliases o and a refer to orders and activities in that query.
    QTest::addColumn<QString>("where");   // the same figures counted straight from the store
    QTest::newRow("all") << ""
                         << ""
                         << ""
                         << "1";
    QTest::newRow("settled") << "1"
                             << ""
                             << ""
                             << "o.settled = 1";
    QTest::newRow("unsettled") << "0"
                               << ""
                               << ""
                               << "o.settled = 0";
    QTest::newRow("platform activities") << ""
                                         << "1"
                                         << ""
                                         << "a.type = '1'";
    QTest::newRow("one activity") << ""
                                  << "1"
                                  << "A002"
                                  << "a.code = 'A002'";
    QTest::newRow("points, unsettled") << "0"
                                       << "2"
                                       << "B001"
                                       << "a.code = 'B001' AND o.settled = 0";
}

void TestSim::settlementFigures()
{
    QFETCH(QString, setStatus);
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, where);
    SimFixture sim;
    // Today's consume counts too.
    QCOMPARE(call(sim.port(), QStringLiteral("gj!useOrder"),
                  resolve(sim, {"shopId", "@shop", "activityID", "81", "userName", "@account1012"}))
                 .code(),
             QStringLiteral("SUCCESS"));
    // The range requested is the last ten days up to and including today.
    const QDate today = QDate::currentDate();
    const Reply reply = call(sim.port(), QStringLiteral("financial!queryAppShopSettlement"),
                             resolve(sim,
                                     {"shopId", "@shop", "status", "5", "setStatus", setStatus, "type", type, "code",
                                      code, "startTime", today.addDays(-10).toString("yyyyMMdd"), "endTime",
                                      today.toString("yyyyMMdd"), "page", "1", "pageSize", "1"}));
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    int total = 0;
    QSet<QString> names;
    // Each returned name appears once with a positive count. The counts must add up to the number
    // of consumed orders the store holds for the first shop under the same filter.
    for (const QJsonValue& item : reply.json.value(QStringLiteral("list")).toArray()) {
        QVERIFY(!item[QStringLiteral("name")].toString().isEmpty());
        QVERIFY(item[QStringLiteral("count")].toInt() > 0);
        QVERIFY(!names.contains(item[QStringLiteral("name")].toString()));
        names.insert(item[QStringLiteral("name")].toString());
        total += item[QStringLiteral("count")].toInt();
    }
    // The store query has no date bound. The totals agree only because every demo order lies
    // within the last ten days, which demoDataCoversTheCodeKinds checks.
    const QByteArray sql = "SELECT count(*) FROM orders o JOIN activities a ON a.id = o.activity_id "
                           "WHERE o.shop_id = 10001 AND o.status = 5 AND "
        + where.toUtf8();
    const int expected = count(sim.server().store(), sql.constData());
    // Requiring a non-zero count stops a row from passing with zero on both sides.
    QVERIFY(expected > 0);
    QCOMPARE(total, expected);

    // Nothing before the demo's first order; a reversed range is empty, not an error.
    for (const auto& [from, to] : {std::pair{QStringLiteral("20000101"), QStringLiteral("20000131")},
                                   std::pair{today.toString("yyyyMMdd"), today.addDays(-3).toString("yyyyMMdd")}}) {
        const Reply empty
            = call(sim.port(), QStringLiteral("financial!queryAppShopSettlement"),
                   resolve(sim,
                           {"shopId", "@shop", "status", "5", "setStatus", setStatus, "type", type, "code", code,
                            "startTime", from, "endTime", to, "page", "1", "pageSize", "1"}));
        // Both ranges must succeed with an empty list: one lies before any order, and the other
        // runs backwards from today.
        QCOMPARE(empty.code(), QStringLiteral("SUCCESS"));
        QVERIFY(empty.json.value(QStringLiteral("list")).toArray().isEmpty());
    }
}

void TestSim::badInputIsRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    // The field the server must name in the reply's "field" key.
    QTest::addColumn<QString>("field");
    QTest::newRow("missing shop") << "client!useOrder" << QStringList{"orderId", "@platformOrder"} << "shopId";
    QTest::newRow("empty order") << "client!useOrder" << QStringList{"orderId", "", "shopId", "@shop"} << "orderId";
    // Text around a number does not count as the number.
    QTest::newRow("shop not a number") << "client!useOrder"
                                       << QStringList{"orderId", "@platformOrder", "shopId", "10001 OR 1=1"}
                                       << "shopId";
    QTest::newRow("page not a number") << "client!businessQueryOrder"
                                       << QStringList{"shopId", "@shop", "orderType", "5",        "querydate",
                                                      "",       "page",  "one",       "pageSize", "10"}
                                       << "page";
    QTest::newRow("page zero") << "client!businessQueryOrder"
                               << QStringList{"shopId", "@shop", "orderType", "5",        "querydate",
                                              "",       "page",  "0",         "pageSize", "10"}
                               << "page";
    // Eleven digits, more than a 32-bit int can hold, must be refused rather than wrapped.
    QTest::newRow("huge page size") << "client!businessQueryOrder"
                                    << QStringList{"shopId", "@shop", "orderType", "5",        "querydate",
                                                   "",       "page",  "1",         "pageSize", "99999999999"}
                                    << "pageSize";
    QTest::newRow("unknown order type") << "client!businessQueryOrder"
                                        << QStringList{"shopId", "@shop", "orderType", "x",        "querydate",
                                                       "",       "page",  "1",         "pageSize", "10"}
                                        << "orderType";
    // A day that does not exist in that month.
    QTest::newRow("bad query date") << "client!businessQueryOrder"
                                    << QStringList{"shopId",   "@shop", "orderType", "5",        "querydate",
                                                   "20250230", "page",  "1",         "pageSize", "10"}
                                    << "querydate";
    QTest::newRow("bad start date") << "financial!queryAppShopSettlement"
                                    << QStringList{"shopId",  "@shop",    "status", "5", "setStatus", "",
                                                   "type",    "",         "code",   "",  "startTime", "2025年01月01日",
                                                   "endTime", "20250101", "page",   "1", "pageSize",  "1"}
                                    << "startTime";
    QTest::newRow("bad settlement status")
        << "financial!queryAppShopSettlement"
        << QStringList{"shopId", "@shop",     "status",   "5",       "setStatus", "2",    "type", "",         "code",
                       "",       "startTime", "20250101", "endTime", "20250101",  "page", "1",    "pageSize", "1"}
        << "setStatus";
    // A partner order with a service that is not allowed for it is refused on activityId.
    QTest::newRow("partner service not a wash")
        << "client!useOrder" << QStringList{"orderId", "@partner:QLBKAPP", "shopId", "@shop", "activityId", "82"}
        << "activityId";
    QTest::newRow("unknown shop") << "client!useOrder" << QStringList{"orderId", "@platformOrder", "shopId", "999"}
                                  << "shopId";
    QTest::newRow("unknown customer") << "activity!querySourceActivity"
                                      << QStringList{"shopId", "@shop", "userName", "nobody"} << "userName";
}

// Refusals keep HTTP 200 and put an ERROR_ code, a description and the offending field in the
// JSON. Afterwards platformOrder must still be open, so no row changed anything before being
// refused.
void TestSim::badInputIsRefused()
{
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QString, field);
    SimFixture sim;
    const Reply reply = call(sim.port(), action, resolve(sim, fields));
    QCOMPARE(reply.status, 200);
    QVERIFY2(reply.code().startsWith(QLatin1String("ERROR_")), reply.body.constData());
    QVERIFY(!reply.desc().isEmpty());
    QCOMPARE(reply.json.value(QStringLiteral("field")).toString(), field);
    QCOMPARE(lookup(sim, code(sim, QStringLiteral("platformOrder"))).json.value(QStringLiteral("status")).toInt(), 1);
}

// status is the expected HTTP status and resultCode the expected JSON code. Even the 404, 413 and
// 400 answers must carry the JSON envelope with a description.
void TestSim::bodyLimit_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("resultCode");

    const QString form = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8");
    const QString suggest = base + QStringLiteral("client!suggest");
    QTest::newRow("unknown operation") << "POST" << base + "client!noSuchThing" << QByteArray("a=b") << form << 404
                                       << "ERROR_NOT_FOUND";
    QTest::newRow("outside the platform") << "POST"
                                          << "/" << QByteArray() << form << 404 << "ERROR_NOT_FOUND";
    // Operations answer only to POST, so a GET to the same path is not found.
    QTest::newRow("operation by GET") << "GET" << suggest << QByteArray() << form << 404 << "ERROR_NOT_FOUND";
    // One byte over 64 KiB is refused with 413 before any field is read.
    QTest::newRow("over 64 KiB") << "POST" << suggest << QByteArray(64 * 1024 + 1, 'a') << form << 413
                                 << "ERROR_TOO_LARGE";
    // Up to the limit a body is read and judged on its fields (this one is unsigned).
    QTest::newRow("64 KiB") << "POST" << suggest << QByteArray(64 * 1024, 'a') << form << 200 << "ERROR_SIGN";
    // JSON and multipart bodies are answered with ERROR_PARAM, not the ERROR_SIGN that an unsigned
    // form body gets.
    QTest::newRow("JSON body") << "POST" << suggest << QByteArray("{\"service\":\"suggest\"}") << "application/json"
                               << 200 << "ERROR_PARAM";
    QTest::newRow("multipart body")
        << "POST" << suggest
        << QByteArray("--zz\r\nContent-Disposition: form-data; name=\"service\"\r\n\r\nsuggest\r\n--zz--\r\n")
        << "multipart/form-data; boundary=zz" << 200 << "ERROR_PARAM";
    // A multipart body without the declared boundary cannot be parsed, and gets 400 with
    // ERROR_BAD_REQUEST.
    QTest::newRow("broken multipart") << "POST" << suggest << QByteArray("garbage")
                                      << "multipart/form-data; boundary=zz" << 400 << "ERROR_BAD_REQUEST";
    // The explicit length is needed because the literal holds a NUL byte, which would otherwise
    // end the array early. Stray separators and invalid percent escapes still produce a signature
    // refusal rather than a crash.
    QTest::newRow("noise") << "POST" << suggest << QByteArray("&&==&%zz%&=&\xff\xfe\x00=\x01", 16) << form << 200
                           << "ERROR_SIGN";
}

void TestSim::bodyLimit()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QFETCH(int, status);
    QFETCH(QString, resultCode);
    SimFixture sim;
    const Reply reply = raw(sim.port(), method, path, body, contentType);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.code(), resultCode);
    QVERIFY(!reply.desc().isEmpty());
    // Still answering.
    QCOMPARE(lookup(sim, code(sim, QStringLiteral("platformOrder"))).code(), QStringLiteral("SUCCESS"));
}

void TestSim::quotesAndSqlAreData()
{
    SimFixture sim;
    // Each text is sent as a user name, an order number, an account and a settlement filter. Each
    // must be treated as plain text that matches nothing.
    const QStringList hostile = {QStringLiteral("' OR '1'='1"), QStringLiteral("demo'--"),
                                 QStringLiteral("x'); DROP TABLE orders; --"), QStringLiteral("\"\\%_*")};
    for (const QString& text : hostile) {
        QCOMPARE(call(sim.port(), QStringLiteral("client!businessUserLogin"),
                      {{QStringLiteral("businessUserName"), text},
                       {QStringLiteral("businessPassword"), QStringLiteral("' OR '1'='1")}})
                     .code(),
                 QStringLiteral("ERROR_LOGIN"));
        QCOMPARE(lookup(sim, text).desc(), QStringLiteral("订单不存在"));
        QCOMPARE(call(sim.port(), QStringLiteral("gj!accountQuery"), {{QStringLiteral("userName"), text}}).desc(),
                 QStringLiteral("账户不存在"));
        // Hostile type and code filters yield an empty settlement list, not an error.
        QCOMPARE(call(sim.port(), QStringLiteral("financial!queryAppShopSettlement"),
                      resolve(sim,
                              {"shopId", "@shop", "status", "5", "setStatus", "", "type", text, "code", text,
                               "startTime", "20000101", "endTime", "20991231", "page", "1", "pageSize", "1"}))
                     .json.value(QStringLiteral("list"))
                     .toArray()
                     .size(),
                 0);
    }
    // A feedback text with quotes is kept as written.
    const QString quoted = QStringLiteral("it's \"fine\"'); DELETE FROM shops; --");
    QCOMPARE(call(sim.port(), QStringLiteral("client!suggest"), resolve(sim, {"shopId", "@shop", "suggestion", quoted}))
                 .code(),
             QStringLiteral("SUCCESS"));
    // Reads the stored suggestion straight from the store. It must equal what was sent, quotes and
    // SQL included.
    sim::Store& store = sim.server().store();
    QCOMPARE(store.transaction([&] {
        sim::Statement query = store.prepare("SELECT suggestion FROM feedback");
        return query.step() ? QString::fromStdString(query.text(0)) : QString();
    }),
             quoted);
    // Both shops and at least 25 orders are still present, so none of the texts ran as SQL.
    QCOMPARE(count(store, "SELECT count(*) FROM shops"), 2);
    QVERIFY(count(store, "SELECT count(*) FROM orders") >= 25);
}

void TestSim::demoDataCoversTheCodeKinds()
{
    SimFixture sim;
    const QJsonObject demo = sim.demo();
    const QJsonArray shops = demo.value(QStringLiteral("shops")).toArray();
    // The demo lists two shops with their accounts and plain passwords. Logging in with each
    // password's MD5 must return the userId and userName that the demo lists for that shop.
    QCOMPARE(shops.size(), 2);
    const QStringList accounts = {QStringLiteral("demo"), QStringLiteral("demo2")};
    const QStringList passwords = {QStringLiteral("123456"), QStringLiteral("654321")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject shop = shops[i].toObject();
        QCOMPARE(shop.value(QStringLiteral("account")).toString(), accounts[i]);
        QCOMPARE(shop.value(QStringLiteral("password")).toString(), passwords[i]);
        const Reply login = call(sim.port(), QStringLiteral("client!businessUserLogin"),
                                 {{QStringLiteral("businessUserName"), accounts[i]},
                                  {QStringLiteral("businessPassword"), wire::md5(passwords[i])}});
        QCOMPARE(login.json.value(QStringLiteral("userId")).toString(),
                 shop.value(QStringLiteral("userId")).toString());
        QCOMPARE(login.json.value(QStringLiteral("userName")).toString(),
                 shop.value(QStringLiteral("userName")).toString());
    }

    // Every order code looks up with the status its name says.
    const QList<QPair<QString, int>> orders
        = {{code(sim, "directOrder"), 1},  {code(sim, "platformOrder"), 1},  {code(sim, "scanOrder1001"), 1},
           {couponOrder(sim), 1},          {code(sim, "consumedOrder"), 5},  {code(sim, "refusedOrder"), 4},
           {code(sim, "expiredOrder"), 6}, {code(sim, "cancelledOrder"), 7}, {code(sim, "pendingAppointment"), 2},
           {partner(sim, "QLBKAPP"), 1},   {partner(sim, "PRVMZ"), 1},       {partner(sim, "WKDLAPP"), 1},
           {partner(sim, "TNHG"), 1}};
    // Open orders have status 1, the pending appointment 2, the refused order 4, the consumed
    // order 5, the expired order 6 and the cancelled order 7.
    for (const auto& [number, status] : orders)
        QCOMPARE(lookup(sim, number).json.value(QStringLiteral("status")).toInt(), status);

    // Payload kinds: the prefixes and lengths the client tells them apart by.
    QVERIFY(code(sim, "directOrder").startsWith(QLatin1String("1009ZX000000")));
    QVERIFY(code(sim, "scanOrder1001").startsWith(QLatin1String("1001")));
    QVERIFY(partner(sim, "TNHG").startsWith(QLatin1String("TNHG")));
    // 31 characters ending in a seven-letter suffix, which is why couponOrder() drops the last
    // seven.
    QCOMPARE(code(sim, "coupon").size(), 31);
    QVERIFY(code(sim, "coupon").endsWith(QLatin1String("RMTPXWE")));
    QVERIFY(code(sim, "customer").startsWith(QLatin1String("1013")));
    // Both 1011 accounts and the 1012 account are 16 characters with their prefix. The empty
    // account's balance must be exactly 0, and the 1012 account's must be above 0.
    for (const char* name : {"account1011", "account1011Empty"})
        QVERIFY(code(sim, name).startsWith(QLatin1String("1011")) && code(sim, name).size() == 16);
    QVERIFY(code(sim, "account1012").startsWith(QLatin1String("1012")) && code(sim, "account1012").size() == 16);
    QCOMPARE(balanceOf(sim, code(sim, "account1011Empty")), 0.0);
    QVERIFY(balanceOf(sim, code(sim, "account1012")) > 0);
    // Typed codes of 16 characters other than accounts go nowhere in the code entry.
    for (const auto& [number, status] : orders)
        QVERIFY2(number.size() != 16, qPrintable(number));

    // The channel of each partner order; none for a plain one.
    for (const QString& channel : {QStringLiteral("QLBKAPP"), QStringLiteral("PRVMZ"), QStringLiteral("WKDLAPP")})
        QCOMPARE(call(sim.port(), QStringLiteral("client!source"), {{QStringLiteral("orderId"), partner(sim, channel)}})
                     .json.value(QStringLiteral("company"))
                     .toString(),
                 channel);
    // A plain platform order has no channel, so company is empty.
    QCOMPARE(
        call(sim.port(), QStringLiteral("client!source"), {{QStringLiteral("orderId"), code(sim, "platformOrder")}})
            .json.value(QStringLiteral("company"))
            .toString(),
        QString());

    // The customer has small-car, big-car and other services, one of them used up.
    const Reply services = call(sim.port(), QStringLiteral("activity!querySourceActivity"),
                                resolve(sim, {"shopId", "@shop", "userName", "@customerUser"}));
    QSet<QString> sizes;
    int usedUp = 0;
    // Every listed service carries all six keys. activitySize must take each of the values 0, 1
    // and 2, and exactly one service has type 1.
    for (const QJsonValue& item : services.json.value(QStringLiteral("list")).toArray()) {
        for (const char* key : {"activityId", "activityName", "activitySize", "usePrice", "imagePath", "type"})
            QVERIFY2(item.toObject().contains(QLatin1String(key)), key);
        sizes.insert(item[QStringLiteral("activitySize")].toString());
        usedUp += item[QStringLiteral("type")].toInt() == 1 ? 1 : 0;
    }
    QCOMPARE(sizes, (QSet<QString>{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(usedUp, 1);

    // Five activities, codes written type|code.
    const QJsonArray activities
        = call(sim.port(), QStringLiteral("activity!activityListQuery"),
               {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("pageSize"), QStringLiteral("50")}})
              .json.value(QStringLiteral("list"))
              .toArray();
    // The activity list must have five entries, each with a code containing exactly one '|'.
    QCOMPARE(activities.size(), 5);
    for (const QJsonValue& item : activities)
        QCOMPARE(item[QStringLiteral("code")].toString().count(QLatin1Char('|')), 1);

    // Orders spread over the last ten days.
    const QJsonArray all
        = call(sim.port(), QStringLiteral("client!businessQueryOrder"),
               resolve(sim, {"shopId", "@shop", "orderType", "5", "querydate", "", "page", "1", "pageSize", "100"}))
              .json.value(QStringLiteral("orders"))
              .toArray();
    // The first ten characters of date are the yyyy-MM-dd day. There must be at least eight
    // distinct days, and as ISO text none may be earlier than ten days ago.
    QSet<QString> days;
    for (const QJsonValue& item : all)
        days.insert(item[QStringLiteral("date")].toString().left(10));
    QVERIFY(days.size() >= 8);
    QVERIFY(*std::min_element(days.begin(), days.end()) >= QDate::currentDate().addDays(-10).toString(Qt::ISODate));
}

void TestSim::servesItsOwnPictures()
{
    SimFixture sim;
    const Reply login = call(sim.port(), QStringLiteral("client!businessUserLogin"),
                             {{QStringLiteral("businessUserName"), QStringLiteral("demo")},
                              {QStringLiteral("businessPassword"), wire::md5(QStringLiteral("123456"))}});
    // codePic must point back at the simulator itself, on the loopback host and the fixture's
    // port, and must serve a PNG there. The service images below are held to the same rule.
    const QUrl codePic(login.json.value(QStringLiteral("codePic")).toString());
    QCOMPARE(codePic.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(codePic.port(), sim.port());
    // The eight bytes every PNG file begins with.
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    Reply picture = raw(sim.port(), QStringLiteral("GET"), codePic.path(), {});
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.contentType, QStringLiteral("image/png"));
    QVERIFY(picture.body.startsWith(pngSignature));

    const Reply services = call(sim.port(), QStringLiteral("activity!querySourceActivity"),
                                resolve(sim, {"shopId", "@shop", "userName", "@customerUser"}));
    for (const QJsonValue& item : services.json.value(QStringLiteral("list")).toArray()) {
        const QUrl image(item[QStringLiteral("imagePath")].toString());
        QCOMPARE(image.port(), sim.port());
        picture = raw(sim.port(), QStringLiteral("GET"), image.path(), {});
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith(pngSignature));
    }
    // The shop's code picture must decode to exactly one link, ending in the first shop's userId.
    QCOMPARE(qrTexts(raw(sim.port(), QStringLiteral("GET"), codePic.path(), {}).body),
             QStringList{QStringLiteral("korvane://shop/") + shopId(sim, 0)});

    // Demo codes as a customer shows them: enciphered payloads.
    for (const QString& name : {QStringLiteral("customer"), QStringLiteral("coupon"), QStringLiteral("account1012")}) {
        // /sim/code.png?payload= draws a demo code enciphered as a customer would show it, so
        // decoding the QR and then deciphering must give the code back. ?text= draws the text as
        // it stands.
        picture
            = raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/sim/code.png?payload=") + code(sim, name), {});
        const QStringList texts = qrTexts(picture.body);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(decipher(texts.first()), code(sim, name));
    }
    picture = raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/sim/code.png?text=plain%20text"), {});
    QCOMPARE(qrTexts(picture.body), QStringList{QStringLiteral("plain text")});
    // With neither payload nor text the request is bad. An unknown shop's picture and a path
    // containing ".." are not found.
    QCOMPARE(raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/sim/code.png"), {}).status, 400);
    QCOMPARE(raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/sim/shop/99/qr.png"), {}).status, 404);
    QCOMPARE(raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/sim/images/../qr.png"), {}).status, 404);
}

void TestSim::controlEndpoints()
{
    SimFixture sim;
    const QString login = base + QStringLiteral("client!businessUserLogin");
    // A fault for one path: the status, content type and body to answer with instead of the
    // operation, and count, the number of requests it answers.
    const QJsonObject fault{
        {"path", login}, {"status", 500}, {"contentType", "text/html"}, {"body", "<h1>down</h1>"}, {"count", 2}};
    Reply set = raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/faults"), QJsonDocument(fault).toJson(),
                    QStringLiteral("application/json"));
    QCOMPARE(set.status, 200);
    // The fault answers exactly twice, then the operation's own answer returns. That answer is 200
    // although the body is unsigned, because refusals keep status 200.
    for (int i = 0; i < 2; ++i) {
        const Reply faulted = raw(sim.port(), QStringLiteral("POST"), login, "service=businessUserLogin");
        QCOMPARE(faulted.status, 500);
        QCOMPARE(faulted.contentType, QStringLiteral("text/html"));
        QCOMPARE(faulted.body, QByteArray("<h1>down</h1>"));
    }
    QCOMPARE(raw(sim.port(), QStringLiteral("POST"), login, "service=businessUserLogin").status, 200);

    // Cleared faults answer no more; a broken fault is refused.
    raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/faults"),
        QJsonDocument(QJsonObject{{"path", login}, {"status", 503}, {"count", -1}}).toJson(),
        QStringLiteral("application/json"));
    // count -1 keeps the fault answering request after request until DELETE /__sim/faults clears
    // it.
    QCOMPARE(raw(sim.port(), QStringLiteral("POST"), login, "").status, 503);
    QCOMPARE(raw(sim.port(), QStringLiteral("POST"), login, "").status, 503);
    QCOMPARE(raw(sim.port(), QStringLiteral("DELETE"), QStringLiteral("/__sim/faults"), {}).status, 200);
    QCOMPARE(raw(sim.port(), QStringLiteral("POST"), login, "").status, 200);
    // Each broken description must be refused with 400: text that is not JSON, no path, status as
    // a string or outside the HTTP range, numbers too large for their field, a negative delay, an
    // unknown or non-text kind, or a damaged-body kind with no body.
    for (const QByteArray& broken :
         {QByteArray("not json"), QByteArray("{\"status\":500}"), QByteArray("{\"path\":\"/x\",\"status\":\"500\"}"),
          QByteArray("{\"path\":\"/x\",\"status\":42}"),
          // Out of range, not cut down to a value that would pass.
          QByteArray("{\"path\":\"/x\",\"status\":4294967796}"),
          QByteArray("{\"path\":\"/x\",\"delayMs\":-4294967290}"), QByteArray("{\"path\":\"/x\",\"count\":4294967297}"),
          QByteArray("{\"path\":\"/x\",\"count\":18446744073709551615}"),
          QByteArray("{\"path\":\"/x\",\"status\":200,\"kind\":\"sideways\"}"),
          QByteArray("{\"path\":\"/x\",\"status\":200,\"kind\":1}"),
          // A damaged body needs a fault body: status 0 has none.
          QByteArray("{\"path\":\"/x\",\"kind\":\"truncated\"}")})
        QCOMPARE(raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/faults"), broken,
                     QStringLiteral("application/json"))
                     .status,
                 400);

    // The requests so far, as sent; control requests are not among them.
    sim.clearRequests();
    // The order number holds a space, '&' and '=', which the log must show decoded as one value.
    const Reply lookedUp
        = call(sim.port(), QStringLiteral("client!source"), {{QStringLiteral("orderId"), QStringLiteral("a b&c=d")}});
    QCOMPARE(lookedUp.status, 200);
    // orderId sent as a bare key, and x with an empty value.
    raw(sim.port(), QStringLiteral("POST"), base + QStringLiteral("client!source"), "service=source&orderId&x=");
    const Reply listed = raw(sim.port(), QStringLiteral("GET"), QStringLiteral("/__sim/requests"), {});
    QCOMPARE(listed.status, 200);
    const QJsonArray requests = QJsonDocument::fromJson(listed.body).array();
    // Only the two platform requests are logged; the GET to /__sim/requests itself is not.
    QCOMPARE(requests.size(), 2);
    const QJsonObject first = requests[0].toObject();
    QCOMPARE(first.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(first.value(QStringLiteral("path")).toString(), base + QStringLiteral("client!source"));
    QCOMPARE(first.value(QStringLiteral("form")).toObject().value(QStringLiteral("orderId")).toString(),
             QStringLiteral("a b&c=d"));
    QCOMPARE(first.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Type")).toString(),
             QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // A bare key (the client's JSON null) is listed as null, an empty value as "".
    const QJsonObject bare = requests[1].toObject().value(QStringLiteral("form")).toObject();
    QVERIFY(bare.value(QStringLiteral("orderId")).isNull());
    QCOMPARE(bare.value(QStringLiteral("x")).toString(QStringLiteral("?")), QString());
    // The log read over HTTP and the fixture's in-process log must be identical.
    QCOMPARE(QJsonValue(requests), QJsonValue(sim.requests()));
    QCOMPARE(raw(sim.port(), QStringLiteral("DELETE"), QStringLiteral("/__sim/requests"), {}).status, 200);
    QVERIFY(sim.requests().isEmpty());
}

// POST /__sim/reset: the demo data as seeded (a consume undone, an added order gone), no faults,
// an empty log, on the same port; an answer held by a fault ends at once and is not carried out.
// A held answer released instead goes on as if its delay had passed.
void TestSim::controlResetRestoresTheDemoData()
{
    SimFixture sim;
    const QString consume = QStringLiteral("client!useOrder");
    const Fields direct = resolve(sim, {"orderId", "@directOrder", "shopId", "@shop"});
    const Fields partnerOrder = resolve(sim, {"orderId", "@partner:TNHG", "shopId", "@shop", "activityId", "81"});
    QCOMPARE(call(sim.port(), consume, direct).code(), QStringLiteral("SUCCESS"));
    // /__sim/orders adds an order to the first shop, and the reset must remove it again.
    const Reply added = raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/orders"),
                            QJsonDocument(QJsonObject{{"shopId", shopId(sim, 0).toLongLong()}}).toJson(),
                            QStringLiteral("application/json"));
    QCOMPARE(added.status, 200);
    const QString addedOrder = added.json.value(QStringLiteral("orderId")).toString();
    QCOMPARE(lookup(sim, addedOrder).code(), QStringLiteral("SUCCESS"));
    // A login fault with count -1, which only the reset can end.
    sim.injectFault(base + QStringLiteral("client!businessUserLogin"), 503, QStringLiteral("text/plain"), "{}", 0, -1);

    // A consume the platform holds for ten seconds when the reset comes.
    sim.injectFault(base + consume, 0, QString(), {}, 10000);
    // held is written by the thread and read only after join().
    Reply held;
    std::thread holder([&] { held = call(sim.port(), consume, partnerOrder); });
    // Control requests are not logged, so the log holds the direct consume, the lookup of the
    // added order, and the held consume. A size of 3 shows the held request has arrived.
    // lastRequestTo is already true after the first consume, so the size is what the wait really
    // depends on.
    QVERIFY(QTest::qWaitFor([&] { return !sim.lastRequestTo(consume).isEmpty() && sim.requests().size() == 3; }));
    QElapsedTimer clock;
    clock.start();
    const Reply reset = raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/reset"), {},
                            QStringLiteral("application/json"));
    holder.join();
    QCOMPARE(reset.status, 200);
    QCOMPARE(reset.json.value(QStringLiteral("resultCode")).toString(), QStringLiteral("SUCCESS"));
    // The held consume ends with 503 long before its ten seconds are up. Because the partner
    // consume below still succeeds, the held one was not carried out.
    QCOMPARE(held.status, 503);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(sim.requests().isEmpty());

    QVERIFY(lookup(sim, addedOrder).code() != QLatin1String("SUCCESS"));
    // Login answers 200 again, so the 503 fault is gone.
    QCOMPARE(call(sim.port(), QStringLiteral("client!businessUserLogin"), {}).status, 200);
    QCOMPARE(call(sim.port(), consume, direct).code(), QStringLiteral("SUCCESS"));
    QCOMPARE(call(sim.port(), consume, partnerOrder).code(), QStringLiteral("SUCCESS"));

    // The fixture's own reset does the same, in-process.
    sim.reset();
    QCOMPARE(call(sim.port(), consume, direct).code(), QStringLiteral("SUCCESS"));
    // Only the consume made after sim.reset() is logged, so the in-process reset also empties the
    // log.
    QCOMPARE(sim.requests().size(), 1);

    // A held answer released goes on at once, carried out.
    sim.injectFault(base + consume, 0, QString(), {}, 10000);
    Reply released;
    std::thread releasedHolder([&] { released = call(sim.port(), consume, partnerOrder); });
    // requestsUnderWay counts requests still being answered, so 1 means the consume is being held.
    QVERIFY(QTest::qWaitFor([&] { return sim.requestsUnderWay() == 1; }));
    clock.restart();
    sim.releaseHeldAnswers();
    releasedHolder.join();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(released.code(), QStringLiteral("SUCCESS"));
    QCOMPARE(sim.requestsUnderWay(), 0);
    // The released consume was carried out, so the same order is now refused as used.
    QCOMPARE(call(sim.port(), consume, partnerOrder).code(), QStringLiteral("ERROR_ORDER_USED"));
}

void TestSim::controlEndpointsNeedControl()
{
    // A server built from a Config with only port set. Port 0 picks a free port, which
    // server.port() then reports.
    sim::Server::Config config;
    config.port = 0;
    sim::Server server(config);
    server.start();
    // With control left at its default, every /__sim endpoint answers 404, while a platform
    // operation answers as usual, with 200 even for an empty body.
    QCOMPARE(raw(server.port(), QStringLiteral("GET"), QStringLiteral("/__sim/requests"), {}).status, 404);
    QCOMPARE(raw(server.port(), QStringLiteral("POST"), QStringLiteral("/__sim/faults"),
                 R"({"path":"/KorvaneAutoPlatform/client!source","status":500})", QStringLiteral("application/json"))
                 .status,
             404);
    QCOMPARE(raw(server.port(), QStringLiteral("POST"), QStringLiteral("/__sim/orders"), R"({"shopId":10001})",
                 QStringLiteral("application/json"))
                 .status,
             404);
    QCOMPARE(
        raw(server.port(), QStringLiteral("POST"), QStringLiteral("/KorvaneAutoPlatform/client!source"), {}).status,
        200);
}

// POST /__sim/orders: an order added at run time is listed and detailed like a seeded one;
// a body that does not describe one is refused and adds nothing.
void TestSim::addingAnOrder_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("listedAs");   // the orderType that lists it, empty when refused

    // Given only a shop, the order is added awaiting confirmation, status 2.
    QTest::newRow("appointment, defaults") << QByteArray(R"({"shopId":10001})") << 200 << "2";
    // shopId is accepted as text as well as a number, with every optional field given.
    QTest::newRow("shop as text, all fields")
        << QByteArray(R"({"shopId":"10001","orderId":"770000000000009","userName":"177****0001",)"
                      R"("serviceCode":"3000","status":2,"useTime":"2030-01-02 10:00:00","remark":"上午"})")
        << 200 << "2";
    QTest::newRow("waiting for service") << QByteArray(R"({"shopId":10001,"status":3})") << 200 << "3";
    QTest::newRow("not JSON") << QByteArray("shopId=10001") << 400 << "";
    QTest::newRow("an array") << QByteArray(R"([{"shopId":10001}])") << 400 << "";
    QTest::newRow("no shop") << QByteArray(R"({"status":2})") << 400 << "";
    QTest::newRow("unknown shop") << QByteArray(R"({"shopId":99999})") << 400 << "";
    QTest::newRow("status out of range") << QByteArray(R"({"shopId":10001,"status":8})") << 400 << "";
    QTest::newRow("status as a word") << QByteArray(R"({"shopId":10001,"status":"two"})") << 400 << "";
    QTest::newRow("unknown service") << QByteArray(R"({"shopId":10001,"serviceCode":"9999"})") << 400 << "";
    // Refused because that order number is already taken.
    QTest::newRow("order number taken") << QByteArray(R"({"shopId":10001,"orderId":"880000000000106"})") << 400 << "";
    QTest::newRow("user not text") << QByteArray(R"({"shopId":10001,"userName":7})") << 400 << "";
}

void TestSim::addingAnOrder()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, listedAs);

    SimFixture sim;
    const auto listed = [&](const QString& type) {
        return call(sim.port(), QStringLiteral("client!businessQueryOrder"),
                    resolve(sim,
                            {"shopId", "@shop", "orderType", type, "querydate", "", "page", "1", "pageSize", "100"}))
            .json.value(QStringLiteral("orders"))
            .toArray();
    };
    // The size of the full list before the request. A refused body must leave it unchanged.
    const qsizetype before = listed(QStringLiteral("5")).size();
    const Reply added = raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/orders"), body,
                            QStringLiteral("application/json"));
    QCOMPARE(added.status, status);
    if (listedAs.isEmpty()) {
        QCOMPARE(added.code(), QStringLiteral("ERROR_PARAM"));
        QCOMPARE(listed(QStringLiteral("5")).size(), before);
        return;
    }
    QCOMPARE(added.code(), QStringLiteral("SUCCESS"));
    const QString orderNo = added.json.value(QStringLiteral("orderId")).toString();
    QVERIFY(!orderNo.isEmpty());
    // The newest order of its kind, first in the list.
    const QJsonObject first = listed(listedAs).first().toObject();
    QCOMPARE(first.value(QStringLiteral("orderId")).toString(), orderNo);
    // The listed id must be the id the add reply returned.
    QCOMPARE(first.value(QStringLiteral("id")).toString(), added.json.value(QStringLiteral("id")).toString());
    QCOMPARE(first.value(QStringLiteral("orderStatus")).toInt(), listedAs.toInt());
    const Reply detail = call(
        sim.port(), QStringLiteral("client!orderDetailQuery"),
        {{QStringLiteral("orderId"), orderNo}, {QStringLiteral("id"), first.value(QStringLiteral("id")).toString()}});
    QCOMPARE(detail.code(), QStringLiteral("SUCCESS"));
    QCOMPARE(detail.json.value(QStringLiteral("status")).toInt(), listedAs.toInt());
    // Even an order added with defaults has a use time and a merchant in its details.
    QVERIFY(!detail.json.value(QStringLiteral("useTime")).toString().isEmpty());
    QVERIFY(!detail.json.value(QStringLiteral("relaMerchant")).toString().isEmpty());
}

void TestSim::controlEndpointsOnlyForLoopback()
{
    // Runs its own server bound to every interface with control on, and reaches it over a
    // non-loopback address of this machine. The test is skipped when there is no such address.
    const QHostAddress outside = outsideAddress();
    if (outside.isNull())
        QSKIP("no address other than loopback on this machine");
    sim::Server::Config config;
    config.bind = "0.0.0.0";
    config.port = 0;
    config.control = true;
    sim::Server server(config);
    server.start();
    httplib::Client client(outside.toString().toStdString(), server.port());
    const auto refused = client.Get("/__sim/requests");
    QVERIFY(refused);
    // Over the outside address, control endpoints answer 403; over loopback, the same request
    // answers 200.
    QCOMPARE(refused->status, 403);
    QCOMPARE(client.Delete("/__sim/faults")->status, 403);
    QCOMPARE(raw(server.port(), QStringLiteral("GET"), QStringLiteral("/__sim/requests"), {}).status, 200);
    // Picture addresses follow the address the client used.
    const auto login
        = client.Post("/KorvaneAutoPlatform/client!businessUserLogin",
                      encode({{QStringLiteral("service"), QStringLiteral("businessUserLogin")},
                              {QStringLiteral("businessUserName"), QStringLiteral("demo")},
                              {QStringLiteral("businessPassword"), wire::md5(QStringLiteral("123456"))},
                              {QStringLiteral("timestamp"), stamp},
                              {QStringLiteral("digest"), wire::digest(QStringLiteral("businessUserLogin"), stamp)}})
                          .toStdString(),
                      "application/x-www-form-urlencoded");
    // The login is signed by hand, because call() always goes to loopback.
    QVERIFY(login);
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(login->body)).object();
    // The picture URL's host is the outside address the request was sent to, not 127.0.0.1.
    QCOMPARE(QUrl(reply.value(QStringLiteral("codePic")).toString()).host(), outside.toString());
}

void TestSim::fixtureFaults()
{
    SimFixture sim;
    const QString path = base + QStringLiteral("client!source");
    const Fields fields = {{QStringLiteral("orderId"), code(sim, QStringLiteral("platformOrder"))}};

    // A fault with a non-zero status replaces the whole answer with the given type and body.
    sim.injectFault(path, 200, QStringLiteral("application/json"), R"({"resultCode":"SUCCESS"})");
    Reply reply = call(sim.port(), QStringLiteral("client!source"), fields);
    QCOMPARE(reply.contentType, QStringLiteral("application/json"));
    QCOMPARE(reply.body, QByteArray(R"({"resultCode":"SUCCESS"})"));

    // Status 0: the normal answer, later.
    sim.injectFault(path, 0, QString(), {}, 300);
    QElapsedTimer timer;
    timer.start();
    reply = call(sim.port(), QStringLiteral("client!source"), fields);
    // Status 0 with a delay holds the answer at least 300 ms, then gives the operation's own
    // reply.
    QVERIFY(timer.elapsed() >= 300);
    QCOMPARE(reply.code(), QStringLiteral("SUCCESS"));
    QVERIFY(reply.json.contains(QStringLiteral("company")));

    // Faults of one path queue up in order; other paths are untouched.
    sim.injectFault(path, 500, QStringLiteral("text/plain"), "first");
    // Faults queue per path. The first answers once by default and the second twice, so the four
    // calls below see 500, 502, 502 and then 200. The lookup in between goes to another path and
    // is unaffected.
    sim.injectFault(path, 502, QStringLiteral("text/plain"), "second", 0, 2);
    QCOMPARE(lookup(sim, code(sim, QStringLiteral("platformOrder"))).code(), QStringLiteral("SUCCESS"));
    QCOMPARE(call(sim.port(), QStringLiteral("client!source"), fields).status, 500);
    QCOMPARE(call(sim.port(), QStringLiteral("client!source"), fields).status, 502);
    QCOMPARE(call(sim.port(), QStringLiteral("client!source"), fields).status, 502);
    QCOMPARE(call(sim.port(), QStringLiteral("client!source"), fields).status, 200);

    sim.injectFault(path, 500, QStringLiteral("text/plain"), {}, 0, 5);
    // clearFaults drops the five-use fault before any request reaches it.
    sim.clearFaults();
    QCOMPARE(call(sim.port(), QStringLiteral("client!source"), fields).status, 200);

    // Faulted requests are on record like any other.
    const QJsonObject last = sim.lastRequestTo(QStringLiteral("!source"));
    QCOMPARE(last.value(QStringLiteral("form")).toObject().value(QStringLiteral("orderId")).toString(),
             code(sim, QStringLiteral("platformOrder")));
    // lastRequestTo finds a request by a piece of its path, and gives an empty object when none
    // matches.
    QVERIFY(sim.lastRequestTo(QStringLiteral("!nothing")).isEmpty());
}

void TestSim::refusalsAfterEmptyFaults()
{
    // Requests the HTTP layer refuses before any route (here a path too long to read) still get
    // the JSON envelope on the worker threads that earlier answered with an empty-bodied fault.
    SimFixture sim;
    const QString path = base + QStringLiteral("client!source");
    // An empty-bodied fault with count -1 answers every request to the path.
    sim.injectFault(path, 500, QStringLiteral("text/plain"), {}, 0, -1);
    std::vector<std::thread> clients;
    // Forty-eight clients at once, then twenty-four one after another, so the empty-bodied fault
    // is answered many times on the server's side.
    for (int i = 0; i < 48; ++i)
        clients.emplace_back([&] { raw(sim.port(), QStringLiteral("POST"), path, "a=b"); });
    for (auto& client : clients)
        client.join();
    for (int i = 0; i < 24; ++i)
        QCOMPARE(raw(sim.port(), QStringLiteral("POST"), path, "a=b").status, 500);
    sim.clearFaults();

    // A path of 9001 characters, which the HTTP layer refuses with 414 before any route.
    const QString tooLong = QLatin1Char('/') + QString(9000, QLatin1Char('q'));
    for (int i = 0; i < 30; ++i) {
        const Reply reply = raw(sim.port(), QStringLiteral("GET"), tooLong, {});
        QCOMPARE(reply.status, 414);
        // Every one of the thirty refusals must carry a resultCode, not just the first.
        QVERIFY2(!reply.code().isEmpty(), reply.body.constData());
    }
}

namespace {

// One exchange as the bytes go, read until the server closes: the status, the headers
// (names in lower case, repeats kept) and whatever body arrived.
struct Wire {
    // Stays 0 when no status line was read.
    int status = 0;
    // A multimap keeps repeated headers, so a test can check that a header appears exactly once.
    QMultiMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Talks HTTP over a raw socket rather than through cpp-httplib, so a short body or a broken gzip
// stream reaches the test exactly as sent. Accept-Encoding invites gzip.
Wire exchange(int port, const QString& path, const QByteArray& form)
{
    Wire answer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // Without a connection within ten seconds, the empty Wire comes back with status 0.
    if (!socket.waitForConnected(10000))
        return answer;
    // Read up to the close, so the connection must not be kept.
    socket.write("POST " + path.toUtf8()
                 + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                   "Accept-Encoding: gzip, deflate\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\n"
                   "Content-Length: "
                 + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QByteArray received;
    // Reads until the server closes or ten seconds pass with no data. The final readAll picks up
    // anything that arrived along with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        received += socket.readAll();
    received += socket.readAll();
    // The headers end at the first blank line. If there is none, the answer keeps status 0.
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    // Splitting on '\n' leaves each line's '\r', which trimmed() removes below. The status line's
    // second word is the status, so "HTTP/1.1 200 OK" gives 200.
    const QList<QByteArray> lines = received.left(end).split('\n');
    answer.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are lower-cased, so lookups do not depend on the case the server used.
        answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The body is everything after the blank line, regardless of Content-Length, so a truncated
    // body simply shows up shorter.
    answer.body = received.mid(end + 4);
    return answer;
}

// zlib's verdict on a gzip stream: Z_STREAM_END when it inflates whole and its check matches.
int inflateGzip(const QByteArray& data)
{
    z_stream stream{};
    // A windowBits of 15 + 16 tells zlib to expect a gzip header and trailer, with a 32 KiB
    // window.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return Z_STREAM_ERROR;
    // A single Z_FINISH call into 64 KiB of output. An inflated body larger than that would give
    // Z_BUF_ERROR instead of Z_STREAM_END.
    QByteArray out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_DATA_ERROR means the data or its check value is damaged, which is what a badGzip fault
    // must produce.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result;
}

}   // namespace

// Each kind is tried with a JSON body, an empty body and an error status, so the damage does not
// depend on any of them.
void TestSim::damagedBodiesOnTheWire_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = R"({"resultCode":"SUCCESS"})";
    QTest::newRow("truncated") << "truncated" << 200 << ok;
    QTest::newRow("truncated, empty") << "truncated" << 200 << QByteArray();
    QTest::newRow("truncated, server error") << "truncated" << 500 << ok;
    QTest::newRow("badGzip") << "badGzip" << 200 << ok;
    QTest::newRow("badGzip, empty") << "badGzip" << 200 << QByteArray();
    QTest::newRow("badGzip, server error") << "badGzip" << 503 << ok;
}

void TestSim::damagedBodiesOnTheWire()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    SimFixture sim;
    const QString path = base + QStringLiteral("client!businessUserLogin");
    // Set through the control endpoint, whose JSON carries the kind.
    const QJsonObject fault{{"path", path}, {"status", status}, {"body", QString::fromUtf8(body)}, {"kind", kind}};
    QCOMPARE(raw(sim.port(), QStringLiteral("POST"), QStringLiteral("/__sim/faults"), QJsonDocument(fault).toJson(),
                 QStringLiteral("application/json"))
                 .status,
             200);

    const Wire answer = exchange(sim.port(), path, "service=businessUserLogin");
    QCOMPARE(answer.status, status);
    // Exactly one Content-Type header, with the value text/plain.
    QCOMPARE(answer.headers.values("content-type"), QList<QByteArray>{"text/plain"});
    // The promised length is read from Content-Length, or -1 when that header is absent.
    const qsizetype promised = answer.headers.value("content-length", "-1").toLongLong();
    if (kind == QLatin1String("truncated")) {
        // The body as given, then the connection closes before the promised length.
        QCOMPARE(answer.body, body);
        // A longer length is promised even for an empty body, so a client waiting for it sees the
        // connection end early.
        QVERIFY2(promised > answer.body.size(), answer.headers.value("content-length").constData());
        QVERIFY(!answer.headers.contains("content-encoding"));
    } else {
        // Labelled gzip once, delivered whole, looks like gzip, and still does not inflate.
        QCOMPARE(answer.headers.values("content-encoding"), QList<QByteArray>{"gzip"});
        QCOMPARE(promised, answer.body.size());
        // 0x1f 0x8b is the gzip magic number, so the body looks like gzip.
        QVERIFY(answer.body.startsWith("\x1f\x8b"));
        QCOMPARE(inflateGzip(answer.body), Z_DATA_ERROR);
    }

    // One use only: the next request gets the operation's own answer.
    QCOMPARE(call(sim.port(), QStringLiteral("client!businessUserLogin"),
                  {{QStringLiteral("businessUserName"), QStringLiteral("demo")},
                   {QStringLiteral("businessPassword"), wire::md5(QStringLiteral("123456"))}})
                 .code(),
             QStringLiteral("SUCCESS"));
}

void TestSim::qtClientAcceptsReplies()
{
    // The client's HTTP stack reads the reply type as exactly "text/plain" and decodes the body.
    SimFixture sim;
    QNetworkAccessManager network;
    // root() is the fixture's base URL, to which the prefix and the action are appended.
    QNetworkRequest request(QUrl(sim.root() + base + QStringLiteral("client!businessUserLogin")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // The fields go in alphabetical order, unlike call()'s order, and are still accepted.
    QNetworkReply* reply
        = network.post(request,
                       encode({{QStringLiteral("businessPassword"), wire::md5(QStringLiteral("123456"))},
                               {QStringLiteral("businessUserName"), QStringLiteral("demo")},
                               {QStringLiteral("digest"), wire::digest(QStringLiteral("businessUserLogin"), stamp)},
                               {QStringLiteral("service"), QStringLiteral("businessUserLogin")},
                               {QStringLiteral("timestamp"), stamp}}));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The header must be exactly text/plain, with nothing added by the server.
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/plain"));
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(json.value(QStringLiteral("userName")).toString(), QStringLiteral("科瓦内汽车服务(演示店)"));
    reply->deleteLater();
}

void TestSim::programRunsOnItsOwn()
{
    // The fixture gives the demo to compare against and a port that is already in use.
    SimFixture reference;

    QProcess print;
    print.start(QStringLiteral(KORVANE_SIM_PROGRAM), {QStringLiteral("--print-demo")});
    QVERIFY(print.waitForFinished(10000));
    QCOMPARE(print.exitCode(), 0);
    // The standalone program prints the same demo as the in-process fixture. That lets the
    // requests below use the fixture's codes against the separate process.
    QCOMPARE(QJsonDocument::fromJson(print.readAllStandardOutput()).object(), reference.demo());

    QProcess wrong;
    wrong.start(QStringLiteral(KORVANE_SIM_PROGRAM), {QStringLiteral("--port"), QStringLiteral("http")});
    QVERIFY(wrong.waitForFinished(10000));
    // A non-numeric port is a usage error, exit code 2.
    QCOMPARE(wrong.exitCode(), 2);

    // A port in use is refused, not shared.
    QProcess taken;
    taken.start(QStringLiteral(KORVANE_SIM_PROGRAM),
                {QStringLiteral("--port"), QString::number(reference.port()), QStringLiteral("--quiet")});
    QVERIFY(taken.waitForFinished(10000));
    // A port already in use makes the program exit with 1, and --quiet keeps its standard output
    // empty.
    QCOMPARE(taken.exitCode(), 1);
    QVERIFY(taken.readAllStandardOutput().isEmpty());

    // A database file keeps its state across runs.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("sim.sqlite"));
    // Two runs over the same database file. The first run's consume of directOrder succeeds, and
    // the second run finds the order already used.
    for (int run = 0; run < 2; ++run) {
        QProcess server;
        server.start(QStringLiteral(KORVANE_SIM_PROGRAM),
                     // The requests below carry a fixed timestamp: no replay check for them.
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), db,
                      QStringLiteral("--quiet"), QStringLiteral("--max-skew"), QStringLiteral("0")});
        QVERIFY(server.waitForStarted(10000));
        QVERIFY(server.waitForReadyRead(10000));
        // The first line the server prints is its root URL. The port is taken from it, because
        // port 0 asks for a free one.
        const QUrl root(QString::fromUtf8(server.readLine()).trimmed());
        QCOMPARE(root.scheme(), QStringLiteral("http"));
        QCOMPARE(root.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(root.port() > 0);
        const Reply reply = call(root.port(), QStringLiteral("client!useOrder"),
                                 {{QStringLiteral("orderId"), code(reference, QStringLiteral("directOrder"))},
                                  {QStringLiteral("shopId"), shopId(reference, 0)}});
        QCOMPARE(reply.contentType, QStringLiteral("text/plain"));
        QCOMPARE(reply.code(), run == 0 ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR_ORDER_USED"));
        // Test endpoints are off unless asked for.
        QCOMPARE(raw(root.port(), QStringLiteral("GET"), QStringLiteral("/__sim/requests"), {}).status, 404);
        // terminate() asks the process to stop, and it must then exit normally with code 0.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed, even for
// the QImage work in qrTexts.
QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"
