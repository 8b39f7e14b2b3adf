// Start-up and the root of tabs: the automatic-login decision against the simulator, the camera
// veto of the scanning tab, the tab bar under pushed screens, the screen base, the command line,
// our images, and screenshots of the launch screen and the tabs.
#include "Animation.h"
#include "AppDelegate.h"
#include "Application.h"
#include "BaseNavViewController.h"
#include "BasicViewController.h"
#include "CameraAuthorization.h"
#include "CodeViewController.h"
#include "DataModel.h"
#include "DeploymentConfig.h"
#include "FileFaults.h"
#include "FirstPaintReport.h"
#include "KorvaneResources.h"
#include "LaunchOptions.h"
#include "OrderFormViewController.h"
#include "ProgressOverlay.h"
#include "Resources.h"
#include "RootViewController.h"
#include "ScreenshotRecorder.h"
#include "ServerConfig.h"
#include "SetUpViewController.h"
#include "ShellTestHelpers.h"
#include "SimFixture.h"
#include "StatisticsViewController.h"
#include "TwoDimensionalViewController.h"
#include "UiHarness.h"
#include "UserDefaults.h"
#include "Window.h"
#include "WireCheck.h"
#include "tooles.h"
#include "welcomeViewController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <QSettings>

#include <sys/stat.h>

#include <memory>

using namespace shelltest;
using Status = uikit::CameraAuthorization::Status;
using FaultKind = SimFixture::FaultKind;

// Registers the two enums as metatypes so they can be columns in data tables and be read back with
// QFETCH; both appear as columns in the camera and automatic-login tables.
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(FaultKind)

namespace {

// The login request's path on the simulator. Tests inject faults on it and filter the recorded
// requests by it, so that requests the tabs send on their own are not counted as logins.
const QString kLoginPath = QStringLiteral("/KorvaneAutoPlatform/client!businessUserLogin");

}   // namespace

// Each slot runs between init and cleanup, so every test starts with the simulator cleared, no
// camera override, a 320x568 screen and no delegate left from the test before.
class TestShell : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and dropped in cleanupTestCase; init clears its faults and
    // recorded requests so each test only sees its own traffic.
    std::unique_ptr<SimFixture> sim;
    // Holds the delegate of the running test; launch replaces it and cleanup resets it, so windows
    // and screens from one test are gone before the next begins.
    std::unique_ptr<AppDelegate> app;
    // Filled by startSimulator with the demo shop's fields; tests read userId, userName, account
    // and password from it instead of repeating the simulator's values.
    QJsonObject demoShop;

    // Builds a fresh delegate, runs its finish-launching step and hands back its window; right
    // after this the root is the welcome screen, as automaticLoginDecision checks.
    uikit::Window* launch()
    {
        // Assigning to the unique_ptr destroys any delegate an earlier call in the same test
        // created.
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunchingWithOptions();
        return app->window();
    }

    // A window whose root is a fresh root of tabs, as after a login.
    RootViewController* showRoot()
    {
        // Goes through the normal launch first so the window and delegate exist, then swaps in a
        // root of tabs, skipping the login entirely.
        uikit::Window* window = launch();
        auto* root = new RootViewController;
        window->setRootViewController(root);
        return root;
    }

    // Clicks the centre of the tab's item rectangle instead of calling setSelectedIndex, so the
    // tab bar's own click handling runs, including the camera veto that cameraVeto tests.
    void tapTab(RootViewController* root, int index)
    {
        // itemRect gives the rectangle of tab index in tab-bar coordinates; its centre is a point
        // the bar maps back to that same tab.
        QTest::mouseClick(root->tabBar(), Qt::LeftButton, {}, root->tabBar()->itemRect(index).center());
        // Lets queued work from the click run before the caller reads the selected index or the
        // alerts.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // A shared scale from the helpers shortens animations, keeping pushes, pops and
        // presentations fast enough for the waits below.
        uikit::setAnimationTimeScale(shelltest::kAnimationTimeScale);
        // The simulator also reports the demo shop it serves through demoShop, which the data
        // tables need before any row is built.
        sim = shelltest::startSimulator(&demoShop);
    }

    void init()
    {
        // Points the client at the simulator again, because deploymentValuesInOrder changes the
        // server root and other tests rely on the simulator's address.
        ServerConfig::setServerRoot(sim->root());
        sim->clearFaults();
        sim->clearRequests();
        shelltest::clearSession();
        // Without this an override set by one camera test would decide the scanning tab in the
        // next.
        uikit::CameraAuthorization::clearOverride();
        // Screen size is reset so every test lays out for the same 320x568 screen.
        uikit::Application::setScreenSize(QSize(320, 568));
    }

    void cleanup()
    {
        // Alerts are dismissed before the delegate goes, so a message left open by one test cannot
        // be what alertMessage reads in the next.
        harness::dismissAllAlerts();
        // Destroys the delegate and with it the window of this test.
        app.reset();
        harness::spin(20);   // lets the replaced screens go
    }

    // Dropping the simulator last, after every test has finished with it.
    void cleanupTestCase() { sim.reset(); }

    // --- start-up -------------------------------------------------------------------------

    void launchImageByScreenHeight_data()
    {
        // The screen height in points that launchImageName chooses a picture for.
        QTest::addColumn<int>("height");
        // The name launchImageName gives when no ratio is passed: the full-size picture for that
        // height.
        QTest::addColumn<QString>("image");
        // Where a point is one pixel the same picture is shown drawn at half size; at any zoom
        // or screen of more pixels a point, the full one.
        QTest::addColumn<qreal>("ratio");
        // The name chosen once the ratio is taken into account; equal to image except at a ratio
        // of exactly 1.
        QTest::addColumn<QString>("shown");
        // Height 568 picks the tall picture; at ratio 1 the half-size 320_568 is shown instead of
        // 640_1136.
        QTest::newRow("4-inch") << 568 << "640_1136" << 1.0 << "320_568";
        QTest::newRow("4-inch, zoomed 125 %") << 568 << "640_1136" << 1.25 << "640_1136";
        // 481 already counts as a tall screen while 480 (next rows) does not, so the boundary lies
        // between those two heights.
        QTest::newRow("just taller than 3.5-inch") << 481 << "640_1136" << 2.0 << "640_1136";
        QTest::newRow("3.5-inch") << 480 << "640_960" << 1.0 << "320_480";
        QTest::newRow("3.5-inch, two pixels a point") << 480 << "640_960" << 2.0 << "640_960";
    }

    // Checks the name choice for each row, then that both pictures really load and that the shown
    // one is the full one at half size.
    void launchImageByScreenHeight()
    {
        QFETCH(int, height);
        QFETCH(QString, image);
        QFETCH(qreal, ratio);
        QFETCH(QString, shown);
        QCOMPARE(welcomeViewController::launchImageName(height), image);
        QCOMPARE(welcomeViewController::launchImageName(height, ratio), shown);
        const QPixmap full = uikit::imageNamed(image);
        const QPixmap picture = uikit::imageNamed(shown);
        QVERIFY2(!picture.isNull(), qPrintable(shown));
        // When the names differ the shown picture doubled must equal the full one; e.g. 320x568
        // times 2 is 640x1136. When they match, factor 1 compares the picture with itself.
        QCOMPARE(picture.size() * (image == shown ? 1 : 2), full.size());
    }

    // Each row stores credentials and the automatic-login switch, optionally damages the
    // simulator's login reply, and states what the launch must end on and what stays stored.
    void automaticLoginDecision_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QVariant>("username");
        QTest::addColumn<QVariant>("password");
        QTest::addColumn<int>("faultStatus");   // 0: none
        // The body the injected fault sends; ignored when faultStatus is 0 because no fault is
        // injected then.
        QTest::addColumn<QByteArray>("faultBody");
        // How the injected reply is delivered; Complete sends it whole, the other kinds damage it
        // in transit.
        QTest::addColumn<FaultKind>("faultKind");
        QTest::addColumn<bool>("requestSent");
        QTest::addColumn<QString>("outcome");   // "login" or "root"
        // Whether the login screen's presentation is animated; only read on rows whose outcome is
        // the login screen.
        QTest::addColumn<bool>("animated");
        // Whether username and password are still on disk after the attempt.
        QTest::addColumn<bool>("credentialsKept");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("userId");   // the session's, when the root is shown

        // An invalid QVariant stands for a key that was never stored; the test later expects such
        // a key still absent.
        const QVariant none;
        const QVariant demo(QStringLiteral("demo"));
        const QVariant good(QStringLiteral("123456"));
        const FaultKind whole = FaultKind::Complete;
        // The id the simulator gives the demo shop, which the accepted row expects to find in the
        // session.
        const QString demoId = demoShop.value(QStringLiteral("userId")).toString();
        const QString networkMessage = QStringLiteral("\n网络异常,请检查网络");
        // A well-formed success body, so the gzip row fails because of the compression alone and
        // not because of its content.
        const QByteArray accepted = R"({"resultCode":"SUCCESS","userId":"10001","userName":"x","codePic":"x"})";
        // Switch off: no request is sent, the login screen comes in animated and the credentials
        // stay.
        QTest::newRow("switch off") << false << demo << good << 0 << QByteArray() << whole << false << "login" << true
                                    << true << QString() << QString();
        // Switch on but no password: no request either, the login screen appears without animation
        // and the stored username stays.
        QTest::newRow("switch on, password missing") << true << demo << none << 0 << QByteArray() << whole << false
                                                     << "login" << false << true << QString() << QString();
        QTest::newRow("switch on, account missing") << true << none << good << 0 << QByteArray() << whole << false
                                                    << "login" << false << true << QString() << QString();
        // The simulator accepts the demo credentials: one request, the root of tabs, nothing
        // removed, no alert.
        QTest::newRow("accepted") << true << demo << good << 0 << QByteArray() << whole << true << "root" << false
                                  << true << QString() << demoId;
        // 12345678901234567 is above 2^53 (9007199254740992), where a double can no longer hold
        // every integer; the session must still carry the id digit for digit, so the number cannot
        // pass through a double.
        QTest::newRow("accepted, shop id past 2^53")
            << true << demo << good << 200
            << QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"},
                                         {"userId", qint64(12345678901234567)},
                                         {"userName", demoShop.value(QStringLiteral("userName"))},
                                         {"codePic", "x"}})
                   .toJson(QJsonDocument::Compact)
            << whole << true << "root" << false << true << QString() << "12345678901234567";
        // A wrong password is refused by the simulator: the login screen appears and both stored
        // credentials are removed, with no alert.
        QTest::newRow("refused") << true << demo << QVariant(QStringLiteral("not-the-password")) << 0 << QByteArray()
                                 << whole << true << "login" << true << false << QString() << QString();
        // A reply without resultCode counts as a refusal, not a network error: credentials are
        // removed and no message is shown.
        QTest::newRow("reply without resultCode")
            << true << demo << good << 200 << QByteArray(R"({"userId":"10001","resultDesc":"?"})") << whole << true
            << "login" << true << false << QString() << QString();
        // No object is no answer about the account, as an array is not: the credentials stay.
        QTest::newRow("empty body") << true << demo << good << 200 << QByteArray() << whole << true << "login" << true
                                    << true << QString() << QString();
        QTest::newRow("JSON array") << true << demo << good << 200 << QByteArray(R"([{"resultCode":"SUCCESS"}])")
                                    << whole << true << "login" << true << true << QString() << QString();
        // A 500 answer keeps the credentials and shows the server message instead of the network
        // one.
        QTest::newRow("transport failure") << true << demo << good << 500 << QByteArray("{}") << whole << true
                                           << "login" << true << true << QStringLiteral("\n服务器异常") << QString();
        // Damaged replies are transport failures: the stored credentials may still be good.
        QTest::newRow("success cut short")
            << true << demo << good << 200 << QByteArray(R"({"resultCode":"SUCCESS"})") << FaultKind::Truncated << true
            << "login" << true << true << networkMessage << QString();
        QTest::newRow("gzip that will not inflate") << true << demo << good << 200 << accepted << FaultKind::BadGzip
                                                    << true << "login" << true << true << networkMessage << QString();
        // Whitespace alone counts as a damaged reply and shows the network message, unlike the
        // empty body above, which shows nothing.
        QTest::newRow("blank body") << true << demo << good << 200 << QByteArray(" \r\n\t\n") << whole << true
                                    << "login" << true << true << networkMessage << QString();
    }

    // Stores the row's defaults, optionally injects the fault, launches and waits for either
    // outcome, then checks the session, the login requests sent and what a restart would find.
    void automaticLoginDecision()
    {
        QFETCH(bool, automatic);
        QFETCH(QVariant, username);
        QFETCH(QVariant, password);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(FaultKind, faultKind);
        QFETCH(bool, requestSent);
        QFETCH(QString, outcome);
        QFETCH(bool, animated);
        QFETCH(bool, credentialsKept);
        QFETCH(QString, message);
        QFETCH(QString, userId);

        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(username, QStringLiteral("username"));
        defaults.setObject(password, QStringLiteral("password"));
        defaults.setBool(true, QStringLiteral("RememberPassword"));
        defaults.setBool(automatic, QStringLiteral("AutomaticLogin"));
        // Written to disk before launch, so the launch reads them as a restart would.
        defaults.synchronize();
        // The fault is set on the login path only, before launch, so the one automatic login meets
        // it.
        if (faultStatus)
            sim->injectFault(kLoginPath, faultStatus, QStringLiteral("text/plain"), faultBody, 0, 1, faultKind);

        uikit::Window* window = launch();
        // The welcome screen is the first root whatever the row's outcome.
        QVERIFY(qobject_cast<welcomeViewController*>(window->rootViewController()));
        // Waits up to 8000 ms for whichever comes first: a presented login stack or the root of
        // tabs.
        QVERIFY(harness::waitFor(
            [&] { return presentedStack(window) || qobject_cast<RootViewController*>(window->rootViewController()); },
            8000));

        if (outcome == QLatin1String("root")) {
            QVERIFY(qobject_cast<RootViewController*>(window->rootViewController()));
            // The shared session the root reads; on an accepted login it carries the shop's id,
            // name and code picture.
            DataModel* session = DataModel::shareDataSource();
            QVERIFY(session->userIsLogin());
            QCOMPARE(session->userId(), userId);
            QCOMPARE(session->userName(), demoShop.value(QStringLiteral("userName")).toString());
            QVERIFY(!session->codePicUrl().isEmpty());
        } else {
            // The login screen is presented on a navigation stack over the welcome root, not set
            // as the window's root.
            uikit::NavigationController* stack = presentedStack(window);
            QVERIFY(stack);
            QVERIFY(presentedLogin(window));
            // Rows where the login screen is reached without a request expect no animation; the
            // switch-off row and every row that sent a request expect one.
            QCOMPARE(stack->isTransitionAnimated(), animated);
            QVERIFY(!qobject_cast<RootViewController*>(window->rootViewController()));
            QVERIFY(!DataModel::shareDataSource()->userIsLogin());
        }

        // The root's tabs ask for their own data once shown; only the logins count here.
        QJsonArray received;
        for (const QJsonValue& request : sim->requests())
            if (request[QStringLiteral("path")].toString() == kLoginPath)
                received.append(request);
        // Exactly one login when a request was due, even though the root's tabs send requests of
        // their own.
        QCOMPARE(received.size(), requestSent ? 1 : 0);
        if (requestSent) {
            const QJsonObject form = received.first().toObject().value(QStringLiteral("form")).toObject();
            QCOMPARE(form.value(QStringLiteral("businessUserName")).toString(), username.toString());
            // The password goes over the wire as the MD5 of the stored one, never as stored.
            QCOMPARE(form.value(QStringLiteral("businessPassword")).toString(), wire::md5(password.toString()));
        }

        defaults.reload();   // what a restart would find on disk
        // A key counts as kept only when the row stored it and keeps credentials; e.g. the
        // password-missing row keeps the username and still has no password.
        QCOMPARE(defaults.objectForKey(QStringLiteral("username")).isValid(), credentialsKept && username.isValid());
        QCOMPARE(defaults.objectForKey(QStringLiteral("password")).isValid(), credentialsKept && password.isValid());
        // Every row expects RememberPassword still set, including the refused ones.
        QVERIFY(defaults.boolForKey(QStringLiteral("RememberPassword")));
        QCOMPARE(defaults.boolForKey(QStringLiteral("AutomaticLogin")), automatic);

        // Rows without a message expect an empty alert text.
        QCOMPARE(harness::alertMessage(), message);
    }

    // A stale password is refused during the automatic login; the login screen then shows both
    // switches on but both fields empty, since the refusal removed the credentials.
    void refusedAutomaticLoginLeavesLoginScreenEmpty()
    {
        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("demo"), QStringLiteral("username"));
        defaults.setObject(QStringLiteral("stale"), QStringLiteral("password"));
        defaults.setBool(true, QStringLiteral("RememberPassword"));
        defaults.setBool(true, QStringLiteral("AutomaticLogin"));

        uikit::Window* window = launch();
        // Waits until the login screen is presented after the refused request.
        QVERIFY(harness::waitFor([&] { return presentedLogin(window) != nullptr; }, 8000));
        LoginViewController* login = presentedLogin(window);
        QVERIFY(login->RememberPassword->isSelected());
        QVERIFY(login->AutomaticLogin->isSelected());
        QCOMPARE(login->usernameTF->text(), QString());
        QCOMPARE(login->passwordTF->text(), QString());
    }

    // --- the root of tabs --------------------------------------------------------------------

    void rootHasFiveTabsInOrder()
    {
        RootViewController* root = showRoot();
        const QStringList titles{QStringLiteral("订单管理"), QStringLiteral("订单统计"), QStringLiteral("二维码扫描"),
                                 QStringLiteral("串码"), QStringLiteral("设 置")};
        // Image numbers per tab position; the third and fourth tabs use pictures 4 and 3, so image
        // numbers do not follow tab order.
        const int pictures[] = {1, 2, 4, 3, 5};
        const QList<uikit::ViewController*> tabs = root->viewControllers();
        QCOMPARE(tabs.size(), 5);
        for (int i = 0; i < 5; ++i) {
            auto* nav = qobject_cast<BaseNavViewController*>(tabs.at(i));
            QVERIFY(nav);
            auto* screen = qobject_cast<BasicViewController*>(nav->topViewController());
            QVERIFY(screen);
            root->setSelectedIndex(i);   // loads the tab's screen
            QCOMPARE(screen->Nav_title->text(), titles.at(i));
            const uikit::TabBarItem item = root->item(i);
            // Each item's tag equals its position in the tab bar.
            QCOMPARE(item.tag, i);
            QCOMPARE(item.imageInsets, QMargins(6, 5, -6, -5));
            // Equal cache keys mean the item holds the same pixmap imageNamed returns for that
            // name, not merely one of the same size.
            QCOMPARE(item.image.cacheKey(),
                     uikit::imageNamed(QStringLiteral("tabbar_%1_1").arg(pictures[i])).cacheKey());
            QCOMPARE(item.selectedImage.cacheKey(),
                     uikit::imageNamed(QStringLiteral("tabbar_%1_2").arg(pictures[i])).cacheKey());
            QVERIFY(!item.image.isNull() && !item.selectedImage.isNull());
        }
        // The third tab's stack starts with the scanning screen, the tab the camera veto guards.
        QVERIFY(qobject_cast<TwoDimensionalViewController*>(
            qobject_cast<BaseNavViewController*>(tabs.at(2))->topViewController()));
        QCOMPARE(root->tabBar()->backgroundColor(), QColor(Qt::black));
    }

    // A tab's screen is set up when the tab first shows, so a sign-in asks only for what the
    // orders tab shows, and the statistics tab asks for its activities when first opened, once.
    void tabScreensLoadWhenFirstShown()
    {
        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(demoShop.value(QStringLiteral("account")), QStringLiteral("username"));
        defaults.setObject(demoShop.value(QStringLiteral("password")), QStringLiteral("password"));
        defaults.setBool(true, QStringLiteral("RememberPassword"));
        defaults.setBool(true, QStringLiteral("AutomaticLogin"));
        uikit::CameraAuthorization::setOverride({false, Status::Denied, true});

        uikit::Window* window = launch();
        QVERIFY(
            harness::waitFor([&] { return qobject_cast<RootViewController*>(window->rootViewController()); }, 8000));
        auto* root = qobject_cast<RootViewController*>(window->rootViewController());
        const QString orderList = QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder");
        const QString activityList = QStringLiteral("/KorvaneAutoPlatform/activity!activityListQuery");
        // Returns the paths of all recorded requests in the order the simulator received them.
        const auto paths = [&] {
            QStringList sent;
            for (const QJsonValue& request : sim->requests())
                sent << request[QStringLiteral("path")].toString();
            return sent;
        };
        QVERIFY(harness::waitFor([&] { return paths().contains(orderList); }));
        // Leaves time for any further request to arrive before the exact list is compared.
        harness::spin(300);
        // Login first, then the orders list; no other tab asked for anything at sign-in.
        QCOMPARE(paths(), QStringList({kLoginPath, orderList}));
        QVERIFY(root->OrderFormVC->isViewLoaded());
        const QList<uikit::ViewController*> others{root->StatisticsVC, root->TwoDimensionalVC, root->CodeVC,
                                                   root->SetUpVC};
        for (uikit::ViewController* screen : others)
            QVERIFY2(!screen->isViewLoaded(), screen->metaObject()->className());

        // Statistics, orders, statistics, settings, statistics: the statistics tab is shown three
        // times but may load only once.
        for (int tab : {1, 0, 1, 4, 1}) {
            tapTab(root, tab);
            QCOMPARE(root->selectedIndex(), tab);
        }
        // Waits for the one activities request, then spins to give a second one time to appear.
        QVERIFY(harness::waitFor([&] { return paths().count(activityList) == 1; }));
        harness::spin(300);
        QCOMPARE(paths().count(activityList), 1);
        QCOMPARE(paths().count(orderList), 1);
        // Three requests in all: the login, one orders list and one activities list; returning to
        // the orders tab sends nothing new.
        QCOMPARE(paths().size(), 3);
        QVERIFY(root->StatisticsVC->isViewLoaded() && root->SetUpVC->isViewLoaded());
        // The scanning and code tabs were never tapped, so their screens were never loaded.
        QVERIFY(!root->TwoDimensionalVC->isViewLoaded() && !root->CodeVC->isViewLoaded());
        // The statistics view sits inside its stack's content view, and being the last tab tapped
        // it is the visible one while the settings view, loaded earlier, is hidden.
        QCOMPARE(root->StatisticsVC->view()->parentWidget(), root->StatisticsVC->navigationController()->contentView());
        QVERIFY(root->StatisticsVC->view()->isVisible());
        QVERIFY(!root->SetUpVC->view()->isVisible());
    }

    // Without any tap the root shows the first tab with its bar visible.
    void rootStartsOnTheOrdersTab()
    {
        RootViewController* root = showRoot();
        QCOMPARE(root->selectedIndex(), 0);
        QVERIFY(!root->isTabBarHidden());
    }

    // Each row names a tab to tap, the camera state, and what must follow: the selected tab,
    // whether the denial alert shows and whether access is asked for.
    void cameraVeto_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("accessRequested");

        // Denied and restricted cameras keep the scanning tab closed and leave the first tab
        // selected.
        QTest::newRow("scan, denied") << 2 << true << Status::Denied << 0 << true << false;
        QTest::newRow("scan, restricted") << 2 << true << Status::Restricted << 0 << true << false;
        // An undetermined camera opens the tab and asks for access once.
        QTest::newRow("scan, not yet determined") << 2 << true << Status::NotDetermined << 2 << false << true;
        QTest::newRow("scan, authorised") << 2 << true << Status::Authorized << 2 << false << false;
        // Without a camera the tab opens and nothing is asked, whatever the status says.
        QTest::newRow("scan, no camera") << 2 << false << Status::Denied << 2 << false << false;
        // Tabs other than scanning ignore the camera status.
        QTest::newRow("statistics, camera denied") << 1 << true << Status::Denied << 1 << false << false;
        QTest::newRow("code entry, camera denied") << 3 << true << Status::Denied << 3 << false << false;
    }

    void cameraVeto()
    {
        QFETCH(int, tab);
        QFETCH(bool, hasCamera);
        QFETCH(Status, status);
        QFETCH(int, selected);
        QFETCH(bool, message);
        QFETCH(bool, accessRequested);

        uikit::CameraAuthorization::setOverride({hasCamera, status, true});
        RootViewController* root = showRoot();
        // Counted after the root is built, so only requests caused by the tap count.
        const int requestsBefore = uikit::CameraAuthorization::accessRequestCount();

        tapTab(root, tab);

        QCOMPARE(root->selectedIndex(), selected);
        QCOMPARE(uikit::CameraAuthorization::accessRequestCount() - requestsBefore, accessRequested ? 1 : 0);
        // The denial alert has no title, the camera message and one button; pressing it leaves the
        // first tab selected.
        if (message) {
            QCOMPARE(harness::alertTitle(), QString());
            QCOMPARE(harness::alertMessage(), RootViewController::kCameraDeniedMessage);
            QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
            harness::pressAlertButton(0);
            QCOMPARE(root->selectedIndex(), 0);
        } else {
            QCOMPARE(harness::alertCount(), 0);
        }
    }

    // After the first tap on an undetermined camera the answer is denial; the next tap on the
    // scanning tab must then be vetoed.
    void cameraAnswerAfterFirstUseDecidesTheNextTap()
    {
        uikit::CameraAuthorization::setOverride({true, Status::NotDetermined, false});
        RootViewController* root = showRoot();
        tapTab(root, 2);
        QCOMPARE(root->selectedIndex(), 2);
        harness::spin(20);   // the person says no
        QCOMPARE(uikit::CameraAuthorization::authorizationStatus(), Status::Denied);
        // Going to the first tab and back makes the second tap a new selection of tab 2, which the
        // veto now refuses.
        tapTab(root, 0);
        tapTab(root, 2);
        QCOMPARE(root->selectedIndex(), 0);
        QCOMPARE(harness::alertMessage(), RootViewController::kCameraDeniedMessage);
    }

    // Device folders that hold no capture device: an empty one and one with a plain file named
    // like a video node.
    void cameraFromVideoDevices_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("no video devices") << QStringList();
        QTest::newRow("a video node that is no capture device") << QStringList{QStringLiteral("video0")};
    }

    // Points the camera lookup at a temporary folder, checks no camera is found there, then taps
    // the scanning tab with that folder still in force.
    void cameraFromVideoDevices()
    {
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        for (const QString& name : files) {
            // Files are created empty; opening them for writing is enough.
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        uikit::CameraAuthorization::setDeviceDirectory(dir.path());
        const bool found = uikit::CameraAuthorization::hasCamera();
        // Restored before the check, because a failing QVERIFY returns at once and would leave the
        // folder set for later tests.
        uikit::CameraAuthorization::setDeviceDirectory({});
        QVERIFY(!found);

        // Without a camera the scanning tab opens and nobody is asked.
        RootViewController* root = nullptr;
        // The folder stays set through showRoot and the tap so the root's camera check sees it
        // too; it is reset again before the comparisons.
        uikit::CameraAuthorization::setDeviceDirectory(dir.path());
        root = showRoot();
        const int before = uikit::CameraAuthorization::accessRequestCount();
        tapTab(root, 2);
        uikit::CameraAuthorization::setDeviceDirectory({});
        QCOMPARE(root->selectedIndex(), 2);
        QCOMPARE(uikit::CameraAuthorization::accessRequestCount(), before);
    }

    // --- stacks and the screen base ------------------------------------------------------------

    void pushedScreensHideTheTabBar()
    {
        RootViewController* root = showRoot();
        auto* nav = qobject_cast<BaseNavViewController*>(root->selectedViewController());
        QVERIFY(nav);
        QVERIFY(!root->isTabBarHidden());

        auto* first = new BasicViewController;
        // Asks for a back button so the test can later leave this screen by tapping it.
        first->NavBackBtn_is_show = true;
        // An animated push hides the bar at once, not only when the animation ends.
        nav->pushViewController(first, true);
        QVERIFY(root->isTabBarHidden());
        settle();
        QVERIFY(root->isTabBarHidden());
        QCOMPARE(nav->viewControllers().size(), 2);

        auto* second = new BasicViewController;
        nav->pushViewController(second, false);
        QVERIFY(root->isTabBarHidden());
        // Popping the second screen leaves two screens, so the bar stays hidden.
        nav->popViewController(false);
        QVERIFY2(root->isTabBarHidden(), "one level above the root still hides the bar");

        // Back to the tab's root with the back button, as a person would.
        tap(qobject_cast<QAbstractButton*>(first->leftBarButton()));
        settle();
        QCOMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!root->isTabBarHidden());
        // The tab's root screen does not ask for the bar to be hidden, so the bar shows again.
        QVERIFY(!nav->topViewController()->hidesBottomBarWhenPushed());
    }

    void backButtonOnRequest_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::newRow("asked for") << true;
        QTest::newRow("not asked for") << false;
    }

    // The back button exists only when the screen asked for it before the push; the bar's title
    // view, colours and font are set either way.
    void backButtonOnRequest()
    {
        QFETCH(bool, requested);
        RootViewController* root = showRoot();
        auto* nav = qobject_cast<BaseNavViewController*>(root->selectedViewController());
        auto* screen = new BasicViewController;
        screen->NavBackBtn_is_show = requested;
        nav->pushViewController(screen, false);

        // The push resets the request flag to false in both rows, so it only acts on the push it
        // was set for.
        QCOMPARE(screen->NavBackBtn_is_show, false);
        auto* back = qobject_cast<uikit::Button*>(screen->leftBarButton());
        QCOMPARE(back != nullptr, requested);
        if (back) {
            // 999 is the tag the back action checks, as the next test shows.
            QCOMPARE(back->tag(), 999);
            QVERIFY(!back->image().isNull());
            QCOMPARE(nav->navigationBar()->leftButton(), back);
        }
        QCOMPARE(nav->navigationBar()->titleView(), screen->Nav_title);
        QCOMPARE(nav->navigationBar()->barTintColor(), QColor(56, 144, 209));
        QCOMPARE(screen->view()->palette().color(QPalette::Window), QColor(246, 246, 246));
        QCOMPARE(screen->Nav_title->font().pixelSize(), 20);
    }

    // BackBtnAction pops only for a sender tagged 999; the button need not be in the navigation
    // bar at all.
    void backActionPopsOnlyForTheBackButtonTag()
    {
        RootViewController* root = showRoot();
        auto* nav = qobject_cast<BaseNavViewController*>(root->selectedViewController());
        auto* screen = new BasicViewController;
        nav->pushViewController(screen, false);

        // A stand-alone button, so the result depends on the tag alone and not on which button
        // sent it.
        uikit::Button other;
        other.setTag(10);
        screen->BackBtnAction(&other);
        // With tag 10 nothing is popped and the screen stays on top.
        QCOMPARE(nav->topViewController(), screen);
        other.setTag(999);
        screen->BackBtnAction(&other);
        settle();
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // --- the program ---------------------------------------------------------------------------

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("ok");

        QTest::newRow("defaults") << QStringList() << QString() << QSize(320, 568) << true;
        // --server takes its value as the next argument or after an equals sign, as the next row
        // shows.
        QTest::newRow("server and screen") << QStringList{"--server", "http://127.0.0.1:9000", "--screen", "375x667"}
                                           << "http://127.0.0.1:9000" << QSize(375, 667) << true;
        // An https root keeps its trailing slash in the parsed value.
        QTest::newRow("https root with slash") << QStringList{"--server=https://platform.example:8443/"}
                                               << "https://platform.example:8443/" << QSize(320, 568) << true;
        // A server with a path, without a scheme or with ftp is refused; only a bare http or https
        // root is accepted.
        QTest::newRow("server with a path")
            << QStringList{"--server", "http://h:1/KorvaneAutoPlatform"} << QString() << QSize() << false;
        QTest::newRow("server without scheme")
            << QStringList{"--server", "127.0.0.1:8787"} << QString() << QSize() << false;
        QTest::newRow("ftp server") << QStringList{"--server", "ftp://h"} << QString() << QSize() << false;
        QTest::newRow("screen not WxH") << QStringList{"--screen", "320"} << QString() << QSize() << false;
        // 10x10 is well-formed but refused as too small.
        QTest::newRow("screen too small") << QStringList{"--screen", "10x10"} << QString() << QSize() << false;
        // The three decoder names accepted; any other, such as the next row's, is refused.
        for (const char* decoder : {"auto", "zbar", "zxing"})
            QTest::addRow("decoder %s", decoder)
                << QStringList{"--decoder", decoder} << QString() << QSize(320, 568) << true;
        QTest::newRow("unknown decoder") << QStringList{"--decoder", "quirc"} << QString() << QSize() << false;
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << QString() << QSize() << false;
        // A positional argument after the program name is refused.
        QTest::newRow("stray argument") << QStringList{"demo"} << QString() << QSize() << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(QSize, screen);
        QFETCH(bool, ok);
        // The program name is put first, as in a real argument list, so parse sees it before the
        // options.
        const LaunchOptions options = LaunchOptions::parse(QStringList{"korvane-merchant"} + arguments);
        // An empty error means the arguments were accepted.
        QCOMPARE(options.error.isEmpty(), ok);
        if (ok) {
            QCOMPARE(options.server, server);
            QCOMPARE(options.screen, screen);
        }
    }

    // Poll interval in seconds and zoom in percent, with their defaults, the values accepted and
    // the ones refused.
    void pollAndZoomOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("poll");
        QTest::addColumn<int>("zoom");   // -1: refused

        // Defaults: poll every 60 seconds, zoom 0.
        QTest::newRow("defaults") << QStringList() << 60 << 0;
        QTest::newRow("poll every 5 s, zoom 150")
            << QStringList{"--appointment-poll", "5", "--zoom", "150"} << 5 << 150;
        // 0 turns polling off and is accepted, unlike a negative interval.
        QTest::newRow("polling off") << QStringList{"--appointment-poll=0"} << 0 << 0;
        QTest::newRow("zoom with a percent sign") << QStringList{"--zoom", "200%"} << 60 << 200;
        QTest::newRow("negative poll") << QStringList{"--appointment-poll", "-1"} << 0 << -1;
        QTest::newRow("poll not a number") << QStringList{"--appointment-poll", "often"} << 0 << -1;
        // 86401 is one second past a day (86400), the first value refused.
        QTest::newRow("poll longer than a day") << QStringList{"--appointment-poll", "86401"} << 0 << -1;
        // Zoom takes only fixed steps: 150 and 200 pass, 130 between steps and 300 past them do
        // not.
        QTest::newRow("zoom between steps") << QStringList{"--zoom", "130"} << 0 << -1;
        QTest::newRow("zoom beyond the steps") << QStringList{"--zoom", "300"} << 0 << -1;
    }

    // Refused rows carry a zoom of -1; their poll column is not read.
    void pollAndZoomOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, poll);
        QFETCH(int, zoom);
        const LaunchOptions options = LaunchOptions::parse(QStringList{"korvane-merchant"} + arguments);
        // Accepted exactly when the row's zoom is 0 or more.
        QCOMPARE(options.error.isEmpty(), zoom >= 0);
        if (zoom >= 0) {
            QCOMPARE(options.appointmentPoll, poll);
            QCOMPARE(options.zoom, zoom);
        }
    }

    void programSignsInFromItsSettingsFile()
    {
        // korvane-merchant itself: the settings file, the server, the screen size and the
        // screenshot folder all reach the client.
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("prefs.ini"));
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The same keys the defaults use, written so the client finds credentials and signs in
            // by itself.
            f.write("username=demo\npassword=123456\nRememberPassword=true\nAutomaticLogin=true\n");
        }
        const QString shots = dir.filePath(QStringLiteral("shots"));
        QProcess client;
        // The child's error output goes straight to the test's, so its messages show when the test
        // fails.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the client run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        // The executable's path comes from a compile-time macro.
        client.start(QStringLiteral(KORVANE_MERCHANT_EXE),
                     {QStringLiteral("--server"), sim->root(), QStringLiteral("--settings"), settings,
                      QStringLiteral("--screen"), QStringLiteral("375x667"), QStringLiteral("--screenshot-dir"),
                      shots});
        QVERIFY(client.waitForStarted());
        // Waits up to 15 s for both a login request and at least one saved picture.
        const bool signedIn = harness::waitFor(
            [&] {
                return !sim->lastRequestTo(QStringLiteral("client!businessUserLogin")).isEmpty()
                    && !QDir(shots).entryList({QStringLiteral("*.png")}).isEmpty();
            },
            15000);
        // Twice the recorder's settle time, so a picture taken after sign-in is on disk before the
        // client stops.
        harness::spin(ScreenshotRecorder::kSettleMs * 2);
        client.terminate();
        // A client that does not end within 5 s of terminate is killed, so no process outlives the
        // test.
        if (!client.waitForFinished(5000)) {
            client.kill();
            client.waitForFinished();
        }
        // Checked only after the client is stopped, since QVERIFY returns at once and would leave
        // it running.
        QVERIFY(signedIn);
        const QJsonObject form
            = sim->lastRequestTo(QStringLiteral("client!businessUserLogin")).value(QStringLiteral("form")).toObject();
        QCOMPARE(form.value(QStringLiteral("businessUserName")).toString(), QStringLiteral("demo"));
        const QStringList pictures = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        // Names sort in order, so the last one is the newest; its size must match --screen
        // 375x667.
        const QImage last(QDir(shots).filePath(pictures.last()));
        QCOMPARE(last.size(), QSize(375, 667));
    }

    // Rows give the command-line root, the environment root and the file root; the file also sets
    // the hotline.
    void deploymentValuesInOrder_data()
    {
        // Each source set or not; the most important one set wins.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QString o = QStringLiteral("http://option:1"), e = QStringLiteral("http://environment:2"),
                      f = QStringLiteral("http://file:3");
        QTest::newRow("all three") << o << e << f << o;
        QTest::newRow("environment over file") << QString() << e << f << e;
        QTest::newRow("file alone") << QString() << QString() << f << f;
        // A trailing slash from the file is dropped, so the root compares equal to the bare
        // address.
        QTest::newRow("file with a trailing slash") << QString() << QString() << f + QLatin1Char('/') << f;
        QTest::newRow("nothing") << QString() << QString() << QString() << QStringLiteral("http://127.0.0.1:8787");
        QTest::newRow("option over file") << o << QString() << f << o;
    }

    // Sets up the file and environment, reads the root, hotline and system file path, restores
    // everything, then compares.
    void deploymentValuesInOrder()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir dirs;
        // A folder without the file comes first: the next one's file is the one read.
        const QString first = dirs.filePath(QStringLiteral("empty")), second = dirs.filePath(QStringLiteral("xdg"));
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second + QStringLiteral("/Korvane")));
        if (!file.isEmpty()) {
            QFile conf(second + QStringLiteral("/Korvane/korvane-merchant.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            // Written only when the row has a file root, so the hotline too comes from the file
            // only then.
            conf.write(QStringLiteral("server=%1\nhotline=400-111-2222\n").arg(file).toUtf8());
        }
        // Saved so the environment can be put back exactly as it was, unset keys included.
        const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS"), savedServer = qgetenv("KORVANE_SERVER"),
                         savedHotline = qgetenv("KORVANE_HOTLINE");
        // A colon-separated list, searched in order; the empty folder is first.
        qputenv("XDG_CONFIG_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());
        environment.isEmpty() ? qunsetenv("KORVANE_SERVER") : qputenv("KORVANE_SERVER", environment.toUtf8());
        // Unset so the hotline comes from the file or from the built-in default alone.
        qunsetenv("KORVANE_HOTLINE");
        const QString savedRoot = ServerConfig::serverRoot();
        ServerConfig::setServerRoot(option);   // what main() does with --server
        const QString root = ServerConfig::serverRoot();
        const QString hotline = DeploymentConfig::hotline();
        const QString systemFile = DeploymentConfig::systemFile();
        // Everything is restored before any comparison, because a failing QCOMPARE returns at once
        // and would leave the environment changed for later tests.
        ServerConfig::setServerRoot(savedRoot);
        const auto restore = [](const char* name, const QByteArray& value) {
            // qgetenv gives a null array for an unset variable, so such a variable is unset again
            // rather than set to an empty value.
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        };
        restore("XDG_CONFIG_DIRS", savedDirs);
        restore("KORVANE_SERVER", savedServer);
        restore("KORVANE_HOTLINE", savedHotline);
        QCOMPARE(root, expected);
        // Without a file the built-in hotline is used; with one, the file's.
        QCOMPARE(hotline, file.isEmpty() ? QStringLiteral("400-000-0000") : QStringLiteral("400-111-2222"));
        // A system file path is reported exactly when a file exists.
        QCOMPARE(systemFile.isEmpty(), file.isEmpty());
    }

    void programReadsTheSystemWideFile()
    {
        // korvane-merchant with neither --server nor KORVANE_SERVER, as the desktop entry starts
        // it: the deployer's file names the platform. Then a file naming a closed port: the log
        // line of the failure names that address.
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("xdg/Korvane"))));
        const QString conf = dir.filePath(QStringLiteral("xdg/Korvane/korvane-merchant.conf"));
        const QString settings = dir.filePath(QStringLiteral("prefs.ini"));
        // Writes the conf and the settings afresh, starts the client with only --settings,
        // collects its error output until done accepts it or 15 s pass, stops it, and returns an
        // empty string on success or the last 2000 characters of that output.
        const auto run = [&](const QString& server, const std::function<bool(const QString&)>& done) {
            QFile c(conf);
            c.open(QIODevice::WriteOnly | QIODevice::Truncate);
            c.write(QStringLiteral("server=%1\n").arg(server).toUtf8());
            c.close();
            QFile f(settings);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("username=demo\npassword=123456\nRememberPassword=true\nAutomaticLogin=true\n");
            f.close();
            QProcess client;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
            // Removed so the conf file alone names the server.
            env.remove(QStringLiteral("KORVANE_SERVER"));
            client.setProcessEnvironment(env);
            client.start(QStringLiteral(KORVANE_MERCHANT_EXE), {QStringLiteral("--settings"), settings});
            QString err;
            const bool ok = client.waitForStarted()
                && harness::waitFor(
                                [&] {
                                    // Error output is collected on each poll, so done sees
                                    // everything printed so far.
                                    err += QString::fromUtf8(client.readAllStandardError());
                                    return done(err);
                                },
                                15000);
            client.terminate();
            if (!client.waitForFinished(5000)) {
                client.kill();
                client.waitForFinished();
            }
            // The tail of the output becomes the failure message at the call site.
            return ok ? QString() : err.right(2000);
        };
        // First run: the file names the simulator, and success is a login reaching it.
        const QString signedIn = run(sim->root(), [&](const QString&) {
            return !sim->lastRequestTo(QStringLiteral("client!businessUserLogin")).isEmpty();
        });
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));

        // Listens on a free local port and closes it again, leaving an address that nothing
        // listens on any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        const QString failed = run(dead, [&](const QString& err) {
            // The failure's log line must name the dead address followed by the request path.
            return err.contains(QStringLiteral("operation ") + dead + QStringLiteral("/KorvaneAutoPlatform/"));
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The usage text must name each source of the server and the order in which they are read.
    void helpTellsTheOrderOfTheSources()
    {
        const QString usage = LaunchOptions::usage();
        for (const char* part : {"$KORVANE_SERVER", "$XDG_CONFIG_DIRS", "/etc/xdg", "Korvane/korvane-merchant.conf",
                                 "server=", "hotline=", "command line, else the environment"})
            QVERIFY2(usage.contains(QString::fromUtf8(part)), part);
    }

    // Folders the client cannot create: one below a plain file, one in a read-only file system.
    void unusableScreenshotFolderRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("under a file") << QStringLiteral("FILE/shots");
        QTest::newRow("in a read-only file system") << QStringLiteral("/proc/korvane-shots");
    }

    // Starts the client with an unusable screenshot folder and expects exit code 2 and a message
    // before any other work.
    void unusableScreenshotFolderRefused()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plain-file"));
        QFile(file).open(QIODevice::WriteOnly);
        // FILE is replaced by a real plain file, so the folder's parent exists but is not a
        // folder.
        folder.replace(QStringLiteral("FILE"), file);
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(KORVANE_MERCHANT_EXE), {QStringLiteral("--screenshot-dir"), folder});
        // Waits at most 10 s; the client must exit by itself.
        QVERIFY(client.waitForFinished(10000));
        QCOMPARE(client.exitCode(), 2);
        const QString err = QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("cannot be written")), qPrintable(err));
        // The line naming where screenshots go is not printed once the folder is refused.
        QVERIFY(!err.contains(QStringLiteral("screenshots go to")));
    }

    void preferencesPath_data()
    {
        // What --settings is given, and what becomes of it: refused rows exit 2 with the reason
        // before any window; accepted ones are used, with permissions set only on our own file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");   // 0: accepted
        QTest::addColumn<QString>("message");
        QTest::newRow("new file") << "missing" << 0 << QString();
        QTest::newRow("own file, readable by others") << "file" << 0 << QString();
        QTest::newRow("symlink to a file") << "symlink" << 0 << QString();
        QTest::newRow("folder") << "folder" << 2 << "is a folder, not a file";
        QTest::newRow("dangling symlink") << "dangling" << 2 << "is a symbolic link to nothing";
        QTest::newRow("symlink to a folder")
            << "symlink to folder" << 2 << "symbolic link to something that is not a file";
        QTest::newRow("unwritable folder") << "unwritable folder" << 2 << "cannot be created: the folder";
        QTest::newRow("device") << "device" << 2 << "is not a regular file";
    }

    // Builds the row's path, checks checkStorageFile's verdict, then either runs the client to see
    // it refuse the path, or writes through the path and checks the link and the permissions.
    void preferencesPath()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.ini"));
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        // The folder is set to 0755 and the target below to 0644, so later mode checks compare
        // against known values.
        QVERIFY(QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("username=demo\n");
        }
        QVERIFY(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Returns the permission bits, e.g. 0644 for the target, or -1 when stat fails.
        const auto modeOf = [](const QString& path) {
            struct stat st { };
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };

        // Does not exist yet; the missing row uses it as it stands.
        QString path = dir.filePath(QStringLiteral("prefs.ini"));
        // Remembers a folder made unwritable so it can be made writable again.
        QString unwritable;
        if (kind == QLatin1String("file"))
            path = target;
        else if (kind == QLatin1String("symlink"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("folder"))
            path = folder;
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere.ini")), path));
        else if (kind == QLatin1String("symlink to folder"))
            QVERIFY(QFile::link(folder, path));
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/null");
        else if (kind == QLatin1String("unwritable folder")) {
            path = folder + QStringLiteral("/prefs.ini");
            if (!filefaults::makeUnwritable(folder, true))
                QSKIP("no way to make a folder unwritable here");
            unwritable = folder;
        }
        // Recorded before the check, so refused rows can prove neither mode changed.
        const int folderMode = modeOf(folder);
        const int targetMode = modeOf(target);
        // Declared after the temporary folder, so it runs first on every return below and restores
        // writability before the folder is removed.
        const auto restore = qScopeGuard([&] {
            if (!unwritable.isEmpty())
                filefaults::makeUnwritable(unwritable, false);
        });

        QString reason;
        // True exactly for the accepted rows; a refusal also fills reason.
        QCOMPARE(uikit::UserDefaults::checkStorageFile(path, &reason), exitCode == 0);
        if (exitCode != 0) {
            // The program itself: the reason and exit 2, no window, nothing changed.
            QProcess client;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            client.setProcessEnvironment(env);
            // The refused path is handed to the client itself to see its own refusal.
            client.start(QStringLiteral(KORVANE_MERCHANT_EXE), {QStringLiteral("--settings"), path});
            QVERIFY(client.waitForFinished(10000));
            QCOMPARE(client.exitCode(), 2);
            const QString err = QString::fromUtf8(client.readAllStandardError());
            QVERIFY2(err.contains(message), qPrintable(err));
            // The message names the refused path as given.
            QVERIFY2(err.contains(path), qPrintable(err));
            QCOMPARE(modeOf(folder), folderMode);
            QCOMPARE(modeOf(target), targetMode);
            // Following the dangling link must not create the file it points at.
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nowhere.ini"))));
            return;
        }

        // Accepted: prepared and written as the client does it.
        uikit::UserDefaults::prepareStorageFile(path);
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setAtomicSyncRequired(true);
            settings.setValue(QStringLiteral("AutomaticLogin"), true);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        // Preparing an existing file again must keep what was written.
        uikit::UserDefaults::prepareStorageFile(path);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("AutomaticLogin")).toBool(), true);
        // Through the link, the target gets the new key and keeps its username line; its 0644 mode
        // stays.
        if (kind == QLatin1String("symlink")) {
            // The link stays a link, and what it points at keeps the permissions its owner gave it.
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(modeOf(target), targetMode);
            QCOMPARE(QSettings(target, QSettings::IniFormat).value(QStringLiteral("username")).toString(),
                     QStringLiteral("demo"));
        } else {
            // Any file the client owns ends at 0600, whether it was new or was the 0644 target.
            QCOMPARE(modeOf(path), 0600);
        }
    }

    // Seven named images plus tabbar_1_1 to tabbar_5_2, ten rows for five tabs in two states.
    void imagesAreLinkedIn_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"640_1136", "640_960", "NavbackBtn", "NavBackgroundImage_iOS6", "checkbox",
                                 "checkbox_selected", "login_backgroundimage"})
            QTest::newRow(name) << QString::fromLatin1(name);
        for (int i = 1; i <= 5; ++i)
            for (int state = 1; state <= 2; ++state) {
                const QString name = QStringLiteral("tabbar_%1_%2").arg(i).arg(state);
                QTest::newRow(qPrintable(name)) << name;
            }
    }

    void imagesAreLinkedIn()
    {
        QFETCH(QString, name);
        const QPixmap image = uikit::imageNamed(name);
        QVERIFY(!image.isNull());
        // At least 16 pixels each way, so an empty or broken image does not pass as loaded.
        QVERIFY(image.width() >= 16 && image.height() >= 16);
    }

    // Start-up work that the first screen does not need (opening the journal) runs once the
    // window has been painted, and also when the window never is.
    void workWaitsForTheFirstPaint_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("a window on screen") << true;
        QTest::newRow("a window never shown") << false;
    }

    // Registers work after the first paint with a limit of 300, then checks it ran once, after a
    // paint when the window was shown, and not again once the limit has passed.
    void workWaitsForTheFirstPaint()
    {
        QFETCH(bool, shown);
        QWidget window;
        window.resize(100, 100);
        // Counts paint events reaching the window; returning false lets each paint go on.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The comparison adds 1 for each paint event and 0 for anything else.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        window.installEventFilter(&counter);
        int ran = 0;
        int paintsWhenRun = -1;
        FirstPaintReport::afterFirstPaint(
            &window,
            [&] {
                ++ran;
                paintsWhenRun = counter.paints;
            },
            300);
        if (shown)
            window.show();
        // Nothing runs at once, even after show.
        QCOMPARE(ran, 0);
        // The never-shown row has only the limit to rely on; QTRY_COMPARE waits for it.
        QTRY_COMPARE(ran, 1);
        // On the shown row the work saw at least one paint already done.
        if (shown)
            QVERIFY(paintsWhenRun > 0);
        // Once only, also after the time limit has passed.
        QTest::qWait(400);
        QCOMPARE(ran, 1);
    }

    // One picture at start, a second when an alert opens, a third when it closes, and none after a
    // hide and show that change nothing.
    void screenshotRecorderWritesOnChange()
    {
        QTemporaryDir dir;
        RootViewController* root = showRoot();
        ScreenshotRecorder recorder(app->window(), dir.path());
        QVERIFY(harness::waitFor([&] { return recorder.savedCount() == 1; }));

        // Opens an alert over the window, which changes what the recorder sees.
        tooles::MsgBox(QStringLiteral("\n服务器异常"));
        QVERIFY(harness::waitFor([&] { return recorder.savedCount() == 2; }));
        harness::pressAlertButton(0);
        QVERIFY(harness::waitFor([&] { return recorder.savedCount() == 3; }));

        // Back where it was before the alert: no change, so no new picture after a hide and show.
        root->tabBar()->hide();
        root->tabBar()->show();
        // Longer than the recorder's settle time, so a picture would have been written by now if
        // one were due.
        harness::spin(ScreenshotRecorder::kSettleMs + 200);
        QCOMPARE(recorder.savedCount(), 3);
        // The folder holds exactly the three pictures counted.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.png")}).size(), 3);
        QVERIFY(!QImage(recorder.lastSavedPath()).isNull());
    }

    // Photographs the launch screen while the automatic login is held back, then the root of tabs
    // once it shows.
    void screenshots()
    {
        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("demo"), QStringLiteral("username"));
        defaults.setObject(QStringLiteral("123456"), QStringLiteral("password"));
        defaults.setBool(true, QStringLiteral("AutomaticLogin"));
        // Holds the automatic login long enough to photograph the launch screen.
        sim->injectFault(kLoginPath, 0, QString(), QByteArray(), 1500);

        uikit::Window* window = launch();
        // Less than the login's hold, so the welcome screen is still the root when it is
        // photographed.
        harness::spin(300);
        QVERIFY(qobject_cast<welcomeViewController*>(window->rootViewController()));
        const QString launchShot = harness::screenshot(window, screenshotPath(QStringLiteral("launch.png")));
        const QImage launchImage(launchShot);
        QVERIFY(!launchImage.isNull());
        // The launch picture is blue, not the window's white: the images are linked in.
        const QColor middle = launchImage.pixelColor(launchImage.width() / 2, launchImage.height() / 10);
        // The sampled pixel's blue channel must exceed its red by more than 40.
        QVERIFY2(middle.blue() > middle.red() + 40, qPrintable(middle.name()));

        QVERIFY(
            harness::waitFor([&] { return qobject_cast<RootViewController*>(window->rootViewController()); }, 8000));
        // Lets the switch to the root finish before the second picture.
        settle();
        QVERIFY(!harness::screenshot(window, screenshotPath(QStringLiteral("root-tabs.png"))).isEmpty());
        // Prints where the pictures are, so they can be looked at after the run.
        qInfo("screenshots in %s", qPrintable(QFileInfo(launchShot).absolutePath()));
    }
};

// Creates the application object and runs every private slot in turn, with init and cleanup around
// each.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
