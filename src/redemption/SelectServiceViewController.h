#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "JournalEntry.h"

#include <QList>
#include <QStringList>

class QLabel;
namespace uikit {
class Button;
class ScrollView;
}   // namespace uikit

// Redeems a customer's points account: its balance, eight services at the prices of the
// account's series, a confirmation, the consume, then the order or back to the opener.
class SelectServiceViewController
    : public BasicViewController
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tags {
        FirstServiceTag = 101,   // the eight service buttons: 101 to 108, in table order
        BalanceRefusedAlertTag = 102,
        ConsumeRefusedAlertTag = 15,
        ConsumedAlertTag = 50,
        ConsumeFailedAlertTag = 16,
        UnknownOutcomeAlertTag = 17,
    };
    static constexpr int kHeaderHeight = 40;

    explicit SelectServiceViewController(QObject* parent = nullptr);

    // Set by the opener.
    QString accountID;      // the account number, the only identifier sent
    QString Source;         // the series: "1011" or "1012"
    QString orderId;        // replaced by the order number the consume returns
    JournalOrigin origin;   // how the code came in, for the redemption journal

    // State.
    QString account;   // the balance as the platform gave it
    QStringList services;
    QStringList gjPrice, giFlag;   // series "1011"
    QStringList SZPrice, SZFlag;   // series "1012"
    QString flag;                  // the service code chosen last
    QString id_;                   // the record the consume returned

    QLabel* firstLabel = nullptr;
    QLabel* xiche_samll = nullptr;
    QLabel* sangna_small = nullptr;
    QLabel* dala_small = nullptr;
    QLabel* paoguang_small = nullptr;
    QLabel* xiche_big = nullptr;
    QLabel* sangna_big = nullptr;
    QLabel* dala_big = nullptr;
    QLabel* paoguang_big = nullptr;
    QLabel* sangNaOrShaJun = nullptr;
    QLabel* sangNaOrShajun_big = nullptr;
    uikit::ScrollView* scrollView = nullptr;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void initPriceOfService();
    void getAccountMoney();
    // Back to the screen that opened this one.
    void zBarReaderViewstart();

    void alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex) override;

public slots:
    void clickButton(QObject* sender);

private:
    struct Row {
        uikit::Button* button = nullptr;
        QLabel* title = nullptr;
        QLabel* price = nullptr;
    };
    void buildRows();
    void layoutRows();

    QLabel* m_header = nullptr;
    QList<QLabel*> m_groupCaptions;
    QList<QWidget*> m_groupCards;
    QList<Row> m_rows;
};
