#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// The platform's order status codes and their texts, shared by the order list and the details.
class OrderStatus {
public:
    // The seven texts in code order: code n has text n - 1. Codes 1 and 3 read the same, and so
    // do 6 and 7.
    static const QStringList& texts();

    // A status as the platform sends it: an integer, or a string of decimal digits (leading
    // blanks and a sign allowed, reading stops at the first other character). Anything else,
    // missing included, is 0.
    static qint64 codeOf(const QJsonValue& value);

    // The text of a code; "未知" outside 1 to 7.
    static QString textForCode(qint64 code);
    static QString textFor(const QJsonValue& value) { return textForCode(codeOf(value)); }

    // The one code that lets the shop decide on an appointment.
    static constexpr qint64 kAwaitingConfirmation = 2;
};
