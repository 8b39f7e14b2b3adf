// The QR decoding core (frames -> zbar -> symbols), its worker thread, and korvane-code end to end.

#include "CodePayload.h"
#include "DataCrypto.h"
#include "DecodeWorker.h"
#include "FrameDecoder.h"
#include "QrImage.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

// A camera-sized grey frame: random noise everywhere, the code (with its quiet zone) at `at`,
// with a little sensor noise of its own. (Full-range noise also makes zbar read the odd bogus
// DataBar symbol, so checks look for the QR symbol among the results.)
QImage noisyFrame(const QImage &code, QPoint at, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        uchar *line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    for (int y = 0; y < code.height(); ++y) {
        const uchar *src = code.constScanLine(y);
        uchar *dst = frame.scanLine(at.y() + y) + at.x();
        for (int x = 0; x < code.width(); ++x)
            dst[x] = uchar(src[x] ? 255 - random.bounded(12) : random.bounded(12));
    }
    return frame;
}

QImage codeFrame(const QString &payload, quint32 seed = 1, QPoint at = QPoint(493, 187))
{
    return noisyFrame(qrImage(DataCrypto::encipherCode(payload).toLatin1()), at, seed);
}

QImage noiseOnly(quint32 seed)
{
    return noisyFrame(QImage(), QPoint(), seed);
}

// The same pixels laid out with `padding` extra bytes after each row.
QByteArray withStride(const QImage &grey, int padding)
{
    const int stride = grey.width() + padding;
    QByteArray bytes(qsizetype(stride) * grey.height(), char(0x55));
    for (int y = 0; y < grey.height(); ++y)
        memcpy(bytes.data() + qsizetype(y) * stride, grey.constScanLine(y), size_t(grey.width()));
    return bytes;
}

QList<DecodedSymbol> qrSymbols(const QList<DecodedSymbol> &symbols)
{
    QList<DecodedSymbol> qr;
    for (const DecodedSymbol &symbol : symbols) {
        if (symbol.type == QLatin1String("QR-Code"))
            qr.append(symbol);
    }
    return qr;
}

QString korvaneCode()
{
    return QStringLiteral(KORVANE_CODE_EXE);
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList &args)
{
    QProcess process;
    process.start(korvaneCode(), args);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestCodeReader : public QObject
{
    Q_OBJECT

private slots:
    void findsCodeInNoisyFrame_data();
    void findsCodeInNoisyFrame();
    void rejectsMalformedFrames_data();
    void rejectsMalformedFrames();
    void videoCacheReportsOnce();
    void stillReportsEveryTime();

    void imageFiles_data();
    void imageFiles();
    void unreadableImageFile();

    void workerDeliversOnMainThread();
    void workerNewestFrameWins();
    void workerResetDiscardsEarlierFrames_data();
    void workerResetDiscardsEarlierFrames();
    void workerDestroyedWithFramesPending();

    void toolRoundTrip_data();
    void toolRoundTrip();
    void toolRejectsForeignCodes_data();
    void toolRejectsForeignCodes();
    void toolScanSeveralImages();
    void toolHelpAndUsage();

private:
    QTemporaryDir m_dir;
};

void TestCodeReader::findsCodeInNoisyFrame_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("asImage");
    QTest::newRow("QImage") << 0 << true;
    QTest::newRow("packed buffer") << 0 << false;
    QTest::newRow("padded rows") << 64 << false;
    QTest::newRow("odd padding") << 3 << false;
}

void TestCodeReader::findsCodeInNoisyFrame()
{
    QFETCH(int, padding);
    QFETCH(bool, asImage);
    const QString payload = QStringLiteral("1011000012345678");
    const QImage frame = codeFrame(payload);
    FrameDecoder decoder(FrameDecoder::Mode::Still);
    const QList<DecodedSymbol> symbols = qrSymbols(asImage
        ? decoder.decode(frame)
        : decoder.decode(withStride(frame, padding), kFrameWidth, kFrameHeight, kFrameWidth + padding));
    QCOMPARE(symbols.size(), 1);
    QCOMPARE(DataCrypto::decipherCode(symbols.first().data), std::optional<QString>(payload));
}

void TestCodeReader::rejectsMalformedFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("bufferSize");
    QTest::newRow("stride below width") << 640 << 480 << 639 << 640 * 480;
    QTest::newRow("buffer one byte short") << 640 << 480 << 640 << 640 * 480 - 1;
    QTest::newRow("padded buffer short") << 640 << 480 << 700 << 700 * 479 + 639;
    QTest::newRow("zero width") << 0 << 480 << 0 << 0;
    QTest::newRow("negative height") << 640 << -1 << 640 << 640;
    QTest::newRow("empty buffer") << 640 << 480 << 640 << 0;
}

void TestCodeReader::rejectsMalformedFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, bufferSize);
    FrameDecoder decoder(FrameDecoder::Mode::Still);
    QVERIFY(decoder.decode(QByteArray(bufferSize, char(0x80)), width, height, stride).isEmpty());
}

void TestCodeReader::videoCacheReportsOnce()
{
    const QImage frame = codeFrame(QStringLiteral("1012000012345678"));
    FrameDecoder decoder(FrameDecoder::Mode::Video);
    int reports = 0;
    for (int i = 0; i < 4; ++i)
        reports += int(qrSymbols(decoder.decode(frame)).size());
    QCOMPARE(reports, 1);

    decoder.resetCache();
    reports = 0;
    for (int i = 0; i < 4; ++i)
        reports += int(qrSymbols(decoder.decode(frame)).size());
    QCOMPARE(reports, 1);
}

void TestCodeReader::stillReportsEveryTime()
{
    const QImage frame = codeFrame(QStringLiteral("1012000012345678"));
    FrameDecoder decoder(FrameDecoder::Mode::Still);
    QCOMPARE(qrSymbols(decoder.decode(frame)).size(), 1);
    QCOMPARE(qrSymbols(decoder.decode(frame)).size(), 1);
}

void TestCodeReader::imageFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("PNG") << "png" << false;
    QTest::newRow("PNG with transparent background") << "png" << true;
    QTest::newRow("JPEG") << "jpg" << false;
}

void TestCodeReader::imageFiles()
{
    QFETCH(QString, format);
    QFETCH(bool, transparent);
    const QString payload = QStringLiteral("1009ZX000000777");
    QImage image = qrImage(DataCrypto::encipherCode(payload).toLatin1());
    if (transparent) {
        // Dark modules on nothing: read as black on a white page.
        QImage alpha(image.size(), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha.setPixel(x, y, qGray(image.pixel(x, y)) ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255));
        image = alpha;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    const QString path = m_dir.filePath(QStringLiteral("code-%1.%2").arg(QTest::currentDataTag(), format));
    QVERIFY(image.save(path));

    const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(path);
    QVERIFY(symbols);
    QCOMPARE(symbols->size(), 1);
    QCOMPARE(DataCrypto::decipherCode(symbols->first().data), std::optional<QString>(payload));
}

void TestCodeReader::unreadableImageFile()
{
    QVERIFY(!FrameDecoder::decodeImageFile(m_dir.filePath(QStringLiteral("missing.png"))));
    const QString notAnImage = m_dir.filePath(QStringLiteral("text.png"));
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image\n");
    file.close();
    QVERIFY(!FrameDecoder::decodeImageFile(notAnImage));
}

void TestCodeReader::workerDeliversOnMainThread()
{
    DecodeWorker worker;
    QThread *deliveredOn = nullptr;
    QList<DecodedSymbol> delivered;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol> &symbols) {
        deliveredOn = QThread::currentThread();
        delivered = qrSymbols(symbols);
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);

    const QImage frame = codeFrame(QStringLiteral("1013zhangsan"));
    const QByteArray bytes(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
    worker.submitFrame(bytes, frame.width(), frame.height(), int(frame.bytesPerLine()));
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 1, 30000);
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(DataCrypto::decipherCode(delivered.first().data), std::optional<QString>(QStringLiteral("1013zhangsan")));

    // The cache keeps the same code from being reported again while it stays in view...
    delivered.clear();
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 2, 30000);
    QVERIFY(delivered.isEmpty());
    // ...until the reader starts over.
    worker.reset();
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 3, 30000);
    QCOMPARE(delivered.size(), 1);
}

void TestCodeReader::workerNewestFrameWins()
{
    DecodeWorker worker;
    QStringList reported;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol> &symbols) {
        for (const DecodedSymbol &symbol : qrSymbols(symbols))
            reported.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);

    // A burst far faster than zbar can follow; only the last frame holds the code that matters.
    const QImage first = codeFrame(QStringLiteral("202401010001"));
    const QImage last = codeFrame(QStringLiteral("202401010002"), 2, QPoint(100, 300));
    const QImage noise = noiseOnly(3);
    constexpr int kBurst = 30;
    worker.submitFrame(first);
    for (int i = 0; i < kBurst - 2; ++i)
        worker.submitFrame(noise);
    worker.submitFrame(last);

    QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty() && reported.last() == QStringLiteral("202401010002"), 30000);
    // Every frame was either decoded or dropped unseen, and the one decoded last was the newest.
    QTRY_COMPARE_WITH_TIMEOUT(worker.decodedFrames() + worker.droppedFrames(), quint64(kBurst), 30000);
    QCOMPARE(quint64(decoded.size()), worker.decodedFrames());
    QVERIFY(!reported.contains(QString()));
}

void TestCodeReader::workerResetDiscardsEarlierFrames_data()
{
    QTest::addColumn<bool>("waitForFirstDecode");
    // Without waiting, the reset usually lands while the first frame is being decoded.
    QTest::newRow("reset during the first decode") << false;
    QTest::newRow("reset before the first result is delivered") << true;
}

void TestCodeReader::workerResetDiscardsEarlierFrames()
{
    QFETCH(bool, waitForFirstDecode);
    DecodeWorker worker;
    QList<DecodedSymbol> delivered;
    connect(&worker, &DecodeWorker::symbolsDecoded, this,
            [&](const QList<DecodedSymbol> &symbols) { delivered += qrSymbols(symbols); });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);
    const QImage frame = codeFrame(QStringLiteral("1011000012345678"));

    worker.submitFrame(frame);
    if (waitForFirstDecode) {
        // Decoded and queued, but not delivered: no events are processed here.
        while (worker.decodedFrames() == 0)
            QThread::usleep(200);
    } else {
        QThread::msleep(2);
    }
    // The first frame's result must not come back after the reset, and the same code right
    // after it is new again, even if the first decode filled the cache meanwhile.
    worker.reset();
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(worker.decodedFrames() + worker.droppedFrames(), quint64(2), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(quint64(decoded.size()), worker.decodedFrames(), 30000);
    QCOMPARE(delivered.size(), 1);
}

void TestCodeReader::workerDestroyedWithFramesPending()
{
    int calls = 0;
    {
        DecodeWorker worker;
        connect(&worker, &DecodeWorker::frameDecoded, this, [&] { ++calls; });
        const QImage frame = codeFrame(QStringLiteral("1011000012345678"));
        for (int i = 0; i < 5; ++i)
            worker.submitFrame(frame);
    }
    // Results queued for the destroyed worker must never run.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

void TestCodeReader::toolRoundTrip_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("line");
    const QString order24 = QStringLiteral("202401010000000000001234");
    QTest::newRow("account-1011") << "1011000012345678" << "account-1011\t1011000012345678\t1011000012345678";
    QTest::newRow("account-1012") << "1012000012345678" << "account-1012\t1012000012345678\t1012000012345678";
    QTest::newRow("direct-order") << "1009ZX000000123" << "direct-order\t1009ZX000000123\t1009ZX000000123";
    QTest::newRow("coupon") << order24 + "RMTPXWE" << "coupon\t" + order24 + "\t" + order24 + "RMTPXWE";
    QTest::newRow("customer") << QStringLiteral("1013张三") << QStringLiteral("customer\t张三\t1013张三");
    QTest::newRow("platform-order") << "TNHG0001" << "platform-order\tTNHG0001\tTNHG0001";
    // Long enough for the QR text to break into lines.
    QTest::newRow("long platform order") << QString(70, u'7') << "platform-order\t" + QString(70, u'7') + "\t"
            + QString(70, u'7');
}

void TestCodeReader::toolRoundTrip()
{
    QFETCH(QString, payload);
    QFETCH(QString, line);
    const QString png = m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));

    const Run encoded = runTool({QStringLiteral("encode"), payload, QStringLiteral("--png"), png});
    QCOMPARE(encoded.exitCode, 0);
    QCOMPARE(encoded.err, QString());
    const QString qrText = encoded.out.chopped(1); // the final newline
    QCOMPARE(qrText, DataCrypto::encipherCode(payload));

    const Run scanned = runTool({QStringLiteral("scan"), png});
    QCOMPARE(scanned.err, QString());
    QCOMPARE(scanned.exitCode, 0);
    QCOMPARE(scanned.out, line + u'\n');

    const Run decoded = runTool({QStringLiteral("decode"), qrText});
    QCOMPARE(decoded.exitCode, 0);
    QCOMPARE(decoded.out, line + u'\n');
}

void TestCodeReader::toolRejectsForeignCodes_data()
{
    QTest::addColumn<QByteArray>("qrContent");
    QTest::newRow("plain text") << QByteArray("hello world");
    QTest::newRow("plain account number") << QByteArray("1011000012345678");
    QTest::newRow("Chinese text") << QStringLiteral("二维码").toUtf8();
    QTest::newRow("base64 of the wrong length") << QByteArray("QUJDREVGR0g=");
}

void TestCodeReader::toolRejectsForeignCodes()
{
    QFETCH(QByteArray, qrContent);
    const QString png = m_dir.filePath(QStringLiteral("foreign-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(qrImage(qrContent).save(png));

    const Run scanned = runTool({QStringLiteral("scan"), png});
    QCOMPARE(scanned.exitCode, 1);
    QCOMPARE(scanned.out, QString());
    QCOMPARE(scanned.err, QStringLiteral("二维码格式不正确\n"));

    const Run decoded = runTool({QStringLiteral("decode"), QString::fromUtf8(qrContent)});
    QCOMPARE(decoded.exitCode, 1);
    QCOMPARE(decoded.out, QString());
    QCOMPARE(decoded.err, QStringLiteral("二维码格式不正确\n"));
}

void TestCodeReader::toolScanSeveralImages()
{
    const QString ours = m_dir.filePath(QStringLiteral("several-ours.png"));
    const QString foreign = m_dir.filePath(QStringLiteral("several-foreign.png"));
    const QString blank = m_dir.filePath(QStringLiteral("several-blank.png"));
    QVERIFY(qrImage(DataCrypto::encipherCode(QStringLiteral("TNHG0002")).toLatin1()).save(ours));
    QVERIFY(qrImage("hello").save(foreign));
    QImage white(200, 200, QImage::Format_Grayscale8);
    white.fill(255);
    QVERIFY(white.save(blank));

    const Run all = runTool({QStringLiteral("scan"), ours, foreign, blank});
    QCOMPARE(all.exitCode, 1);
    QCOMPARE(all.out, QStringLiteral("platform-order\tTNHG0002\tTNHG0002\n"));
    QVERIFY(all.err.contains(QStringLiteral("二维码格式不正确\n")));
    QVERIFY(all.err.contains(blank));

    const Run good = runTool({QStringLiteral("scan"), ours, ours});
    QCOMPARE(good.exitCode, 0);
    QCOMPARE(good.out, QStringLiteral("platform-order\tTNHG0002\tTNHG0002\n").repeated(2));

    const Run missing = runTool({QStringLiteral("scan"), m_dir.filePath(QStringLiteral("missing.png"))});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.out, QString());
}

void TestCodeReader::toolHelpAndUsage()
{
    const Run help = runTool({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QStringLiteral("korvane-code encode PAYLOAD [--png FILE]")));
    QVERIFY(help.out.contains(QStringLiteral("korvane-code scan IMAGE...")));

    for (const QStringList &args : {QStringList(), QStringList{QStringLiteral("frobnicate")},
                                     QStringList{QStringLiteral("encode")}, QStringList{QStringLiteral("encode"), QString()},
                                     QStringList{QStringLiteral("encode"), QStringLiteral("x"), QStringLiteral("--png")},
                                     QStringList{QStringLiteral("decode")}, QStringList{QStringLiteral("scan")}}) {
        const Run run = runTool(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
    }
}

QTEST_GUILESS_MAIN(TestCodeReader)
#include "test_codereader.moc"
