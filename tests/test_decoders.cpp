// The two decoding backends side by side: in video use both report a code at the same frames of
// the same sequence; ZXing reads the hard frames; the process-wide default reaches every decoder.

#include "DataCrypto.h"
#include "DecodeWorker.h"
#include "FrameDecoder.h"
#include "QrImage.h"
#include "SyntheticFrames.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

using Backend = FrameDecoder::Backend;

const QString kPayloadA = QStringLiteral("1011000012345678");
const QString kPayloadB = QStringLiteral("202401010000000000001234RMTPXWE");

QImage codeOf(const QString &payload)
{
    return qrImage(DataCrypto::encipherCode(payload).toLatin1());
}

// The codes named by `codes` ("A", "B", "AB", "AA"; "-" for none) side by side, each with its quiet
// zone, as one picture to lay in a camera frame.
QImage codesPicture(const QString &codes)
{
    if (codes == QLatin1String("-"))
        return QImage();
    QList<QImage> parts;
    for (const QChar name : codes)
        parts.append(codeOf(name == u'A' ? kPayloadA : kPayloadB));
    QSize size;
    for (const QImage &part : parts)
        size = QSize(size.width() + part.width(), qMax(size.height(), part.height()));
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    int left = 0;
    for (const QImage &part : parts) {
        painter.drawImage(left, 0, part);
        left += part.width();
    }
    return picture;
}

// The payload names ("A", "B") of the QR symbols in `symbols`, in reading order; "." for none.
QString reported(const QList<DecodedSymbol> &symbols)
{
    QStringList names;
    for (const DecodedSymbol &symbol : symbols) {
        if (symbol.type != QLatin1String("QR-Code"))
            continue;
        const std::optional<QString> payload = DataCrypto::decipherCode(symbol.data);
        names.append(payload == kPayloadA ? QStringLiteral("A") : payload == kPayloadB ? QStringLiteral("B")
                                                                                        : QStringLiteral("?"));
    }
    names.sort();
    return names.isEmpty() ? QStringLiteral(".") : names.join(QString());
}

QString hardFramePayload()
{
    return QStringLiteral("1013zhangsan");
}

} // namespace

class TestDecoders : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void videoReportsAlike_data();
    void videoReportsAlike();
    void stillReportsEveryCode_data();
    void stillReportsEveryCode();
    void zxingReadsHardFrames_data();
    void zxingReadsHardFrames();
    void backendNames_data();
    void backendNames();
    void defaultBackendReachesEveryDecoder();

private:
    QTemporaryDir m_dir;
};

void TestDecoders::cleanup()
{
    FrameDecoder::setDefaultBackend(Backend::Zbar);
}

void TestDecoders::videoReportsAlike_data()
{
    // A sequence of steps: a frame showing the named codes ("-" for none), "+MS" to let that much
    // time pass, "reset" to start the reader over. `expected` says what each frame reports.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    const QList<std::tuple<const char *, const char *, const char *>> sequences{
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
    for (const Backend backend : {Backend::Zbar, Backend::Zxing}) {
        for (const auto &[name, steps, expected] : sequences)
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
    QStringList got;
    quint32 seed = 1;
    for (const QString &step : steps.split(u' ')) {
        if (step == QLatin1String("reset")) {
            decoder.resetCache();
        } else if (step.startsWith(u'+')) {
            QThread::msleep(step.mid(1).toULong());
        } else {
            // Each frame its own sensor noise, as a camera gives.
            got.append(reported(decoder.decode(SyntheticFrames::cameraLike(codesPicture(step), seed++))));
        }
    }
    QCOMPARE(got.join(u' '), expected);
}

void TestDecoders::stillReportsEveryCode_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("codes");
    for (const Backend backend : {Backend::Zbar, Backend::Zxing}) {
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
    for (const QPolygon &outline : outlines) {
        QCOMPARE(outline.size(), 4);
        QVERIFY(frame.rect().contains(outline.boundingRect()));
    }
}

void TestDecoders::zxingReadsHardFrames_data()
{
    QTest::addColumn<SyntheticFrames::Placement>("placement");
    for (const SyntheticFrames::HardCase &hard : SyntheticFrames::hardCases())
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

void TestDecoders::backendNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("backend"); // -1: not a backend
    QTest::newRow("zbar") << "zbar" << int(Backend::Zbar);
    QTest::newRow("zxing") << "zxing" << int(Backend::Zxing);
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

    QCOMPARE(FrameDecoder::defaultBackend(), Backend::Zbar);
    QCOMPARE(FrameDecoder(FrameDecoder::Mode::Video).backend(), Backend::Zbar);
    FrameDecoder::setDefaultBackend(Backend::Zxing);
    QCOMPARE(FrameDecoder(FrameDecoder::Mode::Video).backend(), Backend::Zxing);
    QCOMPARE(FrameDecoder::decodeImageFile(png)->size(), 1);

    DecodeWorker worker;
    QStringList read;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol> &symbols) {
        for (const DecodedSymbol &symbol : symbols)
            read.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 1, 30000);
    QCOMPARE(read, QStringList{hardFramePayload()});
}

QTEST_GUILESS_MAIN(TestDecoders)
#include "test_decoders.moc"
