// The reply-value accessor on arbitrary JSON values: text for every value, the text of a string
// unchanged, numbers as decimal digits that read back as the same number, nothing for the rest;
// success only for the exact text "SUCCESS" under `resultCode`.

#include "DictionaryHelper.h"
#include "FuzzCheck.h"
#include "FuzzJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <cstdint>

namespace {

void checkValue(const QJsonValue& value)
{
    const QString text = DictionaryHelper::stringForValue(value);
    switch (value.type()) {
    case QJsonValue::String:
        FUZZ_CHECK(text == value.toString());
        break;
    case QJsonValue::Bool:
        FUZZ_CHECK(text == (value.toBool() ? QLatin1String("1") : QLatin1String("0")));
        break;
    case QJsonValue::Double: {
        FUZZ_CHECK(!text.isEmpty());
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) {
            bool ok = false;
            FUZZ_CHECK(text.toLongLong(&ok) == number.toLongLong() && ok);
            break;
        }
        const double d = number.toDouble();
        if (!std::isfinite(d))
            break;   // JSON has no spelling for these; whatever text comes is fine
        bool ok = false;
        const double back = text.toDouble(&ok);
        FUZZ_CHECK(ok);
        if (d == std::trunc(d)) {
            // Whole numbers in plain digits, exactly.
            FUZZ_CHECK(!text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('.')));
            FUZZ_CHECK(back == d);
        } else {
            FUZZ_CHECK(std::fabs(back - d) <= std::fabs(d) * 1e-14);
        }
        break;
    }
    default:
        FUZZ_CHECK(text.isEmpty());
    }
}

void walk(const QJsonValue& value, int depth)
{
    checkValue(value);
    if (depth > 64)
        return;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            walk(item, depth + 1);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue code = object.value(QStringLiteral("resultCode"));
        FUZZ_CHECK(DictionaryHelper::isSuccess(object)
                   == (code.isString() && code.toString() == QLatin1String("SUCCESS")));
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            FUZZ_CHECK(DictionaryHelper::stringForKey(object, it.key())
                       == DictionaryHelper::stringForValue(it.value()));
            walk(it.value(), depth + 1);
        }
        FUZZ_CHECK(DictionaryHelper::stringForKey(object, QStringLiteral("\x01absent")).isEmpty()
                   || object.contains(QStringLiteral("\x01absent")));
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // JSON text as the reader gives it (a scalar inside an array, so lone numbers count too), and
    // a value grown from the bytes, which reaches doubles no JSON text spells (NaN, infinities).
    QJsonValue fromText = fuzzjson::parsed(input);
    if (fromText.isUndefined())
        fromText = fuzzjson::parsed("[" + input + "]");
    if (!fromText.isUndefined())
        walk(fromText, 0);
    walk(fuzzjson::Generator(data, size).value(), 0);
    return 0;
}
