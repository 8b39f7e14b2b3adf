// The settings tab and the screens it opens, driven through their controls against the simulator
// with the real root of tabs: password change, sign-out, feedback, the about page and the shop's
// QR code. What is sent, what is stored, what the merchant sees, and what the next start does.
#include "AboutViewController.h"
#include "Animation.h"
#include "AppDelegate.h"
#include "Application.h"
#include "ChangePasswordViewController.h"
#include "DataModel.h"
#include "DeploymentConfig.h"
#include "FeedbackViewController.h"
#include "ImageView.h"
#include "KVWAReminderClass.h"
#include "LoginViewController.h"
#include "RemoteImageLoader.h"
#include "Resources.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "SetUpTableViewCell.h"
#include "SetUpViewController.h"
#include "ShellTestHelpers.h"
#include "TwoDimensionalImageViewController.h"
#include "UserDefaults.h"
#include "WireCheck.h"
#include "sim/Server.h"
#include "sim/Store.h"
#include "tooles.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

using namespace shelltest;
using uikit::IndexPath;

namespace {

// The platform paths whose sent forms the cases read back through formsSentTo: kLoginPath counts
// the sign-ins a restart makes, kChangePath and kSuggestPath hold the password and feedback forms.
const QString kLoginPath = QStringLiteral("/KorvaneAutoPlatform/client!businessUserLogin");
const QString kChangePath = QStringLiteral("/KorvaneAutoPlatform/client!changePassword");
const QString kSuggestPath = QStringLiteral("/KorvaneAutoPlatform/client!suggest");

// A PNG of the given size: a frame and a cross, so a screenshot shows how it was scaled.
QByteArray testPicture(const QSize& size)
{
    // RGB32 has no alpha, so the white fill covers every pixel; the 4-pixel pen on a rectangle
    // inset by 2 keeps the whole frame inside the picture, e.g. 200 x 200 gives a frame from 2,2
    // at 196 x 196.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(QRect(QPoint(), size).adjusted(2, 2, -2, -2));
    p.drawLine(0, 0, size.width(), size.height());
    p.drawLine(0, size.height(), size.width(), 0);
    p.end();
    // Encoded into memory through a QBuffer, so the bytes can be handed to the simulator as a
    // reply body without a file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Text with a character outside the basic plane never holds half of one.
bool wholeCharacters(const QString& text)
{
    // Walks UTF-16 units: a high surrogate must be followed by a low one and the pair is skipped
    // as one character; a lone low surrogate, or a high one as the last unit, means a character
    // was cut. "a" + kGrin passes, "a" + kGrin.left(1) fails at its last unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// kGrin.size() is 2, which is why the feedback limit rows count it as two of the 140 units.
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");   // 😀, two UTF-16 units

}   // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private:
    // Created or reset by init for each case; the shop it serves is copied into demoShop and read
    // by account(), password() and the userId checks.
    std::unique_ptr<SimFixture> sim;
    // Replaced by every launch and dropped in cleanup and before a restart, so the screens it owns
    // go with it.
    std::unique_ptr<AppDelegate> app;
    QJsonObject demoShop;
    // A guarded pointer, so it turns null when the root of tabs is deleted, e.g. after signing in
    // again builds a new one.
    QPointer<RootViewController> root;

    uikit::UserDefaults& defaults() { return uikit::UserDefaults::standardUserDefaults(); }
    // Null once app is reset, so the helpers never reach a deleted delegate's window.
    uikit::Window* window() const { return app ? app->window() : nullptr; }
    QString account() const { return demoShop.value(QStringLiteral("account")).toString(); }
    QString password() const { return demoShop.value(QStringLiteral("password")).toString(); }

    // Null until signed in; settingsStack dereferences settings() without a check, so it may only
    // be called on the settings tab.
    SetUpViewController* settings() const { return root ? root->SetUpVC.data() : nullptr; }
    uikit::NavigationController* settingsStack() const { return settings()->navigationController(); }
    template <typename Screen> Screen* topScreen() const
    {
        // Null while the top screen is of another type, which is what open() waits out.
        return qobject_cast<Screen*>(settingsStack()->topViewController());
    }

    QList<QJsonObject> formsSentTo(const QString& path) const { return shelltest::formsSentTo(*sim, path); }

    bool launch()
    {
        // A new delegate for each start; false when the window does not become active in time.
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunchingWithOptions();
        return QTest::qWaitForWindowActive(window());
    }

    // Signs in on the login screen as a person would, with the two boxes as given, and waits for
    // the root of tabs. The session's QR address is the one the platform's reply names.
    bool signInByHand(bool remember, bool automatic)
    {
        // Automatic login is written off to disk before the start, so the start shows the login
        // screen instead of signing in by itself with a stored password.
        defaults().setBool(false, QStringLiteral("AutomaticLogin"));
        defaults().synchronize();
        if (!launch() || !harness::waitFor([&] { return presentedLogin(window()) != nullptr; }))
            return false;
        settle();
        LoginViewController* login = presentedLogin(window());
        typeInto(login->usernameTF, account());
        typeInto(login->passwordTF, password());
        // Ticking automatic login ticks the remember box too, so only one of the two is clicked.
        if (automatic)
            QTest::mouseClick(login->AutomaticLogin, Qt::LeftButton);   // ticks both
        else if (remember)
            QTest::mouseClick(login->RememberPassword, Qt::LeftButton);
        // Both boxes must show what was asked (remember when either flag is set) before the login
        // is pressed, so no case runs with a stored state it did not choose.
        if (login->RememberPassword->isSelected() != (remember || automatic)
            || login->AutomaticLogin->isSelected() != automatic)
            return false;
        QTest::mouseClick(buttonWithTag(login->view(), LoginViewController::LoginTag), Qt::LeftButton);
        // The login screen has gone once the window's root is a RootViewController.
        if (!harness::waitFor([&] { return qobject_cast<RootViewController*>(window()->rootViewController()); }))
            return false;
        root = qobject_cast<RootViewController*>(window()->rootViewController());
        settle();
        return true;
    }

    bool openSettingsTab()
    {
        // The settings are the fifth tab (index 4); the click lands at the centre of that item,
        // and the wait needs the tab selected and the settings screen visible.
        QTest::mouseClick(root->tabBar(), Qt::LeftButton, {}, root->tabBar()->itemRect(4).center());
        const bool shown
            = harness::waitFor([&] { return root->selectedIndex() == 4 && settings() && settings()->isVisible(); });
        settle();
        return shown;
    }

    // Signed in (password remembered) and on the settings tab.
    bool signInToSettings() { return signInByHand(true, false) && openSettingsTab(); }

    // Taps a settings row and waits for the screen it pushes.
    template <typename Screen> Screen* open(int section, int row)
    {
        // Null when the row could not be tapped; otherwise it waits for the pushed screen and the
        // end of the slide, but returns topScreen either way, so a null also means the screen
        // never came.
        if (!tapRow(settings()->tableView, {section, row}))
            return nullptr;
        harness::waitFor([&] { return topScreen<Screen>() && !settingsStack()->isTransitioning(); });
        return topScreen<Screen>();
    }

    // Sent to the window handle, not to a widget, so the key goes wherever the focus is, as a
    // person's key would.
    void pressKey(int key) { QTest::keyClick(window()->windowHandle(), Qt::Key(key)); }

    // Letters typed at the window, as the window system hands them to whoever has the focus.
    void typeKeys(const char* letters)
    {
        for (const char* c = letters; *c; ++c)
            QTest::keyClick(window()->windowHandle(), *c);
    }

    ChangePasswordViewController* fillChangePassword(const QString& old, const QString& fresh, const QString& again)
    {
        // The password row is section 2, row 0; the three fields are filled in the screen's order:
        // old, new, repetition.
        auto* screen = open<ChangePasswordViewController>(2, 0);
        if (!screen)
            return nullptr;
        typeInto(screen->oldpasswordTF, old);
        typeInto(screen->newpasswordTF, fresh);
        typeInto(screen->entpasswordTF, again);
        return screen;
    }

    // Pastes text at the end of the feedback, as Ctrl+V would.
    void paste(FeedbackViewController* screen, const QString& text)
    {
        // The text goes through the clipboard and paste(), so the view's own handling of inserted
        // text (the length limit) runs; the cursor is moved to the end first, so the text is
        // appended.
        QApplication::clipboard()->setText(text);
        screen->CommentsTextView->setFocus();
        screen->CommentsTextView->moveCursor(QTextCursor::End);
        screen->CommentsTextView->paste();
        // Runs what the paste queued before the caller reads the text back.
        QCoreApplication::processEvents();
    }

    QString storedSuggestion()
    {
        // The newest feedback row by id, read inside a store transaction; an empty string when the
        // table has none.
        sim::Store& store = sim->server().store();
        return QString::fromStdString(store.transaction([&] {
            sim::Statement q = store.prepare("SELECT suggestion FROM feedback ORDER BY id DESC LIMIT 1");
            return q.step() ? q.text(0) : std::string();
        }));
    }

    // The shop's QR screen for a picture the test serves at a fresh address.
    TwoDimensionalImageViewController* openShopCodeServing(const QByteArray& png)
    {
        // A fresh address each time, so no cache of an earlier run can answer for it.
        const QString path = QStringLiteral("/test/%1.png").arg(QUuid::createUuid().toString(QUuid::Id128));
        // The simulator answers this path with the picture as a PNG and status 200; the session's
        // QR address is pointed there before the row is tapped, so the screen asks for it when it
        // opens.
        sim->injectFault(path, 200, QStringLiteral("image/png"), png, 0, -1);
        DataModel::shareDataSource()->setCodePicUrl(sim->root() + path);
        return open<TwoDimensionalImageViewController>(0, 0);
    }

    bool hudGone() const
    {
        // True when there is no progress overlay at all or it is hidden.
        uikit::ProgressOverlay* hud = KVWAReminderClass::currentHUD();
        return !hud || !hud->isVisible();
    }

private slots:
    void initTestCase()
    {
        // The shared image loader's disk cache goes to a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        // Requests give up after 5 s, well inside the 10 s the harness waits for replies.
        ServerConfig::setRequestTimeoutMs(5000);
        // The 320 x 568 screen that the QR sizes and the settings layout checks rely on.
        uikit::Application::setScreenSize(QSize(320, 568));
        // Slides and fades run five times faster; RealTime would set this back to 1 where a case
        // needs real length.
        uikit::setAnimationTimeScale(kAnimationTimeScale);
    }

    void init()
    {
        // Each case starts from a fresh or reset simulator, with the client aimed at it and no
        // session left from the case before.
        startOrResetSimulator(sim, &demoShop);
        ServerConfig::setServerRoot(sim->root());
        clearSession();
    }

    void cleanup()
    {
        // Alerts are pressed away before the delegate goes, so none outlives its window; the spin
        // lets screens scheduled for deletion go before the progress overlays are removed.
        harness::dismissAllAlerts();
        app.reset();
        harness::spin(20);   // lets the replaced screens go
        KVWAReminderClass::removeHUD(0);
        tooles::removeHUD(0);
    }

    void cleanupTestCase() { sim.reset(); }

    // --- the settings list -----------------------------------------------------------------------

    void settingsList()
    {
        QVERIFY(signInToSettings());
        SetUpViewController* screen = settings();
        // The title has a space between its two characters, unlike the row title.
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("设 置"));
        QCOMPARE(screen->userNameLabel->text(), demoShop.value(QStringLiteral("userName")).toString());
        QCOMPARE(screen->userNameLabel->height(), SetUpViewController::kHeaderHeight);
        QCOMPARE(screen->userNameLabel->alignment(), Qt::AlignCenter);

        // Three sections of two rows each, in the order the table shows them.
        const QList<QStringList> titles{
            {QStringLiteral("商家二维码"), QStringLiteral("核销记录")},
            {QStringLiteral("意见反馈"), QStringLiteral("关于")},
            {QStringLiteral("重置密码"), QStringLiteral("退出当前账号")},
        };
        uikit::TableView* table = screen->tableView;
        QCOMPARE(table->style(), uikit::TableView::Grouped);
        QCOMPARE(table->numberOfSections(), 3);
        for (int s = 0; s < titles.size(); ++s) {
            QCOMPARE(table->numberOfRowsInSection(s), titles.at(s).size());
            for (int r = 0; r < titles.at(s).size(); ++r) {
                auto* cell = qobject_cast<SetUpTableViewCell*>(table->cellForRowAtIndexPath({s, r}));
                QVERIFY(cell);
                QCOMPARE(cell->reuseIdentifier(), QStringLiteral("identifier_cell"));
                QCOMPARE(cell->textLabel()->text(), titles.at(s).at(r));
                // The icon name is built from section and row, e.g. section 1, row 0 gives
                // "SetUpCell_10".
                const QString icon = QStringLiteral("SetUpCell_%1%2").arg(s).arg(r);
                QCOMPARE(SetUpViewController::iconNameForRow(s, r), icon);
                QVERIFY2(!cell->icon().isNull(), qPrintable(icon));
                // Equal cache keys show the cell uses the very pixmap the image lookup hands out,
                // not a copy drawn elsewhere.
                QCOMPARE(cell->icon().cacheKey(), uikit::imageNamed(icon).cacheKey());
            }
        }
        harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-settings.png")));
    }

    void rowsOpenTheirScreens_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("title");

        // Every row that pushes a screen; sign-out (2, 1) is left out because it opens a question
        // instead. The expected title is the pushed screen's, so the about page's has its space.
        const struct {
            int section, row;
            const char* title;
        } rows[] = {
            {0, 0, "商家二维码"}, {0, 1, "核销记录"}, {1, 0, "意见反馈"}, {1, 1, "关 于"}, {2, 0, "重置密码"},
        };
        // Each row twice, tapped and by keyboard: ten rows named like "关于, tap".
        for (bool keyboard : {false, true})
            for (const auto& r : rows)
                QTest::addRow("%s, %s", r.title, keyboard ? "keyboard" : "tap")
                    << r.section << r.row << keyboard << QString::fromUtf8(r.title);
    }

    void rowsOpenTheirScreens()
    {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(bool, byKeyboard);
        QFETCH(QString, title);

        QVERIFY(signInToSettings());
        uikit::TableView* table = settings()->tableView;
        if (byKeyboard) {
            // The list has the keys as soon as the tab shows: Down goes to the first row.
            QVERIFY(table->hasFocus());
            // The first Down highlights row 0, 0, each further Down moves one row, and each
            // earlier section adds its two rows: section 2, row 0 takes 1 + 0 + 2 + 2 = 5 presses,
            // section 0, row 1 takes 2.
            const int steps = 1 + row + (section >= 1 ? 2 : 0) + (section >= 2 ? 2 : 0);   // two rows a section
            for (int i = 0; i < steps; ++i)
                pressKey(Qt::Key_Down);
            QCOMPARE(table->indexPathForHighlightedRow(), IndexPath(section, row));
            pressKey(Qt::Key_Return);
        } else {
            QVERIFY(tapRow(table, {section, row}));
        }
        // Two controllers on the stack: the list and the screen it pushed.
        QVERIFY(harness::waitFor([&] { return settingsStack()->viewControllers().size() == 2; }));
        settle();
        auto* screen = qobject_cast<BasicViewController*>(settingsStack()->topViewController());
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), title);
        QVERIFY(screen->leftBarButton());   // the back button
        QVERIFY(!screen->NavBackBtn_is_show);
        QVERIFY(root->isTabBarHidden());
        // The row's selection is cleared once the push is done, so coming back shows no row
        // selected.
        QVERIFY(!table->indexPathForSelectedRow().isValid());
        QCOMPARE(harness::alertCount(), 0);

        // Escape goes back, and the list has the keys again.
        pressKey(Qt::Key_Escape);
        // Escape pops the screen; the wait needs the stack back to the list alone and the slide
        // ended.
        QVERIFY(harness::waitFor(
            [&] { return settingsStack()->viewControllers().size() == 1 && !settingsStack()->isTransitioning(); }));
        QVERIFY(!root->isTabBarHidden());
        if (byKeyboard)
            QVERIFY(table->hasFocus());
    }

    // --- password change ---------------------------------------------------------------------------

    void changePasswordChecksInput_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");

        // An empty field gives the first message before the repetition is compared; the comparison
        // is exact, so a change of case or a trailing blank counts as different.
        const QString empty = QStringLiteral("请输入内容");
        const QString differ = QStringLiteral("两次输入的密码不同");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << empty;
        QTest::newRow("old empty") << ""
                                   << "654321"
                                   << "654321" << empty;
        QTest::newRow("new empty") << "123456"
                                   << ""
                                   << "654321" << empty;
        QTest::newRow("repetition empty") << "123456"
                                          << "654321"
                                          << "" << empty;
        QTest::newRow("repetition one longer") << "123456"
                                               << "654321"
                                               << "6543210" << differ;
        QTest::newRow("repetition differs in case") << "123456"
                                                    << "abcdef"
                                                    << "ABCDEF" << differ;
        QTest::newRow("repetition with a trailing blank") << "123456"
                                                          << "654321"
                                                          << "654321 " << differ;
    }

    void changePasswordChecksInput()
    {
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, again);
        QFETCH(QString, message);

        QVERIFY(signInToSettings());
        ChangePasswordViewController* screen = fillChangePassword(old, fresh, again);
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("重置密码"));
        for (QLineEdit* field : {screen->oldpasswordTF, screen->newpasswordTF, screen->entpasswordTF})
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        tap(screen->resetButton);

        // The check comes right after the tap: the alert is up at once, without a request.
        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertMessage(), message);
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
        // A spin after the alert, so a request sent late would still be counted.
        harness::spin(100);
        QVERIFY(formsSentTo(kChangePath).isEmpty());
        // The fields keep their text for another try.
        QCOMPARE(screen->oldpasswordTF->text(), old);
        QCOMPARE(screen->newpasswordTF->text(), fresh);
        QCOMPARE(screen->entpasswordTF->text(), again);
        harness::pressAlertButton(0);
        // Closing the alert leaves the password screen on top.
        QCOMPARE(topScreen<ChangePasswordViewController>(), screen);
    }

    void changePasswordAccepted_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("key");   // 0: the button tapped; else that key in the last field
        QTest::newRow("password remembered") << true << 0;
        QTest::newRow("password not remembered") << false << 0;
        QTest::newRow("return in the last field") << true << int(Qt::Key_Return);
        // The keypad Enter key carries the keypad modifier, as the window system would send it.
        QTest::newRow("keypad enter in the last field") << false << int(Qt::Key_Enter);
    }

    void changePasswordAccepted()
    {
        QFETCH(bool, remember);
        QFETCH(int, key);
        const QString fresh = QStringLiteral("987654");

        // Signed in by hand so the remember box takes the case's value; automatic login stays off.
        QVERIFY(signInByHand(remember, false));
        QVERIFY(openSettingsTab());
        ChangePasswordViewController* screen = fillChangePassword(password(), fresh, fresh);
        QVERIFY(screen);
        harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-change-password.png")));
        if (key == 0) {
            tap(screen->resetButton);
        } else {
            // Enter in an earlier field only moves on; in the last one it sends the form.
            screen->oldpasswordTF->setFocus();
            QTest::keyClick(screen->oldpasswordTF, Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Enter in the old password field moves on to the new one and sends nothing.
            QCOMPARE(QApplication::focusWidget(), screen->newpasswordTF);
            QVERIFY(formsSentTo(kChangePath).isEmpty());
            screen->entpasswordTF->setFocus();
            QTest::keyClick(screen->entpasswordTF, Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("密码修改成功"); }));
        // The alert can show before the progress overlay has gone, so both are waited for.
        QVERIFY(harness::waitFor([&] { return hudGone(); }));
        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
        QCOMPARE(harness::topAlert()->tag(), int(ChangePasswordViewController::ChangedAlertTag));

        const QList<QJsonObject> sent = formsSentTo(kChangePath);
        QCOMPARE(sent.size(), 1);
        // Passwords travel as the MD5 hex of their text, compared with wire::md5 rather than the
        // client's own hashing; the shop is named by the demo shop's userId.
        QCOMPARE(sent.first()[QStringLiteral("password")].toString(), wire::md5(password()));
        QCOMPARE(sent.first()[QStringLiteral("newPassword")].toString(), wire::md5(fresh));
        QCOMPARE(sent.first()[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());

        // "确定" goes back to the settings; the merchant stays signed in.
        harness::pressAlertButton(0);
        QVERIFY(harness::waitFor(
            [&] { return settingsStack()->topViewController() == settings() && !settingsStack()->isTransitioning(); }));
        QVERIFY(DataModel::shareDataSource()->userIsLogin());

        // What a restart finds on disk: the new password, whatever the remember box said.
        defaults().reload();
        QCOMPARE(defaults().stringForKey(QStringLiteral("password")), fresh);
        QCOMPARE(defaults().stringForKey(QStringLiteral("username")), account());
        QCOMPARE(defaults().boolForKey(QStringLiteral("RememberPassword")), remember);

        // The next start signs in by itself with it, once automatic login is on.
        app.reset();
        harness::spin(20);
        clearSession();
        defaults().setBool(true, QStringLiteral("AutomaticLogin"));
        defaults().synchronize();
        sim->clearRequests();
        QVERIFY(launch());
        QVERIFY(harness::waitFor([&] { return qobject_cast<RootViewController*>(window()->rootViewController()); }));
        const QList<QJsonObject> logins = formsSentTo(kLoginPath);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first()[QStringLiteral("businessPassword")].toString(), wire::md5(fresh));
        QVERIFY(DataModel::shareDataSource()->userIsLogin());
    }

    void changePasswordNotAccepted_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<int>("faultStatus");   // 0: the simulator answers itself
        QTest::addColumn<QString>("message");
        // A wrong old password is refused by the simulator itself; the server error is an injected
        // 500 with body "{}", whose message begins with a line break as the client shows it.
        QTest::newRow("wrong old password") << "111111" << 0 << "原密码错误";
        QTest::newRow("server error") << QString() << 500 << "\n服务器异常";
    }

    void changePasswordNotAccepted()
    {
        QFETCH(QString, old);
        QFETCH(int, faultStatus);
        QFETCH(QString, message);
        // An empty old password in the data means the real one.
        if (old.isEmpty())
            old = password();
        const QString fresh = QStringLiteral("987654");

        QVERIFY(signInToSettings());
        if (faultStatus)
            sim->injectFault(kChangePath, faultStatus, QStringLiteral("text/plain"), "{}");
        ChangePasswordViewController* screen = fillChangePassword(old, fresh, fresh);
        QVERIFY(screen);
        tap(screen->resetButton);
        QVERIFY(harness::waitFor([&] { return harness::alertMessage() == message; }));
        QVERIFY(harness::waitFor([&] { return hudGone(); }));
        // Exactly one form was sent: a refused change is not tried again by itself.
        QCOMPARE(formsSentTo(kChangePath).size(), 1);

        // Nothing changed: the stored password, the screen, its fields.
        defaults().reload();
        QCOMPARE(defaults().stringForKey(QStringLiteral("password")), password());
        QCOMPARE(screen->oldpasswordTF->text(), old);
        QCOMPARE(screen->newpasswordTF->text(), fresh);
        harness::pressAlertButton(0);
        harness::spin(50);
        QCOMPARE(topScreen<ChangePasswordViewController>(), screen);

        // The platform still takes the old password.
        sim->clearFaults();
        typeInto(screen->oldpasswordTF, password());
        tap(screen->resetButton);
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("密码修改成功"); }));
    }

    // --- sign-out --------------------------------------------------------------------------------

    void logoutAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("signedOut");
        // The button index the case presses: 0 is 否, 1 is 是.
        QTest::newRow("否") << 0 << false;
        QTest::newRow("是") << 1 << true;
    }

    void logoutAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, signedOut);

        // Signed in with automatic login on, so the sign-out turning it off can be seen on disk.
        QVERIFY(signInByHand(true, true));
        QVERIFY(openSettingsTab());
        const QString userName = DataModel::shareDataSource()->userName();
        QVERIFY(!userName.isEmpty());
        QVERIFY(tapRow(settings()->tableView, {2, 1}));

        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertMessage(), QStringLiteral("确定退出当前账号?"));
        QCOMPARE(harness::alertButtons(), (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
        QCOMPARE(harness::topAlert()->tag(), int(SetUpViewController::kLogoutAlertTag));
        harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-logout-question.png")));
        harness::pressAlertButton(answer);
        settle();

        DataModel* session = DataModel::shareDataSource();
        // The answer must already be on disk, not only in memory.
        defaults().reload();   // what is on disk, written out at once
        QCOMPARE(defaults().boolForKey(QStringLiteral("AutomaticLogin")), !signedOut);
        QCOMPARE(session->userIsLogin(), !signedOut);
        QCOMPARE(session->userId().isEmpty(), signedOut);
        QCOMPARE(session->codePicUrl().isEmpty(), signedOut);
        // The shown user name stays in the session even after sign-out.
        QCOMPARE(session->userName(), userName);
        // The remembered account stays, either way.
        QCOMPARE(defaults().stringForKey(QStringLiteral("username")), account());
        QCOMPARE(defaults().stringForKey(QStringLiteral("password")), password());
        QVERIFY(defaults().boolForKey(QStringLiteral("RememberPassword")));

        // The root of tabs stays beneath; the login screen covers it, filled from the preferences.
        QCOMPARE(window()->rootViewController(), root.data());
        LoginViewController* login = presentedLogin(window());
        QCOMPARE(login != nullptr, signedOut);
        if (login) {
            QCOMPARE(login->usernameTF->text(), account());
            QCOMPARE(login->passwordTF->text(), password());
            QVERIFY(login->RememberPassword->isSelected());
            QVERIFY(!login->AutomaticLogin->isSelected());
            QVERIFY(login->view()->isVisible());
            // The presented stack covers the whole window.
            QCOMPARE(presentedStack(window())->view()->geometry(), window()->rect());
            harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-after-logout.png")));

            // Keys at the login screen never reach the list beneath it.
            QVERIFY(!settings()->tableView->hasFocus());
            // Up, Return, Down, Return would open a row if they reached the list; no alert (the
            // sign-out question) and a stack still of one show they did not.
            for (int key : {Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return})
                pressKey(key);
            harness::spin(100);
            QCOMPARE(harness::alertCount(), 0);
            QCOMPARE(settingsStack()->viewControllers().size(), 1);
        }
    }

    void nextStartAfterLogoutWaitsForTheLoginScreen()
    {
        QVERIFY(signInByHand(true, true));
        QVERIFY(openSettingsTab());
        QVERIFY(tapRow(settings()->tableView, {2, 1}));
        harness::pressAlertButton(1);
        settle();

        // A restart after signing out: automatic login is off on disk, so within 300 ms no login
        // is sent and the root stays something other than the tabs, while the remembered account
        // fills the name box.
        app.reset();
        harness::spin(20);
        clearSession();
        defaults().reload();
        sim->clearRequests();
        QVERIFY(launch());
        QVERIFY(harness::waitFor([&] { return presentedLogin(window()) != nullptr; }));
        harness::spin(300);
        QVERIFY(formsSentTo(kLoginPath).isEmpty());
        QVERIFY(!qobject_cast<RootViewController*>(window()->rootViewController()));
        QCOMPARE(presentedLogin(window())->usernameTF->text(), account());
    }

    void signingInAgainBuildsAFreshRoot()
    {
        QVERIFY(signInByHand(true, true));
        QVERIFY(openSettingsTab());
        // Guarded pointers to the old root and its settings; both turning null shows the old root
        // of tabs was deleted.
        QPointer<RootViewController> old = root;
        QPointer<SetUpViewController> oldSettings = settings();
        QVERIFY(tapRow(settings()->tableView, {2, 1}));
        harness::pressAlertButton(1);
        settle();

        LoginViewController* login = presentedLogin(window());
        QVERIFY(login);
        // The login screen was filled from the preferences, so pressing the button signs in
        // without typing.
        tap(buttonWithTag(login->view(), LoginViewController::LoginTag));
        QVERIFY(harness::waitFor([&] {
            auto* now = qobject_cast<RootViewController*>(window()->rootViewController());
            return now && now != old.data();
        }));
        root = qobject_cast<RootViewController*>(window()->rootViewController());
        QVERIFY(harness::waitFor([&] { return old.isNull() && oldSettings.isNull(); }));   // the old root is gone
        // The fresh root starts on the first tab with nothing presented over it.
        QCOMPARE(root->selectedIndex(), 0);
        QVERIFY(!root->presentedViewController());
        DataModel* session = DataModel::shareDataSource();
        QVERIFY(session->userIsLogin());
        QCOMPARE(session->userId(), demoShop[QStringLiteral("userId")].toString());
        QVERIFY(!session->codePicUrl().isEmpty());
        // Automatic login stays off until the login screen turns it on again.
        defaults().reload();
        QVERIFY(!defaults().boolForKey(QStringLiteral("AutomaticLogin")));

        QVERIFY(openSettingsTab());
        QCOMPARE(settings()->userNameLabel->text(), session->userName());
    }

    // --- feedback --------------------------------------------------------------------------------

    void feedbackLimit_data()
    {
        QTest::addColumn<QString>("typed");   // already in the view
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");

        // 200 distinct CJK characters from U+4E00, each a single UTF-16 unit.
        QString twoHundred;
        for (int i = 0; i < 200; ++i)
            twoHundred += QChar(0x4e00 + i);   // 200 different CJK characters
        const QString a139(139, QLatin1Char('a'));
        const QString a138(138, QLatin1Char('a'));
        QTest::newRow("200 characters leave the first 140") << QString() << twoHundred << twoHundred.left(140);
        QTest::newRow("exactly 140 stay") << QString() << twoHundred.left(140) << twoHundred.left(140);
        // The emoji would take units 140 and 141, so it is dropped whole, and the "bbb" after it
        // with it.
        QTest::newRow("an emoji across the limit goes whole")
            << QString() << a139 + kGrin + QStringLiteral("bbb") << a139;
        // The emoji takes units 139 and 140, exactly up to the limit; only "bbb" is dropped.
        QTest::newRow("an emoji just inside the limit stays")
            << QString() << a138 + kGrin + QStringLiteral("bbb") << a138 + kGrin;
        QTest::newRow("an emoji pasted at 139") << a139 << kGrin << a139;
        QTest::newRow("text added to a full view")
            << twoHundred.left(140) << QStringLiteral("x") << twoHundred.left(140);
        // Seventy line breaks plus 70 letters make 140 units, so 69 of the 139 letters go.
        QTest::newRow("line breaks count one each")
            << QString() << QString(70, QLatin1Char('\n')) + a139 << QString(70, QLatin1Char('\n')) + a139.left(70);
    }

    void feedbackLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);

        QVERIFY(signInToSettings());
        auto* screen = open<FeedbackViewController>(1, 0);
        QVERIFY(screen);
        // A prior text is pasted only when the row has one.
        if (!typed.isEmpty())
            paste(screen, typed);
        paste(screen, pasted);
        QCOMPARE(screen->text(), kept);
        QVERIFY(wholeCharacters(screen->text()));
        // The cursor stays at the end, so typing goes on where it was.
        QCOMPARE(screen->CommentsTextView->textCursor().position(), int(kept.size()));
    }

    void feedbackReturnKeyPutsTheKeyboardAway_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void feedbackReturnKeyPutsTheKeyboardAway()
    {
        QFETCH(int, key);
        QVERIFY(signInToSettings());
        auto* screen = open<FeedbackViewController>(1, 0);
        QVERIFY(screen);
        QPlainTextEdit* view = screen->CommentsTextView;
        view->setFocus();
        QVERIFY(view->hasFocus());
        // Return or Enter inserts no line break and takes the focus from the view.
        pressKey(key);
        QCOMPARE(screen->text(), QString());
        QVERIFY(!view->hasFocus());

        // A text of only a line break cannot be typed, so sending says there is nothing.
        tap(screen->sendButton);
        QCOMPARE(harness::alertMessage(), QStringLiteral("请输入反馈内容"));
        harness::spin(100);
        QVERIFY(formsSentTo(kSuggestPath).isEmpty());

        // Typing goes on after it without a line break.
        harness::pressAlertButton(0);
        // After "ab", the key takes the focus away, so "cd" reaches no text view.
        view->setFocus();
        typeKeys("ab");
        pressKey(key);
        typeKeys("cd");   // the keyboard is away: nothing typed
        QCOMPARE(screen->text(), QStringLiteral("ab"));
    }

    void feedbackSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << QStringLiteral("扫码后偶尔没有声音，请检查。");
        // Form characters (&, =, +, %, ?, #) and emoji must arrive unchanged, so the form's
        // encoding cannot lose or alter them.
        QTest::newRow("emoji and form characters") << kGrin + QStringLiteral(" a&b=c+d%20e?f#g ") + kGrin;
        QTest::newRow("pasted lines") << QStringLiteral("第一行\n第二行\n\n  缩进");
        QTest::newRow("non-breaking space and tab") << QStringLiteral("a\u00a0b\tc");
        // 138 single units plus the two of the emoji: exactly 140, the most the view keeps.
        QTest::newRow("140 units ending in an emoji") << QString(138, QChar(0x6d17)) + kGrin;
    }

    void feedbackSent()
    {
        QFETCH(QString, text);
        QVERIFY(signInToSettings());
        auto* screen = open<FeedbackViewController>(1, 0);
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("意见反馈"));
        paste(screen, text);
        QCOMPARE(screen->text(), text);
        // One screenshot, for the Chinese row only.
        if (QTest::currentDataTag() == QByteArray("Chinese"))
            harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-feedback.png")));
        tap(screen->sendButton);

        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("发送成功"); }));
        QVERIFY(harness::waitFor([&] { return hudGone(); }));
        QCOMPARE(harness::topAlert()->tag(), int(FeedbackViewController::SentAlertTag));
        const QList<QJsonObject> sent = formsSentTo(kSuggestPath);
        QCOMPARE(sent.size(), 1);
        // The text is compared twice: as the form carried it and as the simulator stored it.
        QCOMPARE(sent.first()[QStringLiteral("suggestion")].toString(), text);
        QCOMPARE(sent.first()[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        QCOMPARE(storedSuggestion(), text);

        harness::pressAlertButton(0);
        QVERIFY(harness::waitFor(
            [&] { return settingsStack()->topViewController() == settings() && !settingsStack()->isTransitioning(); }));
    }

    void feedbackRefusedKeepsTheText()
    {
        QVERIFY(signInToSettings());
        auto* screen = open<FeedbackViewController>(1, 0);
        QVERIFY(screen);
        paste(screen, QStringLiteral("请增加夜间营业时间"));
        // A 200 reply whose resultCode is not a success; its resultDesc is what the alert must
        // show.
        sim->injectFault(kSuggestPath, 200, QStringLiteral("text/plain"),
                         R"({"resultCode":"ERROR_BUSY","resultDesc":"系统繁忙，请稍后再试"})");
        tap(screen->sendButton);
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("系统繁忙，请稍后再试"); }));
        QVERIFY(harness::waitFor([&] { return hudGone(); }));
        harness::pressAlertButton(0);
        harness::spin(50);
        QCOMPARE(topScreen<FeedbackViewController>(), screen);
        // A refused send leaves the screen and the text as they were.
        QCOMPARE(screen->text(), QStringLiteral("请增加夜间营业时间"));

        // Another try goes through.
        tap(screen->sendButton);
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("发送成功"); }));
        QCOMPARE(storedSuggestion(), QStringLiteral("请增加夜间营业时间"));
    }

    // --- the shop's QR code ------------------------------------------------------------------------

    void shopCodeFromTheLoginReply()
    {
        QVERIFY(signInToSettings());
        // The address named by the login reply, on the simulator.
        const QString address = DataModel::shareDataSource()->codePicUrl();
        QVERIFY(address.startsWith(sim->root()));
        auto* screen = open<TwoDimensionalImageViewController>(0, 0);
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("商家二维码"));
        QVERIFY(harness::waitFor([&] { return !screen->imageView->image().isNull(); }));
        const QSize own = screen->imageView->image().size();
        const QRect area = screen->view()->rect();
        // The view takes the size fittedSize gives for the picture in the screen's area.
        QCOMPARE(screen->imageView->size(), TwoDimensionalImageViewController::fittedSize(own, area.size()));
        // Centred within one pixel either way, which leaves room for an odd difference of sizes.
        QVERIFY(qAbs(screen->imageView->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(screen->imageView->geometry().center().y() - area.center().y()) <= 1);
        harness::spin(50);
        harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-shop-code.png")));
    }

    void shopCodeFits_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        // The screen's area on a 320 x 568 screen: 320 wide, 504 below the bar (no tab bar).
        QTest::newRow("200 x 200: its own size") << QSize(200, 200) << QSize(200, 200);
        QTest::newRow("1000 x 500: as wide as the screen") << QSize(1000, 500) << QSize(320, 160);
        QTest::newRow("300 x 1000: as tall as the area") << QSize(300, 1000) << QSize(151, 504);
        QTest::newRow("320 x 504: exactly the area") << QSize(320, 504) << QSize(320, 504);
        QTest::newRow("321 x 10: one too wide") << QSize(321, 10) << QSize(320, 9);
    }

    void shopCodeFits()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);

        QVERIFY(signInToSettings());
        auto* screen = openShopCodeServing(testPicture(picture));
        QVERIFY(screen);
        QVERIFY(harness::waitFor([&] { return !screen->imageView->image().isNull(); }));
        const QRect area = screen->view()->rect();
        // The area is the screen less the navigation bar; the rows' 504 presumes a 64-pixel bar.
        QCOMPARE(area.size(), QSize(320, 568 - uikit::NavigationController::kBarHeight));
        // The picture is kept at its own size; only the view is fitted.
        QCOMPARE(screen->imageView->image().size(), picture);
        QCOMPARE(screen->imageView->size(), shown);
        const QPoint centre = screen->imageView->geometry().center();
        QVERIFY2(qAbs(centre.x() - area.center().x()) <= 1 && qAbs(centre.y() - area.center().y()) <= 1,
                 qPrintable(QStringLiteral("centred at %1,%2").arg(centre.x()).arg(centre.y())));
        QCOMPARE(harness::alertCount(), 0);
        // One screenshot, for the wide picture only.
        if (picture == QSize(1000, 500)) {
            harness::spin(50);
            harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-shop-code-1000x500.png")));
        }
    }

    void shopCodeWithoutPicture_data()
    {
        QTest::addColumn<QString>("address");   // "sim:" + path: on the simulator
        // Rows with no usable picture: nothing listening on the loopback port, no address, a path
        // the simulator does not know, and a body that is not an image.
        QTest::newRow("nothing listens there") << "http://127.0.0.1:1/qr.png";
        QTest::newRow("no address") << "";
        QTest::newRow("not found") << "sim:/sim/shop/999999/qr.png";
        QTest::newRow("not a picture") << "sim:/test/not-a-picture.png";
    }

    void shopCodeWithoutPicture()
    {
        QFETCH(QString, address);
        QVERIFY(signInToSettings());
        if (address.startsWith(QLatin1String("sim:")))
            address = sim->root() + address.mid(4);
        if (address.endsWith(QLatin1String("not-a-picture.png")))
            sim->injectFault(QUrl(address).path(), 200, QStringLiteral("image/png"), "<html>", 0, -1);
        DataModel::shareDataSource()->setCodePicUrl(address);

        auto* screen = open<TwoDimensionalImageViewController>(0, 0);
        QVERIFY(screen);
        // Ask for the same address: the loader answers both once the fetch is over.
        bool answered = address.isEmpty();
        uikit::RemoteImageLoader::shared().loadImage(QUrl(address), screen, [&](const QPixmap&) { answered = true; });
        // Up to 8 s, longer than the default wait, for the address where nothing listens to fail.
        QVERIFY(harness::waitFor([&] { return answered; }, 8000));
        harness::spin(100);
        // Without a picture the view stays empty, fills the screen's whole area, and no alert is
        // shown.
        QVERIFY(screen->imageView->image().isNull());
        QCOMPARE(screen->imageView->geometry(), screen->view()->rect());
        QCOMPARE(harness::alertCount(), 0);
    }

    // --- about -----------------------------------------------------------------------------------

    void aboutBackgroundByScreenHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("image");
        // Screens taller than 480 take the taller background picture; 481 is the smallest height
        // that does, 480 the largest for the other.
        QTest::newRow("4-inch") << 568 << "aboutBackgroundImage_iPhone5";
        QTest::newRow("just taller than 3.5-inch") << 481 << "aboutBackgroundImage_iPhone5";
        QTest::newRow("3.5-inch") << 480 << "aboutBackgroundImage_iPhone4";
    }

    void aboutBackgroundByScreenHeight()
    {
        QFETCH(int, height);
        QFETCH(QString, image);
        QCOMPARE(AboutViewController::backgroundImageName(height), image);
        QVERIFY2(!uikit::imageNamed(image).isNull(), qPrintable(image));
    }

    void aboutPage()
    {
        // The hotline is set before the about screen is built and cleared right after it opens,
        // before any check, so a failing case leaves no hotline for the next.
        DeploymentConfig::setHotline(QStringLiteral("400-820-8820"));
        QVERIFY(signInToSettings());
        auto* screen = open<AboutViewController>(1, 1);
        DeploymentConfig::setHotline(QString());
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("关 于"));
        QCOMPARE(screen->hotlineLabel->text(), QStringLiteral("客服热线：400-820-8820"));
        QCOMPARE(screen->providerLabel->text(), QStringLiteral("提供商：珂梵汽车服务连锁"));
        QCOMPARE(screen->introductionLabel->text(), AboutViewController::kIntroduction);
        QVERIFY(!AboutViewController::version().isEmpty());
        QVERIFY(screen->versionLabel->text().contains(AboutViewController::version()));
        QCOMPARE(screen->iconImageView->pixmap().cacheKey(), uikit::imageNamed(QStringLiteral("120Icon")).cacheKey());
        QCOMPARE(screen->backgroundImageView->pixmap().cacheKey(),
                 uikit::imageNamed(QStringLiteral("aboutBackgroundImage_iPhone5")).cacheKey());
        // Every text fits on the page, none over another.
        const QList<QLabel*> texts{screen->introductionLabel, screen->providerLabel, screen->hotlineLabel,
                                   screen->versionLabel};
        // Each label is checked against the view's rectangle, and each pair of labels once (j
        // after i) for overlap.
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY(screen->view()->rect().contains(texts.at(i)->geometry()));
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY(!texts.at(i)->geometry().intersects(texts.at(j)->geometry()));
        }
        // The version's text ends clear of the car drawn low in the background (its roof at
        // 81 % of the picture, which fills the view): no pixel of the car within the text's row.
        const QImage page = screen->backgroundImageView->grab().toImage();
        const QRect version = screen->versionLabel->geometry();
        const int textWidth
            = QFontMetrics(screen->versionLabel->font()).horizontalAdvance(screen->versionLabel->text());
        // The text's inked width, centred on the label, with 4 pixels spare each side and 8 below:
        // for a width of 100 centred at x 160, the columns 106 to 213.
        const QRect ink(version.center().x() - textWidth / 2 - 4, version.top(), textWidth + 8, version.height() + 8);
        // The paper colour is sampled at x 4 on the middle row of that rectangle; each pixel of
        // the rectangle must be within 12 of it in blue and in red.
        const QRgb paper = page.pixel(4, ink.center().y());
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                QVERIFY2(qAbs(qBlue(page.pixel(x, y)) - qBlue(paper)) < 12
                             && qAbs(qRed(page.pixel(x, y)) - qRed(paper)) < 12,
                         qPrintable(QStringLiteral("the car reaches the version at %1,%2").arg(x).arg(y)));
        harness::screenshot(window(), screenshotPath(QStringLiteral("accounts-about.png")));
    }
};

// QTEST_MAIN builds the application object before the cases run, which the screen and window calls
// need.
QTEST_MAIN(TestAccounts)
#include "test_accounts.moc"
