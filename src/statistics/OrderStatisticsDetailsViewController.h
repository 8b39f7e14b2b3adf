#pragma once

#include "BasicViewController.h"
#include "TableView.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLabel;

// The figures of one settlement query, one row per record in the order of the reply: the name,
// the count followed by "条", and a bar against the largest count. No request, no action on rows.
class OrderStatisticsDetailsViewController
    : public BasicViewController
    , public uikit::TableViewDataSource {
    Q_OBJECT
public:
    explicit OrderStatisticsDetailsViewController(QObject* parent = nullptr);
    ~OrderStatisticsDetailsViewController() override;

    // Set by the opener before the screen is shown; never changed here.
    QList<QJsonObject> DataSource;
    // What was asked, shown above the rows with the total: the period ("2026-12-01 至
    // 2026-12-13"), the activity and the settlement status as the query screen showed them.
    QString periodText;
    QString activityText;
    QString statusText;
    QLabel* summaryLabel = nullptr;

    // "合计 N条": the sum of the counts that are numbers.
    static QString totalText(const QList<QJsonObject>& records);
    QPointer<uikit::TableView> tableView;

    // The count as shown: "12条"; "—条" when the record has none.
    static QString countText(const QJsonObject& record);
    // The count as a number for the bar: a number or numeric text; 0 for anything else and below 0.
    static double countValue(const QJsonObject& record);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfRowsInSection(uikit::TableView* tableView, int section) override;
    uikit::TableViewCell* cellForRowAtIndexPath(uikit::TableView* tableView,
                                                const uikit::IndexPath& indexPath) override;

private:
    void initSubViews();

    double m_largestCount = 0;
};
