#pragma once

#include <QJsonObject>
#include <QString>

// Reads a reply value as text whatever its JSON type.
class DictionaryHelper {
public:
    // Strings unchanged; numbers in decimal (integers without a point, true/false as 1/0);
    // absent, null, arrays and objects give "".
    static QString stringForKey(const QJsonObject& dictionary, const QString& key);
    static QString stringForValue(const QJsonValue& value);
    // Whether the platform accepted the operation: `resultCode` is "SUCCESS".
    static bool isSuccess(const QJsonObject& reply);
};
