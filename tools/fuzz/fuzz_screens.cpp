// The screens' reply readers on arbitrary JSON objects. The first input byte picks a screen, the
// rest is the reply: JSON text as it is, other bytes grown into an object. Every request the real
// screen sends goes through the real transport to a responder on loopback that answers
// "200 text/plain" with it; the screen is opened and driven as an employee would (load, next
// page, open an order, confirm in boxes and alerts) until no request is left open. A crash, a
// sanitizer report or a request still open long after the client's time-out is a finding.

#include "Button.h"
#include "ChangePasswordViewController.h"
#include "CodeViewController.h"
#include "DataCrypto.h"
#include "DataModel.h"
#include "FeedbackViewController.h"
#include "FindPasswordViewController.h"
#include "FuzzJson.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "KVWASelectServiceAViewController.h"
#include "KorvaneResources.h"
#include "LoginViewController.h"
#include "LoopbackResponder.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "QiaoliServicesViewController.h"
#include "RedemptionJournal.h"
#include "SelectServiceViewController.h"
#include "ServerConfig.h"
#include "StatisticsViewController.h"
#include "TwoDimensionalViewController.h"
#include "UserDefaults.h"
#include "Window.h"
#include "tooles.h"

#include "AlertView.h"
#include "CollectionView.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

QApplication* app = nullptr;
LoopbackResponder* responder = nullptr;
uikit::Window* window = nullptr;
// Which button of each prompt gets pressed: bits of the input's hash, so different inputs take
// different ways through the same screen, and one input always the same.
size_t choices = 0;

int choose(int count)
{
    const int pick = int(choices % size_t(count));
    choices = choices / size_t(count) + 0x9e3779b9u;
    return pick;
}

KVWAAlertView* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        for (KVWAAlertView* box : w->findChildren<KVWAAlertView*>())
            if (!box->isClosing())
                return box;
    return nullptr;
}

// Lets what the last step started run out: the requests it sent (and the ones their answers
// sent) answered and read. `idleMs` is how long a step that sent nothing is given to start a
// request after all. A request the client's own time-out has not ended long after it should
// have is a hang.
void settle(int idleMs = 2)
{
    const int before = responder->answered();
    LoopbackResponder::runUntil([&] { return responder->clientBusy() || responder->answered() != before; }, idleMs);
    if (!LoopbackResponder::runUntil([] { return !responder->clientBusy(); }, 10000))
        std::abort();
}

// Settles, then answers whatever box or alert came up, until none is left (or the screens keep
// asking: a bounded number of rounds).
void answerPrompts(int idleMs = 2)
{
    for (int round = 0; round < 12; ++round) {
        settle(round == 0 ? idleMs : 2);
        if (KVWAAlertView* box = openBox()) {
            if (box->leftBtn() && choose(4) == 0)
                box->leftBtnClicked();
            else
                box->rightBtnClicked();
            continue;
        }
        if (uikit::AlertView* alert = uikit::AlertView::topAlert()) {
            if (alert->numberOfButtons() <= 0)
                break;
            // Mostly the confirming button: that is the way deeper into the replies.
            const int confirm = alert->confirmButtonIndex();
            alert->clickButtonAtIndex(choose(3) != 0 && confirm >= 0 ? confirm : choose(alert->numberOfButtons()));
            continue;
        }
        return;
    }
}

uikit::Button* buttonWithTag(QObject* screen, int tag)
{
    auto* controller = qobject_cast<uikit::ViewController*>(screen);
    if (!controller)
        return nullptr;
    for (uikit::Button* b : controller->view()->findChildren<uikit::Button*>())
        if (b->tag() == tag && b->isVisibleTo(controller->view()))
            return b;
    return nullptr;
}

void signIn()
{
    DataModel* s = DataModel::shareDataSource();
    s->setUserId(QStringLiteral("10001"));
    s->setUserName(QStringLiteral("科瓦内汽车服务(演示店)"));
    s->setUserIsLogin(true);
}

// Opens `screen` as the root of a fresh stack in the window, runs `drive` on it, then takes it all
// down again: prompts answered, notices gone, every object whose deletion was asked for deleted.
template <typename Screen, typename Drive> void visit(Screen* screen, Drive drive)
{
    signIn();
    QPointer<Screen> guard(screen);
    window->setRootViewController(new uikit::NavigationController(screen));
    // A screen may start loading from a timer or another thread: give it a moment.
    answerPrompts(15);
    if (guard)
        drive(guard.data());
    answerPrompts();
    for (int i = 0; i < 20 && (openBox() || uikit::AlertView::topAlert()); ++i) {
        if (KVWAAlertView* box = openBox())
            box->leftBtn() ? box->leftBtnClicked() : box->rightBtnClicked();
        else
            uikit::AlertView::topAlert()->clickButtonAtIndex(uikit::AlertView::topAlert()->cancelButtonIndex());
        settle();
    }
    window->setRootViewController(nullptr);
    tooles::removeHUD(0);
    KVWAReminderClass::removeHUD(0);
    settle();
}

void tap(uikit::Button* button)
{
    if (button) {
        button->click();
        answerPrompts();
    }
}

const QStringList kScanPayloads{
    QStringLiteral("1011000000000001"),                  // points account
    QStringLiteral("101313912345678"),                   // customer code
    QStringLiteral("770000000000000000000401RMTPXWE"),   // coupon
    QStringLiteral("880000000000101"),                   // platform order
    QStringLiteral("1009ZX000000880107"),                // direct order
    QStringLiteral("660000000000201"),                   // partner order
    QStringLiteral("100100000000301"),
};

// The screens, each opened and driven as far as its replies let it go; the first input byte
// picks one.
const std::function<void()> kScreens[] = {
    [] {
        visit(new LoginViewController, [](LoginViewController* login) {
            login->usernameTF->setText(QStringLiteral("demo"));
            login->passwordTF->setText(QStringLiteral("123456"));
            tap(buttonWithTag(login, LoginViewController::LoginTag));
        });
    },
    [] {
        visit(new OrderFormViewController, [](OrderFormViewController* screen) {
            QPointer<OrderFormViewController> orders(screen);
            orders->addFooter();
            answerPrompts();
            if (orders && orders->tableView && !orders->DataSource.isEmpty()) {
                orders->didSelectRowAtIndexPath(orders->tableView, {0, choose(int(orders->DataSource.size()))});
                answerPrompts();
            }
        });
    },
    [] {
        visit(OrderDetailsViewController::forOrder(QStringLiteral("880000000000106"), QStringLiteral("6")),
              [](OrderDetailsViewController* details) {
                  tap(buttonWithTag(details,
                                    choose(2) ? OrderDetailsViewController::ConfirmBtnTag
                                              : OrderDetailsViewController::RefuseBtnTag));
              });
    },
    [] {
        visit(new StatisticsViewController, [](StatisticsViewController* statistics) {
            tap(buttonWithTag(statistics, StatisticsViewController::QueryTag));
        });
    },
    [] {
        visit(new CodeViewController, [](CodeViewController* code) {
            code->TextF_1->setText(kScanPayloads.at(3 + choose(4)));
            tap(code->confirmButton);
        });
    },
    [] {
        visit(new TwoDimensionalViewController, [](TwoDimensionalViewController* scan) {
            const QString payload = kScanPayloads.at(choose(int(kScanPayloads.size())));
            scan->readerViewDidReadSymbols(scan->zBarReaderView,
                                           {{QStringLiteral("QR-Code"), DataCrypto::encipherCode(payload)}}, QImage());
            answerPrompts();
        });
    },
    [] {
        auto* points = new SelectServiceViewController;
        points->accountID = kScanPayloads.at(0);
        points->Source = QStringLiteral("1011");
        visit(points, [](SelectServiceViewController* screen) {
            tap(buttonWithTag(screen, SelectServiceViewController::FirstServiceTag + choose(8)));
        });
    },
    [] {
        auto* customer = new KVWASelectServiceAViewController;
        customer->userName = kScanPayloads.at(1);
        visit(customer, [](KVWASelectServiceAViewController* screen) {
            if (!screen->collectionView || screen->dataSource.isEmpty())
                return;
            const int section = choose(int(screen->dataSource.size()));
            if (screen->dataSource.at(section).isEmpty())
                return;
            screen->didSelectItemAtIndexPath(screen->collectionView,
                                             {section, choose(int(screen->dataSource.at(section).size()))});
            answerPrompts();
        });
    },
    [] {
        auto* partner = new QiaoliServicesViewController;
        partner->orderId = kScanPayloads.at(5);
        visit(partner, [](QiaoliServicesViewController* screen) {
            tap(choose(2) ? screen->smallCarButton : screen->bigCarButton);
        });
    },
    [] {
        visit(new ChangePasswordViewController, [](ChangePasswordViewController* screen) {
            screen->oldpasswordTF->setText(QStringLiteral("123456"));
            screen->newpasswordTF->setText(QStringLiteral("654321"));
            screen->entpasswordTF->setText(QStringLiteral("654321"));
            tap(screen->resetButton);
        });
    },
    [] {
        visit(new FindPasswordViewController, [](FindPasswordViewController* screen) {
            screen->userNameText->setText(QStringLiteral("demo"));
            screen->telephoneText->setText(QStringLiteral("13800000001"));
            tap(screen->findPwdButton);
        });
    },
    [] {
        visit(new FeedbackViewController, [](FeedbackViewController* screen) {
            screen->CommentsTextView->setPlainText(QStringLiteral("洗车排队太久"));
            tap(screen->sendButton);
        });
    },
};
constexpr int kScreenCount = int(sizeof kScreens / sizeof kScreens[0]);

}   // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "korvane.*=false;qt.*=false");
    app = new QApplication(*argc, *argv);
    initKorvaneResources();

    // Preferences and the redemption journal in a folder of our own, in memory where there is one.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/korvane-fuzz-XXXXXX"));
    uikit::UserDefaults::setStorageFile(folder.filePath(QStringLiteral("preferences.ini")));
    uikit::UserDefaults::standardUserDefaults().reload();
    RedemptionJournal::shared().open(folder.filePath(QStringLiteral("journal.sqlite")));

    responder = new LoopbackResponder(app);
    ServerConfig::setServerRoot(responder->root());
    ServerConfig::setRequestTimeoutMs(3000);
    // A successful login would open the tabs; an empty screen is all this needs.
    LoginViewController::setRootViewControllerFactory([] { return new uikit::ViewController; });

    window = new uikit::Window;
    window->makeKeyAndVisible();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int screen = data[0] % kScreenCount;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // JSON text is sent as it came (duplicate keys, number spellings and all); anything else
    // grows an object from its bytes.
    QByteArray body;
    if (fuzzjson::parsed(input).isObject())
        body = input;
    else
        body = QJsonDocument(fuzzjson::Generator(data + 1, size - 1).object()).toJson(QJsonDocument::Compact);
    responder->setReply(LoopbackResponder::response(200, "text/plain;charset=UTF-8", body));
    choices = size_t(qHash(input));
    kScreens[screen]();
    return 0;
}
