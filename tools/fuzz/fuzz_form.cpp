// The form encoder: arbitrary keys and values must give a body that splits back, by "&" and the
// first "=", into exactly the pairs given (keys ascending, a null value as the bare key), with
// only unreserved characters and %XX escapes on the wire.

#include "FuzzCheck.h"
#include "HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace {

bool plainByte(char c, bool isKey)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c == '-' || c == '_' || c == '.' || c == '~' || c == '%')
        return true;
    return isKey && (c == '[' || c == ']');
}

// Every "%" starts an escape of two upper-case hex digits.
bool wellEscaped(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size())
            return false;
        for (const char c : {text[i + 1], text[i + 2]})
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                return false;
        i += 2;
    }
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fields separated by 0x00: key, value, key, value, ...; a value that is exactly "\x01" is null.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> fields = input.split('\0');
    QVariantMap parameters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString key = QString::fromUtf8(fields[i]);
        if (fields[i + 1] == "\x01")
            parameters.insert(key, QVariant::fromValue(nullptr));
        else
            parameters.insert(key, QString::fromUtf8(fields[i + 1]));
    }

    const QByteArray body = HttpClient::formEncode(parameters);
    if (parameters.isEmpty()) {
        FUZZ_CHECK(body.isEmpty());
        return 0;
    }
    const QList<QByteArray> pairs = body.split('&');
    FUZZ_CHECK(pairs.size() == parameters.size());
    auto it = parameters.constBegin();
    for (const QByteArray& pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        for (const char c : key)
            FUZZ_CHECK(plainByte(c, true));
        FUZZ_CHECK(wellEscaped(key));
        FUZZ_CHECK(QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == it.key());
        if (it.value().isNull()) {
            FUZZ_CHECK(eq < 0);
        } else {
            FUZZ_CHECK(eq >= 0);
            const QByteArray value = pair.mid(eq + 1);
            for (const char c : value)
                FUZZ_CHECK(plainByte(c, false));
            FUZZ_CHECK(wellEscaped(value));
            FUZZ_CHECK(QString::fromUtf8(QByteArray::fromPercentEncoding(value)) == it.value().toString());
        }
        ++it;
    }
    return 0;
}
