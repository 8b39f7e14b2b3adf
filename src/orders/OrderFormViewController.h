#pragma once

#include "ActionSheet.h"
#include "BasicViewController.h"
#include "TableView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <functional>

class QLabel;
namespace uikit {
class Button;
}

// The first tab: the shop's orders, ten to a page, narrowed by order type and date. Pulling down
// reloads page 1, pulling up past the end appends the next page, a tap opens the order.
class OrderFormViewController
    : public BasicViewController
    , public uikit::TableViewDataSource
    , public uikit::TableViewDelegate
    , public uikit::ActionSheetDelegate {
    Q_OBJECT
public:
    enum Tags { OrderBtnTag = 10, TimeBtnTag = 11, OrderTypeSheetTag = 20, QueryDateSheetTag = 21 };
    static constexpr int kFilterBarHeight = 40;

    struct OrderTypeChoice {
        QString title;   // also the button's new title
        QString code;    // the orderType sent
    };
    struct QueryDateChoice {
        QString title;
        int dayCount;   // days back from now; -1 for no date filter
    };
    // The entries of the two sheets, in order; the cancel entry "取消" follows them.
    static const QList<OrderTypeChoice>& orderTypeChoices();
    static const QList<QueryDateChoice>& queryDateChoices();

    explicit OrderFormViewController(QObject* parent = nullptr);
    ~OrderFormViewController() override;

    // The date `dayCount` × 24 hours before `now`, as the calendar date in `zone`: yyyyMMdd.
    static QString getQueryDateWithIndex(int dayCount, const QDateTime& now, const QTimeZone& zone);
    // The same from this screen's clock.
    QString getQueryDateWithIndex(int dayCount) const;
    // Where "now" and the local zone come from; the device's clock and zone unless set.
    void setClock(std::function<QDateTime()> now, const QTimeZone& zone);

    // Screen state.
    QString orderType;
    QString querydate;
    qint64 pagenum = 0;
    QList<QJsonObject> DataSource;
    QStringList orderTypeArr;
    uikit::Button* OrderBtn = nullptr;
    uikit::Button* TimeBtn = nullptr;
    QPointer<uikit::TableView> tableView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Adds a page of order records at the end and shows them.
    void appendOrders(const QJsonArray& orders);

    // List rows.
    int numberOfRowsInSection(uikit::TableView* tableView, int section) override;
    uikit::TableViewCell* cellForRowAtIndexPath(uikit::TableView* tableView,
                                                const uikit::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(uikit::TableView* tableView, const uikit::IndexPath& indexPath) override;

    void actionSheetClickedButtonAtIndex(uikit::ActionSheet* actionSheet, int buttonIndex) override;

public slots:
    void BtnAction(QObject* sender);
    // Pull-down: page 1 with the current filters.
    void addHeader();
    // Pull-up: the next page.
    void addFooter();

private:
    void initData();
    uikit::Button* makeFilterButton(const QString& title, int tag);
    void showSheet(int tag);
    void filterChanged();

    std::function<QDateTime()> m_now;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QWidget* m_filterBar = nullptr;

    // A filter change or a refresh starts a new generation; a reply is applied only if its
    // request belongs to the current one, so rows of an earlier filter never come back.
    quint64 m_generation = 0;
    // Serials of the newest request of each control: only its answer ends that control's
    // indicator, so an older answer cannot stop the spinner of a newer load.
    quint64 m_requestSerial = 0;
    quint64 m_newestRefresh = 0;
    quint64 m_newestLoadMore = 0;
    bool m_refreshPending = false;
    // The pages whose rows are on screen (0 when none are): where `pagenum` goes back to when
    // a refresh is not applied, so the next pull-up asks for the page after the rows shown.
    qint64 m_pagesShown = 0;
    // OrderChanges::serial() when the rows shown were asked for.
    quint64 m_rowsChangeSerial = 0;
    QLabel* m_emptyLabel = nullptr;   // "暂无订单"
    bool m_loadedOnce = false;
    void showEmptyText();
};
