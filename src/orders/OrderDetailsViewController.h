#pragma once

#include "AlertView.h"
#include "BasicViewController.h"

#include <QList>
#include <QString>

class QLabel;
namespace uikit {
class Button;
class ScrollView;
}   // namespace uikit

// One order in full, in three cards. For an order awaiting the shop's confirmation it offers to
// confirm the appointment or to refuse it with a reason; after a decision it goes back.
class OrderDetailsViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags {
        ConfirmBtnTag = 10,
        RefuseBtnTag = 11,
        DecidedAlertTag = 20,
        ConfirmAlertTag = 21,
        RefuseAlertTag = 22,
    };

    explicit OrderDetailsViewController(QObject* parent = nullptr);
    // The details of an order just consumed, as the redemption screens open them.
    static OrderDetailsViewController* forOrder(const QString& orderID, const QString& id_);

    // Set by the opener before the screen is shown; all optional.
    QString orderID;
    QString id_;
    QString OrderStatusStr;   // the status text as the opener knows it (the order list only)

    // Value labels, in the order shown.
    QLabel* OrderStatus = nullptr;
    QLabel* OrderNum = nullptr;
    QLabel* ServiceItems = nullptr;
    QLabel* ServiceProviders = nullptr;
    QLabel* Price = nullptr;
    QLabel* subscribePerson = nullptr;
    QLabel* orderTime = nullptr;
    QLabel* appointmentTime = nullptr;
    QLabel* Remarks = nullptr;
    // Only for an order awaiting confirmation.
    uikit::Button* leftBtn = nullptr;
    uikit::Button* rightBtn = nullptr;
    uikit::ScrollView* scrollView = nullptr;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void BtnAction(QObject* sender);

private:
    struct Card {
        QWidget* view = nullptr;
        QList<QLabel*> captions;
        QList<QLabel*> values;
    };

    void layOUtSubViews();
    Card makeCard(const QStringList& captions);
    void placeCards();
    void httpForOrderDetail();
    void sendDecision(const QString& remark, const QString& op);

    QList<Card> m_cards;
};
