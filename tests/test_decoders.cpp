// The decoding backends side by side: in video use zbar, ZXing and both together ("auto") report a
// code at the same frames of the same sequence; ZXing reads the hard frames; auto reports what
// either library reads, once per code, and light codes on dark; the process-wide default reaches
// every decoder.

#include "DataCrypto.h"
#include "DecodeWorker.h"
#include "FrameDecoder.h"
#include "LocalBinarizer.h"
#include "SyntheticFrames.h"
#include "ZxingBackend.h"
#include "tools/QrImage.h"

// Text as UTF-8 (ZXing-cpp 1.4), as ZxingBackend reads it.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

namespace {

using Backend = FrameDecoder::Backend;

const QString kPayloadA = QStringLiteral("1011000012345678");
const QString kPayloadB = QStringLiteral("202401010000000000001234RMTPXWE");

QImage codeOf(const QString& payload)
{
    return qrImage(DataCrypto::encipherCode(payload).toLatin1());
}

QString hardFramePayload()
{
    return QStringLiteral("1013zhangsan");
}

// The first hard case: modules of 2 pixels, which zbar does not read and ZXing does.
const SyntheticFrames::Placement& smallCode()
{
    static const SyntheticFrames::Placement placement = SyntheticFrames::hardCases().first().placement;
    return placement;
}

// Light modules on a dark ground, as a phone in dark mode shows a code.
QImage lightOnDark(const QImage& picture)
{
    QImage inverted = picture.convertToFormat(QImage::Format_Grayscale8);
    inverted.invertPixels();
    return inverted;
}

// An EAN-13 bar code of `digits` (12 digits; the check digit is added) with modules of `module`
// pixels, 120 pixels high, in a white margin: a symbology only zbar reads.
QImage ean13(const QString& digits, int module = 3)
{
    static const char* const left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const parity[]
        = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    const QString all = digits + QString::number((10 - sum % 10) % 10);
    // Right-hand codes are left-hand ones inverted; G codes are right-hand ones reversed.
    auto rightCode = [&](int d) {
        QString bits = QString::fromLatin1(left[d]);
        for (QChar& bit : bits)
            bit = bit == u'1' ? u'0' : u'1';
        return bits;
    };
    QString bits = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        const int d = all[i].digitValue();
        if (parity[all[0].digitValue()][i - 1] == 'L') {
            bits += QString::fromLatin1(left[d]);
        } else {
            QString g = rightCode(d);
            std::reverse(g.begin(), g.end());
            bits += g;
        }
    }
    bits += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        bits += rightCode(all[i].digitValue());
    bits += QStringLiteral("101");

    const int margin = 12 * module;
    QImage image(int(bits.size()) * module + 2 * margin, 120 + 2 * margin, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    for (qsizetype i = 0; i < bits.size(); ++i) {
        if (bits[i] == u'1')
            painter.fillRect(margin + int(i) * module, margin, module, 120, Qt::black);
    }
    return image;
}

const QString kEanDigits = QStringLiteral("690123456789");

// The EAN-13 symbols in `symbols`, one "E" each; "." for none.
QString eanReported(const QList<DecodedSymbol>& symbols)
{
    QString names;
    for (const DecodedSymbol& symbol : symbols) {
        if (symbol.type == QLatin1String("EAN-13") && symbol.data.startsWith(kEanDigits))
            names += u'E';
    }
    return names.isEmpty() ? QStringLiteral(".") : names;
}

// The codes named by `codes` ("A", "B", "AB", "AA", "E" for an EAN-13; "-" for none) side by side, each with its quiet
// zone, as one picture to lay in a camera frame.
QImage codesPicture(const QString& codes)
{
    if (codes == QLatin1String("-"))
        return QImage();
    QList<QImage> parts;
    for (const QChar name : codes)
        parts.append(name == u'E' ? ean13(kEanDigits) : codeOf(name == u'A' ? kPayloadA : kPayloadB));
    QSize size;
    for (const QImage& part : parts)
        size = QSize(size.width() + part.width(), qMax(size.height(), part.height()));
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    int left = 0;
    for (const QImage& part : parts) {
        painter.drawImage(left, 0, part);
        left += part.width();
    }
    return picture;
}

// The payload names ("A", "B") of the QR symbols in `symbols`, in reading order; "." for none.
QString reported(const QList<DecodedSymbol>& symbols)
{
    QStringList names;
    for (const DecodedSymbol& symbol : symbols) {
        if (symbol.type != QLatin1String("QR-Code"))
            continue;
        const std::optional<QString> payload = DataCrypto::decipherCode(symbol.data);
        names.append(payload == kPayloadA       ? QStringLiteral("A")
                         : payload == kPayloadB ? QStringLiteral("B")
                                                : QStringLiteral("?"));
    }
    names.sort();
    return names.isEmpty() ? QStringLiteral(".") : names.join(QString());
}

// Code A with modules of 2 pixels in a camera frame: ZXing reads it, zbar does not.
QImage smallFrame()
{
    return SyntheticFrames::cameraLike(codeOf(kPayloadA), 3, smallCode());
}

// Code A in a camera frame with a bright spot of glare over its top-left corner: zbar reads it,
// ZXing does not.
QImage glareFrame()
{
    QImage frame = SyntheticFrames::cameraLike(codeOf(kPayloadA), 5);
    const QPointF spot(560, 280);
    const qreal radius = 30;
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const qreal distance2 = (x - spot.x()) * (x - spot.x()) + (y - spot.y()) * (y - spot.y());
            line[x] = uchar(qMin(255, line[x] + int(255 * std::exp(-distance2 / (2 * radius * radius)))));
        }
    }
    return frame;
}

// Runs `steps` through a video decoder: frames showing the named codes (see codesPicture; "-" for
// none), "s" for code A small (smallFrame), "g" for code A under glare (glareFrame), "d" for code A
// light on dark; "+MS" lets that much time
// pass, "reset" starts the reader over. Says what each frame reported, space-separated.
QString runSteps(FrameDecoder& decoder, const QString& steps)
{
    QStringList got;
    quint32 seed = 1;
    for (const QString& step : steps.split(u' ')) {
        if (step == QLatin1String("reset")) {
            decoder.resetCache();
        } else if (step.startsWith(u'+')) {
            QThread::msleep(step.mid(1).toULong());
        } else if (step == QLatin1String("s") || step == QLatin1String("g")) {
            got.append(reported(decoder.decode(step == QLatin1String("s") ? smallFrame() : glareFrame())));
        } else {
            // Each frame its own sensor noise, as a camera gives.
            const bool dark = step == QLatin1String("d");
            const QImage frame = SyntheticFrames::cameraLike(codesPicture(dark ? QStringLiteral("A") : step), seed++);
            got.append(reported(decoder.decode(dark ? lightOnDark(frame) : frame)));
        }
    }
    return got.join(u' ');
}

}   // namespace

class TestDecoders : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void videoReportsAlike_data();
    void videoReportsAlike();
    void stillReportsEveryCode_data();
    void stillReportsEveryCode();
    void zxingReadsHardFrames_data();
    void zxingReadsHardFrames();
    void autoReportsEachCodeOnce_data();
    void autoReportsEachCodeOnce();
    void autoReportsOtherSymbologiesAsZbar_data();
    void autoReportsOtherSymbologiesAsZbar();
    void lightOnDarkPicture_data();
    void lightOnDarkPicture();
    void lightOnDarkCameraFrames();
    void faintCodeOnPlainGround_data();
    void faintCodeOnPlainGround();
    void zxingReadsAsTheLibrary_data();
    void zxingReadsAsTheLibrary();
    void backendNames_data();
    void backendNames();
    void defaultBackendReachesEveryDecoder();

private:
    QTemporaryDir m_dir;
};

void TestDecoders::cleanup()
{
    FrameDecoder::setDefaultBackend(Backend::Auto);
}

void TestDecoders::videoReportsAlike_data()
{
    // A sequence of steps: a frame showing the named codes ("-" for none), "+MS" to let that much
    // time pass, "reset" to start the reader over. `expected` says what each frame reports.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    const QList<std::tuple<const char*, const char*, const char*>> sequences{
        {"stays in view", "A A A A", "A . . ."},
        {"leaves and comes back at once", "A - - A A", "A . . . ."},
        {"two codes in turn", "A B A B", "A B . ."},
        {"a second code joins", "A AB AB B", "A B . ."},
        {"two codes at once", "AB AB A", "AB . ."},
        {"two copies of one code", "AA A", "A ."},
        {"reset forgets what was reported", "A A reset A A", "A . A ."},
        {"gone for longer than two seconds", "A - +2100 A A", "A . A ."},
        // Reads keep a code remembered; only time unread makes it new.
        {"read again within two seconds each time", "A +1400 A +1400 A", "A . ."},
    };
    for (const Backend backend : {Backend::Zbar, Backend::Zxing, Backend::Auto}) {
        for (const auto& [name, steps, expected] : sequences)
            QTest::addRow("%s: %s", qPrintable(FrameDecoder::backendName(backend)), name)
                << int(backend) << QString::fromLatin1(steps) << QString::fromLatin1(expected);
    }
}

void TestDecoders::videoReportsAlike()
{
    QFETCH(int, backend);
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    FrameDecoder decoder(FrameDecoder::Mode::Video, Backend(backend));
    QCOMPARE(runSteps(decoder, steps), expected);
}

void TestDecoders::stillReportsEveryCode_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("codes");
    for (const Backend backend : {Backend::Zbar, Backend::Zxing, Backend::Auto}) {
        const QString name = FrameDecoder::backendName(backend);
        QTest::addRow("%s: one code", qPrintable(name)) << int(backend) << "A";
        QTest::addRow("%s: two codes", qPrintable(name)) << int(backend) << "AB";
        QTest::addRow("%s: no code", qPrintable(name)) << int(backend) << "-";
    }
}

void TestDecoders::stillReportsEveryCode()
{
    QFETCH(int, backend);
    QFETCH(QString, codes);
    const QImage frame = SyntheticFrames::cameraLike(codesPicture(codes), 7);
    FrameDecoder decoder(FrameDecoder::Mode::Still, Backend(backend));
    const QString expected = codes == QLatin1String("-") ? QStringLiteral(".") : codes;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reported(decoder.decode(frame)), expected);
    // Each symbol comes with the four corners of where it lies, inside the frame.
    const QList<QPolygon> outlines = decoder.lastOutlines();
    QCOMPARE(outlines.size(), codes == QLatin1String("-") ? 0 : codes.size());
    for (const QPolygon& outline : outlines) {
        QCOMPARE(outline.size(), 4);
        QVERIFY(frame.rect().contains(outline.boundingRect()));
    }
}

void TestDecoders::zxingReadsHardFrames_data()
{
    QTest::addColumn<SyntheticFrames::Placement>("placement");
    for (const SyntheticFrames::HardCase& hard : SyntheticFrames::hardCases())
        QTest::newRow(qPrintable(hard.name)) << hard.placement;
}

void TestDecoders::zxingReadsHardFrames()
{
    QFETCH(SyntheticFrames::Placement, placement);
    const QImage frame = SyntheticFrames::cameraLike(codeOf(hardFramePayload()), 5, placement);
    FrameDecoder decoder(FrameDecoder::Mode::Still, Backend::Zxing);
    const QList<DecodedSymbol> symbols = decoder.decode(frame);
    QCOMPARE(symbols.size(), 1);
    QCOMPARE(symbols.first().type, QStringLiteral("QR-Code"));
    QCOMPARE(DataCrypto::decipherCode(symbols.first().data), std::optional<QString>(hardFramePayload()));
    // The outline lies around the code's centre.
    QVERIFY(decoder.lastOutlines().first().boundingRect().contains(placement.centre.toPoint()));
}

void TestDecoders::autoReportsEachCodeOnce_data()
{
    // Frames of code A: "A" square on (both libraries read it), "s" with 2-pixel modules (only
    // ZXing reads it), "g" under glare (only zbar reads it), "d" light on dark (read only as the
    // frame's inverse), "-" none; "+MS" lets that much time pass, "reset" starts the reader over.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("read by ZXing first, then by both") << "s A A"
                                                       << "A . .";
    QTest::newRow("read by both, then by ZXing alone") << "A s s A"
                                                       << "A . . .";
    // zbar alone would report A again at the end: it has not read it for over two seconds.
    QTest::newRow("ZXing keeps reading while zbar does not") << "A s +1100 s +1100 s A"
                                                             << "A . . . .";
    QTest::newRow("read by neither for over two seconds") << "A - +2100 s"
                                                          << "A . A";
    // zbar's reads of a code it has reported keep it remembered too.
    QTest::newRow("zbar reads on, then ZXing") << "g +1100 g +1100 s"
                                               << "A . .";
    QTest::newRow("ZXing reads on, then zbar") << "s +1100 s +1100 g"
                                               << "A . .";
    QTest::newRow("light on dark, in view") << "d d d d"
                                            << "A . . .";
    QTest::newRow("light on dark after the code was read") << "A d d"
                                                           << "A . .";
    // Frames that read nothing take turns at the inverse: the empty frame before had it.
    QTest::newRow("inverse on every other empty frame") << "- d d"
                                                        << ". . A";
    QTest::newRow("reset gives the next empty frame the inverse") << "- reset d"
                                                                  << ". A";
}

void TestDecoders::autoReportsEachCodeOnce()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QVERIFY2(FrameDecoder(FrameDecoder::Mode::Still, Backend::Zbar).decode(smallFrame()).isEmpty(),
             "zbar must not read the small code for this test to tell the libraries apart");
    QVERIFY2(FrameDecoder(FrameDecoder::Mode::Still, Backend::Zxing).decode(glareFrame()).isEmpty(),
             "ZXing must not read the code under glare for this test to tell the libraries apart");
    QCOMPARE(reported(FrameDecoder(FrameDecoder::Mode::Still, Backend::Zbar).decode(glareFrame())),
             QStringLiteral("A"));
    FrameDecoder decoder(FrameDecoder::Mode::Video, Backend::Auto);
    QCOMPARE(runSteps(decoder, steps), expected);
}

void TestDecoders::autoReportsOtherSymbologiesAsZbar_data()
{
    // Frames showing an EAN-13 ("E"), it beside QR code A ("EA"), or nothing ("-").
    QTest::addColumn<QString>("frames");
    QTest::newRow("stays in view") << "E E E E E";
    QTest::newRow("comes and goes") << "E - E - E E - E";
    QTest::newRow("beside a QR code") << "EA EA EA EA";
}

void TestDecoders::autoReportsOtherSymbologiesAsZbar()
{
    QFETCH(QString, frames);
    FrameDecoder zbar(FrameDecoder::Mode::Video, Backend::Zbar);
    FrameDecoder automatic(FrameDecoder::Mode::Video, Backend::Auto);
    // Drawn first, so the frames follow each other as quickly as a camera's: zbar's cache wants
    // the reads that confirm a bar code close together in time.
    QList<QImage> pictures;
    quint32 seed = 1;
    for (const QString& codes : frames.split(u' '))
        pictures.append(SyntheticFrames::cameraLike(codesPicture(codes), seed++));
    QStringList fromZbar, fromAuto;
    for (const QImage& frame : std::as_const(pictures))
        fromZbar.append(eanReported(zbar.decode(frame)));
    for (const QImage& frame : std::as_const(pictures))
        fromAuto.append(eanReported(automatic.decode(frame)));
    QVERIFY2(fromZbar.join(QString()).contains(u'E'), "zbar must report the bar code for this test to mean anything");
    QCOMPARE(fromAuto, fromZbar);
}

void TestDecoders::lightOnDarkPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("the code alone") << "code";
    QTest::newRow("a photograph") << "camera";
    QTest::newRow("a small code in a photograph") << "small";
}

void TestDecoders::lightOnDarkPicture()
{
    QFETCH(QString, picture);
    const QImage code = codeOf(hardFramePayload());
    const QImage dark
        = lightOnDark(picture == QLatin1String("code")         ? code
                          : picture == QLatin1String("camera") ? SyntheticFrames::cameraLike(code, 9)
                                                               : SyntheticFrames::cameraLike(code, 9, smallCode()));
    const QString png = m_dir.filePath(QStringLiteral("dark-%1.png").arg(picture));
    QVERIFY(dark.save(png));
    // The default decoder reads it, every time it is asked.
    for (int i = 0; i < 2; ++i) {
        const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(png);
        QVERIFY(symbols);
        QCOMPARE(symbols->size(), 1);
        QCOMPARE(DataCrypto::decipherCode(symbols->first().data), std::optional<QString>(hardFramePayload()));
    }
}

void TestDecoders::lightOnDarkCameraFrames()
{
    // The camera's own path: frames through the decode worker, one after another.
    DecodeWorker worker;
    QStringList read;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol>& symbols) {
        for (const DecodedSymbol& symbol : symbols)
            read.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);
    for (quint32 frame = 1; frame <= 4; ++frame) {
        worker.submitFrame(lightOnDark(SyntheticFrames::cameraLike(codeOf(hardFramePayload()), frame)));
        QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), int(frame), 30000);
    }
    // Reported once, on the first frame, while it stays in view.
    QCOMPARE(read, QStringList{hardFramePayload()});
}

void TestDecoders::faintCodeOnPlainGround_data()
{
    // Frames of one grey level holding nothing but code A with 2-pixel modules (zbar does not read
    // them), its dark modules `contrast` grey levels off that ground: about the faintest ZXing reads.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("stride");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<bool>("inverted");
    QTest::newRow("dark on light") << QSize(1280, 720) << 1280 << "middle" << 40 << false;
    QTest::newRow("light on dark") << QSize(1280, 720) << 1280 << "middle" << 40 << true;
    QTest::newRow("odd size, padded rows, near the last corner") << QSize(1271, 717) << 1280 << "corner" << 60 << false;
}

void TestDecoders::faintCodeOnPlainGround()
{
    QFETCH(QSize, size);
    QFETCH(int, stride);
    QFETCH(QString, where);
    QFETCH(int, contrast);
    QFETCH(bool, inverted);
    const int ground = 150;
    const QImage code = codeOf(kPayloadA).convertToFormat(QImage::Format_Grayscale8);
    const QImage small = code.scaled(code.size() / 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QPoint at = where == QLatin1String("corner")
        ? QPoint(size.width() - small.width() - 20, size.height() - small.height() - 20)
        : QPoint((size.width() - small.width()) / 2, (size.height() - small.height()) / 2);
    QByteArray frame(qsizetype(stride) * size.height(), char(ground));
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const int grey = small.constScanLine(y)[x] < 128 ? ground - contrast : ground;
            frame[qsizetype(at.y() + y) * stride + at.x() + x] = char(grey);
        }
    }
    auto read
        = [&](FrameDecoder&& decoder) { return reported(decoder.decode(frame, size.width(), size.height(), stride)); };
    QCOMPARE(read(FrameDecoder(FrameDecoder::Mode::Still, Backend::Zxing)), QStringLiteral("A"));
    if (inverted) {
        for (char& byte : frame)
            byte = char(255 - uchar(byte));
    }
    QVERIFY2(read(FrameDecoder(FrameDecoder::Mode::Still, Backend::Zbar)) == QLatin1String("."),
             "zbar must not read the code for this test to show that ZXing looked at the frame");
    // The camera's decoder: its check for frames too plain for ZXing lets this one through.
    QCOMPARE(read(FrameDecoder(FrameDecoder::Mode::Video, Backend::Auto)), QStringLiteral("A"));
}

void TestDecoders::zxingReadsAsTheLibrary_data()
{
    // ZxingBackend makes ZXing's black and white and its smaller layers itself: it must read what
    // the library reads on its own, at the same places, as is and (scanInverse) turned over.
    // `cut` pixels are left off the right of each row (the rows stay their full length apart).
    QTest::addColumn<QImage>("frame");
    QTest::addColumn<int>("cut");
    const QImage camera = SyntheticFrames::cameraLike(codeOf(kPayloadA), 4);
    QTest::newRow("camera frame") << camera << 0;
    QTest::newRow("light on dark") << lightOnDark(camera) << 0;
    QTest::newRow("odd width, padded rows") << camera << 13;
    QTest::newRow("two codes") << SyntheticFrames::cameraLike(codesPicture(QStringLiteral("AB")), 6) << 0;
    QTest::newRow("noise") << SyntheticFrames::noisy(codeOf(kPayloadA), QPoint(493, 187), 7) << 0;
    // Large enough that only the smaller layer sees it whole.
    QTest::newRow("large and blurred") << SyntheticFrames::cameraLike(codeOf(kPayloadA), 8,
                                                                      {{640, 360}, 1.9, 8, 40, 210})
                                              .scaled(320, 180)
                                              .scaled(1280, 720)
                                       << 0;
    for (const SyntheticFrames::HardCase& hard : SyntheticFrames::hardCases())
        QTest::newRow(qPrintable(hard.name)) << SyntheticFrames::cameraLike(codeOf(kPayloadA), 5, hard.placement) << 0;
}

void TestDecoders::zxingReadsAsTheLibrary()
{
    QFETCH(QImage, frame);
    QFETCH(int, cut);
    const int width = frame.width() - cut;
    const int stride = int(frame.bytesPerLine());
    QImage turned = frame;
    turned.invertPixels();
    // What a read says: its text and corners, in the library's order.
    auto describe = [](const DecoderBackend::Found& found) {
        QStringList reads;
        for (qsizetype i = 0; i < found.symbols.size(); ++i) {
            QString read = found.symbols[i].data;
            for (const QPoint& corner : found.outlines[i])
                read += QStringLiteral(" %1,%2").arg(corner.x()).arg(corner.y());
            reads.append(read);
        }
        return reads;
    };
    auto library = [&](const QImage& picture) {
        const ZXing::Results results = ZXing::ReadBarcodes(
            ZXing::ImageView(picture.constBits(), width, picture.height(), ZXing::ImageFormat::Lum, stride),
            ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        DecoderBackend::Found found;
        for (const ZXing::Result& result : results) {
            if (!result.isValid())
                continue;
            found.symbols.append({QStringLiteral("QR-Code"), QString::fromStdString(result.text())});
            QPolygon outline;
            for (const ZXing::PointI& corner : result.position())
                outline.append(QPoint(corner.x, corner.y));
            found.outlines.append(outline);
        }
        return describe(found);
    };
    ZxingBackend zxing(false);
    const QStringList ours = describe(zxing.scan(frame.constBits(), width, frame.height(), stride));
    const QStringList oursTurned = describe(zxing.scanInverse(frame.constBits(), width, frame.height(), stride));
    QVERIFY2(!ours.isEmpty() || !oursTurned.isEmpty(), "the frame must hold a code ZXing reads one way or the other");
    QCOMPARE(ours, library(frame));
    QCOMPARE(oursTurned, library(turned));
    // The inverse's black and white, made from the frame's own block statistics, is exactly that
    // of the frame turned over.
    LocalBinarizer asIs;
    LocalBinarizer turnedOver;
    asIs.measure(frame.constBits(), width, frame.height(), stride);
    turnedOver.measure(turned.constBits(), width, turned.height(), stride);
    const qsizetype pixels = qsizetype(width) * frame.height();
    QCOMPARE(QByteArrayView(asIs.binarized(true), pixels), QByteArrayView(turnedOver.binarized(false), pixels));
}

void TestDecoders::backendNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("backend");   // -1: not a backend
    QTest::newRow("zbar") << "zbar" << int(Backend::Zbar);
    QTest::newRow("zxing") << "zxing" << int(Backend::Zxing);
    QTest::newRow("auto") << "auto" << int(Backend::Auto);
    QTest::newRow("capitals") << "ZXing" << -1;
    QTest::newRow("trailing space") << "zbar " << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("another library") << "quirc" << -1;
}

void TestDecoders::backendNames()
{
    QFETCH(QString, name);
    QFETCH(int, backend);
    const std::optional<Backend> named = FrameDecoder::backendNamed(name);
    QCOMPARE(named.has_value(), backend >= 0);
    if (named) {
        QCOMPARE(int(*named), backend);
        QCOMPARE(FrameDecoder::backendName(*named), name);
    }
}

void TestDecoders::defaultBackendReachesEveryDecoder()
{
    // A frame that only ZXing reads shows which backend did the work.
    const SyntheticFrames::Placement small = SyntheticFrames::hardCases().first().placement;
    const QImage frame = SyntheticFrames::cameraLike(codeOf(hardFramePayload()), 5, small);
    const QString png = m_dir.filePath(QStringLiteral("hard.png"));
    QVERIFY(frame.save(png));
    QVERIFY(FrameDecoder::decodeImageFile(png, Backend::Zxing)->size() == 1);

    QCOMPARE(FrameDecoder::defaultBackend(), Backend::Auto);
    QCOMPARE(FrameDecoder(FrameDecoder::Mode::Video).backend(), Backend::Auto);
    QCOMPARE(FrameDecoder::decodeImageFile(png)->size(), 1);
    FrameDecoder::setDefaultBackend(Backend::Zbar);
    QCOMPARE(FrameDecoder(FrameDecoder::Mode::Video).backend(), Backend::Zbar);
    QCOMPARE(FrameDecoder::decodeImageFile(png)->size(), 0);
    FrameDecoder::setDefaultBackend(Backend::Zxing);
    QCOMPARE(FrameDecoder(FrameDecoder::Mode::Video).backend(), Backend::Zxing);
    QCOMPARE(FrameDecoder::decodeImageFile(png)->size(), 1);

    DecodeWorker worker;
    QStringList read;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol>& symbols) {
        for (const DecodedSymbol& symbol : symbols)
            read.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 1, 30000);
    QCOMPARE(read, QStringList{hardFramePayload()});
}

QTEST_GUILESS_MAIN(TestDecoders)
#include "test_decoders.moc"
