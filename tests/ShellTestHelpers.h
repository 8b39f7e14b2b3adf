#pragma once
// Small steps the shell and login tests take the way a person would: find a button by its tag,
// tap it, type into a field, find the login screen that start-up presented.

#include "Button.h"
#include "DataModel.h"
#include "KorvaneResources.h"
#include "LoginViewController.h"
#include "NavigationController.h"
#include "SimFixture.h"
#include "TableView.h"
#include "UiHarness.h"
#include "Window.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace shelltest {

using harness::kAnimationTimeScale;

// What a shell test program needs first: our images, throw-away preferences and a simulator
// with its demo data; `demoShop` receives the first demo shop.
inline std::unique_ptr<SimFixture> startSimulator(QJsonObject* demoShop)
{
    initKorvaneResources();
    harness::useTemporaryPreferences();
    auto sim = std::make_unique<SimFixture>();
    *demoShop = sim->demo().value(QStringLiteral("shops")).toArray().first().toObject();
    return sim;
}

// The simulator of a program that shares one between its cases: started on the first call, set
// back to its demo data (no faults, an empty request log) on every later one; throw-away
// preferences for every case either way.
inline void startOrResetSimulator(std::unique_ptr<SimFixture>& sim, QJsonObject* demoShop)
{
    if (!sim) {
        sim = startSimulator(demoShop);
        return;
    }
    harness::useTemporaryPreferences();
    sim->reset();
}

// Nobody signed in, as at the start of the process.
inline void clearSession()
{
    DataModel* s = DataModel::shareDataSource();
    s->setUserId({});
    s->setUserName({});
    s->setCodePicUrl({});
    s->setUserIsLogin(false);
}

// The demo shop signed in, as a successful login leaves the session.
inline void signIn(const QJsonObject& shop)
{
    DataModel* s = DataModel::shareDataSource();
    s->setUserId(shop.value(QStringLiteral("userId")).toString());
    s->setUserName(shop.value(QStringLiteral("userName")).toString());
    s->setUserIsLogin(true);
}

inline uikit::Button* buttonWithTag(QWidget* root, int tag)
{
    if (!root)
        return nullptr;
    for (auto* b : root->findChildren<uikit::Button*>())
        if (b->tag() == tag)
            return b;
    return nullptr;
}

inline void tap(QAbstractButton* button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Replaces the field's text as typing would (tabs and blanks included).
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        field->del();
    else
        field->insert(text);
}

// The navigation stack presented over the window's root, if any.
inline uikit::NavigationController* presentedStack(uikit::Window* window)
{
    if (!window || !window->rootViewController())
        return nullptr;
    return qobject_cast<uikit::NavigationController*>(window->rootViewController()->presentedViewController());
}

inline LoginViewController* presentedLogin(uikit::Window* window)
{
    uikit::NavigationController* nav = presentedStack(window);
    return nav ? qobject_cast<LoginViewController*>(nav->viewControllers().value(0)) : nullptr;
}

using harness::screenshotPath;

// Until the slide of a push, pop or presentation that the last action started has ended.
inline void settle()
{
    harness::waitForAnimations();
}

// The forms of every request the simulator received at path, oldest first.
inline QList<QJsonObject> formsSentTo(const SimFixture& sim, const QString& path)
{
    QList<QJsonObject> forms;
    for (const QJsonValue& r : sim.requests())
        if (r[QStringLiteral("path")].toString() == path)
            forms << r[QStringLiteral("form")].toObject();
    return forms;
}

// A person's tap on a row of a list, scrolled into view first; false when the row has no cell.
inline bool tapRow(uikit::TableView* table, const uikit::IndexPath& indexPath)
{
    table->scrollToRowAtIndexPath(indexPath, uikit::TableView::ScrollPositionNone, false);
    uikit::TableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
    if (!cell)
        return false;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QCoreApplication::processEvents();
    return true;
}

}   // namespace shelltest
