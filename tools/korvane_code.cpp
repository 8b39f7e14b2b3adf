// korvane-code: make and read customer codes (payload -> cipher -> base64 -> QR and back).

#include "CodePayload.h"
#include "DataCrypto.h"
#include "FrameDecoder.h"
#include "tools/QrImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Exit codes: 0 done, 1 a text or image that holds no code of ours, 2 wrong usage or a failed write.
constexpr int kExitNotOurs = 1;
constexpr int kExitUsage = 2;

const char kUsage[]
    = "Usage:\n"
      "  korvane-code encode PAYLOAD [--png FILE]\n"
      "      Print the QR text (base64 of the enciphered payload); with --png also write the QR image.\n"
      "  korvane-code decode TEXT\n"
      "      Decipher a QR text and print KIND<TAB>VALUE<TAB>PAYLOAD.\n"
      "  korvane-code scan [--decoder auto|zbar|zxing] IMAGE...\n"
      "      Read the QR codes in PNG or JPEG images and print one such line per code.\n"
      "      --decoder chooses the decoding library: auto (the default: every code that zbar or\n"
      "      ZXing-cpp reads), zbar, or zxing (QR codes only).\n"
      "  korvane-code scan --raw [--decoder auto|zbar|zxing] IMAGE...\n"
      "      Print every code found, whatever it holds, one line each: IMAGE<TAB>TEXT, with\n"
      "      backslash, tab, CR and LF written as \\\\, \\t, \\r and \\n (other control characters\n"
      "      as \\xHH). Exit status 0 when every image held a code, 1 otherwise, 2 when an image\n"
      "      cannot be read.\n"
      "\n"
      "KIND is account-1011, account-1012, direct-order, coupon, customer or platform-order; VALUE is\n"
      "the coupon's order number, the customer's user name, or else the whole payload.\n"
      "A text that is not a customer code prints \"二维码格式不正确\" on standard error; an image that\n"
      "is missing, cannot be opened or is not a PNG or JPEG picture is named there with the reason.\n"
      "Exit status: 0 on success, 1 if the text or any image held no readable customer code (or the\n"
      "image could not be read), 2 on wrong usage or when the PNG or the output cannot be written\n"
      "(a full disk, say), with the reason.\n";

void out(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& line)
{
    std::fflush(stdout);   // keep the order of lines when both streams go to one terminal
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usageError(const QString& message)
{
    err(QStringLiteral("korvane-code: ") + message);
    err(QStringLiteral("Try 'korvane-code --help'."));
    return kExitUsage;
}

// Prints the kind line for a QR text; false (and the error line) when it is not one of ours.
bool printDecoded(const QString& qrText)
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

// Writes `image` as a PNG file; the reason on failure, empty on success. A regular file is
// replaced whole or not at all (a failed write leaves the old file, never half a picture); a
// device or pipe is written in place, and its write errors (a full device) are caught at flush.
QString writePng(const QImage& image, const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return writer.errorString();

    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly) || device.write(png) != png.size() || !device.flush())
            return device.errorString();
        device.close();
        return device.error() == QFileDevice::NoError ? QString() : device.errorString();
    }
    QSaveFile file(path);
    // A folder we may not create the temporary file in still lets us replace a writable file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return file.errorString();
    return {};
}

int encode(const QStringList& args)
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
        const QString problem = writePng(image, pngPath);
        if (!problem.isEmpty()) {
            err(QStringLiteral("korvane-code: cannot write %1: %2").arg(pngPath, problem));
            return kExitUsage;
        }
    }
    out(qrText);
    return 0;
}

// Why `path` gives no picture: missing, not openable, or not an image at all.
QString unreadableImage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file: ") + path;
    if (info.isDir())
        return QStringLiteral("a folder, not an image: ") + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    return QStringLiteral("not a PNG or JPEG image: ") + path;
}

// One line of `scan --raw` output stays one line whatever a code holds: the separators and
// other control characters are written as escapes (a terminal never sees a raw escape sequence).
QString escaped(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            line += QLatin1String("\\\\");
            break;
        case u'\t':
            line += QLatin1String("\\t");
            break;
        case u'\r':
            line += QLatin1String("\\r");
            break;
        case u'\n':
            line += QLatin1String("\\n");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                line += c;
        }
    }
    return line;
}

// Every code in the images, ours or not, as it reads.
int scanRaw(const QStringList& paths, FrameDecoder::Backend backend)
{
    int status = 0;
    for (const QString& path : paths) {
        const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(path, backend);
        if (!symbols) {
            err(QStringLiteral("korvane-code: ") + unreadableImage(path));
            status = kExitUsage;
            continue;
        }
        if (symbols->isEmpty()) {
            err(QStringLiteral("korvane-code: no code found in ") + path);
            status = qMax(status, kExitNotOurs);
            continue;
        }
        for (const DecodedSymbol& symbol : *symbols)
            out(escaped(path) + u'\t' + escaped(symbol.data));
    }
    return status;
}

int scan(const QStringList& args)
{
    FrameDecoder::Backend backend = FrameDecoder::defaultBackend();
    QStringList paths;
    bool raw = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--raw")) {
            raw = true;
        } else if (args[i] == QLatin1String("--decoder")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--decoder needs auto, zbar or zxing"));
            const std::optional<FrameDecoder::Backend> named = FrameDecoder::backendNamed(args[++i]);
            if (!named)
                return usageError(QStringLiteral("unknown decoder %1 (auto, zbar or zxing)").arg(args[i]));
            backend = *named;
        } else {
            paths.append(args[i]);
        }
    }
    if (paths.isEmpty())
        return usageError(QStringLiteral("scan needs at least one image"));
    if (raw)
        return scanRaw(paths, backend);
    int status = 0;
    for (const QString& path : paths) {
        const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(path, backend);
        if (!symbols) {
            err(QStringLiteral("korvane-code: ") + unreadableImage(path));
            status = qMax(status, kExitNotOurs);
            continue;
        }
        if (symbols->isEmpty()) {
            err(QStringLiteral("korvane-code: no code found in ") + path);
            status = qMax(status, kExitNotOurs);
            continue;
        }
        bool anyOurs = false;
        for (const DecodedSymbol& symbol : *symbols)
            anyOurs = printDecoded(symbol.data) || anyOurs;
        if (!anyOurs)
            status = qMax(status, kExitNotOurs);
    }
    return status;
}

}   // namespace

// A result printed to a full disk or a closed pipe is no result: say so and fail.
int checkedOutput(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    err(QStringLiteral("korvane-code: cannot write the output: ")
        + (error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write error")));
    return kExitUsage;
}

int main(int argc, char** argv)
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
        return checkedOutput(0);
    }
    if (command == QLatin1String("encode"))
        return checkedOutput(encode(args));
    if (command == QLatin1String("decode")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("decode takes one text"));
        return checkedOutput(printDecoded(args.first()) ? 0 : kExitNotOurs);
    }
    if (command == QLatin1String("scan"))
        return checkedOutput(scan(args));
    return usageError(QStringLiteral("unknown command ") + command);
}
