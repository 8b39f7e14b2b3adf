// The login screen and password recovery, driven through their controls against the simulator:
// what is sent, what is stored, what the employee sees.
#include "Animation.h"
#include "AppDelegate.h"
#include "DataModel.h"
#include "FindPasswordViewController.h"
#include "KorvaneResources.h"
#include "LoginViewController.h"
#include "ProgressOverlay.h"
#include "Resources.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "ShellTestHelpers.h"
#include "SimFixture.h"
#include "UiHarness.h"
#include "UserDefaults.h"
#include "Window.h"
#include "WireCheck.h"
#include "tooles.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace shelltest;

namespace {

// Full server paths on the simulator: injectFault takes these whole, while lastRequestTo is given
// only the last segment.
const QString kLoginPath = QStringLiteral("/KorvaneAutoPlatform/client!businessUserLogin");
const QString kFindPath = QStringLiteral("/KorvaneAutoPlatform/enterprise!getPasswsord");

// Compares Qt cache keys, so it passes only when the button holds the very image data the named
// lookup returns; a pixel-identical copy loaded on its own would not match.
bool showsImage(uikit::Button* box, const char* name)
{
    return box->image().cacheKey() == uikit::imageNamed(QString::fromLatin1(name)).cacheKey();
}

}   // namespace

class TestLogin : public QObject {
    Q_OBJECT

private:
    // Built once in initTestCase and dropped in cleanupTestCase, so every test talks to the same
    // simulator and must clear its requests and faults itself.
    std::unique_ptr<SimFixture> sim;
    // Built fresh by start() in each test and reset in cleanup(), so each test launches a new
    // client.
    std::unique_ptr<AppDelegate> app;
    // Filled by startSimulator; its userId, userName and mobile are what the login and recovery
    // checks compare against.
    QJsonObject demoShop;

    // The standard defaults are shared by all tests; init() removes the four login keys so each
    // test begins as a first start.
    uikit::UserDefaults& defaults() { return uikit::UserDefaults::standardUserDefaults(); }
    // Counts the forms the simulator has logged for one full path, including any sent during
    // startup unless the requests were cleared first.
    int requestsTo(const QString& path) const { return int(formsSentTo(*sim, path).size()); }

    // Writes all four keys and synchronizes, so the next launch of AppDelegate reads them.
    void storePreferences(const QVariant& username, const QVariant& password, bool remember, bool automatic)
    {
        defaults().setObject(username, QStringLiteral("username"));
        defaults().setObject(password, QStringLiteral("password"));
        defaults().setBool(remember, QStringLiteral("RememberPassword"));
        defaults().setBool(automatic, QStringLiteral("AutomaticLogin"));
        defaults().synchronize();
    }

    // Starts the client as a person would; automatic login is off, so the login screen comes up.
    LoginViewController* start()
    {
        // Forced off before launching so the delegate puts up the login screen instead of signing
        // in on its own.
        defaults().setBool(false, QStringLiteral("AutomaticLogin"));
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunchingWithOptions();
        // Returns nullptr if the screen never appears, which the callers' QVERIFY turns into a
        // failure.
        if (!harness::waitFor([&] { return presentedLogin(app->window()) != nullptr; }))
            return nullptr;
        settle();
        return presentedLogin(app->window());
    }

    // As start(), but with the preferences the screen should restore (automatic login stays off
    // for the start itself and is written back once the screen is up, then the screen reappears).
    LoginViewController* startWith(const QVariant& username, const QVariant& password, bool remember, bool automatic)
    {
        // Automatic is written as false here so start() does not sign in; the real value is
        // applied below once the screen exists.
        storePreferences(username, password, remember, false);
        LoginViewController* login = start();
        if (login && automatic) {
            defaults().setBool(true, QStringLiteral("AutomaticLogin"));
            // Hiding and showing the screen again makes it run its appearance logic a second time
            // with AutomaticLogin now true; without this pair the box would keep the false value
            // read at launch.
            login->beginAppearanceTransition(false, false);
            login->endAppearanceTransition();
            login->beginAppearanceTransition(true, false);
            login->endAppearanceTransition();
        }
        return login;
    }

    // The login button is looked up by tag; screenHasItsControls checks that tag 10 carries the
    // login caption.
    void pressLogin(LoginViewController* login) { tap(buttonWithTag(login->view(), LoginViewController::LoginTag)); }

    // True only once the window's root has been replaced by a RootViewController; false when no
    // client is running.
    bool rootShown() const { return app && qobject_cast<RootViewController*>(app->window()->rootViewController()); }

    // Returns nullptr when the top of the navigation stack after the tap is not a recovery screen.
    FindPasswordViewController* openRecovery(LoginViewController* login)
    {
        tap(login->findPassword);
        settle();
        return qobject_cast<FindPasswordViewController*>(login->navigationController()->topViewController());
    }

private slots:
    void initTestCase()
    {
        // A shortened animation scale keeps transitions and settle() waits short for the whole
        // run.
        uikit::setAnimationTimeScale(shelltest::kAnimationTimeScale);
        sim = shelltest::startSimulator(&demoShop);
    }

    void init()
    {
        // Pointed at the simulator before every test, because start() creates a new client that
        // reads this root.
        ServerConfig::setServerRoot(sim->root());
        sim->clearFaults();
        shelltest::clearSession();
        for (const char* key : {"username", "password", "RememberPassword", "AutomaticLogin"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
    }

    // Alerts are dismissed before the client is destroyed, the loop is spun briefly so pending
    // deletions and replies are processed, and only then are requests cleared so the next test's
    // counts start from zero.
    void cleanup()
    {
        harness::dismissAllAlerts();
        app.reset();
        harness::spin(20);
        sim->clearRequests();
    }

    void cleanupTestCase() { sim.reset(); }

    // --- the screen -------------------------------------------------------------------------

    void screenHasItsControls()
    {
        // The tags checked here are the ones checkBoxRules_data presses by number: 8 for remember
        // and 9 for automatic.
        LoginViewController* login = start();
        QVERIFY(login);
        QCOMPARE(login->Nav_title->text(), QStringLiteral("登录"));
        QCOMPARE(login->usernameTF->placeholderText(), QStringLiteral("请输入账户名"));
        QCOMPARE(login->passwordTF->placeholderText(), QStringLiteral("请输入密码"));
        QCOMPARE(login->passwordTF->echoMode(), QLineEdit::Password);
        QCOMPARE(login->RememberPassword->text(), QStringLiteral("记住密码"));
        QCOMPARE(login->RememberPassword->tag(), 8);
        QCOMPARE(login->AutomaticLogin->text(), QStringLiteral("自动登录"));
        QCOMPARE(login->AutomaticLogin->tag(), 9);
        QCOMPARE(login->findPassword->text(), QStringLiteral("忘记密码?"));
        QCOMPARE(login->findPassword->tag(), 999);
        QCOMPARE(buttonWithTag(login->view(), 10)->text(), QStringLiteral("登录"));
        // The login screen is the root of its navigation stack, so it has no back button.
        QVERIFY(!login->leftBarButton());
    }

    void restoreOnAppearance_data()
    {
        QTest::addColumn<QVariant>("username");
        QTest::addColumn<QVariant>("password");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("shownUser");
        QTest::addColumn<QString>("shownPassword");

        // An invalid QVariant stands for a key never written, as on a real first start.
        const QVariant none;
        QTest::newRow("first start") << none << none << false << false << ""
                                     << "";
        QTest::newRow("remembered") << QVariant("demo") << QVariant("123456") << true << false << "demo"
                                    << "123456";
        QTest::newRow("remembered, automatic") << QVariant("demo") << QVariant("123456") << true << true << "demo"
                                               << "123456";
        // Stored credentials are not shown unless the remember box was set, so this row expects
        // empty fields.
        QTest::newRow("stored but not remembered") << QVariant("demo") << QVariant("123456") << false << false << ""
                                                   << "";
        // The remember box is ticked yet there is nothing to fill in, so the fields stay empty.
        QTest::newRow("remembered, credentials gone") << none << none << true << true << ""
                                                      << "";
    }

    void restoreOnAppearance()
    {
        QFETCH(QVariant, username);
        QFETCH(QVariant, password);
        QFETCH(bool, remember);
        QFETCH(bool, automatic);
        QFETCH(QString, shownUser);
        QFETCH(QString, shownPassword);

        // Box state and image must both follow the stored flags, checked separately for each box.
        LoginViewController* login = startWith(username, password, remember, automatic);
        QVERIFY(login);
        QCOMPARE(login->usernameTF->text(), shownUser);
        QCOMPARE(login->passwordTF->text(), shownPassword);
        QCOMPARE(login->RememberPassword->isSelected(), remember);
        QCOMPARE(login->AutomaticLogin->isSelected(), automatic);
        QVERIFY(showsImage(login->RememberPassword, remember ? "checkbox_selected" : "checkbox"));
        QVERIFY(showsImage(login->AutomaticLogin, automatic ? "checkbox_selected" : "checkbox"));
    }

    void checkBoxRules_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("rememberAfter");
        QTest::addColumn<bool>("automaticAfter");

        // Tag 8 is the remember box and tag 9 the automatic box; each row starts from the given
        // ticks, taps one box once and expects the after state.
        QTest::newRow("tick remember") << false << false << 8 << true << false;
        QTest::newRow("untick remember") << true << false << 8 << false << false;
        // Starting with both ticked, removing remember also removes automatic, because automatic
        // needs remember.
        QTest::newRow("untick remember clears automatic") << true << true << 8 << false << false;
        // Starting with neither ticked, ticking automatic ticks remember as well, giving true,
        // true.
        QTest::newRow("tick automatic ticks remember") << false << false << 9 << true << true;
        QTest::newRow("tick automatic, remember already on") << true << false << 9 << true << true;
        // The dependency runs one way only: unticking automatic leaves remember set.
        QTest::newRow("untick automatic keeps remember") << true << true << 9 << true << false;
    }

    void checkBoxRules()
    {
        QFETCH(bool, remember);
        QFETCH(bool, automatic);
        QFETCH(int, pressed);
        QFETCH(bool, rememberAfter);
        QFETCH(bool, automaticAfter);

        // Empty credentials are enough here; only the two flags matter for the boxes.
        LoginViewController* login = startWith(QVariant(), QVariant(), remember, automatic);
        QVERIFY(login);
        tap(buttonWithTag(login->view(), pressed));
        QCOMPARE(login->RememberPassword->isSelected(), rememberAfter);
        QCOMPARE(login->AutomaticLogin->isSelected(), automaticAfter);
        QVERIFY(showsImage(login->RememberPassword, rememberAfter ? "checkbox_selected" : "checkbox"));
        QVERIFY(showsImage(login->AutomaticLogin, automaticAfter ? "checkbox_selected" : "checkbox"));
        // Nothing is stored until a login succeeds.
        QCOMPARE(defaults().boolForKey(QStringLiteral("RememberPassword")), remember);
    }

    // --- logging in -------------------------------------------------------------------------

    void emptyFieldsAreRefused_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("account empty") << ""
                                       << "123456";
        QTest::newRow("password empty") << "demo"
                                        << "";
    }

    void emptyFieldsAreRefused()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        LoginViewController* login = start();
        QVERIFY(login);
        // Cleared after startup so the zero count below covers only what the login press sent.
        sim->clearRequests();
        typeInto(login->usernameTF, account);
        typeInto(login->passwordTF, password);
        pressLogin(login);
        QCOMPARE(harness::alertMessage(), QStringLiteral("账号或密码不能为空"));
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
        // Gives any stray request time to reach the simulator before asserting none arrived.
        harness::spin(200);
        QCOMPARE(sim->requests().size(), 0);
        // A refused form must not leave a progress notice behind.
        QVERIFY(!tooles::currentHUD());
    }

    void accountIsTrimmedOfBlanks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("accepted");
        // Blanks and a tab only: the row expects a request to go out with an empty name and the
        // platform's refusal, not the local empty-field alert.
        QTest::newRow("only blanks") << "   \t "
                                     << "" << false;
        QTest::newRow("blanks around") << " \tdemo  "
                                       << "demo" << true;
    }

    void accountIsTrimmedOfBlanks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, accepted);
        LoginViewController* login = start();
        QVERIFY(login);
        sim->clearRequests();
        typeInto(login->usernameTF, typed);
        typeInto(login->passwordTF, QStringLiteral("123456"));
        pressLogin(login);
        // Pressing login replaces the field text with the trimmed value before sending.
        QCOMPARE(login->usernameTF->text(), sent);
        // Waits up to 8000 ms for either outcome: the root screen on acceptance or an alert on
        // refusal.
        QVERIFY(harness::waitFor([&] { return rootShown() || harness::topAlert(); }, 8000));

        const QJsonObject form
            = sim->lastRequestTo(QStringLiteral("client!businessUserLogin")).value(QStringLiteral("form")).toObject();
        QVERIFY(form.contains(QStringLiteral("businessUserName")));
        QCOMPARE(form.value(QStringLiteral("businessUserName")).toString(), sent);
        QCOMPARE(rootShown(), accepted);
        // The stored name is checked only on acceptance, where it must be the trimmed form.
        if (accepted)
            QCOMPARE(defaults().stringForKey(QStringLiteral("username")), sent);
    }

    void successStoresAndShowsTheRoot_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("neither box") << false << false;
        QTest::newRow("remember only") << true << false;
        QTest::newRow("both boxes") << true << true;
    }

    void successStoresAndShowsTheRoot()
    {
        QFETCH(bool, remember);
        QFETCH(bool, automatic);
        LoginViewController* login = start();
        QVERIFY(login);
        sim->clearRequests();
        // Tapping automatic alone also ticks remember, per checkBoxRules, so the both-boxes row
        // needs only this one tap.
        if (automatic)
            tap(login->AutomaticLogin);
        else if (remember)
            tap(login->RememberPassword);
        typeInto(login->usernameTF, QStringLiteral("demo"));
        typeInto(login->passwordTF, QStringLiteral("123456"));
        pressLogin(login);
        // The progress notice must be up right after the press, before any reply.
        QVERIFY(tooles::currentHUD());
        QCOMPARE(tooles::currentHUD()->text(), QStringLiteral("正在登录"));

        QVERIFY(harness::waitFor([&] { return rootShown(); }, 8000));
        // On success the notice is removed and no alert is shown.
        QVERIFY(!tooles::currentHUD());
        QCOMPARE(harness::alertCount(), 0);

        // The platform got the digest of the password; the password itself went nowhere.
        const QJsonObject request = sim->lastRequestTo(QStringLiteral("client!businessUserLogin"));
        const QJsonObject form = request.value(QStringLiteral("form")).toObject();
        // The form carries wire::md5 of the typed password, not the password.
        QCOMPARE(form.value(QStringLiteral("businessPassword")).toString(), wire::md5(QStringLiteral("123456")));
        // Checks the raw body too, so the plain password cannot appear there as a form value.
        QVERIFY(!request.value(QStringLiteral("body")).toString().contains(QStringLiteral("=123456")));

        DataModel* session = DataModel::shareDataSource();
        QVERIFY(session->userIsLogin());
        QCOMPARE(session->userId(), demoShop.value(QStringLiteral("userId")).toString());
        QCOMPARE(session->userName(), demoShop.value(QStringLiteral("userName")).toString());
        // Login fills the session from the reply, including a non-empty code picture URL.
        QVERIFY(!session->codePicUrl().isEmpty());

        defaults().reload();   // flushed: a restart finds the same
        // Name and password are stored on every success, even in the neither-box row; only the two
        // flags follow the boxes, and restoreOnAppearance shows they decide whether the fields are
        // filled later.
        QCOMPARE(defaults().stringForKey(QStringLiteral("username")), QStringLiteral("demo"));
        QCOMPARE(defaults().stringForKey(QStringLiteral("password")), QStringLiteral("123456"));
        QCOMPARE(defaults().boolForKey(QStringLiteral("RememberPassword")), remember);
        QCOMPARE(defaults().boolForKey(QStringLiteral("AutomaticLogin")), automatic);

        // The login screen and the launch screen under it are gone with the old root.
        settle();
        // Nothing is left presented over the new root.
        QVERIFY(!presentedStack(app->window()));
    }

    void refusalShowsTheReasonAndChangesNothing_data()
    {
        // Zero means no fault is injected, so the reply is the simulator's own answer to the data
        // sent.
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");   // empty: whatever the simulator says, not empty

        // Only the password is wrong here; the simulator refuses, and its text is checked only for
        // being non-empty.
        QTest::newRow("wrong password") << 0 << QByteArray() << "654321" << QString();
        // A 200 reply whose result is not success shows the reply's own description as the
        // message.
        QTest::newRow("refusal text") << 200 << QByteArray(R"({"resultCode":"USER_LOCKED","resultDesc":"账号已停用"})")
                                      << "123456" << QStringLiteral("账号已停用");
        // A 500 reply shows the server error message, which begins with a line break.
        QTest::newRow("server error") << 500 << QByteArray("{}") << "123456" << QStringLiteral("\n服务器异常");
        // Status 200 and a success body still count as a network failure when the content type is
        // not text/plain.
        QTest::newRow("not text/plain") << 200 << QByteArray(R"({"resultCode":"SUCCESS"})") << "123456"
                                        << QStringLiteral("\n网络异常,请检查网络");
    }

    void refusalShowsTheReasonAndChangesNothing()
    {
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(QString, password);
        QFETCH(QString, message);

        // Different remembered credentials are stored first, so the test can prove a failed login
        // leaves them untouched.
        LoginViewController* login = startWith(QStringLiteral("earlier"), QStringLiteral("000000"), true, false);
        QVERIFY(login);
        if (faultStatus) {
            // Only the row with this data tag gets a non-text content type; every other fault is
            // sent as text/plain.
            const bool wrongType = QTest::currentDataTag() == QByteArray("not text/plain");
            sim->injectFault(kLoginPath, faultStatus,
                             wrongType ? QStringLiteral("application/json") : QStringLiteral("text/plain"), faultBody);
        }
        typeInto(login->usernameTF, QStringLiteral("demo"));
        typeInto(login->passwordTF, password);
        pressLogin(login);
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));

        if (message.isEmpty())
            QVERIFY(!harness::alertMessage().isEmpty());
        else
            QCOMPARE(harness::alertMessage(), message);
        // Exactly one alert: a failure must not stack a second one.
        QCOMPARE(harness::alertCount(), 1);
        QVERIFY(!tooles::currentHUD());
        QVERIFY(!rootShown());
        // The same login screen stays presented; it is not rebuilt.
        QCOMPARE(presentedLogin(app->window()), login);
        QVERIFY(!DataModel::shareDataSource()->userIsLogin());
        QVERIFY(DataModel::shareDataSource()->userId().isEmpty());
        defaults().reload();
        QCOMPARE(defaults().stringForKey(QStringLiteral("username")), QStringLiteral("earlier"));
        QCOMPARE(defaults().stringForKey(QStringLiteral("password")), QStringLiteral("000000"));
        QVERIFY(defaults().boolForKey(QStringLiteral("RememberPassword")));

        // The screen stays for another try, with what was typed.
        harness::pressAlertButton(0);
        // The typed account survives the alert.
        QCOMPARE(login->usernameTF->text(), QStringLiteral("demo"));
        typeInto(login->passwordTF, QStringLiteral("123456"));
        // This second press must reach the root even in the fault rows, so the test needs an
        // injected fault to spoil only the first request.
        pressLogin(login);
        QVERIFY(harness::waitFor([&] { return rootShown(); }, 8000));
    }

    void enterInTheLastFieldSignsIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        // Each row types into the account field, presses the key there, types the password and
        // presses the same key again.
        QTest::newRow("return") << int(Qt::Key_Return) << "123456" << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "123456" << true;
        // The wrong password is refused first; the test then retypes and signs in with Return.
        QTest::newRow("refused, then typed again") << int(Qt::Key_Return) << "000000" << false;
    }

    void enterInTheLastFieldSignsIn()
    {
        QFETCH(int, key);
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        LoginViewController* login = start();
        QVERIFY(login);
        login->usernameTF->setFocus();
        QTest::keyClicks(login->usernameTF, QStringLiteral("demo"));
        // Enter in the account field goes on to the password.
        QTest::keyClick(login->usernameTF, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), login->passwordTF);
        // Enter in the account field only moves focus; nothing is sent yet.
        QCOMPARE(requestsTo(kLoginPath), 0);
        QTest::keyClicks(login->passwordTF, password);
        QTest::keyClick(login->passwordTF, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (signedIn) {
            QVERIFY(harness::waitFor([&] { return rootShown(); }, 8000));
            // Exactly one login request: the Enter in the account field must not have sent one
            // too.
            QCOMPARE(requestsTo(kLoginPath), 1);
            return;
        }
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));
        // Closing the alert is what gives focus back to the password field.
        QVERIFY(harness::pressAlertButton(0));
        // The password field has the keys again: the right one typed over, Enter once more.
        QTRY_COMPARE(QApplication::focusWidget(), login->passwordTF);
        // Selecting all first makes the typed keys replace the refused password instead of
        // appending to it.
        login->passwordTF->selectAll();
        // Typed into whatever has focus, so the test proves the keystrokes go where focus really
        // is.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(harness::waitFor([&] { return rootShown(); }, 8000));
    }

    void enterSendsTheRecoveryForm()
    {
        LoginViewController* login = start();
        QVERIFY(login);
        // The name typed on the login screen is carried into the recovery screen.
        typeInto(login->usernameTF, QStringLiteral("demo"));
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        recovery->userNameText->setFocus();
        // Return in the name field moves focus to the phone field, as on the login screen.
        QTest::keyClick(recovery->userNameText, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), recovery->telephoneText);
        QTest::keyClicks(recovery->telephoneText, demoShop.value(QStringLiteral("mobile")).toString());
        // Keypad Enter in the phone field submits the recovery form.
        QTest::keyClick(recovery->telephoneText, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(harness::waitFor([&] { return harness::alertMessage() == QStringLiteral("短信发送成功，请耐心等候"); },
                                 8000));
    }

    void returningFromRecoveryRestoresTheFields_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("shownUser");
        QTest::addColumn<QString>("shownPassword");
        QTest::newRow("remembered") << true << "demo"
                                    << "123456";
        QTest::newRow("not remembered") << false << ""
                                        << "";
    }

    void returningFromRecoveryRestoresTheFields()
    {
        QFETCH(bool, remember);
        QFETCH(QString, shownUser);
        QFETCH(QString, shownPassword);
        LoginViewController* login = startWith(QStringLiteral("demo"), QStringLiteral("123456"), remember, false);
        QVERIFY(login);
        // Blanks around the name, so the recovery screen can be shown to receive the text
        // untrimmed.
        typeInto(login->usernameTF, QStringLiteral(" someone else "));
        typeInto(login->passwordTF, QStringLiteral("typed"));

        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        // The recovery screen gets the account text exactly as typed, blanks included.
        QCOMPARE(recovery->userName, QStringLiteral(" someone else "));
        // NavBackBtn_is_show is expected to be false here.
        QCOMPARE(recovery->NavBackBtn_is_show, false);

        // Going back uses the screen's own left bar button, not the navigation controller.
        tap(qobject_cast<QAbstractButton*>(recovery->leftBarButton()));
        settle();
        QCOMPARE(login->navigationController()->topViewController(), login);
        // On return the fields are filled from preferences, not from what was typed: the
        // remembered row shows the stored pair, the other row shows empty fields.
        QCOMPARE(login->usernameTF->text(), shownUser);
        QCOMPARE(login->passwordTF->text(), shownPassword);
    }

    // --- password recovery --------------------------------------------------------------------

    void recoveryShowsTheNameFromLogin_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty login name must reach the recovery screen as an empty field.
        QTest::newRow("empty name") << "";
        QTest::newRow("a name") << "demo";
    }

    void recoveryShowsTheNameFromLogin()
    {
        QFETCH(QString, typed);
        LoginViewController* login = start();
        QVERIFY(login);
        typeInto(login->usernameTF, typed);
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        QCOMPARE(recovery->Nav_title->text(), QStringLiteral("找回密码"));
        QCOMPARE(recovery->userNameText->text(), typed);
        QCOMPARE(recovery->userNameText->placeholderText(), QStringLiteral("用户名"));
        QCOMPARE(recovery->telephoneText->placeholderText(), QStringLiteral("手机号"));
        QCOMPARE(recovery->findPwdButton->text(), QStringLiteral("找回密码"));
        // Unlike the login screen, the recovery screen has a back button.
        QVERIFY(qobject_cast<uikit::Button*>(recovery->leftBarButton()));
        // The name can be changed before asking.
        typeInto(recovery->userNameText, QStringLiteral("demo2"));
        QCOMPARE(recovery->userNameText->text(), QStringLiteral("demo2"));
    }

    void recoveryRefusesEmptyFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("name empty") << ""
                                    << "13800000001";
        QTest::newRow("mobile empty") << "demo"
                                      << "";
    }

    void recoveryRefusesEmptyFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        LoginViewController* login = start();
        QVERIFY(login);
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        // Cleared after navigating so the count below covers only the recovery press.
        sim->clearRequests();
        typeInto(recovery->userNameText, name);
        typeInto(recovery->telephoneText, mobile);
        tap(recovery->findPwdButton);
        QCOMPARE(harness::alertMessage(), QStringLiteral("用户名或手机号不能为空"));
        harness::spin(200);
        // Refused locally: nothing reaches the platform.
        QCOMPARE(sim->requests().size(), 0);
    }

    void recoverySuccessReturnsToLogin()
    {
        LoginViewController* login = start();
        QVERIFY(login);
        typeInto(login->usernameTF, QStringLiteral("demo"));
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        const QString mobile = demoShop.value(QStringLiteral("mobile")).toString();
        typeInto(recovery->telephoneText, mobile);
        tap(recovery->findPwdButton);
        // Unlike login, recovery shows no progress notice while the request is out.
        QVERIFY(!tooles::currentHUD());
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));

        const QJsonObject form
            = sim->lastRequestTo(QStringLiteral("enterprise!getPasswsord")).value(QStringLiteral("form")).toObject();
        // The name comes from the login screen's field; only the phone was typed here.
        QCOMPARE(form.value(QStringLiteral("userName")).toString(), QStringLiteral("demo"));
        QCOMPARE(form.value(QStringLiteral("mobile")).toString(), mobile);

        // The success alert has no title, one button and tag 10.
        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertMessage(), QStringLiteral("短信发送成功，请耐心等候"));
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
        QCOMPARE(harness::topAlert()->tag(), 10);
        // The recovery screen stays on top until the alert's button is pressed; pressing it goes
        // back to login.
        QCOMPARE(login->navigationController()->topViewController(), recovery);
        harness::pressAlertButton(0);
        settle();
        QCOMPARE(login->navigationController()->topViewController(), login);
    }

    void recoveryRefusalOrFailureKeepsTheScreen_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QString>("message");   // empty: the simulator's refusal, not empty
        // Letters are not checked locally; the mobile is sent as typed and the simulator refuses
        // it.
        QTest::newRow("mobile with letters, sent as typed") << "13800abc" << 0 << QString();
        // Forty nines, also sent unchanged for the simulator to refuse.
        QTest::newRow("a very long mobile") << QString(40, QLatin1Char('9')) << 0 << QString();
        // An injected 500 gives the fixed server-error text.
        QTest::newRow("server error") << "13800000001" << 500 << QStringLiteral("\n服务器异常");
    }

    void recoveryRefusalOrFailureKeepsTheScreen()
    {
        QFETCH(QString, mobile);
        QFETCH(int, faultStatus);
        QFETCH(QString, message);
        LoginViewController* login = start();
        QVERIFY(login);
        typeInto(login->usernameTF, QStringLiteral("demo"));
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        if (faultStatus)
            sim->injectFault(kFindPath, faultStatus, QStringLiteral("text/plain"), "{}");
        typeInto(recovery->telephoneText, mobile);
        tap(recovery->findPwdButton);
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));

        const QJsonObject form
            = sim->lastRequestTo(QStringLiteral("enterprise!getPasswsord")).value(QStringLiteral("form")).toObject();
        // Whatever the outcome, the form carries the mobile exactly as typed.
        QCOMPARE(form.value(QStringLiteral("mobile")).toString(), mobile);
        if (message.isEmpty()) {
            QVERIFY(!harness::alertMessage().isEmpty());
            // A refusal must not be reported as the success message.
            QVERIFY(harness::alertMessage() != QStringLiteral("短信发送成功，请耐心等候"));
        } else {
            QCOMPARE(harness::alertMessage(), message);
        }
        harness::pressAlertButton(0);
        settle();
        // After a refusal or failure the recovery screen stays, with the typed mobile kept for
        // another try.
        QCOMPARE(login->navigationController()->topViewController(), recovery);
        QCOMPARE(recovery->telephoneText->text(), mobile);
    }

    void replyAfterTheScreenIsGone()
    {
        LoginViewController* login = start();
        QVERIFY(login);
        typeInto(login->usernameTF, QStringLiteral("demo"));
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        sim->injectFault(kFindPath, 0, QString(), QByteArray(), 400);
        typeInto(recovery->telephoneText, demoShop.value(QStringLiteral("mobile")).toString());
        tap(recovery->findPwdButton);
        QPointer<FindPasswordViewController> watch(recovery);
        // Popped without animation right after the tap, while the recovery request is still
        // outstanding.
        login->navigationController()->popViewController(false);
        QVERIFY(harness::waitFor([&] {
            // Deferred deletions are not run inside a nested wait loop, so they are flushed here;
            // the QPointer turns null only once the screen has been destroyed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watch.isNull();
        }));
        // The message still reaches the employee; its button has nothing left to pop.
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));
        QCOMPARE(harness::alertMessage(), QStringLiteral("短信发送成功，请耐心等候"));
        harness::pressAlertButton(0);
        // The login screen is still on top: the alert's button popped nothing further.
        QCOMPARE(login->navigationController()->topViewController(), login);
    }

    void screenshots()
    {
        // Both boxes are ticked and credentials remembered, so the image shows a filled-in screen.
        LoginViewController* login = startWith(QStringLiteral("demo"), QStringLiteral("123456"), true, true);
        QVERIFY(login);
        // A non-empty result from the screenshot call is treated as a written file.
        QVERIFY(!harness::screenshot(app->window(), screenshotPath(QStringLiteral("login.png"))).isEmpty());
        FindPasswordViewController* recovery = openRecovery(login);
        QVERIFY(recovery);
        QVERIFY(!harness::screenshot(app->window(), screenshotPath(QStringLiteral("recovery.png"))).isEmpty());
        typeInto(recovery->telephoneText, demoShop.value(QStringLiteral("mobile")).toString());
        tap(recovery->findPwdButton);
        QVERIFY(harness::waitFor([&] { return harness::topAlert() != nullptr; }, 8000));
        // Lets the alert finish appearing before the last image is taken.
        settle();
        QVERIFY(!harness::screenshot(app->window(), screenshotPath(QStringLiteral("recovery-sent.png"))).isEmpty());
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
