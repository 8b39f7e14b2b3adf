// Every request a screen sends, against every way a network reply can go wrong: one table of
// faults × operations, each row driven through the real screens against the simulator. Whatever
// the fault, nothing crashes, the progress notice goes, the employee reads the message the screen
// owes, nothing stored changes, and a consume leaves one settled entry in the journal with its
// outcome shown.
#include "BaseNavViewController.h"
#include "ChangePasswordViewController.h"
#include "ClientFixture.h"
#include "CodePicture.h"
#include "CodeViewController.h"
#include "DataCrypto.h"
#include "DirectConsumePost.h"
#include "FeedbackViewController.h"
#include "FindPasswordViewController.h"
#include "KVWASelectServiceAViewController.h"
#include "KVWAServiceCell.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "OrderTableViewCell.h"
#include "ProgressOverlay.h"
#include "QiaoliServicesViewController.h"
#include "RedemptionJournal.h"
#include "SelectServiceViewController.h"
#include "SetUpViewController.h"
#include "StatisticsViewController.h"
#include "TwoDimensionalViewController.h"
#include "UserDefaults.h"
#include "tools/QrImage.h"
#include "welcomeViewController.h"

#include <QFile>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace shelltest;
using Outcome = JournalEntry::Outcome;

namespace {

// Every row starts from this time-out: init sets it and cleanup restores it, because the
// past-the-time-out fault lowers the client's limits to kShortTimeoutMs while the simulator
// answers only after kPastTimeoutMs. For example, 400 ms against 1000 ms means the reply lands 600
// ms after the client has stopped waiting.
constexpr int kNormalTimeoutMs = 5000;
constexpr int kShortTimeoutMs = 400;
constexpr int kPastTimeoutMs = 1000;
// pendingDetails searches the filtered list for the row whose orderId equals this, so confirm and
// refuse both act on the same appointment.
const QString kPending = QStringLiteral("880000000000106");   // the demo shop's appointment to decide

// Test data carries a fault as an int and the test turns it back with Fault(fault). New faults
// need a row in kFaults and a case in inject, or they never run.
enum class Fault { Status500, JsonContentType, NotJson, Array, Empty, WrongField, PastTimeout, Truncated, BadGzip };

// One column of the matrix: the row-name text and the fault it injects.
struct FaultCase {
    const char* name;
    Fault fault;
};

// Each operation runs against every entry here, except that the wrong-type field is skipped for
// operations with no wrongField. With 16 such operations out of 24, that gives 16×9 + 8×8 = 208
// rows.
const FaultCase kFaults[] = {
    {"HTTP 500", Fault::Status500},
    {"application/json", Fault::JsonContentType},
    {"not JSON", Fault::NotJson},
    {"JSON array", Fault::Array},
    {"empty body", Fault::Empty},
    {"field of the wrong type", Fault::WrongField},
    {"past the time-out", Fault::PastTimeout},
    {"closed mid-body", Fault::Truncated},
    {"gzip that will not inflate", Fault::BadGzip},
};

// A 200 with a body that decodes to something other than an object: the transport passes it on.
bool isUnreadable(Fault f)
{
    // Only the array and empty bodies count as unreadable; the wrong-field reply is a real object
    // and is checked on its own terms.
    return f == Fault::Array || f == Fault::Empty;
}

bool isTransportFault(Fault f)
{
    // Everything that is neither unreadable nor the wrong-field reply counts as a transport fault.
    // That includes the application/json case, even though its body is a well-formed SUCCESS
    // object, so the test expects it to be told like any other failed reply.
    return !isUnreadable(f) && f != Fault::WrongField;
}

// A reply that would pass for a success were it taken at face value: the faults must not let it.
QByteArray successLookalike()
{
    // The same body serves the 500, application/json, array (wrapped in brackets), truncated and
    // bad-gzip faults, so a screen that trusted any of them would show this merchant and these
    // ids.
    return QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"},
                                     {"resultDesc", "操作成功"},
                                     {"id", "990001"},
                                     {"orderId", "990001"},
                                     {"userId", "990001"},
                                     {"userName", "冒充的商户"}})
        .toJson(QJsonDocument::Compact);
}

// A SUCCESS reply whose one field the screen reads has the wrong JSON type.
QByteArray wrongFieldReply(const QString& field)
{
    // Each field a screen reads is given a value of a JSON type it does not expect: an object
    // where text or a list belongs, text where a status belongs, null for a list, an array for a
    // balance.
    static const QHash<QString, QJsonValue> wrong{
        {QStringLiteral("orders"), QJsonObject{{"orderId", "880000000000101"}}},
        {QStringLiteral("status"), QStringLiteral("abc")},
        {QStringLiteral("list"), QJsonValue::Null},
        {QStringLiteral("balance"), QJsonArray{100, 200}},
        {QStringLiteral("id"), QJsonObject{{"id", "990001"}}},
    };
    // The reply keeps a genuine SUCCESS code, so only the mistyped field can make the screen fail.
    QJsonObject reply{{"resultCode", "SUCCESS"}, {"resultDesc", "操作成功"}};
    // QHash::value gives a null QJsonValue for a field missing from the table. Rows reach this
    // only with the operation's own non-empty wrongField.
    reply.insert(field, wrong.value(field));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The expected text starts with a newline, as the screens compose it. Operations with
// networkMessageOnly are compared against the bare network text instead.
QString transportMessage(Fault f)
{
    if (f == Fault::Status500)
        return QStringLiteral("\n服务器异常");
    if (f == Fault::PastTimeout)
        return QStringLiteral("\n请求超时");
    return QStringLiteral("\n网络异常,请检查网络");
}

// The preferences file as written, less the refresh header's time of the last reload: a list
// that was pulled keeps that time whether or not the reload brought anything.
QByteArray storedPreferences()
{
    // Reads the file UserDefaults writes to, so a preference a screen changes but does not flush
    // is not compared.
    QFile f(uikit::UserDefaults::storageFile());
    // An unreadable file yields an empty array, which init refuses with its non-empty check.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Keeps every other line in file order with its newline, so any added, removed or changed
    // preference shows in the comparison.
    QByteArray kept;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.startsWith("RefreshHeaderView="))
            kept += line + '\n';
    return kept;
}

}   // namespace

// The window, root screen, simulator, demo shop and codes used below come from ClientFixture.
class TestFaultMatrix
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

    // One request a screen sends, and how a person gets the screen to send it. `arm` injects the
    // fault; a driver calls it just before the action that sends the request.
    struct Operation {
        // Joined to the endpoint prefix, and the result is used both to inject the fault and to
        // count requests sent.
        QString path;         // after "/KorvaneAutoPlatform/"
        // An empty value drops the wrong-field row for this operation and is passed to
        // wrongFieldReply otherwise.
        QString wrongField;   // the reply field the screen reads, if any
        // A consume must leave exactly one settled journal entry; every other operation must leave
        // none.
        bool consume = false;
        // With an unreadable body, such an operation must end with no alert or text notice at all.
        bool silentRefusal = false;        // a reply that is not SUCCESS shows nothing, by design
        // Selects the bare network text over transportMessage for transport faults and
        // readable-but-unread replies.
        bool networkMessageOnly = false;   // transport failures told as "网络异常,请检查网络" alone
        using Drive = std::function<void(TestFaultMatrix&, const std::function<void()>& arm)>;
        // Called with the test and the arm step; arm must run after every request that sets the
        // screen up, so that only the request under test meets the fault.
        Drive drive;
        // A reply that is not an object is told as one that could not be read (a consume's always is).
        bool unreadableTold = false;
    };

private:
    // Holds the code pictures written for the scan screen and one journal database per row.
    QTemporaryDir files;
    // Numbers the journal files, so no row opens a database a previous row wrote to.
    int fileCounter = 0;
    // Taken in init after the remembered-login defaults are written; every row must leave the file
    // exactly like this.
    QByteArray preferencesBefore;

    // A new RootViewController each time, so each step starts from freshly built screens. As used
    // here, tabs 0 to 4 are the order list, statistics, scan, code entry and settings.
    void showRoot(int tab)
    {
        root = new RootViewController;
        window->setRootViewController(root);
        // Tab 0 is left to the controller's own initial selection.
        if (tab != 0)
            root->setSelectedIndex(tab);
        // Lets the new screens show and send whatever they request when shown.
        settle();
    }

    template <class Screen> Screen* topOf(uikit::NavigationController* stack) { return topScreen<Screen>(stack); }

    // True only when neither kind of progress HUD is up, because screens use either one.
    bool noProgressNotice() const { return !tooles::currentHUD() && !KVWAReminderClass::currentHUD(); }

    // What the employee reads last: the top alert's message, else a text notice; nothing when neither.
    std::optional<QString> shownMessage() const
    {
        // An alert outranks a text overlay when both are on screen.
        if (harness::topAlert())
            return harness::alertMessage();
        // Only text-mode overlays carry a message; other overlays are passed over.
        for (uikit::ProgressOverlay* overlay : uikit::ProgressOverlay::overlaysOn(window))
            if (overlay->mode() == uikit::ProgressOverlay::Text)
                return overlay->text();
        return std::nullopt;
    }

    // ---- steps a person takes -----------------------------------------------------------------

    void readCode(const QString& payload)
    {
        // The scan screen reads the code from a picture file written into the temporary directory.
        showRoot(2);
        QVERIFY(readCodePicture(root->TwoDimensionalVC.data(), writeCodePicture(files, payload)));
    }

    void typeCode(const QString& text)
    {
        // Types into the code-entry field and taps confirm, which starts that screen's lookup.
        showRoot(3);
        CodeViewController* entry = root->CodeVC.data();
        typeInto(entry->TextF_1, text);
        tap(entry->confirmButton);
    }

    // Looks up a named code in the simulator's demo data for this row.
    QString code(const char* name) const { return codes[QString::fromLatin1(name)].toString(); }

    // Fails the row when no alert with the tag appears; otherwise presses the given button.
    void answerAlert(int tag, int button)
    {
        QVERIFY2(waitAlert(tag), qPrintable(QStringLiteral("no alert with tag %1").arg(tag)));
        QVERIFY(harness::pressAlertButton(button));
    }

    LoginViewController* showLogin()
    {
        // The login screen replaces the root inside its own navigation controller, with the demo
        // shop's account and password typed in but nothing sent.
        auto* login = new LoginViewController;
        window->setRootViewController(new BaseNavViewController(login));
        settle();
        typeInto(login->usernameTF, demoShop[QStringLiteral("account")].toString());
        typeInto(login->passwordTF, demoShop[QStringLiteral("password")].toString());
        return login;
    }

    template <class Screen> Screen* openSetting(int section, int row)
    {
        showRoot(4);
        SetUpViewController* settings = root->SetUpVC.data();
        if (!tapRow(settings->tableView, {section, row}))
            return nullptr;
        return topOf<Screen>(settings->navigationController());
    }

    OrderFormViewController* loadedOrderList()
    {
        // Showing tab 0 sends the order-list request; the wait below lets it finish before
        // anything is armed.
        showRoot(0);
        OrderFormViewController* list = root->OrderFormVC.data();
        // Both conditions are needed: rows can already be present while a refresh is still
        // running.
        harness::waitFor([&] { return !list->DataSource.isEmpty() && !list->tableView->isHeaderRefreshing(); });
        return list;
    }

    // The pending appointment's details, loaded, reached from the list filtered to 待服务.
    OrderDetailsViewController* pendingDetails()
    {
        // Reaches the details through the real list: loaded, filtered by the sheet's second
        // button, the pending row found and tapped, and the details filled.
        OrderFormViewController* list = loadedOrderList();
        tap(list->OrderBtn);
        if (!harness::waitFor([] { return harness::topActionSheet() != nullptr; }))
            return nullptr;
        harness::pressActionSheetButton(1);
        // Returns -1 while the filtered list does not yet hold the pending appointment.
        const auto rowOfPending = [&] {
            for (int i = 0; i < list->DataSource.size(); ++i)
                if (list->DataSource.at(i).value(QStringLiteral("orderId")).toString() == kPending)
                    return i;
            return -1;
        };
        // The filter reloads the list, so the wait covers both the row appearing and the refresh
        // ending.
        harness::waitFor([&] { return rowOfPending() >= 0 && !list->tableView->isHeaderRefreshing(); });
        if (!tapRow(list->tableView, {0, rowOfPending()}))
            return nullptr;
        auto* details = topOf<OrderDetailsViewController>(list->navigationController());
        // Waits for the service items and for the details request to finish, so the fault meets
        // only the confirm or refuse request.
        harness::waitFor([&] { return details && !details->ServiceItems->text().isEmpty() && noProgressNotice(); });
        return details;
    }

    // ---- the operations -----------------------------------------------------------------------

    // A code read by the scan screen, then "确认" on the alert it leads to.
    static Operation::Drive scannedThenConfirmed(const char* codeName, int alertTag)
    {
        // The code is read and its lookup answered before arm, so the fault reaches only the
        // request sent by pressing confirm on the alert.
        return [codeName, alertTag](TestFaultMatrix& t, const std::function<void()>& arm) {
            t.readCode(t.code(codeName));
            QVERIFY(waitAlert(alertTag));
            arm();
            QVERIFY(harness::pressAlertButton(1));
        };
    }

    static const QMap<QString, Operation>& operations()
    {
        using T = TestFaultMatrix;
        using Arm = std::function<void()>;
        // Built once and shared by the data function and the test. Fields are given in declaration
        // order: path, wrong field, consume, silent refusal, network message only, driver, and
        // optionally unreadableTold.
        static const QMap<QString, Operation> table{
            {"login",
             {"client!businessUserLogin",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  LoginViewController* login = t.showLogin();
                  // Armed after the fields are filled and the screen has settled, just before the
                  // tap that sends the login.
                  arm();
                  tap(buttonWithTag(login->view(), LoginViewController::LoginTag));
              }}},
            {"automatic login",
             {"client!businessUserLogin",
              {},
              false,
              true,
              false,
              [](T& t, const Arm& arm) {
                  // Armed before the welcome screen exists, because that screen sends the
                  // remembered login by itself once shown. The test then waits for the login
                  // screen to be presented.
                  arm();
                  t.window->setRootViewController(new welcomeViewController);
              }}},
            {"find password",
             {"enterprise!getPasswsord",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  LoginViewController* login = t.showLogin();
                  tap(login->findPassword);
                  // Found on top of the login screen's navigation stack after tapping find
                  // password.
                  auto* screen = t.topOf<FindPasswordViewController>(login->navigationController());
                  QVERIFY(screen);
                  typeInto(screen->userNameText, t.demoShop[QStringLiteral("account")].toString());
                  typeInto(screen->telephoneText, QStringLiteral("13800000001"));
                  arm();
                  tap(screen->findPwdButton);
              }}},
            {"change password",
             {"client!changePassword",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  // Settings section 2, row 0 opens change password; the old password is the demo
                  // shop's, and the new one is typed twice.
                  auto* screen = t.openSetting<ChangePasswordViewController>(2, 0);
                  QVERIFY(screen);
                  typeInto(screen->oldpasswordTF, t.demoShop[QStringLiteral("password")].toString());
                  typeInto(screen->newpasswordTF, QStringLiteral("654321"));
                  typeInto(screen->entpasswordTF, QStringLiteral("654321"));
                  arm();
                  tap(screen->resetButton);
              }}},
            {"feedback",
             {"client!suggest",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  // Settings section 1, row 0 opens the feedback screen.
                  auto* screen = t.openSetting<FeedbackViewController>(1, 0);
                  QVERIFY(screen);
                  screen->CommentsTextView->setPlainText(QStringLiteral("洗车机的水压有点低"));
                  arm();
                  tap(screen->sendButton);
              }}},
            {"order list",
             {"client!businessQueryOrder", "orders", false, true, false,
              [](T& t, const Arm& arm) {
                  // Showing the list is what sends the request, so the fault is armed before the
                  // tab appears.
                  arm();
                  t.showRoot(0);
              }}},
            {"order details",
             {"client!orderDetailQuery", "status", false, true, false,
              [](T& t, const Arm& arm) {
                  // The list is loaded before arming, so only the details request sent by tapping
                  // the first row fails.
                  OrderFormViewController* list = t.loadedOrderList();
                  arm();
                  QVERIFY(tapRow(list->tableView, {0, 0}));
              }}},
            {"confirm appointment",
             {"order!orderScheduleConfirmed",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  // Confirming sends the request only after the confirmation alert's second button
                  // is pressed, inside answerAlert.
                  OrderDetailsViewController* details = t.pendingDetails();
                  QVERIFY(details);
                  arm();
                  tap(buttonWithTag(details->view(), OrderDetailsViewController::ConfirmBtnTag));
                  t.answerAlert(OrderDetailsViewController::ConfirmAlertTag, 1);
              }}},
            {"refuse appointment",
             {"order!orderScheduleConfirmed",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  OrderDetailsViewController* details = t.pendingDetails();
                  QVERIFY(details);
                  arm();
                  tap(buttonWithTag(details->view(), OrderDetailsViewController::RefuseBtnTag));
                  QVERIFY(waitAlert(OrderDetailsViewController::RefuseAlertTag));
                  // The refusal needs a reason typed into the alert's text field before its second
                  // button sends it.
                  typeInto(harness::topAlert()->textFieldAtIndex(0), QStringLiteral("今天满了"));
                  QVERIFY(harness::pressAlertButton(1));
              }}},
            {"activity list",
             {"activity!activityListQuery", "list", false, false, false,
              [](T& t, const Arm& arm) {
                  // The activity list loads when tab 1 is shown, so arm goes first.
                  arm();
                  t.showRoot(1);
              }}},
            {"settlement query",
             {"financial!queryAppShopSettlement", "list", false, false, false,
              [](T& t, const Arm& arm) {
                  // The statistics screen loads its activity list on showing; waiting for it keeps
                  // that request out of the fault's way.
                  t.showRoot(1);
                  StatisticsViewController* screen = t.root->StatisticsVC.data();
                  QVERIFY(harness::waitFor([&] { return screen->ActivityList.has_value(); }));
                  arm();
                  tap(buttonWithTag(screen->view(), StatisticsViewController::QueryTag));
              }}},
            {"account balance",
             {"gj!accountQuery", "balance", false, false, false,
              [](T& t, const Arm& arm) {
                  // Typing this code is what sends the balance query.
                  arm();
                  t.typeCode(t.code("account1011"));
              }}},
            {"code lookup",
             {"client!orderDetailQuery", "status", false, false, false,
              [](T& t, const Arm& arm) {
                  arm();
                  // The same scanned code sends client!source as well; that row counts that
                  // endpoint instead.
                  t.readCode(t.code("platformOrder"));
              },
              true}},
            {"typed code lookup",
             {"client!orderDetailQuery", "status", false, false, false,
              [](T& t, const Arm& arm) {
                  arm();
                  t.typeCode(t.code("platformOrder"));
              },
              true}},
            {"coupon lookup",
             {"client!orderDetailQuery", "status", false, false, false,
              [](T& t, const Arm& arm) {
                  arm();
                  t.readCode(t.code("coupon"));
              },
              true}},
            {"get source",
             {"client!source",
              {},
              false,
              false,
              false,
              [](T& t, const Arm& arm) {
                  arm();
                  t.readCode(t.code("platformOrder"));
              },
              true}},
            {"source activities",
             {"activity!querySourceActivity", "list", false, false, false,
              [](T& t, const Arm& arm) {
                  arm();
                  t.readCode(t.code("customer"));
              }}},
            {"consume points account",
             {"gj!useOrder", "id", true, false, false,
              [](T& t, const Arm& arm) {
                  // The balance query that opens the service screen must end, shown by its notice
                  // going, before arm, so that only the consume meets the fault.
                  t.typeCode(t.code("account1011"));
                  auto* screen = t.topOf<SelectServiceViewController>(t.root->CodeVC->navigationController());
                  QVERIFY(screen);
                  QVERIFY(harness::waitFor([&] { return t.noProgressNotice(); }));
                  arm();
                  tap(buttonWithTag(screen->view(), SelectServiceViewController::FirstServiceTag));
                  // The selection is confirmed through confirmBox before the consume is sent.
                  t.confirmBox();
              }}},
            {"consume coupon",
             {"gj!useOrder", "id", true, false, false,
              scannedThenConfirmed("coupon", TwoDimensionalViewController::ConfirmCouponAlertTag)}},
            {"consume listed service",
             {"nc!useOrder", "id", true, false, false,
              [](T& t, const Arm& arm) {
                  // The customer code leads to the listed services; the wait needs the notice gone
                  // and the data loaded before a cell can be clicked.
                  t.readCode(t.code("customer"));
                  auto* screen
                      = t.topOf<KVWASelectServiceAViewController>(t.root->TwoDimensionalVC->navigationController());
                  QVERIFY(screen);
                  QVERIFY(harness::waitFor([&] { return t.noProgressNotice() && !screen->dataSource.isEmpty(); }));
                  // One more settle, so the collection view has laid out the cell that is looked
                  // up next.
                  settle();
                  auto* cell = qobject_cast<KVWAServiceCell*>(screen->collectionView->cellForItemAtIndexPath({0, 0}));
                  QVERIFY(cell);
                  arm();
                  // The cell is clicked by mouse at its centre; the alert that follows is answered
                  // with button 0 here, unlike the other drivers.
                  QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
                  QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
                  QVERIFY(harness::pressAlertButton(0));
              }}},
            {"consume partner order",
             {"client!useOrder", "id", true, false, false,
              [](T& t, const Arm& arm) {
                  // The partner order code sits one level deeper in the demo codes, under
                  // partnerOrders.
                  t.readCode(t.codes[QStringLiteral("partnerOrders")][QStringLiteral("QLBKAPP")].toString());
                  auto* screen
                      = t.topOf<QiaoliServicesViewController>(t.root->TwoDimensionalVC->navigationController());
                  QVERIFY(screen);
                  arm();
                  tap(screen->smallCarButton);
                  t.confirmBox();
              }}},
            {"consume direct order",
             {"client!useOrder", "id", true, false, true,
              scannedThenConfirmed("directOrder", TwoDimensionalViewController::ConfirmDirectOrderAlertTag)}},
            {"consume platform order",
             {"client!useOrder", "id", true, false, true,
              scannedThenConfirmed("platformOrder", TwoDimensionalViewController::ConfirmOrderAlertTag)}},
            {"scanQRCode",
             {"client!scanQRCode", "id", true, false, false,
              [](T& t, const Arm& arm) {
                  // The typed scan-order code leads to a confirmation alert, and pressing its
                  // second button sends client!scanQRCode.
                  t.typeCode(t.code("scanOrder1001"));
                  QVERIFY(waitAlert(CodeViewController::ConfirmOrderAlertTag));
                  arm();
                  QVERIFY(harness::pressAlertButton(1));
              }}},
        };
        return table;
    }

    void inject(const QString& endpoint, Fault fault, const QString& wrongField)
    {
        // Every fault but the application/json one labels its body text/plain.
        const QString text = QStringLiteral("text/plain");
        switch (fault) {
        case Fault::Status500:
            sim->injectFault(endpoint, 500, text, successLookalike());
            break;
        case Fault::JsonContentType:
            sim->injectFault(endpoint, 200, QStringLiteral("application/json"), successLookalike());
            break;
        case Fault::NotJson:
            sim->injectFault(endpoint, 200, text, "<html><body>502 Bad Gateway</body></html>");
            break;
        case Fault::Array:
            sim->injectFault(endpoint, 200, text, "[" + successLookalike() + "]");
            break;
        case Fault::Empty:
            sim->injectFault(endpoint, 200, text, QByteArray());
            break;
        case Fault::WrongField:
            sim->injectFault(endpoint, 200, text, wrongFieldReply(wrongField));
            break;
        case Fault::PastTimeout:
            // The platform carries the request out and answers after the client has given up.
            ServerConfig::setRequestTimeoutMs(kShortTimeoutMs);
            DirectConsumePost::setTimeoutMs(kShortTimeoutMs);
            // Status 0 with a delay of kPastTimeoutMs, which is longer than the short client
            // time-out.
            sim->injectFault(endpoint, 0, QString(), {}, kPastTimeoutMs);
            break;
        case Fault::Truncated:
            // The trailing arguments select the truncated kind of fault; the body is the success
            // lookalike, cut off.
            sim->injectFault(endpoint, 200, text, successLookalike(), 0, 1, SimFixture::FaultKind::Truncated);
            break;
        case Fault::BadGzip:
            sim->injectFault(endpoint, 200, text, successLookalike(), 0, 1, SimFixture::FaultKind::BadGzip);
            break;
        }
    }

private slots:
    void initTestCase()
    {
        // The directory holds every picture and journal; without it no row could run.
        QVERIFY(files.isValid());
        setUpWindow();
    }

    void init()
    {
        // Each row starts from a fresh simulator and preferences file, so faults injected earlier
        // are gone.
        startOrResetSimulator(sim, &demoShop);   // fresh preferences file too
        // The codes drivers read are taken from this simulator's demo data.
        codes = sim->demo()[QStringLiteral("codes")].toObject();
        ServerConfig::setServerRoot(sim->root());
        ServerConfig::setRequestTimeoutMs(kNormalTimeoutMs);
        DirectConsumePost::setTimeoutMs(kNormalTimeoutMs);
        // Signs in first so screens behind the login are reachable; the defaults below make the
        // welcome screen sign in by itself.
        signIn(demoShop);
        // A counter that signs in by itself, as it stands after a remembered login.
        auto& defaults = uikit::UserDefaults::standardUserDefaults();
        defaults.setObject(demoShop[QStringLiteral("account")].toString(), QStringLiteral("username"));
        defaults.setObject(demoShop[QStringLiteral("password")].toString(), QStringLiteral("password"));
        defaults.setBool(true, QStringLiteral("RememberPassword"));
        defaults.setBool(true, QStringLiteral("AutomaticLogin"));
        // Flushed so the file storedPreferences reads already holds these values before the
        // baseline is taken.
        defaults.synchronize();
        preferencesBefore = storedPreferences();
        QVERIFY(!preferencesBefore.isEmpty());
        // One new journal per row, so the test's entry count sees only this row's consume.
        QVERIFY2(journal().open(files.filePath(QStringLiteral("journal-%1.sqlite").arg(++fileCounter))),
                 qPrintable(journal().problem()));
    }

    void cleanup()
    {
        stopClient();   // also lets a text notice go, which would drop the next row's
        journal().close();
        // Needed after the past-the-time-out rows, which lower both limits in inject.
        ServerConfig::setRequestTimeoutMs(kNormalTimeoutMs);
        DirectConsumePost::setTimeoutMs(kNormalTimeoutMs);
    }

    void cleanupTestCase() { tearDownWindow(); }

    void everyOperationSurvivesEveryFault_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("fault");
        const QMap<QString, Operation>& ops = operations();
        // QMap walks its keys in sorted order, so rows run in alphabetical order of operation.
        for (auto op = ops.cbegin(); op != ops.cend(); ++op)
            for (const FaultCase& f : kFaults)
                if (f.fault != Fault::WrongField || !op->wrongField.isEmpty())
                    QTest::addRow("%s, %s", qPrintable(op.key()), f.name) << op.key() << int(f.fault);
    }

    void everyOperationSurvivesEveryFault()
    {
        QFETCH(QString, operation);
        QFETCH(int, fault);
        // Recovers the enum from the int stored in the test data.
        const Fault f = Fault(fault);
        const Operation& op = operations()[operation];
        const QString endpoint = QStringLiteral("/KorvaneAutoPlatform/") + op.path;
        const bool automaticLogin = operation == QLatin1String("automatic login");

        // Stays -1 if the driver fails before arm, so the check below tells a driver that broke
        // off from a request that was never sent.
        int sentBefore = -1;
        // The count is taken just before injecting, so settling needs a request sent after the
        // fault is in place.
        op.drive(*this, [&] {
            sentBefore = requestsTo(endpoint);
            inject(endpoint, f, op.wrongField);
        });
        // A QVERIFY inside the driver returns only from the lambda, so the row stops here on
        // failure.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(sentBefore >= 0, "the driver never reached the request");

        // Transport failures and refusals are always told; a consume always tells its outcome.
        const bool owesMessage = isTransportFault(f) || (isUnreadable(f) && !op.silentRefusal) || op.consume;
        const auto settled = [&] {
            // Settled means at least one new request to the endpoint and no progress notice left.
            if (requestsTo(endpoint) <= sentBefore || !noProgressNotice())
                return false;
            if (owesMessage && !shownMessage())
                return false;
            // Exactly one journal entry, no longer pending.
            if (op.consume && (allEntries().size() != 1 || allEntries().first().outcome == Outcome::Pending))
                return false;
            // The automatic login row also waits until the login screen has been put up.
            return !automaticLogin || presentedLogin(window);
        };
        // The allowed time, 7000 ms, covers the delayed reply of the past-time-out fault and the
        // screen's reaction to it.
        QVERIFY2(
            harness::waitFor(settled, kPastTimeoutMs + 6000),
            qPrintable(QStringLiteral("not settled: %1 request(s), notice %2, message %3, %4 journal entries")
                           .arg(requestsTo(endpoint) - sentBefore)
                           .arg(noProgressNotice() ? "gone" : "up")
                           .arg(shownMessage() ? QStringLiteral("\"%1\"").arg(*shownMessage()) : QStringLiteral("none"))
                           .arg(allEntries().size())));
        // Gives late alerts or notices the chance to show before the message checks read them.
        harness::spin(200);   // whatever else the reply leads to has shown by now

        QVERIFY2(noProgressNotice(), "a progress notice stayed on screen");
        const std::optional<QString> shown = shownMessage();
        // A consume answered by anything but an object, or by an error status, may have been
        // carried out: its outcome is unknown and said so. A code check answered by anything but an
        // object is told as a reply lost, not as a refusal without words.
        if (op.consume && (isTransportFault(f) || isUnreadable(f))) {
            QVERIFY(shown);
            QCOMPARE(*shown, QStringLiteral("核销结果未知,请在核销记录中核对"));
        } else if (isTransportFault(f) || (isUnreadable(f) && op.unreadableTold)) {
            QVERIFY(shown);
            // Direct and platform consumes never reach this branch, since consumes take the first
            // one.
            QCOMPARE(*shown, op.networkMessageOnly ? QStringLiteral("网络异常,请检查网络") : transportMessage(f));
        } else if (isUnreadable(f)) {
            // Not a SUCCESS reply, and it carries no resultDesc to tell.
            if (op.silentRefusal)
                QVERIFY2(!shown, qPrintable(*shown));
            else
                QCOMPARE(*shown, QString());
        }

        // No fault may change a stored preference, and the signed-in shop must still be the demo
        // one, however the reply dressed itself up.
        QCOMPARE(storedPreferences(), preferencesBefore);
        QCOMPARE(DataModel::shareDataSource()->userId(), shopId());

        const QList<JournalEntry> entries = allEntries();
        // Non-consume operations must leave the journal empty.
        if (!op.consume) {
            QCOMPARE(entries.size(), 0);
            return;
        }
        QCOMPARE(entries.size(), 1);
        const JournalEntry& e = entries.first();
        // Only the wrong-field fault carries a genuine SUCCESS. Every other consume fault leaves
        // the outcome unknown.
        switch (f) {
        case Fault::WrongField:
            // The platform said SUCCESS: the consume happened, whatever became of its record number.
            QCOMPARE(e.outcome, Outcome::Success);
            // The id arrived as an object; its JSON text must not be stored as the record number.
            QVERIFY2(!e.resultId.contains(QLatin1Char('{')), qPrintable(e.resultId));
            QVERIFY(shown && !shown->isEmpty());
            break;
        default:
            QCOMPARE(e.outcome, Outcome::Unknown);
            break;
        }
    }
};

// QTEST_MAIN rather than the GUI-less variant, since the rows drive widget screens in a window.
QTEST_MAIN(TestFaultMatrix)
#include "test_faultmatrix.moc"
