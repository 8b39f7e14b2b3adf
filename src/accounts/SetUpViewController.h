#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "TableView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;

// The settings tab: the merchant's name over a grouped list that opens the shop's QR code,
// feedback, the about page and the password change, and signs out.
class SetUpViewController
    : public BasicViewController
    , public uikit::TableViewDataSource
    , public uikit::TableViewDelegate
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kLogoutAlertTag = 20;
    static constexpr int kHeaderHeight = 50;
    static const QString kCellIdentifier;
    static const QString kLogoutMessage;

    explicit SetUpViewController(QObject* parent = nullptr);
    ~SetUpViewController() override;

    // The icon of a row: "SetUpCell_" followed by its section and row.
    static QString iconNameForRow(int section, int row);

    QPointer<uikit::TableView> tableView;
    // The titles by section and row.
    QList<QStringList> cell_title_arr;
    // The list's header: the signed-in merchant's name as it was when the tab was first shown.
    QLabel* userNameLabel = nullptr;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfSectionsInTableView(uikit::TableView* tableView) override;
    int numberOfRowsInSection(uikit::TableView* tableView, int section) override;
    uikit::TableViewCell* cellForRowAtIndexPath(uikit::TableView* tableView,
                                                const uikit::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(uikit::TableView* tableView, const uikit::IndexPath& indexPath) override;

    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

private:
    void push(BasicViewController* screen);
    void askToLogout();
    void logout();
};
