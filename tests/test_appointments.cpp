// Appointments waiting for the shop, watched in the background against the simulator: an order
// added at run time through the simulator's control endpoint is told once (sound, badge,
// banner), never again after a restart; a decision here clears it at once; a failed poll keeps
// the count quietly; sign-out stops the polling and a late reply changes nothing.
#include "AppointmentNotifier.h"
#include "Banner.h"
#include "ClientFixture.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "PendingAppointmentWatcher.h"
#include "Request.h"
#include "SetUpViewController.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;

namespace {

const QString kListPath = QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder");
const QString kSeeded = QStringLiteral("880000000000106");   // the demo shop's waiting appointment

}   // namespace

class TestAppointments
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<QSignalSpy> m_sounds;

    AppointmentNotifier* notifier() const { return root ? root->appointments() : nullptr; }
    PendingAppointmentWatcher* watcher() const { return notifier() ? notifier()->watcher() : nullptr; }
    int badge() const { return root->badgeCount(0); }
    uikit::Banner* banner() const { return notifier() ? notifier()->banner() : nullptr; }

    // The polls for waiting appointments the simulator has received (the list asks for type 5).
    int polls() const
    {
        int n = 0;
        for (const QJsonObject& form : formsSentTo(*sim, kListPath))
            n += form.value(QStringLiteral("orderType")).toString() == QLatin1String("2");
        return n;
    }

    // A fresh root over the same simulator and told-memory, as a restart of the program leaves it.
    void restart()
    {
        harness::dismissAllAlerts();
        window->setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        root = new RootViewController;
        window->setRootViewController(root);
        m_sounds = std::make_unique<QSignalSpy>(notifier(), &AppointmentNotifier::soundPlayed);
    }

    // The root of tabs as after a sign-in, its watcher polling every `intervalSeconds`.
    void start(int intervalSeconds)
    {
        PendingAppointmentWatcher::setDefaultInterval(intervalSeconds);
        root = new RootViewController;
        window->setRootViewController(root);
        m_sounds = std::make_unique<QSignalSpy>(notifier(), &AppointmentNotifier::soundPlayed);
    }

    // A poll that has ended since `before` polls were sent.
    bool waitForPollAfter(int before)
    {
        QSignalSpy finished(watcher(), &PendingAppointmentWatcher::pollFinished);
        return harness::waitFor([&] { return polls() > before && !finished.isEmpty(); }, 8000);
    }

    QString addAppointment(const QString& user)
    {
        const QJsonObject reply = sim->addOrder(
            {{"shopId", demoShop.value(QStringLiteral("userId"))}, {"userName", user}, {"serviceCode", "3000"}});
        return reply.value(QStringLiteral("orderId")).toString();
    }

    // Confirms or refuses `orderId` on the platform, as another device of the shop would.
    void decideElsewhere(const QString& orderId)
    {
        bool done = false;
        Request().post_httpUserOrderByConfirmedOrRefusedWithOrderNum(
            orderId, QString(), QStringLiteral("1"), [&](QNetworkReply*, const QJsonValue&) { done = true; },
            [&](QNetworkReply*, const RequestError&) { done = true; });
        QVERIFY(harness::waitFor([&] { return done; }));
    }

    void signOut()
    {
        root->setSelectedIndex(4);
        settle();
        auto* settings = window->findChild<uikit::TableView*>(QStringLiteral("settingsList"));
        QVERIFY(settings);
        QVERIFY(tapRow(settings, {2, 1}));
        QVERIFY(harness::waitFor(
            [] { return harness::topAlert() && harness::topAlert()->tag() == SetUpViewController::kLogoutAlertTag; }));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(!DataModel::shareDataSource()->userIsLogin());
    }

private slots:
    void initTestCase()
    {
        setUpWindow();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        PendingAppointmentWatcher::setMemoryFile(m_dir.filePath(QStringLiteral("told-%1.ini").arg(++m_files)));
        startOrResetSimulator(sim, &demoShop);
        ServerConfig::setServerRoot(sim->root());
        signIn(demoShop);
    }

    void cleanup()
    {
        stopClient();
        PendingAppointmentWatcher::setDefaultInterval(0);
        m_sounds.reset();
    }

    void cleanupTestCase() { tearDownWindow(); }

    // The seeded appointment is told at sign-in; two more come while the first waits; after a
    // restart none rings again; one decided elsewhere leaves the count.
    void toldOnceAcrossRestarts()
    {
        start(1);
        QVERIFY(harness::waitFor([&] { return badge() == 1 && banner(); }));
        QCOMPARE(m_sounds->size(), 1);
        QCOMPARE(banner()->title(), QStringLiteral("新预约待确认"));
        QVERIFY(banner()->message().startsWith(QStringLiteral("132****6605")));
        harness::screenshot(window, screenshotPath(QStringLiteral("appointment-banner.png")));

        const QString first = addAppointment(QStringLiteral("177****0001"));
        QVERIFY(!first.isEmpty());
        QVERIFY(harness::waitFor([&] { return badge() == 2; }, 8000));
        QCOMPARE(m_sounds->size(), 2);
        QVERIFY(banner() && banner()->message().startsWith(QStringLiteral("177****0001")));

        // The next poll finds nothing new: no sound, no banner.
        banner()->dismiss();
        QVERIFY(waitForPollAfter(polls()));
        QCOMPARE(m_sounds->size(), 2);
        QVERIFY(!banner());

        restart();
        QVERIFY(waitForPollAfter(0));
        QCOMPARE(badge(), 2);
        QVERIFY(!root->isBadgeStale(0));
        QCOMPARE(m_sounds->size(), 0);
        QVERIFY(!banner());

        decideElsewhere(first);
        QVERIFY(harness::waitFor([&] { return badge() == 1; }, 8000));
        QCOMPARE(m_sounds->size(), 0);
    }

    // Two in one poll: one sound, one banner naming both, a count of every one waiting.
    void severalArriveTogether()
    {
        decideElsewhere(kSeeded);
        addAppointment(QStringLiteral("177****0002"));
        addAppointment(QStringLiteral("177****0003"));
        start(3600);
        QVERIFY(harness::waitFor([&] { return badge() == 2 && banner(); }));
        QCOMPARE(m_sounds->size(), 1);
        QCOMPARE(banner()->title(), QStringLiteral("2 个新预约待确认"));
        QVERIFY(banner()->message().endsWith(QStringLiteral(" 等")));
    }

    // More than a page waiting: every page is asked for and every one counts.
    void allPagesAreCounted()
    {
        for (int i = 0; i < 12; ++i)
            addAppointment(QStringLiteral("166****%1").arg(i, 4, 10, QLatin1Char('0')));
        start(3600);
        QVERIFY(harness::waitFor([&] { return badge() == 13; }));
        QCOMPARE(polls(), 2);
        QCOMPARE(formsSentTo(*sim, kListPath).last().value(QStringLiteral("page")).toString(), QStringLiteral("2"));
    }

    // A platform that answers every page with the same full page is not followed forever; what
    // is not waiting for the shop (another status) does not count.
    void aRepeatedPageEndsTheWalk()
    {
        QJsonArray orders;
        for (int i = 0; i < 10; ++i)
            orders.append(QJsonObject{{"id", QString::number(900 + i)},
                                      {"orderId", QStringLiteral("99000000000%1").arg(i)},
                                      {"userName", "155****0000"},
                                      {"activityName", "洗车(小车)"},
                                      {"orderStatus", i == 9 ? 3 : 2}});
        const QJsonObject page{{"resultCode", "SUCCESS"}, {"resultDesc", "查询成功"}, {"orders", orders}};
        sim->injectFault(kListPath, 200, QStringLiteral("text/plain"), QJsonDocument(page).toJson(), 0, -1);
        start(3600);
        QVERIFY(harness::waitFor([&] { return badge() == 9; }));
        harness::spin(300);
        QCOMPARE(polls(), 2);
        QCOMPARE(badge(), 9);
    }

    // The banner opens the order, its confirmation takes the count to 0 before any other poll.
    void confirmingFromTheBannerClearsTheBadgeAtOnce()
    {
        start(3600);
        QVERIFY(harness::waitFor([&] { return badge() == 1 && banner(); }));
        root->setSelectedIndex(2);
        settle();
        QTest::mouseClick(banner(), Qt::LeftButton, {}, banner()->rect().center());
        QVERIFY(!banner());
        QCOMPARE(root->selectedIndex(), 0);
        auto* nav = root->OrderFormVC->navigationController();
        QVERIFY(harness::waitFor([&] { return qobject_cast<OrderDetailsViewController*>(nav->topViewController()); }));
        auto* details = qobject_cast<OrderDetailsViewController*>(nav->topViewController());
        QCOMPARE(details->orderID, kSeeded);
        settle();
        tap(buttonWithTag(details->view(), OrderDetailsViewController::ConfirmBtnTag));
        QVERIFY(waitAlert(OrderDetailsViewController::ConfirmAlertTag));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(OrderDetailsViewController::DecidedAlertTag));
        QCOMPARE(badge(), 0);
        QCOMPARE(polls(), 1);
    }

    void escapeClosesTheBanner()
    {
        start(3600);
        QVERIFY(harness::waitFor([&] { return banner(); }));
        QPointer<uikit::Banner> shown = banner();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QVERIFY(harness::waitFor([&] { return shown.isNull(); }));
        QCOMPARE(root->OrderFormVC->navigationController()->viewControllers().size(), 1);
        QCOMPARE(badge(), 1);
    }

    // A poll that fails in any way says nothing; the count stays, marked as maybe old, until a
    // poll succeeds again.
    void aFailedPollKeepsTheCountQuietly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("refused") << 200 << QByteArray(R"({"resultCode":"ERROR_SIGN","resultDesc":"签名错误"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>");
    }

    void aFailedPollKeepsTheCountQuietly()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        start(1);
        QVERIFY(harness::waitFor([&] { return badge() == 1; }));
        banner()->dismiss();
        sim->injectFault(kListPath, status, QStringLiteral("text/plain"), body, 0, 1);
        QVERIFY(harness::waitFor([&] { return root->isBadgeStale(0); }, 8000));
        QCOMPARE(badge(), 1);
        QCOMPARE(harness::alertCount(), 0);
        harness::screenshot(window, screenshotPath(QStringLiteral("appointment-badge-stale.png")));
        QVERIFY(harness::waitFor([&] { return !root->isBadgeStale(0); }, 8000));
        QCOMPARE(badge(), 1);
        QCOMPARE(harness::alertCount(), 0);
    }

    void signOutStopsPolling()
    {
        start(1);
        QVERIFY(harness::waitFor([&] { return badge() == 1 && banner(); }));
        signOut();
        QVERIFY(!banner());
        const int sent = polls();
        // Three intervals without a poll.
        harness::spin(3200);
        QCOMPARE(polls(), sent);
        QVERIFY(!watcher()->isRunning());
    }

    void aReplyAfterSignOutChangesNothing()
    {
        start(1);
        QVERIFY(harness::waitFor([&] { return badge() == 1 && banner(); }));
        banner()->dismiss();
        // A new appointment, and the next poll's answer held on the way back until the shop
        // has signed out: taken in, it would ring and count 2.
        addAppointment(QStringLiteral("177****0009"));
        const int before = polls();
        sim->injectFault(kListPath, 0, QString(), QByteArray(), 20000, 1);
        QVERIFY(harness::waitFor([&] { return polls() == before + 1; }, 8000));
        QSignalSpy counted(watcher(), &PendingAppointmentWatcher::countChanged);
        const qsizetype sounds = m_sounds->size();
        signOut();
        QVERIFY2(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }),
                 "signed out only after the reply had come");
        // The reply comes back now; whatever it would lead to has had its time after 0.5 s.
        sim->releaseHeldAnswers();
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 0; }));
        harness::spin(500);
        QVERIFY(counted.isEmpty());
        QCOMPARE(badge(), 0);
        QCOMPARE(m_sounds->size(), sounds);
        QVERIFY(!banner());
        QCOMPARE(harness::alertCount(), 0);
        QCOMPARE(polls(), before + 1);
    }

    // No poll at all with the interval at 0.
    void pollingOff()
    {
        start(0);
        harness::spin(300);
        QCOMPARE(polls(), 0);
        QVERIFY(!watcher()->isRunning());
    }
};

QTEST_MAIN(TestAppointments)
#include "test_appointments.moc"
