#pragma once

#include <QDateTime>
#include <QString>

// How a code reached the client and what kind it is; set by the screen that read it and carried
// to the screen that consumes it.
struct JournalOrigin {
    // Keys as stored: "camera", "scanner", "image", "typed"; empty when not known.
    QString via;
    // "account-1011", "account-1012", "direct-order", "coupon", "customer", "platform-order",
    // "partner-order"; empty when not known.
    QString codeKind;

    // In the counter's words: 扫码, 扫码枪, 图片, 串码; 未知 otherwise.
    static QString viaText(const QString& via);
    static QString kindText(const QString& codeKind);
};

// One consume attempt as the journal keeps it. Never holds a password, a digest or a whole form.
struct JournalEntry {
    enum class Outcome { Pending, Success, Refused, Failed, Unknown };

    qint64 id = 0;
    QDateTime at;   // when the consume was sent
    QString shopId;
    JournalOrigin origin;
    QString number;        // the order or account number sent
    QString service;       // the service word sent ("useOrder", "nc!useOrder", "scanQRCode")
    QString serviceCode;   // the chosen service's code, empty where none is sent
    Outcome outcome = Outcome::Pending;
    QString resultId;   // success: the order number the platform returned (its record id when none)
    QString detail;     // success: the platform's record id; refused: the platform's reason;
                        // failed or unknown: the transport's message
    QDateTime answeredAt;

    // The newest check of an unknown outcome against the order's status; checkedAt invalid when
    // never checked.
    bool checkedConsumed = false;
    QDateTime checkedAt;

    // Whether "核对" can ask the platform: an unknown outcome of an order-number consume.
    bool canCheckOrder() const;
    bool isChecked() const { return checkedAt.isValid(); }

    static QString outcomeKey(Outcome outcome);
    static Outcome outcomeFromKey(const QString& key);
    // 成功, 拒绝, 失败, 结果未知; a consume still waiting in this run: 等待答复.
    static QString outcomeText(Outcome outcome);
    static QString checkText(bool consumed);   // 消费 or 未消费
    // The service in words: the name of a listed service code, else what the code kind consumes.
    QString serviceText() const;
};
