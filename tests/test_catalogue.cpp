// Every platform operation as the simulator receives it: endpoint, keys, values, digest word.
#include "DataModel.h"
#include "Request.h"
#include "ServerConfig.h"
#include "SimFixture.h"
#include "UiHarness.h"
#include "UserDefaults.h"
#include "Window.h"
#include "WireCheck.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

using Call = std::function<void(Request&, BaseRequest::Success, BaseRequest::Failure)>;
// Registers the std::function alias with Qt's meta-type system, which QTest::addColumn<Call> and
// QFETCH need in order to keep a callable in a data row.
Q_DECLARE_METATYPE(Call)

namespace {

}   // namespace

// A data-driven catalogue of operations. Each row pairs one Request method call with the path,
// form fields and digest word the simulator must record for it. operations() runs each row on its
// own and compares the single request that arrives.
class TestCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<SimFixture> sim;
    // Created in initTestCase and deleted in cleanupTestCase.
    uikit::Window* window = nullptr;
    // userId of the first demo shop. Every row whose expected form has a "shopId" key expects this
    // value.
    QString shopId;
    // The demo's named codes, read through code().
    QJsonObject codes;

    // A key missing from the demo gives an undefined QJsonValue, which converts to an empty
    // string. The row then expects empty fields rather than failing here.
    QString code(const char* key) const { return codes.value(QLatin1String(key)).toString(); }

private slots:
    // The order matters: preferences and the window are set up before the simulator, and the
    // server root must point at the simulator before any Request is built.
    void initTestCase()
    {
        harness::useTemporaryPreferences();
        window = harness::makeWindow();
        sim = std::make_unique<SimFixture>();
        // Every Request in operations() resolves its URL from this root, so all calls reach the
        // simulator.
        ServerConfig::setServerRoot(sim->root());
        const QJsonObject demo = sim->demo();
        codes = demo.value(QStringLiteral("codes")).toObject();
        // Only the first shop is used. Its userId becomes the shopId that the data rows expect.
        shopId = demo.value(QStringLiteral("shops"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("userId"))
                     .toString();
        // Without a shop id, every row that expects "shopId" would compare against an empty
        // string, so the whole case stops here.
        QVERIFY(!shopId.isEmpty());
        // The shopId in each outgoing form comes from the shared DataModel, not from the row. It
        // must be set before operations() runs.
        DataModel::shareDataSource()->setUserId(shopId);
        auto& d = uikit::UserDefaults::standardUserDefaults();
        // setObject takes the value first and the key second. The "automatic login" row expects
        // exactly this user name and the MD5 of this password on the wire.
        d.setObject(QStringLiteral("demo"), QStringLiteral("username"));
        d.setObject(QStringLiteral("123456"), QStringLiteral("password"));
    }

    // Alerts are dismissed before the window they may belong to is deleted. The simulator is
    // released last.
    void cleanupTestCase()
    {
        harness::dismissAllAlerts();
        delete window;
        sim.reset();
    }

    // Columns: the call to make, the expected request path, the exact form without timestamp and
    // digest, and the word the digest is computed over.
    void operations_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("form");
        QTest::addColumn<QString>("digestWord");

        // Both login rows expect the hashed password in the form, never the plain one.
        const QString md5Password = wire::md5(QStringLiteral("123456"));
        const QString account = code("account1011");
        const QString order = code("platformOrder");
        // The coupon code minus its last 7 characters.
        const QString coupon = code("coupon").chopped(7);
        // The customer code minus its first 4 characters.
        const QString customer = code("customer").mid(4);
        const QString pending = code("pendingAppointment");
        const QString s = shopId;
        // Expected paths are one of these prefixes followed by the service word.
        const QString client = QStringLiteral("/KorvaneAutoPlatform/client!");
        const QString platform = QStringLiteral("/KorvaneAutoPlatform/");
        const QString gj = QStringLiteral("/KorvaneAutoPlatform/gj!");

        // Takes no credentials. It must produce the same form as the explicit login below, read
        // from the user defaults set in initTestCase.
        QTest::newRow("automatic login") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpActiveUserLoginStateAndSuccess(ok, fail);
        }) << client + "businessUserLogin"
                                         << QVariantMap{{"service", "businessUserLogin"},
                                                        {"businessUserName", "demo"},
                                                        {"businessPassword", md5Password}}
                                         << "businessUserLogin";
        QTest::newRow("login") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpUserLoginWithAccountNum("demo", "123456", ok, fail);
        }) << client + "businessUserLogin"
                               << QVariantMap{{"service", "businessUserLogin"},
                                              {"businessUserName", "demo"},
                                              {"businessPassword", md5Password}}
                               << "businessUserLogin";
        // Only order type, date and page are passed. The method adds "shopId" and "pageSize" "10"
        // itself, and an empty date is still sent as a key.
        QTest::newRow("order list") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpGetUserOrderWithOrderType("5", "", "1", ok, fail);
        }) << client + "businessQueryOrder"
                                    << QVariantMap{{"service", "businessQueryOrder"},
                                                   {"shopId", s},
                                                   {"orderType", "5"},
                                                   {"querydate", ""},
                                                   {"page", "1"},
                                                   {"pageSize", "10"}}
                                    << "businessQueryOrder";
        // The old password is wrong on purpose. Only the wire form is checked, so either a success
        // or a failure answer completes the row, and both passwords must arrive hashed.
        QTest::newRow("change password") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpChangePasswordWithOldPassword("not-the-password", "654321", ok, fail);
        }) << client + "changePassword"
                                         << QVariantMap{{"service", "changePassword"},
                                                        {"shopId", s},
                                                        {"password", wire::md5("not-the-password")},
                                                        {"newPassword", wire::md5("654321")}}
                                         << "changePassword";
        // The only row on the enterprise path. It carries no shopId, and its path, service word
        // and digest word share the same spelling.
        QTest::newRow("find password") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpFindPasswordWithAccountNum("demo", "13800000000", ok, fail);
        }) << QStringLiteral("/KorvaneAutoPlatform/enterprise!getPasswsord")
                                       << QVariantMap{{"service", "getPasswsord"},
                                                      {"userName", "demo"},
                                                      {"mobile", "13800000000"}}
                                       << "getPasswsord";
        // The service word passed in becomes both the path suffix and the "service" field.
        QTest::newRow("account query") << Call([account](Request& r, auto ok, auto fail) {
            r.post_httpUserAccountQueryWithOrderId(account, ServerConfig::gjBase(), "accountQuery", ok, fail);
        }) << gj + "accountQuery" << QVariantMap{{"userName", account}, {"service", "accountQuery"}}
                                       << "accountQuery";
        // The path and "service" follow the word that is passed in, but the digest is still
        // computed over "accountQuery".
        QTest::newRow("account query signs over accountQuery whatever the word")
            << Call([account](Request& r, auto ok, auto fail) {
                   r.post_httpUserAccountQueryWithOrderId(account, ServerConfig::gjBase(), "otherWord", ok, fail);
               })
            << gj + "otherWord" << QVariantMap{{"userName", account}, {"service", "otherWord"}} << "accountQuery";
        // Same service word as the account query, but on the client base and keyed by "orderId".
        QTest::newRow("code lookup") << Call([order](Request& r, auto ok, auto fail) {
            r.post_httpOrderDetailQueryWithOrderId(order, ServerConfig::clientBase(), "orderDetailQuery", ok, fail);
        }) << client + "orderDetailQuery"
                                     << QVariantMap{{"orderId", order}, {"service", "orderDetailQuery"}}
                                     << "orderDetailQuery";
        // Consume against an account: gj path, "userName" carries the account, and "activityID"
        // the passed value.
        QTest::newRow("points account consume")
            << Call([account](Request& r, auto ok, auto fail) {
                   r.post_httpUserChooseSeriveTypeWithOrderId(account, "81", ok, fail);
               })
            << gj + "useOrder"
            << QVariantMap{{"service", "useOrder"}, {"shopId", s}, {"activityID", "81"}, {"userName", account}}
            << "useOrder";
        // Same service and digest word as the row above, but on the client path with "orderId"
        // instead of "userName".
        QTest::newRow("consume by order")
            << Call([order](Request& r, auto ok, auto fail) { r.post_httpUserOrderWithOrderId(order, "81", ok, fail); })
            << client + "useOrder"
            << QVariantMap{{"service", "useOrder"}, {"shopId", s}, {"activityID", "81"}, {"orderId", order}}
            << "useOrder";
        // Non-ASCII text must reach the form unchanged.
        QTest::newRow("feedback") << Call([](Request& r, auto ok, auto fail) {
            r.post_httpUserFeedbackWithSuggestion("洗得很干净", ok, fail);
        }) << client + "suggest" << QVariantMap{{"service", "suggest"}, {"shopId", s}, {"suggestion", "洗得很干净"}}
                                  << "suggest";
        // Same endpoint as "code lookup", plus an "id" field taken from the second argument.
        QTest::newRow("order details") << Call([order](Request& r, auto ok, auto fail) {
            r.post_httpGetUserCompletedOrderDetailWithOrderId(order, "17", ok, fail);
        }) << client + "orderDetailQuery"
                                       << QVariantMap{{"service", "orderDetailQuery"}, {"orderId", order}, {"id", "17"}}
                                       << "orderDetailQuery";
        // The arguments are given as order, remark, op. The form names them "orderId", "remark"
        // and "op", and the shop id is added.
        QTest::newRow("appointment decision") << Call([pending](Request& r, auto ok, auto fail) {
            r.post_httpUserOrderByConfirmedOrRefusedWithOrderNum(pending, "客满", "2", ok, fail);
        }) << platform + "order!orderScheduleConfirmed"
                                              << QVariantMap{{"service", "orderScheduleConfirmed"},
                                                             {"orderId", pending},
                                                             {"shopId", s},
                                                             {"op", "2"},
                                                             {"remark", "客满"}}
                                              << "orderScheduleConfirmed";
        // No arguments. Page 1 and page size 50 are fixed by the method.
        QTest::newRow("activity list")
            << Call([](Request& r, auto ok, auto fail) { r.post_httpQueryActivityListAndSuccess(ok, fail); })
            << platform + "activity!activityListQuery"
            << QVariantMap{{"service", "activityListQuery"}, {"page", "1"}, {"pageSize", "50"}} << "activityListQuery";
        // The passed "12" and "34" land in "type" and "code", and the two dates in "startTime" and
        // "endTime". "status" "5" and "pageSize" "1" appear although no argument supplies them.
        QTest::newRow("settlement") << Call([s](Request& r, auto ok, auto fail) {
            r.post_httpQueryShopSettlementWithshopId(s, "1", "12", "34", "20261201", "20261212", ok, fail);
        }) << platform + "financial!queryAppShopSettlement"
                                    << QVariantMap{{"service", "queryAppShopSettlement"},
                                                   {"shopId", s},
                                                   {"status", "5"},
                                                   {"setStatus", "1"},
                                                   {"type", "12"},
                                                   {"code", "34"},
                                                   {"startTime", "20261201"},
                                                   {"endTime", "20261212"},
                                                   {"page", "1"},
                                                   {"pageSize", "1"}}
                                    << "queryAppShopSettlement";
        QTest::newRow("source") << Call([order](Request& r, auto ok, auto fail) {
            r.post_httpGetSourceWithOrderID(order, ok, fail);
        }) << client + "source" << QVariantMap{{"service", "source"}, {"orderId", order}}
                                << "source";
        // The empty third argument is still sent, as an empty "userName" key.
        QTest::newRow("coupon consume") << Call([coupon, s](Request& r, auto ok, auto fail) {
            r.post_httpUseOrderWithOrderID(coupon, s, "", ok, fail);
        }) << gj + "useOrder"
                                        << QVariantMap{{"service", "useOrder"},
                                                       {"shopId", s},
                                                       {"userName", ""},
                                                       {"orderId", coupon}}
                                        << "useOrder";
        // Sent to querySourceActivity, yet the digest word is "useOrder".
        QTest::newRow("customer services, signed over useOrder")
            << Call([customer, s](Request& r, auto ok, auto fail) {
                   r.post_httpQueryResourceTypeWithShopId(s, customer, ok, fail);
               })
            << platform + "activity!querySourceActivity"
            << QVariantMap{{"service", "querySourceActivity"}, {"shopId", s}, {"userName", customer}} << "useOrder";
        // The key here is "activityId", while the two consume rows above use "activityID". The
        // form is compared exactly, so the spelling must match.
        QTest::newRow("customer consume")
            << Call([customer, s](Request& r, auto ok, auto fail) {
                   r.post_httpNanChangConsumeWithShopId(s, customer, "81", ok, fail);
               })
            << platform + "nc!useOrder"
            << QVariantMap{{"service", "useOrder"}, {"shopId", s}, {"userName", customer}, {"activityId", "81"}}
            << "useOrder";
    }

    // Runs one row: make the call, wait for either callback, then check the one request the
    // simulator recorded.
    void operations()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(QVariantMap, form);
        QFETCH(QString, digestWord);

        // Clears earlier rows' requests, so the count below covers only this call.
        sim->clearRequests();
        // Set by either callback. A refused operation passes as long as its request was formed
        // correctly.
        bool answered = false;
        Request request;
        call(
            request, [&](QNetworkReply*, const QJsonValue&) { answered = true; },
            [&](QNetworkReply*, const RequestError&) { answered = true; });
        // Fails the row if neither callback fires before harness::waitFor gives up.
        QVERIFY(harness::waitFor([&] { return answered; }));
        // Clears any alert left by the answer so it does not sit over the next row.
        harness::dismissAllAlerts();

        const QJsonArray received = sim->requests();
        // Exactly one request per operation: a retry or an extra call fails the row.
        QCOMPARE(received.size(), 1);
        const QJsonObject r = received.first().toObject();
        QCOMPARE(r.value(QStringLiteral("path")).toString(), path);

        // take() removes timestamp and digest, so the rest can be compared exactly against the
        // expected map, which lists neither.
        QJsonObject sent = r.value(QStringLiteral("form")).toObject();
        const QString timestamp = sent.take(QStringLiteral("timestamp")).toString();
        const QString sentDigest = sent.take(QStringLiteral("digest")).toString();
        // The timestamp must be 14 characters long.
        QCOMPARE(timestamp.size(), 14);
        // The digest is recomputed from the row's digest word and the timestamp actually sent.
        // This is how rows whose service differs from their digest word are proven.
        QCOMPARE(sentDigest, wire::digest(digestWord, timestamp));
        // Exact comparison: any extra, missing or differently valued key fails.
        QCOMPARE(sent.toVariantMap(), form);
    }
};

QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
