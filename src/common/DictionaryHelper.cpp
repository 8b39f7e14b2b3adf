#include "DictionaryHelper.h"

#include <QJsonValue>
#include <QVariant>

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
        // The JSON reader keeps an integer that fits in 64 bits as an integer, so ids past 2^53
        // come back digit for digit; read through a double they would be rounded.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        const double d = number.toDouble();
        if (std::isfinite(d) && d == std::trunc(d)) {
            if (std::fabs(d) < 0x1p63)
                return QString::number(static_cast<qint64>(d));
            // Past 64 bits only the nearest double is left: its exact digits, never an exponent.
            return QString::number(d, 'f', 0);
        }
        return QString::number(d, 'g', 15);
    }
    default:
        return QString();
    }
}

bool DictionaryHelper::isSuccess(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("resultCode")).toString() == QLatin1String("SUCCESS");
}
