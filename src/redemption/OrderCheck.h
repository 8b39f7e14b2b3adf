#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The check a scanned or typed platform order goes through before it may be consumed: its
// details (is its status consumable?), then its source channel (does a partner screen take it?).
// The scan and the code-entry screens differ only in what they say and do at each outcome.
class OrderCheck {
public:
    struct Outcomes {
        // First thing when the details answer or fail, even after the screen has gone (the
        // progress notice must not outlive its request).
        std::function<void()> detailAnswered;
        std::function<void(const QString& resultDesc)> detailRefused;
        std::function<void(qint64 status)> notConsumable;   // status other than 1, 2, 3
        std::function<void(bool partner)> checked;          // the source answered SUCCESS
        std::function<void(const QString& resultDesc)> sourceRefused;
        std::function<void()> detailFailed;   // transport failure (message shown)
        std::function<void()> sourceFailed;
        std::function<void(const QJsonObject& reply)> detailReceived;   // for a log line
    };

    // `partnerText` gives the text whose "TNHG" prefix marks a partner order, read when the
    // source answers (the scanned text, or what the entry field holds by then). Outcomes are not
    // called once `context` is gone.
    static void run(const QString& orderId, QObject* context, std::function<QString()> partnerText, Outcomes outcomes);

    // What a status that may not be consumed tells the employee; `otherwise` for an unknown one.
    static QString statusMessage(qint64 status, const QString& otherwise);
    static bool isConsumable(qint64 status) { return status >= 1 && status <= 3; }
};
