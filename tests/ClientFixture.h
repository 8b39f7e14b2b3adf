#pragma once
// What the screen tests share: one simulator per program, set back to its demo data for every
// case, one window, and the demo shop signed in with a fresh root of tabs for every case; plus
// small readings of what is on screen.

#include "ActionSheet.h"
#include "AlertView.h"
#include "Animation.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "RedemptionGate.h"
#include "RedemptionJournal.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "ShellTestHelpers.h"
#include "tooles.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <memory>

namespace shelltest {

// A label's text as the employee reads it, markup taken off.
inline QString plainText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
        ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
        : label->text();
}

// The confirmation box on screen, if any.
inline KVWAAlertView* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        for (KVWAAlertView* box : w->findChildren<KVWAAlertView*>())
            if (!box->isClosing())
                return box;
    return nullptr;
}

inline bool waitAlert(int tag)
{
    return harness::waitFor([tag] { return harness::topAlert() && harness::topAlert()->tag() == tag; });
}

class ClientFixture {
protected:
    std::unique_ptr<SimFixture> sim;
    QJsonObject demoShop;
    QJsonObject codes;   // the demo codes' payload texts
    uikit::Window* window = nullptr;
    QPointer<RootViewController> root;
    std::unique_ptr<QTemporaryDir> journalDir;   // the cases' own journals
    int journalCount = 0;

    // initTestCase(): resources, throw-away preferences, a short time-out, the window, and slides,
    // fades and the screens' own delays five times faster than real (kAnimationTimeScale).
    void setUpWindow()
    {
        initKorvaneResources();
        uikit::setAnimationTimeScale(kAnimationTimeScale);
        harness::useTemporaryPreferences();
        ServerConfig::setRequestTimeoutMs(5000);
        window = harness::makeWindow();
    }

    // init(): the simulator at its demo data, the demo shop signed in, a new root on tab `tab`.
    void startClient(int tab = 0)
    {
        startOrResetSimulator(sim, &demoShop);
        codes = sim->demo()[QStringLiteral("codes")].toObject();
        useFreshJournal();
        ServerConfig::setServerRoot(sim->root());
        signIn(demoShop);
        root = new RootViewController;
        window->setRootViewController(root);
        if (tab != 0)
            root->setSelectedIndex(tab);
        // The screens' load-time requests answered, before a case counts requests of its own.
        settle();
        harness::waitForReplies();
        settle();
    }

    // A client records its consumes, or asks before each one whether to go on unrecorded: each
    // case gets an empty journal of its own, unless the test has opened one of its own choosing.
    void useFreshJournal()
    {
        if (!journalDir)
            journalDir = std::make_unique<QTemporaryDir>();
        if (journal().isOpen() && !journal().path().startsWith(journalDir->path()))
            return;
        journal().close();
        QVERIFY(journal().open(journalDir->filePath(QStringLiteral("journal-%1.sqlite").arg(++journalCount))));
    }

    // cleanup(): every alert, sheet and box answered, the root gone, the simulator's held answers
    // ended and its data back to the demo's.
    void stopClient()
    {
        harness::dismissAllAlerts();
        while (auto* sheet = harness::topActionSheet())
            sheet->clickButtonAtIndex(sheet->cancelButtonIndex() >= 0 ? sheet->cancelButtonIndex() : 0);
        while (KVWAAlertView* box = openBox())
            box->leftBtn() ? box->leftBtnClicked() : box->rightBtnClicked();
        // The old screens go (their deletion is queued), and what they queued themselves runs.
        QPointer<uikit::ViewController> old = window->rootViewController();
        window->setRootViewController(nullptr);
        harness::waitFor([&] { return old.isNull(); }, 1000);
        QCoreApplication::processEvents();
        tooles::removeHUD(0);
        KVWAReminderClass::removeHUD(0);
        // A text notice drops the next one while it is up: let it go before the next case.
        harness::waitFor([] { return !KVWAReminderClass::isTextNoticeShown(); });
        if (sim)
            sim->reset();
        // A redemption still under way would refuse the next case's inputs: let it end.
        harness::waitFor(
            [] {
                harness::dismissAllAlerts();
                return !RedemptionGate::isBusy();
            },
            5000);
        tooles::removeHUD(0);
    }

    void tearDownWindow()
    {
        delete window;
        window = nullptr;
        sim.reset();
    }

    int requestsTo(const QString& path) const { return int(formsSentTo(*sim, path).size()); }

    // The demo shop's id, as the session holds it and every request sends it as shopId.
    QString shopId() const { return demoShop[QStringLiteral("userId")].toString(); }

    static RedemptionJournal& journal() { return RedemptionJournal::shared(); }
    // Every entry of the journal, oldest first.
    static QList<JournalEntry> allEntries() { return journal().entriesBetween(QDate(2000, 1, 1), QDate(2100, 1, 1)); }

    // Presses the confirming (right) button of the confirmation box once it is up.
    static void confirmBox()
    {
        QVERIFY(harness::waitFor([] { return openBox() != nullptr; }));
        openBox()->rightBtnClicked();
    }

    // The screen of type Screen on top of `stack` once it is there and its slide has ended;
    // null if it does not come.
    template <class Screen> static Screen* topScreen(uikit::NavigationController* stack)
    {
        harness::waitFor(
            [&] { return qobject_cast<Screen*>(stack->topViewController()) && !stack->isTransitioning(); });
        settle();
        return qobject_cast<Screen*>(stack->topViewController());
    }

    // The form of the newest request to `path` (a full path, "/KorvaneAutoPlatform/...").
    QJsonObject lastForm(const QString& path) const
    {
        const QList<QJsonObject> forms = formsSentTo(*sim, path);
        return forms.isEmpty() ? QJsonObject() : forms.last();
    }
};

}   // namespace shelltest
