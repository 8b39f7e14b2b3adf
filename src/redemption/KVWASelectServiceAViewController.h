#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "CollectionView.h"
#include "DispatchGroup.h"
#include "JournalEntry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLabel;
namespace uikit {
class Button;
}

// Redeems the services the platform lists for a customer at this shop: the customer's balance
// over a grid of service tiles grouped by car size; a tile is confirmed, then consumed.
class KVWASelectServiceAViewController
    : public BasicViewController
    , public uikit::CollectionViewDataSource
    , public uikit::CollectionViewDelegate
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags { ConsumedAlertTag = 25000, FailedAlertTag = 25001, UnknownOutcomeAlertTag = 25002 };
    static constexpr int kTopHeight = 40;
    static constexpr qreal kHeaderHeight = 45;

    explicit KVWASelectServiceAViewController(QObject* parent = nullptr);
    ~KVWASelectServiceAViewController() override;

    QString userName;       // the customer, set by the opener
    JournalOrigin origin;   // set by the opener, for the redemption journal

    uikit::Button* topButton = nullptr;
    QLabel* topLabel = nullptr;
    QPointer<uikit::CollectionView> collectionView;
    QList<QList<QJsonObject>> dataSource;   // the sections: small car, big car, other (non-empty ones)
    uikit::IndexPath selectIndexPath;
    QString balance;
    QString orderId;
    QString mainId;

    void viewDidLoad() override;
    // The balance is asked again each time the screen comes back: a consume may have spent it.
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // The grid is the screen's main control: it has the keys whenever the screen shows.
    void viewDidAppear(bool animated) override;

    void loadDataWithGroup(uikit::DispatchGroup group);
    void querySourceTypeWithGroup(uikit::DispatchGroup group);
    void handleSourceTypeWithData(const QJsonArray& list);
    // The header picture of a car size: "Consume_Small_Car", "Consume_Big_Car", "Consume_Other", or "".
    static QString getImageNameWithSourceType(const QString& activitySize);

    int numberOfSectionsInCollectionView(uikit::CollectionView* collectionView) override;
    int numberOfItemsInSection(uikit::CollectionView* collectionView, int section) override;
    uikit::CollectionReusableView* cellForItemAtIndexPath(uikit::CollectionView* collectionView,
                                                          const uikit::IndexPath& indexPath) override;
    uikit::CollectionReusableView* viewForHeaderInSection(uikit::CollectionView* collectionView, int section) override;
    void didSelectItemAtIndexPath(uikit::CollectionView* collectionView, const uikit::IndexPath& indexPath) override;
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

private:
    void addTopButton();
    void addCollectionView();
    void showBalance(const QString& figure);
    bool m_appeared = false;
    static bool isUsedUp(const QJsonObject& record);
};
