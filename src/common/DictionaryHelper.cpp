#include "DictionaryHelper.h"

#include <QJsonValue>

#include <cmath>

QString DictionaryHelper::stringForKey(const QJsonObject& dictionary, const QString& key)
{
    return stringForValue(dictionary.value(key));
}

QString DictionaryHelper::stringForValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return QString();
    }
}
