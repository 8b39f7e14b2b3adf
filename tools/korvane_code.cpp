// korvane-code: make and read customer codes (payload -> cipher -> base64 -> QR and back).

#include "CodePayload.h"
#include "DataCrypto.h"
#include "FrameDecoder.h"
#include "QrImage.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Exit codes: 0 done, 1 a text or image that holds no code of ours, 2 wrong usage or unwritable PNG.
constexpr int kExitNotOurs = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage:\n"
    "  korvane-code encode PAYLOAD [--png FILE]\n"
    "      Print the QR text (base64 of the enciphered payload); with --png also write the QR image.\n"
    "  korvane-code decode TEXT\n"
    "      Decipher a QR text and print KIND<TAB>VALUE<TAB>PAYLOAD.\n"
    "  korvane-code scan IMAGE...\n"
    "      Read the QR codes in PNG or JPEG images and print one such line per code.\n"
    "\n"
    "KIND is account-1011, account-1012, direct-order, coupon, customer or platform-order; VALUE is\n"
    "the coupon's order number, the customer's user name, or else the whole payload.\n"
    "A text that is not a customer code prints \"二维码格式不正确\" on standard error.\n"
    "Exit status: 0 on success, 1 if the text or any image held no readable customer code (or the\n"
    "image could not be read), 2 on wrong usage or a PNG that cannot be written.\n";

void out(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString &line)
{
    std::fflush(stdout); // keep the order of lines when both streams go to one terminal
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usageError(const QString &message)
{
    err(QStringLiteral("korvane-code: ") + message);
    err(QStringLiteral("Try 'korvane-code --help'."));
    return kExitUsage;
}

// Prints the kind line for a QR text; false (and the error line) when it is not one of ours.
bool printDecoded(const QString &qrText)
{
    const std::optional<QString> payload = DataCrypto::decipherCode(qrText);
    if (!payload) {
        err(QStringLiteral("二维码格式不正确"));
        return false;
    }
    const CodePayload code = CodePayload::classify(*payload);
    out(code.kindName() + u'\t' + code.value + u'\t' + *payload);
    return true;
}

int encode(const QStringList &args)
{
    QString payload;
    QString pngPath;
    bool havePayload = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--png")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--png needs a file name"));
            pngPath = args[++i];
        } else if (!havePayload) {
            payload = args[i];
            havePayload = true;
        } else {
            return usageError(QStringLiteral("encode takes one payload"));
        }
    }
    if (!havePayload)
        return usageError(QStringLiteral("encode needs a payload"));
    // An empty payload enciphers to a code that every reader rejects.
    if (payload.isEmpty())
        return usageError(QStringLiteral("the payload is empty"));

    const QString qrText = DataCrypto::encipherCode(payload);
    if (!pngPath.isEmpty()) {
        const QImage image = qrImage(qrText.toLatin1());
        if (image.isNull()) {
            err(QStringLiteral("korvane-code: the payload is too long for a QR code"));
            return kExitUsage;
        }
        if (!image.save(pngPath, "PNG")) {
            err(QStringLiteral("korvane-code: cannot write ") + pngPath);
            return kExitUsage;
        }
    }
    out(qrText);
    return 0;
}

int scan(const QStringList &paths)
{
    if (paths.isEmpty())
        return usageError(QStringLiteral("scan needs at least one image"));
    int status = 0;
    for (const QString &path : paths) {
        const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(path);
        if (!symbols) {
            err(QStringLiteral("korvane-code: cannot read image ") + path);
            status = qMax(status, kExitNotOurs);
            continue;
        }
        if (symbols->isEmpty()) {
            err(QStringLiteral("korvane-code: no code found in ") + path);
            status = qMax(status, kExitNotOurs);
            continue;
        }
        bool anyOurs = false;
        for (const DecodedSymbol &symbol : *symbols)
            anyOurs = printDecoded(symbol.data) || anyOurs;
        if (!anyOurs)
            status = qMax(status, kExitNotOurs);
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.isEmpty())
        return usageError(QStringLiteral("missing command"));
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")
        || args.contains(QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("encode"))
        return encode(args);
    if (command == QLatin1String("decode")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("decode takes one text"));
        return printDecoded(args.first()) ? 0 : kExitNotOurs;
    }
    if (command == QLatin1String("scan"))
        return scan(args);
    return usageError(QStringLiteral("unknown command ") + command);
}
