/*
 * Turns fuzz bytes into JSON values. parsed() accepts the bytes only when they form a valid JSON
 * document. Generator instead reads the bytes one at a time as decisions: a type, a length, a key
 * or a text. Keys come mostly from a fixed list of reply field names and texts mostly from a fixed
 * list of strings. Once the input is spent every read gives zero, so the loops stop and nesting
 * ends.
 */
#pragma once
// JSON values from fuzz input: the bytes themselves when they are JSON text, else a value grown
// from them, biased towards the field names and values the platform's replies use so that the
// screens' readers get past their first checks.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <cstring>

namespace fuzzjson {

class Generator {
public:
    Generator(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    QJsonValue value(int depth = 0)
    {
        // From depth 4 on, the modulus 5 leaves only scalars, which caps nesting; e.g. byte 13 at
        // depth 0 gives 13 % 8 = 5, an array.
        switch (byte() % (depth >= 4 ? 5 : 8)) {
        case 0:
            return QJsonValue(QJsonValue::Null);
        case 1:
            return QJsonValue(bool(byte() & 1));
        case 2:
            return QJsonValue(qint64(word()));
        case 3: {
            const uint64_t bits = word();
            double d;
            // Copying the raw 64 bits lets NaN, infinities and subnormals appear, which no JSON
            // text spells.
            std::memcpy(&d, &bits, sizeof d);
            return QJsonValue(d);
        }
        case 4:
            return QJsonValue(text());
        case 5: {
            QJsonArray array;
            for (int n = byte() % 12; n > 0 && !done(); --n)
                array.append(value(depth + 1));
            return array;
        }
        default:
            return object(depth + 1);
        }
    }

    QJsonObject object(int depth = 0)
    {
        QJsonObject object;
        for (int n = byte() % 12; n > 0 && !done(); --n) {
            const uint8_t pick = byte();
            // Picks below 200 (200 of 256 values) take a listed key; insert replaces an earlier
            // value stored under the same key.
            const QString key = pick < 200 ? QString::fromLatin1(kKeys[pick % kKeyCount]) : text();
            object.insert(key, value(depth));
        }
        return object;
    }

    bool done() const { return m_pos >= m_size; }

private:
    static constexpr const char* kKeys[] = {
        "resultCode",   "resultDesc",  "orders", "orderId",      "id",           "userName", "date",
        "activityName", "orderStatus", "status", "relaMerchant", "createTime",   "useTime",  "remark",
        "company",      "balance",     "list",   "activityId",   "activitySize", "usePrice", "imagePath",
        "type",         "name",        "code",   "count",        "userId",       "codePic",  "resultCode",
    };
    static constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);
    static constexpr const char* kTexts[] = {
        "SUCCESS",  "",
        "0",        "1",
        "2",        "3",
        "5",        "7",
        "8",        "81",
        "3000",     "-1",
        "1|81",     "a|",
        "|",        "success",
        "SUCCESS ", "9223372036854775808",
        "1e400",    "NaN",
        "洗车",     "\xf0\x9f\x9a\x97",
    };
    static constexpr int kTextCount = int(sizeof kTexts / sizeof kTexts[0]);

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint64_t word()
    {
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i)
            w = (w << 8) | byte();
        return w;
    }
    QString text()
    {
        const uint8_t pick = byte();
        if (pick < 128)
            return QString::fromUtf8(kTexts[pick % kTextCount]);
        // Picks of 128 and up take raw bytes: the next byte is the length, capped at what is left.
        // Invalid UTF-8 becomes replacement characters.
        const size_t length = qMin<size_t>(byte(), m_size - m_pos);
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(length));
        m_pos += length;
        return s;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The input as a JSON document when it is one, else nullopt-like: an undefined value.
inline QJsonValue parsed(const QByteArray& input)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    // A document that parsed without error is an object or an array, so the other branch is the
    // array.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

}   // namespace fuzzjson
