// The transport's reply handling: the input becomes an HTTP status, a framing choice, a content
// type and body bytes, served by a real socket on loopback to the client's HTTP client. Exactly
// one callback must come; success only for what the platform's envelope allows, and a well-formed
// "text/plain" JSON reply must not be turned away.

#include "FuzzCheck.h"
#include "HttpClient.h"
#include "LoopbackResponder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>

namespace {

enum Framing : uint8_t {
    NoLength = 1,   // body until the connection closes
    CutShort = 2,   // Content-Length says more than comes
    Gzip = 4,       // labelled as compressed, bytes as they are
    Deflate = 8,
    Chunked = 16,   // the body bytes as a chunked stream, however well-formed
};

QByteArray reply(int status, uint8_t framing, const QByteArray& contentType, const QByteArray& body)
{
    if (framing == 0)
        return LoopbackResponder::response(status, contentType, body);
    QByteArray type = contentType;
    type.replace('\r', ' ').replace('\n', ' ');
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Fuzz\r\n";
    if (!type.isEmpty())
        raw += "Content-Type: " + type + "\r\n";
    if (framing & Gzip)
        raw += "Content-Encoding: gzip\r\n";
    else if (framing & Deflate)
        raw += "Content-Encoding: deflate\r\n";
    if (framing & Chunked)
        raw += "Transfer-Encoding: chunked\r\n";
    else if (framing & CutShort)
        raw += "Content-Length: " + QByteArray::number(body.size() + 1 + body.size() / 2) + "\r\n";
    else if (!(framing & NoLength))
        raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw + "Connection: close\r\n\r\n" + body;
}

QCoreApplication* app = nullptr;
LoopbackResponder* responder = nullptr;

}   // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_LOGGING_RULES", "korvane.*=false;qt.network.*=false");
    app = new QCoreApplication(*argc, *argv);
    responder = new LoopbackResponder(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int status = ((data[0] << 8) | data[1]) % 1000;
    const uint8_t framing = data[2] & 31;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray contentType = newline < 0 ? rest : rest.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    responder->setReply(reply(status, framing, contentType, body));

    int successes = 0;
    int failures = 0;
    bool timedOut = false;
    QJsonValue received;
    auto* client = new HttpClient;
    // Some framings leave Qt waiting for more (a chunked stream that never ends right): the
    // client's own time-out ends those, kept short here so the fuzzer is not held up by them.
    client->setTimeoutInterval(300);
    client->POST(
        responder->root() + QStringLiteral("/KorvaneAutoPlatform/client!fuzz"),
        {{QStringLiteral("service"), QStringLiteral("fuzz")}},
        [&](QNetworkReply*, const QJsonValue& value) {
            ++successes;
            received = value;
        },
        [&](QNetworkReply*, const HttpClient::Error& error) {
            ++failures;
            timedOut = error.code == HttpClient::TimedOut;
            FUZZ_CHECK(error.code != 0);
        });
    // The client's own time-out ends every request well within a second; past 10 s nothing came at all.
    FUZZ_CHECK(LoopbackResponder::runUntil([&] { return successes + failures > 0; }, 10000));
    // A second callback would come from the same reply, which is finished and gone by now.
    LoopbackResponder::runUntil([] { return false; }, 0);
    FUZZ_CHECK(successes + failures == 1);

    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (framing == 0 || framing == NoLength) {
        // A 204 answer has no body, whatever bytes follow its header.
        const QByteArray sent = status == 204 ? QByteArray() : body;
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(sent, &parsed);
        const bool json = parsed.error == QJsonParseError::NoError;
        if (successes) {
            // Only a 2xx status with a text/plain JSON body (or nothing at all) reaches success,
            // and it carries exactly what was sent.
            FUZZ_CHECK(status >= 200 && status <= 299);
            // (Header bytes reach the client as Latin-1 text, and Unicode blanks trim too.)
            const QString label = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
            FUZZ_CHECK(sent.isEmpty() || (label == QLatin1String("text/plain") && json));
            if (!sent.isEmpty())
                FUZZ_CHECK(received == (doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array())));
        }
        // (A reply that only missed the short time-out on a busy machine proves nothing.)
        if (status >= 200 && status <= 203 && mime == "text/plain" && json && !contentType.contains('\0') && !timedOut)
            FUZZ_CHECK(successes == 1);
    } else if (successes) {
        FUZZ_CHECK(status >= 200 && status <= 299);
    }
    return 0;
}
