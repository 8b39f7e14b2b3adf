/*
 * Turns the status field of an order record, number or text, into a code, and that code into the
 * text that the list and the details show.
 */
#include "OrderStatus.h"

#include <cmath>
#include <limits>

const QStringList& OrderStatus::texts()
{
    // The order matters: textForCode reads entry code - 1, so code 2 gives "待预约确认".
    static const QStringList table{
        QStringLiteral("待服务"),   QStringLiteral("待预约确认"), QStringLiteral("待服务"), QStringLiteral("预约拒绝"),
        QStringLiteral("完成订单"), QStringLiteral("已取消"),     QStringLiteral("已取消"),
    };
    return table;
}

qint64 OrderStatus::codeOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // NaN, infinities and values beyond the qint64 range would make the cast undefined, so
        // they read as 0, the same as a missing status.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        return static_cast<qint64>(d);   // a fraction is cut towards zero
    }
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    qsizetype i = 0;
    // Example: " -12x" skips the blank, takes the sign, reads 12 and stops at x, giving -12; "abc"
    // reads no digit and gives 0.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 code = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Past any real status: saturate instead of wrapping round into a valid code.
        if (code > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        code = code * 10 + (c.unicode() - '0');
    }
    return negative ? -code : code;
}

QString OrderStatus::textForCode(qint64 code)
{
    // The 0 that codeOf returns for bad input also lands here.
    if (code < 1 || code > texts().size())
        return QStringLiteral("未知");
    return texts().at(code - 1);
}
