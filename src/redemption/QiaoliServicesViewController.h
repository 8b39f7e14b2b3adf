#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "JournalEntry.h"

namespace uikit {
class Button;
}

// Redeems an order sold by a partner channel: a car wash for a small or for a big car,
// confirmed, then consumed with the screen's own signed post.
class QiaoliServicesViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags {
        InvalidOrRefusedAlertTag = 15,
        FailedAlertTag = 16,
        UnknownOutcomeAlertTag = 17,
        ConsumedAlertTag = 50
    };

    explicit QiaoliServicesViewController(QObject* parent = nullptr);

    QString orderId;        // set by the opener
    JournalOrigin origin;   // set by the opener, for the redemption journal
    QString flag;           // "81" small car, "3000" big car
    QString id;             // the record the consume returned

    uikit::Button* smallCarButton = nullptr;
    uikit::Button* bigCarButton = nullptr;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void consumeOrderWithType(const QString& serviceText);
    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void SmallCarConsume(QObject* sender);
    void bigCarConsume(QObject* sender);

private:
    uikit::Button* makeServiceButton(const QString& title, const QString& detail);
};
