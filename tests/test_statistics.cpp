// The statistics tab and its details, driven through their controls against the simulator: what
// the query sends for each condition, what the pickers and the date chooser choose by keys, the
// mouse wheel and a finger, and what the details list shows. Keys and wheel turns go in through
// the window, as the window system hands them over, so the focus decides who gets them.
#include "Animation.h"
#include "BaseNavViewController.h"
#include "DatePicker.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "OrderStatisticsDetailsCell.h"
#include "OrderStatisticsDetailsViewController.h"
#include "PickOptionsView.h"
#include "PickerOverlay.h"
#include "PickerView.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "ShellTestHelpers.h"
#include "StatisticsViewController.h"

#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QWindow>

using namespace shelltest;

namespace {

const QString kActivityPath = QStringLiteral("/KorvaneAutoPlatform/activity!activityListQuery");
const QString kSettlementPath = QStringLiteral("/KorvaneAutoPlatform/financial!queryAppShopSettlement");
const QTimeZone kShanghai("Asia/Shanghai");
const QDateTime kNoon = QDateTime(QDate(2026, 3, 10), QTime(4, 0), QTimeZone::utc());   // 12:00 in Shanghai

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray success(const QJsonArray& list)
{
    return json({{"resultCode", "SUCCESS"}, {"resultDesc", "查询成功"}, {"list", list}});
}

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

// The activities of the picker tests: one of each kind of code, a record that is no object and
// one without a name.
QByteArray activityReply()
{
    return success(QJsonArray{
        QJsonObject{{"name", "平台洗车活动"}, {"code", "12|34"}},
        QStringLiteral("不是活动"),
        QJsonObject{{"name", "积分兑换"}, {"code", "56"}},
        QJsonObject{{"name", "合作渠道洗车"}, {"code", "7|8|9"}},
        QJsonObject{{"code", "1|2"}},
        QJsonObject{{"name", "数字代码"}, {"code", 1234}},
    });
}

}   // namespace

class TestStatistics : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SimFixture> sim;
    QJsonObject demoShop;
    uikit::Window* window = nullptr;
    QPointer<StatisticsViewController> screen;

    QList<QJsonObject> formsTo(const QString& path) const { return shelltest::formsSentTo(*sim, path); }

    // The screen on its own stack with a pinned clock, as the window's root; back when its
    // activity list has been answered.
    void openScreen(const QDateTime& now = kNoon, const QTimeZone& zone = kShanghai)
    {
        auto* s = new StatisticsViewController;
        s->setClock([now] { return now; }, zone, QLocale(QLocale::Chinese, QLocale::China));
        window->setRootViewController(new BaseNavViewController(s));
        screen = s;
        QVERIFY(harness::waitFor(
            [&] { return formsTo(kActivityPath).size() == 1 && (screen->ActivityList || harness::alertCount() > 0); }));
    }

    uikit::Button* button(int tag) const { return buttonWithTag(screen->view(), tag); }

    QPoint inWindow(const QWidget* widget, QPoint at = QPoint(-1, -1)) const
    {
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        return widget->mapTo(window, at);
    }
    void press(int key) { QTest::keyClick(window->windowHandle(), Qt::Key(key)); }
    void pressAll(const QList<int>& keys)
    {
        for (int key : keys)
            press(key);
    }
    // A tap where the widget is on screen: whatever is on top there gets it.
    void tapInWindow(const QWidget* widget)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow(widget));
        QCoreApplication::processEvents();
    }

    // Taps the condition button and waits for its picker to be up.
    uikit::PickerOverlay* openPicker(int tag)
    {
        tapInWindow(button(tag));
        if (!harness::waitFor([] { return harness::topPicker() && !harness::topPicker()->isSliding(); }))
            return nullptr;
        return harness::topPicker();
    }
    uikit::PickerView* optionWheel() const
    {
        auto* options = qobject_cast<PickOptionsView*>(harness::topPicker());
        return options ? options->pickerView() : nullptr;
    }
    uikit::DatePicker* chooser() const
    {
        return harness::topPicker() ? qobject_cast<uikit::DatePicker*>(harness::topPicker()->control()) : nullptr;
    }
    // Enter through the window, then the panel slides away.
    bool confirmByKey()
    {
        QPointer<uikit::PickerOverlay> picker = harness::topPicker();
        press(Qt::Key_Return);
        return picker && harness::waitFor([&] { return picker.isNull(); });
    }
    bool confirmByTap()
    {
        QPointer<uikit::PickerOverlay> picker = harness::topPicker();
        if (!picker)
            return false;
        tapInWindow(picker->doneButton());
        return harness::waitFor([&] { return picker.isNull(); });
    }
    // Chooses row `row` of the picker behind `tag` with the arrow keys and Enter.
    void chooseRow(int tag, int row)
    {
        QVERIFY(openPicker(tag));
        for (int i = 0; i < row; ++i)
            press(Qt::Key_Down);
        QVERIFY(confirmByKey());
    }

    // Taps 查询 and returns what was sent; the notice is gone when it returns.
    QJsonObject query()
    {
        const qsizetype before = formsTo(kSettlementPath).size();
        tapInWindow(button(StatisticsViewController::QueryTag));
        if (!harness::waitFor([&] { return formsTo(kSettlementPath).size() == before + 1; }))
            return {};
        harness::waitFor([] { return KVWAReminderClass::currentHUD() == nullptr; });
        return formsTo(kSettlementPath).last();
    }

    OrderStatisticsDetailsViewController* detailsShown() const
    {
        auto* nav = screen ? screen->navigationController() : nullptr;
        return nav ? qobject_cast<OrderStatisticsDetailsViewController*>(nav->topViewController()) : nullptr;
    }

    // One finger on the wheel: down at `from`, through `steps` moves of `dy` points `stepMs`
    // apart, up after `restMs`.
    void drag(uikit::PickerView* wheel, QPoint from, int steps, int dy, int stepMs, int restMs)
    {
        QWindow* w = window->windowHandle();
        QPoint at = inWindow(wheel, from);
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        for (int i = 0; i < steps; ++i) {
            at += QPoint(0, dy);
            QTest::mouseMove(w, at, stepMs);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, at, restMs);
        QCoreApplication::processEvents();
    }

    // How many pixels of the bar's colour the row paints along the middle of its bar.
    static int paintedBarLength(OrderStatisticsDetailsCell* cell)
    {
        const QImage image = cell->grab().toImage();
        const int y = int(cell->barTrackRect().center().y());
        const QColor bar = OrderStatisticsDetailsCell::kBarColour;
        int n = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - bar.red()) < 24 && qAbs(c.green() - bar.green()) < 24
                && qAbs(c.blue() - bar.blue()) < 24;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        initKorvaneResources();
        uikit::setAnimationTimeScale(kAnimationTimeScale);
        harness::useTemporaryPreferences();
        ServerConfig::setRequestTimeoutMs(5000);
        window = harness::makeWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void init()
    {
        startOrResetSimulator(sim, &demoShop);
        ServerConfig::setServerRoot(sim->root());
        signIn(demoShop);
    }

    void cleanup()
    {
        harness::dismissAllAlerts();
        while (uikit::PickerOverlay* picker = harness::topPicker())
            picker->dismiss();
        harness::waitFor(
            [] { return uikit::PickerOverlay::visibleOverlays().isEmpty() && !KVWAReminderClass::currentHUD(); });
        harness::waitForAnimations();
        window->setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        delete window;
        sim.reset();
    }

    // The second tab of the real root, after a login: the conditions start at today and "全部",
    // the first query sends them, and the activities are asked for once whatever happens after.
    void firstQueryFromTheTab()
    {
        auto* root = new RootViewController;
        window->setRootViewController(root);
        root->tapItem(1);
        screen = root->StatisticsVC;
        QVERIFY(screen);
        QVERIFY(harness::waitFor([&] { return screen->ActivityList.has_value(); }));
        settle();
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("订单统计"));
        const QString today = QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日"));
        QCOMPARE(screen->Lab_1->text(), today);
        QCOMPARE(screen->Lab_2->text(), today);
        QCOMPARE(screen->Lab_3->text(), QStringLiteral("全部"));
        QCOMPARE(screen->Lab_4->text(), QStringLiteral("全部"));
        // "全部" and the five demo activities, in the platform's order.
        QCOMPARE(screen->ActivityList->size(), 6);
        QCOMPARE(screen->ActivityList->at(0).value("code").toString(), QStringLiteral("|"));
        QCOMPARE(screen->ActivityList->at(1).value("name").toString(), QStringLiteral("平台洗车活动"));
        harness::screenshot(window, screenshotPath(QStringLiteral("statistics-tab.png")));

        const QJsonObject form = query();
        const QString digits = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(form.value("startTime").toString(), digits);
        QCOMPARE(form.value("endTime").toString(), digits);
        QCOMPARE(form.value("setStatus").toString(), QString());
        QCOMPARE(form.value("type").toString(), QString());
        QCOMPARE(form.value("code").toString(), QString());
        QCOMPARE(form.value("status").toString(), QStringLiteral("5"));
        QCOMPARE(form.value("shopId").toString(), demoShop.value("userId").toString());
        // The demo shop consumed one order today.
        QVERIFY(harness::waitFor([&] { return detailsShown() != nullptr; }));
        settle();
        QCOMPARE(detailsShown()->DataSource.size(), 1);

        // Back, to another tab and back again: the conditions stay, the list is not asked again.
        detailsShown()->navigationController()->popViewController(false);
        root->tapItem(0);
        root->tapItem(1);
        settle();
        QCOMPARE(screen->Lab_1->text(), today);
        QCOMPARE(formsTo(kActivityPath).size(), 1);
    }

    void activityChoice_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");

        QTest::newRow("全部") << 0 << "全部"
                              << ""
                              << "";
        QTest::newRow("12|34") << 1 << "平台洗车活动"
                               << "12"
                               << "34";
        QTest::newRow("without |") << 2 << "积分兑换"
                                   << "56"
                                   << "56";
        QTest::newRow("two |") << 3 << "合作渠道洗车"
                               << "7"
                               << "9";
        QTest::newRow("without a name") << 4 << "未命名活动"
                                        << "1"
                                        << "2";
        QTest::newRow("code as a number") << 5 << "数字代码"
                                          << "1234"
                                          << "1234";
    }

    void activityChoice()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, type);
        QFETCH(QString, code);

        sim->injectFault(kActivityPath, 200, QStringLiteral("text/plain"), activityReply());
        openScreen();
        QVERIFY(openPicker(StatisticsViewController::ActivityTag));
        // The record that is no object has no row; the nameless one keeps its row.
        QCOMPARE(optionWheel()->items(),
                 (QStringList{"全部", "平台洗车活动", "积分兑换", "合作渠道洗车", "未命名活动", "数字代码"}));
        QCOMPARE(optionWheel()->selectedRow(), 0);
        if (row == 1)
            harness::screenshot(window, screenshotPath(QStringLiteral("statistics-activity-picker.png")));
        pressAll(QList<int>(row, Qt::Key_Down));
        QVERIFY(confirmByKey());
        QCOMPARE(screen->Lab_3->text(), label);

        const QJsonObject form = query();
        QCOMPARE(form.value("type").toString(), type);
        QCOMPARE(form.value("code").toString(), code);
    }

    void statusChoice_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("setStatus");

        QTest::newRow("全部") << 0 << "全部"
                              << "";
        QTest::newRow("已结算") << 1 << "已结算"
                                << "1";
        QTest::newRow("未结算") << 2 << "未结算"
                                << "0";
    }

    void statusChoice()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, setStatus);

        openScreen();
        QVERIFY(openPicker(StatisticsViewController::StatusTag));
        QCOMPARE(optionWheel()->items(), (QStringList{"全部", "已结算", "未结算"}));
        if (row == 2)
            harness::screenshot(window, screenshotPath(QStringLiteral("statistics-status-picker.png")));
        pressAll(QList<int>(row, Qt::Key_Down));
        QVERIFY(confirmByKey());
        QCOMPARE(screen->Lab_4->text(), label);
        QCOMPARE(screen->setStatus, setStatus);
        QCOMPARE(query().value("setStatus").toString(), setStatus);
    }

    // Each way of turning the wheel, then "确定" tapped: the row it came to rest on is chosen.
    void turningTheWheel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");

        QTest::newRow("Down") << "Down" << 1;
        QTest::newRow("Down past the last row") << "Down Down Down Down" << 2;
        QTest::newRow("Up at the first row") << "Up" << 0;
        QTest::newRow("Down then Up") << "Down Down Up" << 1;
        QTest::newRow("End") << "End" << 2;
        QTest::newRow("End then Home") << "End Home" << 0;
        QTest::newRow("PageDown") << "PageDown" << 2;
        QTest::newRow("wheel one notch down") << "wheel 1" << 1;
        QTest::newRow("wheel past the end") << "wheel 5" << 2;
        QTest::newRow("wheel up at the top") << "wheel -2" << 0;
        QTest::newRow("wheel down and back") << "wheel 2, wheel -1" << 1;
        QTest::newRow("finger up one row, resting") << "drag -36" << 1;
        QTest::newRow("finger up two rows, resting") << "drag -72" << 2;
        QTest::newRow("finger down past the top") << "drag 100" << 0;
        QTest::newRow("flick up") << "flick" << 2;
        QTest::newRow("tap on the row below the band") << "tap 1" << 1;
        QTest::newRow("tap two rows below") << "tap 2" << 2;
        QTest::newRow("tap on the band") << "tap 0" << 0;
    }

    void turningTheWheel()
    {
        QFETCH(QString, how);
        QFETCH(int, row);

        openScreen();
        QVERIFY(openPicker(StatisticsViewController::StatusTag));
        uikit::PickerView* wheel = optionWheel();
        QVERIFY(wheel);
        const QPoint centre = inWindow(wheel);
        for (const QString& step : how.split(QStringLiteral(", "))) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("wheel")) {
                harness::turnWheelInWindow(window, centre, words.at(1).toInt());
            } else if (words.first() == QLatin1String("drag")) {
                const int distance = words.at(1).toInt();
                // Four moves, then the finger rests before it lifts: no flick.
                drag(wheel, wheel->rect().center(), 4, distance / 4, 20, 150);
            } else if (words.first() == QLatin1String("flick")) {
                // Less than a row of travel: only its speed carries the wheel on.
                drag(wheel, wheel->rect().center(), 2, -8, 8, 0);
            } else if (words.first() == QLatin1String("tap")) {
                const QPointF at = wheel->centreOfRow(words.at(1).toInt());
                QVERIFY(!at.isNull());
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow(wheel, at.toPoint()));
            } else {
                static const QHash<QString, int> names{{"Up", Qt::Key_Up},
                                                       {"Down", Qt::Key_Down},
                                                       {"Home", Qt::Key_Home},
                                                       {"End", Qt::Key_End},
                                                       {"PageDown", Qt::Key_PageDown}};
                for (const QString& key : words)
                    press(names.value(key));
            }
            QCoreApplication::processEvents();
        }
        QCOMPARE(wheel->selectedRow(), row);
        // Where it comes to rest is where it said it would.
        QVERIFY(harness::waitFor([&] { return !wheel->isTurning(); }));
        QCOMPARE(wheel->rowAt(wheel->height() / 2.0), row);
        QVERIFY(confirmByTap());
        QCOMPARE(screen->Lab_4->text(), StatisticsViewController::statusChoices().at(row).text);
        QCOMPARE(screen->setStatus, StatisticsViewController::statusChoices().at(row).setStatus);
    }

    // Each picker opens on row 0, so confirming at once chooses "全部" even after another choice.
    void confirmWithoutTurning_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("byKey");

        QTest::newRow("activity, Enter") << int(StatisticsViewController::ActivityTag) << true;
        QTest::newRow("activity, 确定") << int(StatisticsViewController::ActivityTag) << false;
        QTest::newRow("status, Enter") << int(StatisticsViewController::StatusTag) << true;
        QTest::newRow("status, 确定") << int(StatisticsViewController::StatusTag) << false;
    }

    void confirmWithoutTurning()
    {
        QFETCH(int, tag);
        QFETCH(bool, byKey);

        sim->injectFault(kActivityPath, 200, QStringLiteral("text/plain"), activityReply());
        openScreen();
        chooseRow(tag, 2);
        QLabel* label = tag == StatisticsViewController::StatusTag ? screen->Lab_4 : screen->Lab_3;
        QVERIFY(label->text() != QStringLiteral("全部"));

        QVERIFY(openPicker(tag));
        QCOMPARE(optionWheel()->selectedRow(), 0);
        QVERIFY(byKey ? confirmByKey() : confirmByTap());
        QCOMPARE(label->text(), QStringLiteral("全部"));
        const QJsonObject form = query();
        QCOMPARE(form.value("setStatus").toString(), QString());
        QCOMPARE(form.value("type").toString(), QString());
        QCOMPARE(form.value("code").toString(), QString());
    }

    // The chooser shows the days of the zone the labels are written in and none after today
    // there. 05:30 in Shanghai is 21:30 of the day before in GMT: the chooser offers the local
    // day, and the label receives the day it shows.
    void dateChooser_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("label");

        const QDateTime early = utc(2026, 3, 9, 21, 30);
        QTest::newRow("05:30 local, confirmed at once")
            << early << 10 << QList<int>{} << QDate(2026, 3, 10) << "2026年03月10日";
        QTest::newRow("05:30 local, a day back")
            << early << 10 << QList<int>{Qt::Key_Up} << QDate(2026, 3, 10) << "2026年03月09日";
        QTest::newRow("05:30 local, no day after today")
            << early << 10 << QList<int>{Qt::Key_Down} << QDate(2026, 3, 10) << "2026年03月10日";
        QTest::newRow("23:50 local") << utc(2026, 3, 10, 15, 50) << 10 << QList<int>{} << QDate(2026, 3, 10)
                                     << "2026年03月10日";
        // The day wheel does not carry into the month: New Year's Eve is a year back, the last
        // month, the last day.
        QTest::newRow("00:10 on New Year's Day, at once")
            << utc(2026, 12, 31, 16, 10) << 10 << QList<int>{} << QDate(2027, 1, 1) << "2027年01月01日";
        QTest::newRow("00:10 on New Year's Day, back to New Year's Eve")
            << utc(2026, 12, 31, 16, 10) << 10 << QList<int>{Qt::Key_Left, Qt::Key_Left,  Qt::Key_Up, Qt::Key_Right,
                                                             Qt::Key_End,  Qt::Key_Right, Qt::Key_End}
            << QDate(2027, 1, 1) << "2026年12月31日";
        QTest::newRow("end date, a week back")
            << kNoon << 11 << QList<int>(7, Qt::Key_Up) << QDate(2026, 3, 10) << "2026年03月03日";
        QTest::newRow("month back keeps the day")
            << kNoon << 10 << QList<int>{Qt::Key_Left, Qt::Key_Up} << QDate(2026, 3, 10) << "2026年02月10日";
        QTest::newRow("month back into a shorter month")
            << utc(2026, 3, 31, 4, 0) << 10 << QList<int>{Qt::Key_Left, Qt::Key_Up} << QDate(2026, 3, 31)
            << "2026年02月28日";
        QTest::newRow("no month after this one")
            << kNoon << 10 << QList<int>{Qt::Key_Left, Qt::Key_Down} << QDate(2026, 3, 10) << "2026年03月10日";
        QTest::newRow("year back from a leap day")
            << utc(2028, 2, 29, 4, 0) << 10 << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Up} << QDate(2028, 2, 29)
            << "2027年02月28日";
        QTest::newRow("a year back, then two days on")
            << kNoon << 10 << QList<int>{Qt::Key_Left,  Qt::Key_Left, Qt::Key_Up,  Qt::Key_Right,
                                         Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}
            << QDate(2026, 3, 10) << "2025年03月12日";
    }

    void dateChooser()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, tag);
        QFETCH(QList<int>, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, label);

        openScreen(now, kShanghai);
        QVERIFY(openPicker(tag));
        uikit::DatePicker* dates = chooser();
        QVERIFY(dates);
        QCOMPARE(screen->datePicker.data(), dates);
        QCOMPARE(dates->calendarDate(), shown);
        QCOMPARE(dates->date(), now);
        // Years, months and days in Chinese order; nothing after today can be chosen.
        QCOMPARE(dates->componentOrder(),
                 (QList<uikit::DatePicker::Component>{uikit::DatePicker::Year, uikit::DatePicker::Month,
                                                      uikit::DatePicker::Day}));
        uikit::PickerView* days = dates->wheel(uikit::DatePicker::Day);
        QCOMPARE(days->items().value(shown.day() - 1), QStringLiteral("%1日").arg(shown.day()));
        QVERIFY(days->isRowEnabled(shown.day() - 1));
        QVERIFY(!days->isRowEnabled(shown.day()));
        QCOMPARE(dates->wheel(uikit::DatePicker::Year)->items().last(), QStringLiteral("%1年").arg(shown.year()));
        if (QTest::currentDataTag() == QByteArray("05:30 local, confirmed at once"))
            harness::screenshot(window, screenshotPath(QStringLiteral("statistics-date-chooser.png")));

        pressAll(keys);
        QVERIFY(confirmByKey());
        QLabel* written = tag == StatisticsViewController::StartDateTag ? screen->Lab_1 : screen->Lab_2;
        QLabel* other = tag == StatisticsViewController::StartDateTag ? screen->Lab_2 : screen->Lab_1;
        QCOMPARE(written->text(), label);
        QCOMPARE(other->text(), StatisticsViewController::dateText(now, kShanghai));
    }

    // The chooser as a control of its own: the day it shows is the day of the instant in its
    // zone, so at 21:30 GMT a GMT chooser is a day behind one in Shanghai; its date stays the
    // instant until turned.
    void datePickerZones_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("shown");

        QTest::newRow("GMT, evening") << utc(2026, 3, 9, 21, 30) << QByteArray("UTC") << QDate(2026, 3, 9);
        QTest::newRow("Shanghai, the next morning")
            << utc(2026, 3, 9, 21, 30) << QByteArray("Asia/Shanghai") << QDate(2026, 3, 10);
        QTest::newRow("GMT, New Year's Eve") << utc(2026, 12, 31, 16, 10) << QByteArray("UTC") << QDate(2026, 12, 31);
        QTest::newRow("Shanghai, New Year's Day")
            << utc(2026, 12, 31, 16, 10) << QByteArray("Asia/Shanghai") << QDate(2027, 1, 1);
        QTest::newRow("New York, the day before")
            << utc(2026, 3, 10, 3, 0) << QByteArray("America/New_York") << QDate(2026, 3, 9);
    }

    void datePickerZones()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QByteArray, zone);
        QFETCH(QDate, shown);

        uikit::DatePicker picker;
        picker.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        picker.setTimeZone(QTimeZone(zone));
        picker.setMaximumDate(instant);
        picker.setDate(instant);
        QCOMPARE(picker.calendarDate(), shown);
        QCOMPARE(picker.date(), instant);
        QCOMPARE(picker.wheel(uikit::DatePicker::Day)->selectedRow(), shown.day() - 1);
        QCOMPARE(picker.wheel(uikit::DatePicker::Month)->selectedRow(), shown.month() - 1);
        QCOMPARE(
            picker.wheel(uikit::DatePicker::Year)->items().value(picker.wheel(uikit::DatePicker::Year)->selectedRow()),
            QStringLiteral("%1年").arg(shown.year()));
        // The same instant moved to another zone shows that zone's day and stays the same instant.
        picker.setTimeZone(QTimeZone("UTC"));
        QCOMPARE(picker.date(), instant);
        QCOMPARE(picker.calendarDate(), instant.toTimeZone(QTimeZone("UTC")).date());
    }

    // A start after the end goes out as it stands; the platform finds nothing for it.
    void startAfterEnd()
    {
        openScreen();
        QVERIFY(openPicker(StatisticsViewController::EndDateTag));
        press(Qt::Key_Up);
        QVERIFY(confirmByKey());
        QCOMPARE(screen->Lab_2->text(), QStringLiteral("2026年03月09日"));
        const QJsonObject form = query();
        QCOMPARE(form.value("startTime").toString(), QStringLiteral("20260310"));
        QCOMPARE(form.value("endTime").toString(), QStringLiteral("20260309"));
        QVERIFY(harness::waitFor([] { return harness::alertCount() == 1; }));
        QCOMPARE(harness::alertMessage(), QStringLiteral("未查询到订单"));
        QVERIFY(!detailsShown());
    }

    // Keys reach only the picker while it is up: Escape neither closes it nor goes back, and the
    // Enter that opened it from a focused row does not answer it as well.
    void keysWhileAPickerIsUp()
    {
        openScreen();
        uikit::Button* statusRow = button(StatisticsViewController::StatusTag);
        statusRow->setFocus();
        QTest::keyPress(window->windowHandle(), Qt::Key_Return);
        QVERIFY(harness::waitFor([] { return harness::topPicker() && !harness::topPicker()->isSliding(); }));
        QPointer<uikit::PickerOverlay> picker = harness::topPicker();
        QTest::keyRelease(window->windowHandle(), Qt::Key_Return);
        press(Qt::Key_Escape);
        press(Qt::Key_Tab);
        harness::spin(50);
        QVERIFY(picker && !picker->isDismissed());
        QVERIFY(optionWheel()->hasFocus());
        press(Qt::Key_Down);
        QVERIFY(confirmByKey());
        QCOMPARE(screen->Lab_4->text(), QStringLiteral("已结算"));
        // The focus is back on the row that opened it.
        QVERIFY(statusRow->hasFocus());

        // The date chooser the same way, by Space on its row.
        uikit::Button* startRow = button(StatisticsViewController::StartDateTag);
        startRow->setFocus();
        press(Qt::Key_Space);
        QVERIFY(harness::waitFor([] { return harness::topPicker() && !harness::topPicker()->isSliding(); }));
        QVERIFY(chooser()->wheel(uikit::DatePicker::Day)->hasFocus());
        press(Qt::Key_Escape);
        QVERIFY(harness::topPicker());
        press(Qt::Key_Up);
        QVERIFY(confirmByKey());
        QCOMPARE(screen->Lab_1->text(), QStringLiteral("2026年03月09日"));
        QCOMPARE(screen->navigationController()->viewControllers().size(), 1);
    }

    // A picker of the platform layer that has a cancel button answers Escape with it; Enter and
    // keypad Enter press "确定". The wheel under it keeps the arrows.
    void pickerOverlayKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("row");

        QTest::newRow("Escape") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << "取消" << 1;
        QTest::newRow("Return") << QList<int>{Qt::Key_Down, Qt::Key_Return} << "确定" << 1;
        QTest::newRow("keypad Enter") << QList<int>{Qt::Key_Enter} << "确定" << 0;
    }

    void pickerOverlayKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, pressed);
        QFETCH(int, row);

        openScreen();
        auto* wheel = new uikit::PickerView;
        wheel->setItems({QStringLiteral("甲"), QStringLiteral("乙")});
        QPointer<uikit::PickerOverlay> overlay = new uikit::PickerOverlay(wheel, QStringLiteral("取消"));
        QStringList heard;
        for (QPushButton* b :
             {static_cast<QPushButton*>(overlay->doneButton()), static_cast<QPushButton*>(overlay->cancelButton())})
            connect(b, &QPushButton::clicked, overlay, [&heard, b, wheel, overlay] {
                heard << QStringLiteral("%1 %2").arg(b->text()).arg(wheel->selectedRow());
                overlay->dismiss();
            });
        overlay->showInView(nullptr);
        QVERIFY(harness::waitFor([&] { return !overlay->isSliding(); }));
        pressAll(keys);
        QVERIFY(harness::waitFor([&] { return overlay.isNull(); }));
        QCOMPARE(heard, QStringList{QStringLiteral("%1 %2").arg(pressed).arg(row)});
    }

    // The mouse wheel over a wheel of the date chooser turns that wheel; over the dimmed backdrop
    // it turns nothing.
    void mouseWheelOnTheDateChooser()
    {
        openScreen();
        QVERIFY(openPicker(StatisticsViewController::StartDateTag));
        uikit::DatePicker* dates = chooser();
        harness::turnWheelInWindow(window, inWindow(dates->wheel(uikit::DatePicker::Month)), -2);
        harness::turnWheelInWindow(window, inWindow(dates->wheel(uikit::DatePicker::Day)), -3);
        harness::turnWheelInWindow(window, QPoint(160, 100), -5);
        QCOMPARE(dates->calendarDate(), QDate(2026, 1, 7));
        QVERIFY(confirmByTap());
        QCOMPARE(screen->Lab_1->text(), QStringLiteral("2026年01月07日"));
    }

    // Whatever the answer, the notice goes and the screen stays as it was.
    void queryAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty list") << 200 << success({}) << "未查询到订单";
        QTest::newRow("no list") << 200 << json({{"resultCode", "SUCCESS"}}) << "未查询到订单";
        QTest::newRow("list of no records") << 200 << success({1, "x"}) << "未查询到订单";
        QTest::newRow("refused") << 200 << json({{"resultCode", "PARAM_ERROR"}, {"resultDesc", "查询条件有误"}})
                                 << "查询条件有误";
        QTest::newRow("server error") << 500 << QByteArray("oops") << "\n服务器异常";
    }

    void queryAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        openScreen();
        sim->injectFault(kSettlementPath, status, QStringLiteral("text/plain"), body);
        QVERIFY(!query().isEmpty());
        QVERIFY(harness::waitFor([] { return harness::alertCount() == 1; }));
        QCOMPARE(harness::alertMessage(), message);
        QVERIFY(!KVWAReminderClass::currentHUD());
        QVERIFY(!detailsShown());
        QCOMPARE(screen->Lab_1->text(), QStringLiteral("2026年03月10日"));
        QCOMPARE(screen->Lab_3->text(), QStringLiteral("全部"));
    }

    // Without the activities the activity button does nothing and queries run for all of them.
    void activityListRefused()
    {
        sim->injectFault(kActivityPath, 200, QStringLiteral("text/plain"),
                         json({{"resultCode", "ERROR"}, {"resultDesc", "活动列表查询失败"}}));
        openScreen();
        QVERIFY(harness::waitFor([] { return harness::alertCount() == 1; }));
        QCOMPARE(harness::alertMessage(), QStringLiteral("活动列表查询失败"));
        harness::dismissAllAlerts();
        QVERIFY(!screen->ActivityList);
        tapInWindow(button(StatisticsViewController::ActivityTag));
        harness::spin(100);
        QVERIFY(!harness::topPicker());
        const QJsonObject form = query();
        QCOMPARE(form.value("type").toString(), QString());
        QCOMPARE(form.value("code").toString(), QString());
        QCOMPARE(formsTo(kActivityPath).size(), 1);
    }

    void detailsRows_data()
    {
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QList<double>>("bars");
        QTest::addColumn<QString>("total");

        QTest::newRow("three records") << QJsonArray{QJsonObject{{"name", "平台洗车活动"}, {"count", 12}},
                                                     QJsonObject{{"name", "积分兑换"}, {"count", "30"}},
                                                     QJsonObject{{"name", "优惠券活动"}, {"count", 0}}}
                                       << QStringList{"平台洗车活动", "积分兑换", "优惠券活动"}
                                       << QStringList{"12条", "30条", "0条"} << QList<double>{0.4, 1.0, 0.0}
                                       << "合计 42条";
        QTest::newRow("counts missing or not numbers")
            << QJsonArray{QJsonObject{{"name", "甲"}, {"count", QJsonValue::Null}}, QJsonObject{{"name", "乙"}},
                          QStringLiteral("不是记录"), QJsonObject{{"name", "丙"}, {"count", "很多"}},
                          QJsonObject{{"name", "丁"}, {"count", 5}}}
            << QStringList{"甲", "乙", "丙", "丁"} << QStringList{"—条", "—条", "很多条", "5条"}
            << QList<double>{0, 0, 0, 1.0} << "合计 5条";
        QTest::newRow("all zero") << QJsonArray{QJsonObject{{"name", "洗车"}, {"count", 0}}} << QStringList{"洗车"}
                                  << QStringList{"0条"} << QList<double>{0} << "合计 0条";
    }

    // One row per record in the reply's order, the count with 条, a bar against the largest count.
    void detailsRows()
    {
        QFETCH(QJsonArray, list);
        QFETCH(QStringList, names);
        QFETCH(QStringList, counts);
        QFETCH(QList<double>, bars);
        QFETCH(QString, total);

        openScreen();
        sim->injectFault(kSettlementPath, 200, QStringLiteral("text/plain"), success(list));
        query();
        QVERIFY(harness::waitFor([&] { return detailsShown() != nullptr; }));
        settle();
        OrderStatisticsDetailsViewController* details = detailsShown();
        QCOMPARE(details->Nav_title->text(), QStringLiteral("订单统计"));
        uikit::TableView* table = details->tableView;
        // What was asked and the sum, above the rows.
        const QStringList heading = details->summaryLabel->text().split(QLatin1Char('\n'));
        QCOMPARE(heading.value(0), QStringLiteral("%1 至 %2").arg(screen->Lab_1->text(), screen->Lab_2->text()));
        QCOMPARE(heading.value(1),
                 QStringLiteral("活动：%1　结算状态：%2").arg(screen->Lab_3->text(), screen->Lab_4->text()));
        QCOMPARE(heading.value(2), total);
        QVERIFY(details->summaryLabel->isVisible());
        QCOMPARE(table->tableHeaderView(), details->summaryLabel);
        QVERIFY(details->summaryLabel->geometry().bottom() < table->cellForRowAtIndexPath({0, 0})->geometry().top());
        QCOMPARE(table->numberOfRowsInSection(0), names.size());
        QList<int> painted;
        for (int row = 0; row < names.size(); ++row) {
            auto* cell = qobject_cast<OrderStatisticsDetailsCell*>(table->cellForRowAtIndexPath({0, row}));
            QVERIFY(cell);
            QCOMPARE(cell->name->text(), names.at(row));
            QCOMPARE(cell->count->text(), counts.at(row));
            QVERIFY(qAbs(cell->barFraction() - bars.at(row)) < 1e-9);
            const int length = paintedBarLength(cell);
            // Painted as long as it claims, to a pixel of antialiasing either way.
            QVERIFY2(qAbs(length - cell->barRect().width()) <= 2,
                     qPrintable(QStringLiteral("row %1: %2 painted, %3 claimed")
                                    .arg(row)
                                    .arg(length)
                                    .arg(cell->barRect().width())));
            if (bars.at(row) == 1.0)
                QVERIFY(qAbs(length - cell->barTrackRect().width()) <= 2);
            painted << length;
        }
        // The longest bar is the largest count's.
        const int longest = int(std::max_element(bars.begin(), bars.end()) - bars.begin());
        QCOMPARE(int(std::max_element(painted.begin(), painted.end()) - painted.begin()), longest);
        if (QTest::currentDataTag() == QByteArray("three records"))
            harness::screenshot(window, screenshotPath(QStringLiteral("statistics-details.png")));

        // Rows do nothing when tapped; back goes to the conditions as they were.
        QVERIFY(tapRow(table, {0, 0}));
        settle();
        QCOMPARE(detailsShown(), details);
        press(Qt::Key_Escape);
        QVERIFY(harness::waitFor([&] { return !detailsShown(); }));
        QCOMPARE(screen->Lab_1->text(), QStringLiteral("2026年03月10日"));
    }

    // A query answered after the screen went (a new login replaced the root) touches nothing.
    void answerAfterTheScreenWent()
    {
        openScreen();
        sim->injectFault(kSettlementPath, 0, QString(), QByteArray(), 400);
        tapInWindow(button(StatisticsViewController::QueryTag));
        QVERIFY(harness::waitFor([&] { return formsTo(kSettlementPath).size() == 1; }));
        window->setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(harness::waitFor([&] { return screen.isNull(); }));
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }, 3000));
        harness::spin(100);
        QCOMPARE(harness::alertCount(), 0);
    }
};

QTEST_MAIN(TestStatistics)
#include "test_statistics.moc"
