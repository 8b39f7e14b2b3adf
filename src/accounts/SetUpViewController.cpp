/*
 * Runs the settings tab. The grouped list has three sections of two rows, built from
 * cell_title_arr, under a header showing the signed-in name. The controller is the list's data
 * source and delegate. A selected row is dispatched by section * 10 + row, either pushing a new
 * screen or asking whether to sign out. The answer comes back through the alert delegate, where
 * tag 20 with button 1 signs out. That clears the session, turns automatic login off and presents
 * a fresh login screen over the tab bar.
 */
#include "SetUpViewController.h"

#include "AboutViewController.h"
#include "ChangePasswordViewController.h"
#include "DataModel.h"
#include "FeedbackViewController.h"
#include "JournalViewController.h"
#include "KVWAReminderClass.h"
#include "LoginViewController.h"
#include "NavigationController.h"
#include "Resources.h"
#include "SetUpTableViewCell.h"
#include "TabBarController.h"
#include "TwoDimensionalImageViewController.h"
#include "UserDefaults.h"

#include <QLabel>

// The same identifier is used for dequeueing and for new cells, so a reused cell casts back to
// SetUpTableViewCell.
const QString SetUpViewController::kCellIdentifier = QStringLiteral("identifier_cell");
const QString SetUpViewController::kLogoutMessage = QStringLiteral("确定退出当前账号?");

SetUpViewController::SetUpViewController(QObject* parent)
    : BasicViewController(parent)
{
}

SetUpViewController::~SetUpViewController()
{
    // The list may outlive this object by a moment (its view goes with the view tree).
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

QString SetUpViewController::iconNameForRow(int section, int row)
{
    // Example: section 1, row 0 gives "SetUpCell_10".
    return QStringLiteral("SetUpCell_%1%2").arg(section).arg(row);
}

void SetUpViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("设 置"));

    // Positions matter: the selection codes and the sign-out row test in cellForRowAtIndexPath
    // depend on this order.
    cell_title_arr = {
        {QStringLiteral("商家二维码"), QStringLiteral("核销记录")},
        {QStringLiteral("意见反馈"), QStringLiteral("关于")},
        {QStringLiteral("重置密码"), QStringLiteral("退出当前账号")},
    };

    tableView = new uikit::TableView(uikit::TableView::Grouped, view());
    tableView->setObjectName(QStringLiteral("settingsList"));

    userNameLabel = new QLabel;
    userNameLabel->setTextFormat(Qt::PlainText);
    userNameLabel->setAlignment(Qt::AlignCenter);
    userNameLabel->setStyleSheet(QStringLiteral("background: transparent; color: rgb(51,51,51); font-size: 17px;"));
    userNameLabel->setText(DataModel::shareDataSource()->userName());
    userNameLabel->resize(view()->width(), kHeaderHeight);
    tableView->setTableHeaderView(userNameLabel);

    tableView->setDataSource(this);
    tableView->setDelegate(this);
    // Sizes the list once now, so it fills the view before the first layout pass.
    viewDidLayoutSubviews();
}

void SetUpViewController::viewDidLayoutSubviews()
{
    if (tableView)
        tableView->setGeometry(view()->rect());
}

void SetUpViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    // The list is all this screen holds: a counter keyboard moves and opens its rows at once.
    giveKeyboardTo(tableView);
}

int SetUpViewController::numberOfSectionsInTableView(uikit::TableView*)
{
    return int(cell_title_arr.size());
}

int SetUpViewController::numberOfRowsInSection(uikit::TableView*, int section)
{
    // value() gives an empty list for a section out of range, so such a section has 0 rows.
    return int(cell_title_arr.value(section).size());
}

uikit::TableViewCell* SetUpViewController::cellForRowAtIndexPath(uikit::TableView* table,
                                                                 const uikit::IndexPath& indexPath)
{
    // Any cell of another type under this identifier casts to null and is replaced by a new one.
    auto* cell = qobject_cast<SetUpTableViewCell*>(table->dequeueReusableCell(kCellIdentifier));
    if (!cell)
        cell = new SetUpTableViewCell(kCellIdentifier);
    cell->textLabel()->setText(cell_title_arr.value(indexPath.section).value(indexPath.row));
    // A null icon hides the image and leaves the title in the plain row's place.
    cell->setIcon(uikit::imageNamed(iconNameForRow(indexPath.section, indexPath.row)));
    // Rows that open a screen say so; signing out does not.
    const bool logoutRow = indexPath.section == 2 && indexPath.row == 1;
    // Set on every call because a reused cell keeps the accessory of the row it last showed.
    cell->setAccessoryType(logoutRow ? uikit::TableViewCell::AccessoryNone
                                     : uikit::TableViewCell::AccessoryDisclosureIndicator);
    return cell;
}

void SetUpViewController::didSelectRowAtIndexPath(uikit::TableView* table, const uikit::IndexPath& indexPath)
{
    // Example: section 1, row 1 gives 11, the about page. The code stays unique only while a
    // section has fewer than 10 rows.
    switch (indexPath.section * 10 + indexPath.row) {
    case 0:
        push(new TwoDimensionalImageViewController);
        break;
    case 1:
        push(new JournalViewController);
        break;
    case 10:
        push(new FeedbackViewController);
        break;
    case 11:
        push(new AboutViewController);
        break;
    case 20:
        push(new ChangePasswordViewController);
        break;
    case 21:
        askToLogout();
        break;
    default:
        break;
    }
    // Runs for every row, the sign-out row included, so no highlight is left behind.
    table->deselectRowAtIndexPath(indexPath, true);
}

void SetUpViewController::push(BasicViewController* screen)
{
    uikit::NavigationController* nav = navigationController();
    if (!nav) {
        // With nowhere to push, the new screen is deleted rather than left without an owner.
        delete screen;
        return;
    }
    screen->NavBackBtn_is_show = true;
    nav->pushViewController(screen, true);
}

void SetUpViewController::askToLogout()
{
    // Button 0 is "否" and button 1 is "是"; the answer arrives in alertViewClickedButtonAtIndex.
    KVWAReminderClass::showAlertWithMessage(kLogoutMessage, {QStringLiteral("否"), QStringLiteral("是")},
                                            kLogoutAlertTag, this);
}

void SetUpViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    // Any other alert, or the "否" button, does nothing.
    if (alertView->tag() == kLogoutAlertTag && buttonIndex == 1)
        logout();
}

void SetUpViewController::logout()
{
    // The account, the password and the remember box stay: the login screen offers them again.
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("AutomaticLogin"));
    defaults.synchronize();

    DataModel* session = DataModel::shareDataSource();
    session->setUserId(QString());
    session->setCodePicUrl(QString());
    session->setUserIsLogin(false);

    // The list under the login screen must not keep the keys: Enter there would open its rows.
    if (tableView)
        tableView->clearFocus();
    // Over the whole root of tabs, which stays beneath until the next login replaces it.
    uikit::ViewController* presenter = this;
    if (uikit::TabBarController* tabs = tabBarController())
        presenter = tabs;
    // The login screen gets its own navigation controller, because its password recovery push
    // needs one.
    presenter->presentViewController(new uikit::NavigationController(new LoginViewController), true);
}
