// The QR decoding core (frames -> zbar -> symbols), its worker thread, the frame sources and the
// luminance of camera frames, and korvane-code end to end.

#include "CodePayload.h"
#include "DataCrypto.h"
#include "DecodeWorker.h"
#include "FrameDecoder.h"
#include "HandBuiltFrames.h"
#include "ImageFileFrameSource.h"
#include "LumaPlane.h"
#include "SyntheticFrameSource.h"
#include "SyntheticFrames.h"
#include "tools/QrImage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Size of every camera-like frame built here. The raw-buffer decodes pass it as width and height,
// and the captured frames from the synthetic source are checked against it.
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

// A camera-sized grey frame: random noise everywhere, the code (with its quiet zone) at `at`,
// with a little sensor noise of its own. (Full-range noise also makes zbar read the odd bogus
// DataBar symbol, so checks look for the QR symbol among the results.)
QImage noisyFrame(const QImage& code, QPoint at, quint32 seed)
{
    // Only fixes the frame size. The code image, its placement and the seed go through unchanged,
    // so each test chooses its own noise and code position.
    return SyntheticFrames::noisy(code, at, seed, QSize(kFrameWidth, kFrameHeight));
}

// Builds the frame from the enciphered payload, not the payload itself. Tests get the payload back
// by passing the decoded symbol data through DataCrypto::decipherCode. Callers that need a second,
// different frame pass another seed and position.
QImage codeFrame(const QString& payload, quint32 seed = 1, QPoint at = QPoint(493, 187))
{
    // The enciphered text becomes QR content as Latin-1 bytes. A decoded symbol's data then
    // matches DataCrypto::encipherCode(payload), which is what the tool tests compare as well.
    return noisyFrame(qrImage(DataCrypto::encipherCode(payload).toLatin1()), at, seed);
}

QImage noiseOnly(quint32 seed)
{
    // A null code image with a zero position asks for a frame of noise alone. The burst test uses
    // it as filler that should yield no reportable code.
    return noisyFrame(QImage(), QPoint(), seed);
}

// The same pixels laid out with `padding` extra bytes after each row.
QByteArray withStride(const QImage& grey, int padding)
{
    // Each row takes width + padding bytes. For example, 1280 pixels with 64 bytes of padding give
    // a stride of 1344 and a buffer of 1344 × 720 bytes. Exactly width bytes are copied per row,
    // so the image is treated as one byte per pixel.
    const int stride = grey.width() + padding;
    // The padding bytes are set to a non-zero filler so that a decoder reading them as pixels
    // would see values that belong to no row of the frame.
    QByteArray bytes(qsizetype(stride) * grey.height(), char(0x55));
    for (int y = 0; y < grey.height(); ++y)
        memcpy(bytes.data() + qsizetype(y) * stride, grey.constScanLine(y), size_t(grey.width()));
    return bytes;
}

// Keeps only the QR symbols. Noisy frames can also yield stray symbols of other types, and these
// would otherwise break the exact counts the tests compare.
QList<DecodedSymbol> qrSymbols(const QList<DecodedSymbol>& symbols)
{
    QList<DecodedSymbol> qr;
    for (const DecodedSymbol& symbol : symbols) {
        // The type is compared as text, so a symbol reported under any other type name is dropped
        // here.
        if (symbol.type == QLatin1String("QR-Code"))
            qr.append(symbol);
    }
    return qr;
}

// A luminance that differs between neighbours and between rows, so a wrong offset or stride shows.
int lumaPattern(int x, int y)
{
    // The row factor differs from the column factor, so a shifted offset or a wrong stride lands
    // on a different value. Examples: (0,0) gives 7, (1,0) gives 44, (0,1) gives 108 and (1,1)
    // gives 145. The mask keeps every value in 0..255.
    return (x * 37 + y * 101 + 7) & 0xFF;
}

frames::Yuv patternYuv(int x, int y)
{
    // Only Y carries the pattern. Both chroma samples are the same constants at every pixel, so
    // the expected luminance depends on Y alone.
    return {lumaPattern(x, y), 0x11, 0x22};
}

// Red, green and blue all different, so a swapped channel changes the grey.
QRgb patternRgb(int x, int y)
{
    // The three channels are built from the same pattern value in three different ways. For v = 44
    // this gives (44, 211, 132), and for v = 108 the blue is 324 & 0xFF = 68.
    const int v = lumaPattern(x, y);
    return qRgb(v, 255 - v, (v * 3) & 0xFF);
}

int expectedLuma(QVideoFrameFormat::PixelFormat format, int x, int y)
{
    // RGB formats have no stored Y, so the expected value is Qt's qGray of the pattern colour,
    // (11r + 16g + 5b) / 32. For v = 44 that is (484 + 3376 + 660) / 32 = 141. YUV formats are
    // expected to return the stored Y unchanged.
    return frames::isRgb(format) ? qGray(patternRgb(x, y)) : lumaPattern(x, y);
}

// The first pixel where `luma` differs from the pattern, as text; empty when all match.
QString lumaMismatch(const QImage& luma, QVideoFrameFormat::PixelFormat format, int width, int height)
{
    // Format and size are checked before any pixel is read, so a smaller or differently laid out
    // image never gets indexed past its rows.
    if (luma.format() != QImage::Format_Grayscale8 || luma.size() != QSize(width, height))
        return QStringLiteral("format %1, size %2x%3").arg(luma.format()).arg(luma.width()).arg(luma.height());
    // Scans row by row and stops at the first differing pixel, reporting its coordinates, the
    // value found and the value expected.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (luma.constScanLine(y)[x] != expectedLuma(format, x, y))
                return QStringLiteral("(%1,%2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(luma.constScanLine(y)[x])
                    .arg(expectedLuma(format, x, y));
    // An empty string means every pixel matched; callers test it with isEmpty().
    return {};
}

QImage lumaOf(const frames::RawFrame& frame, QVideoFrameFormat::PixelFormat format, QSize size)
{
    // Each plane is wrapped as a pointer into the frame's own byte array, with its stride and
    // length, and nothing is copied. The frame must therefore stay alive while fromPlanes runs.
    QList<LumaPlane::Plane> planes;
    for (qsizetype i = 0; i < frame.planes.size(); ++i)
        planes.append(
            {reinterpret_cast<const uchar*>(frame.planes[i].constData()), frame.strides[i], frame.planes[i].size()});
    // The planes keep their order from the raw frame, so multi-plane formats pass Y first as built
    // by frames::raw.
    return LumaPlane::fromPlanes(format, size, planes);
}

const QList<QVideoFrameFormat::PixelFormat>& directFormats()
{
    using F = QVideoFrameFormat;
    // These are the formats lumaFromPlanes expects LumaPlane to read without conversion. It checks
    // readsDirectly for each of them before comparing pixels. The list is static, so it is built
    // once and shared by every data row.
    static const QList<F::PixelFormat> formats{
        F::Format_NV12,     F::Format_NV21,     F::Format_YUV420P,   F::Format_YV12,     F::Format_YUV422P,
        F::Format_Y8,       F::Format_YUYV,     F::Format_UYVY,      F::Format_AYUV,     F::Format_Y16,
        F::Format_P010,     F::Format_P016,     F::Format_YUV420P10, F::Format_ARGB8888, F::Format_XRGB8888,
        F::Format_BGRA8888, F::Format_BGRX8888, F::Format_ABGR8888,  F::Format_XBGR8888, F::Format_RGBA8888,
        F::Format_RGBX8888};
    return formats;
}

QString korvaneCode()
{
    // The tool's path comes from the KORVANE_CODE_EXE preprocessor definition, so the tests run
    // whichever binary the build points it at.
    return QStringLiteral(KORVANE_CODE_EXE);
}

// Result of one tool run. An exit code of -1 marks a run that timed out or did not exit normally,
// so any test expecting 0, 1 or 2 fails on it.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs korvane-code; `stdoutFile` sends its standard output to that file instead of a pipe.
Run runTool(const QStringList& args, const QString& stdoutFile = QString())
{
    // A fresh process is used for each run, so runs share no state except the files in the
    // temporary folder.
    QProcess process;
    // With stdout sent to a file, readAllStandardOutput later returns nothing. The failed-write
    // tests use this to point output at a device that refuses writes.
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(korvaneCode(), args);
    // If the tool has not finished after 60 seconds, a default Run is returned (exit code -1,
    // empty output) rather than letting the test hang.
    if (!process.waitForFinished(60000))
        return {};
    // A crash is reported as -1 instead of whatever exit code the process left behind. Both
    // streams are read as UTF-8 so the Chinese payloads and messages compare as text.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}   // namespace

// A Qt Test class: each private slot runs as a test, and each slot ending in _data supplies the
// rows for the slot of the same name.
class TestCodeReader : public QObject {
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
    void workerStillFramesReportEveryCode();

    void lumaFromPlanes_data();
    void lumaFromPlanes();
    void lumaRejectsShortPlanes_data();
    void lumaRejectsShortPlanes();
    void lumaFromVideoFrame_data();
    void lumaFromVideoFrame();

    void syntheticSourceThroughWorker_data();
    void syntheticSourceThroughWorker();
    void syntheticSourceStartStop();
    void imageFileSource();
    void imageFileSourceUnreadable();

    void toolRoundTrip_data();
    void toolRoundTrip();
    void toolRejectsForeignCodes_data();
    void toolRejectsForeignCodes();
    void toolScanSeveralImages();
    void toolScanUnreadable_data();
    void toolScanUnreadable();
    void toolScanDecoder_data();
    void toolScanDecoder();
    void toolScanRaw_data();
    void toolScanRaw();
    void toolFailedWrites_data();
    void toolFailedWrites();
    void toolHelpAndUsage();

private:
    // Shared by every test. Files written into it are named after the test and its data tag, so
    // rows never read one another's images.
    QTemporaryDir m_dir;
};

void TestCodeReader::findsCodeInNoisyFrame_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("asImage");
    // zbar gets padded rows packed; ZXing reads them in place.
    for (const FrameDecoder::Backend backend :
         {FrameDecoder::Backend::Zbar, FrameDecoder::Backend::Zxing, FrameDecoder::Backend::Auto}) {
        const QString name = FrameDecoder::backendName(backend);
        // The backend is stored as an int and cast back in the test.
        QTest::addRow("%s: QImage", qPrintable(name)) << int(backend) << 0 << true;
        QTest::addRow("%s: packed buffer", qPrintable(name)) << int(backend) << 0 << false;
        QTest::addRow("%s: padded rows", qPrintable(name)) << int(backend) << 64 << false;
        QTest::addRow("%s: odd padding", qPrintable(name)) << int(backend) << 3 << false;
    }
}

void TestCodeReader::findsCodeInNoisyFrame()
{
    QFETCH(int, backend);
    QFETCH(int, padding);
    QFETCH(bool, asImage);
    const QString payload = QStringLiteral("1011000012345678");
    const QImage frame = codeFrame(payload);
    // Still mode keeps the video cache out of the result, so every row expects exactly one symbol.
    FrameDecoder decoder(FrameDecoder::Mode::Still, FrameDecoder::Backend(backend));
    const QList<DecodedSymbol> symbols = qrSymbols(
        asImage ? decoder.decode(frame)
                : decoder.decode(withStride(frame, padding), kFrameWidth, kFrameHeight, kFrameWidth + padding));
    QCOMPARE(symbols.size(), 1);
    // Deciphering proves the whole content came through, not merely that a QR symbol was found.
    QCOMPARE(DataCrypto::decipherCode(symbols.first().data), std::optional<QString>(payload));
}

void TestCodeReader::rejectsMalformedFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("bufferSize");
    // Every row breaks one size rule, and the decoder must return an empty list for it.
    QTest::newRow("stride below width") << 640 << 480 << 639 << 640 * 480;
    QTest::newRow("buffer one byte short") << 640 << 480 << 640 << 640 * 480 - 1;
    // With a stride of 700, the last row only needs width bytes. So 700 × 479 + 640 bytes would be
    // enough, and 700 × 479 + 639 is one byte short.
    QTest::newRow("padded buffer short") << 640 << 480 << 700 << 700 * 479 + 639;
    // Zero width with zero stride and an empty buffer: nothing to decode.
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
    // The buffer is filled with a mid grey, so any rejection must come from the size checks and
    // not from the content.
    QVERIFY(decoder.decode(QByteArray(bufferSize, char(0x80)), width, height, stride).isEmpty());
}

void TestCodeReader::videoCacheReportsOnce()
{
    const QImage frame = codeFrame(QStringLiteral("1012000012345678"));
    // Video mode remembers codes already reported. Four decodes of the same frame therefore add up
    // to one report, not four.
    FrameDecoder decoder(FrameDecoder::Mode::Video);
    int reports = 0;
    for (int i = 0; i < 4; ++i)
        reports += int(qrSymbols(decoder.decode(frame)).size());
    QCOMPARE(reports, 1);

    // After resetCache the same code counts as new again, giving exactly one more report over the
    // next four decodes.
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
    // Still mode reports the code on every call, including the second call on the same frame.
    QCOMPARE(qrSymbols(decoder.decode(frame)).size(), 1);
    QCOMPARE(qrSymbols(decoder.decode(frame)).size(), 1);
}

void TestCodeReader::imageFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("transparent");
    // PNG is tried both opaque and with a transparent background; JPEG only opaque.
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
    // Pixels with any non-zero grey become fully transparent, and pure black ones become opaque
    // black. The decoder must then read the transparent area as light for the code to be found.
    if (transparent) {
        // Dark modules on nothing: read as black on a white page.
        QImage alpha(image.size(), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha.setPixel(x, y, qGray(image.pixel(x, y)) ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255));
        image = alpha;
    } else {
        // The opaque rows use a 32-bit RGB image, so the file holds colour data without an alpha
        // channel.
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // The data tag goes into the file name so the PNG rows do not overwrite each other.
    const QString path = m_dir.filePath(QStringLiteral("code-%1.%2").arg(QTest::currentDataTag(), format));
    QVERIFY(image.save(path));

    // The result is an optional. An empty optional means the file could not be read, while an
    // empty list would mean it was read but held no code.
    const std::optional<QList<DecodedSymbol>> symbols = FrameDecoder::decodeImageFile(path);
    QVERIFY(symbols);
    // A clean image with no noise should give exactly one symbol, so no QR filter is applied here.
    QCOMPARE(symbols->size(), 1);
    QCOMPARE(DataCrypto::decipherCode(symbols->first().data), std::optional<QString>(payload));
}

void TestCodeReader::unreadableImageFile()
{
    // A missing path must give an empty optional, not an empty list.
    QVERIFY(!FrameDecoder::decodeImageFile(m_dir.filePath(QStringLiteral("missing.png"))));
    const QString notAnImage = m_dir.filePath(QStringLiteral("text.png"));
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A text file with a .png name must also be rejected as unreadable, not decoded as an empty
    // picture.
    file.write("not an image\n");
    file.close();
    QVERIFY(!FrameDecoder::decodeImageFile(notAnImage));
}

void TestCodeReader::workerDeliversOnMainThread()
{
    DecodeWorker worker;
    QThread* deliveredOn = nullptr;
    QList<DecodedSymbol> delivered;
    // The lambda is connected with this as context, so it runs on the test's thread. It records
    // that thread and the QR symbols of each delivery.
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol>& symbols) {
        deliveredOn = QThread::currentThread();
        delivered = qrSymbols(symbols);
    });
    // frameDecoded counts every decoded frame, including frames whose symbols are then suppressed.
    // The waits below rely on that count.
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);

    const QImage frame = codeFrame(QStringLiteral("1013zhangsan"));
    // Copies the whole image memory, including any row padding, so passing bytesPerLine as the
    // stride stays consistent with the buffer.
    const QByteArray bytes(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
    worker.submitFrame(bytes, frame.width(), frame.height(), int(frame.bytesPerLine()));
    // The wait processes events, which lets the worker's queued signals reach this thread. The
    // 30-second limit covers slow decodes under sanitisers.
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 1, 30000);
    // The result must arrive on the calling thread, not on the worker's decoding thread.
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(DataCrypto::decipherCode(delivered.first().data), std::optional<QString>(QStringLiteral("1013zhangsan")));

    // The cache keeps the same code from being reported again while it stays in view...
    delivered.clear();
    // This time the QImage overload is used for the same frame. The second frameDecoded arrives,
    // but no symbols are delivered because the cache already holds this code.
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 2, 30000);
    QVERIFY(delivered.isEmpty());
    // ...until the reader starts over.
    worker.reset();
    // After reset the third decode of the same frame delivers the code again.
    worker.submitFrame(frame);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), 3, 30000);
    QCOMPARE(delivered.size(), 1);
}

void TestCodeReader::workerNewestFrameWins()
{
    DecodeWorker worker;
    QStringList reported;
    // A code that fails to decipher is recorded as an empty string, which the final check rules
    // out.
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol>& symbols) {
        for (const DecodedSymbol& symbol : qrSymbols(symbols))
            reported.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);

    // A burst far faster than zbar can follow; only the last frame holds the code that matters.
    const QImage first = codeFrame(QStringLiteral("202401010001"));
    const QImage last = codeFrame(QStringLiteral("202401010002"), 2, QPoint(100, 300));
    const QImage noise = noiseOnly(3);
    // 30 frames in total: the first code frame, 28 noise frames, then the last code frame.
    constexpr int kBurst = 30;
    worker.submitFrame(first);
    for (int i = 0; i < kBurst - 2; ++i)
        worker.submitFrame(noise);
    worker.submitFrame(last);

    // Waits until the most recent report is the last frame's code, which shows the newest frame
    // was not lost behind the queue.
    QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty() && reported.last() == QStringLiteral("202401010002"), 30000);
    // Every frame was either decoded or dropped unseen, and the one decoded last was the newest.
    QTRY_COMPARE_WITH_TIMEOUT(worker.decodedFrames() + worker.droppedFrames(), quint64(kBurst), 30000);
    // Each decoded frame emits frameDecoded once, whether or not it held a code.
    QCOMPARE(quint64(decoded.size()), worker.decodedFrames());
    // No reported QR symbol failed to decipher, so the noise frames yielded no stray QR code.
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
            [&](const QList<DecodedSymbol>& symbols) { delivered += qrSymbols(symbols); });
    QSignalSpy decoded(&worker, &DecodeWorker::frameDecoded);
    const QImage frame = codeFrame(QStringLiteral("1011000012345678"));

    // The first submission is the one whose result the reset must discard.
    worker.submitFrame(frame);
    if (waitForFirstDecode) {
        // Decoded and queued, but not delivered: no events are processed here.
        while (worker.decodedFrames() == 0)
            QThread::usleep(200);
    } else {
        // A short pause that lets the worker start on the first frame before reset is called.
        QThread::msleep(2);
    }
    // The first frame's result must not come back after the reset, and the same code right
    // after it is new again, even if the first decode filled the cache meanwhile.
    worker.reset();
    // The same frame goes in again after the reset. It has to be reported even if the first decode
    // already put the code in the cache.
    worker.submitFrame(frame);
    // Two frames were submitted, so decoded plus dropped must reach two.
    QTRY_COMPARE_WITH_TIMEOUT(worker.decodedFrames() + worker.droppedFrames(), quint64(2), 30000);
    // Waits until every decoded frame's frameDecoded has been delivered, so the count below is
    // final.
    QTRY_COMPARE_WITH_TIMEOUT(quint64(decoded.size()), worker.decodedFrames(), 30000);
    // One delivery means the pre-reset result was not shown and the post-reset one was. A count of
    // two would mean a stale result got through, and zero would mean the cache outlived the reset.
    QCOMPARE(delivered.size(), 1);
}

void TestCodeReader::workerDestroyedWithFramesPending()
{
    int calls = 0;
    {
        // The worker only lives in this block, so it is destroyed right after five decodes were
        // queued, while they are still pending.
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

void TestCodeReader::workerStillFramesReportEveryCode()
{
    // Two codes in one picture, read the same way twice: a still is decoded without the video
    // cache, so every code is reported every time, with where it lies.
    QImage picture(900, 420, QImage::Format_Grayscale8);
    picture.fill(255);
    const QImage left = qrImage("KORVANE-LEFT");
    const QImage right = qrImage("KORVANE-RIGHT");
    QPainter painter(&picture);
    painter.drawImage(20, 40, left);
    painter.drawImage(480, 60, right);
    painter.end();

    DecodeWorker worker;
    QList<DecodeResult> results;
    // frameRead carries the whole DecodeResult: the still flag, the frame, and the symbols with
    // their outlines.
    connect(&worker, &DecodeWorker::frameRead, this, [&](const DecodeResult& result) { results.append(result); });
    // Two rounds on the same picture. Without a cache, the second round must still report both
    // codes.
    for (int round = 1; round <= 2; ++round) {
        worker.submitStill(picture);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), round, 30000);
        const DecodeResult& result = results.last();
        QVERIFY(result.still);
        // The result carries the picture it was read from, unchanged.
        QCOMPARE(result.frame, picture);
        QCOMPARE(result.symbols.size(), 2);
        // There is one outline per symbol, and the same index links the two lists.
        QCOMPARE(result.outlines.size(), 2);
        for (qsizetype i = 0; i < result.symbols.size(); ++i) {
            // Any symbol that is neither text fails the check below, so a stray result cannot pass
            // as the right-hand code.
            const bool isLeft = result.symbols[i].data == QLatin1String("KORVANE-LEFT");
            QVERIFY(isLeft || result.symbols[i].data == QLatin1String("KORVANE-RIGHT"));
            const QRect placed = isLeft ? QRect(QPoint(20, 40), left.size()) : QRect(QPoint(480, 60), right.size());
            // The outline must lie inside the rectangle where that code was drawn, so an outline
            // attached to the wrong symbol fails.
            QVERIFY2(placed.contains(result.outlines[i].boundingRect()), qPrintable(result.symbols[i].data));
            // The outline spans most of the code, not a point of it.
            QVERIFY(result.outlines[i].boundingRect().width() > placed.width() / 2);
        }
    }
}

void TestCodeReader::lumaFromPlanes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padding");
    // Two rows per format: 7×5, odd in both directions with 13 bytes of padding per row, and 8×4
    // with no padding.
    for (const QVideoFrameFormat::PixelFormat format : directFormats()) {
        const QString name = QVideoFrameFormat::pixelFormatToString(format);
        QTest::addRow("%s 7x5, rows padded", qPrintable(name)) << int(format) << 7 << 5 << 13;
        QTest::addRow("%s 8x4, tight rows", qPrintable(name)) << int(format) << 8 << 4 << 0;
    }
}

void TestCodeReader::lumaFromPlanes()
{
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, padding);
    const auto pixelFormat = QVideoFrameFormat::PixelFormat(format);
    // Confirms the format is one that LumaPlane claims to read straight from the planes.
    QVERIFY(LumaPlane::readsDirectly(pixelFormat));
    // Builds the format's planes from the two pattern functions, with the requested row padding.
    const frames::RawFrame frame = frames::raw(pixelFormat, width, height, padding, patternYuv, patternRgb);
    const QImage luma = lumaOf(frame, pixelFormat, QSize(width, height));
    // A null image means the format or the plane sizes were refused.
    QVERIFY2(!luma.isNull(), "no luminance");
    const QString mismatch = lumaMismatch(luma, pixelFormat, width, height);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestCodeReader::lumaRejectsShortPlanes_data()
{
    using F = QVideoFrameFormat;
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("nullBits");
    // With a single plane given, NV12 8×4 needs 8 × 4 = 32 bytes of Y, so 31 is one short.
    QTest::newRow("NV12 one byte short") << int(F::Format_NV12) << QSize(8, 4) << 8 << 31 << false;
    // With a 12-byte stride the last Y row needs 12 × 3 + 8 = 44 bytes; 43 are given.
    QTest::newRow("NV12 padded, last row cut") << int(F::Format_NV12) << QSize(8, 4) << 12 << 12 * 3 + 7 << false;
    QTest::newRow("NV12 stride below width") << int(F::Format_NV12) << QSize(8, 4) << 7 << 64 << false;
    // YUYV uses two bytes per pixel, so an 8-pixel row needs a stride of at least 16.
    QTest::newRow("YUYV stride of one byte a pixel") << int(F::Format_YUYV) << QSize(8, 4) << 8 << 64 << false;
    // In UYVY each pixel's Y is the second byte of its pair. The last Y of row 3 sits at offset 16
    // × 3 + 15, which is just past the 63 bytes given.
    QTest::newRow("UYVY last Y sample missing") << int(F::Format_UYVY) << QSize(8, 4) << 16 << 16 * 3 + 15 << false;
    // Four bytes per pixel make an 8-pixel row 32 bytes, and a stride of 28 leaves out one pixel.
    QTest::newRow("BGRA row a pixel short") << int(F::Format_BGRA8888) << QSize(8, 4) << 28 << 28 * 4 << false;
    // P010 stores two bytes per sample, so a stride of 8 covers only half a row.
    QTest::newRow("P010 one byte a pixel") << int(F::Format_P010) << QSize(8, 4) << 8 << 64 << false;
    QTest::newRow("no bits") << int(F::Format_NV12) << QSize(8, 4) << 8 << 64 << true;
    QTest::newRow("zero width") << int(F::Format_NV12) << QSize(0, 4) << 8 << 64 << false;
    QTest::newRow("negative height") << int(F::Format_NV12) << QSize(8, -4) << 8 << 64 << false;
    QTest::newRow("negative stride") << int(F::Format_NV12) << QSize(8, 4) << -8 << 64 << false;
    // Compressed and texture formats have no luminance to take directly.
    QTest::newRow("JPEG") << int(F::Format_Jpeg) << QSize(8, 4) << 32 << 128 << false;
    QTest::newRow("no format") << int(F::Format_Invalid) << QSize(8, 4) << 8 << 64 << false;
}

void TestCodeReader::lumaRejectsShortPlanes()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, stride);
    QFETCH(int, bytes);
    QFETCH(bool, nullBits);
    // The buffer is exactly `bytes` long on the heap, so a read past it is caught by the sanitisers.
    const std::unique_ptr<uchar[]> buffer(new uchar[size_t(bytes)]);
    memset(buffer.get(), 0x80, size_t(bytes));
    // The plane has a null pointer in the no-bits row and the real buffer otherwise, always with
    // the row's stride and length.
    const LumaPlane::Plane plane{nullBits ? nullptr : buffer.get(), stride, bytes};
    // Must be refused both with the one short plane and with no planes at all.
    QVERIFY(LumaPlane::fromPlanes(QVideoFrameFormat::PixelFormat(format), size, {&plane, 1}).isNull());
    QVERIFY(LumaPlane::fromPlanes(QVideoFrameFormat::PixelFormat(format), size, {}).isNull());
}

void TestCodeReader::lumaFromVideoFrame_data()
{
    using F = QVideoFrameFormat;
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    // Qt pads rows of its own frame memory (a 7-pixel NV12 row takes 16 bytes). Odd heights are
    // left to the table above: Qt 6.4 gives its own 4:2:0 frames of odd height a chroma row too few.
    for (const F::PixelFormat format : {F::Format_NV12, F::Format_YUV420P, F::Format_YV12, F::Format_YUYV,
                                        F::Format_UYVY, F::Format_P010, F::Format_BGRA8888, F::Format_ABGR8888}) {
        const QString name = F::pixelFormatToString(format);
        QTest::addRow("%s 7x6", qPrintable(name)) << int(format) << QSize(7, 6);
        QTest::addRow("%s 640x480", qPrintable(name)) << int(format) << QSize(640, 480);
    }
}

void TestCodeReader::lumaFromVideoFrame()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    const auto pixelFormat = QVideoFrameFormat::PixelFormat(format);
    // Builds a QVideoFrame filled from the same patterns that lumaMismatch checks against.
    const QVideoFrame frame = frames::video(pixelFormat, size.width(), size.height(), patternYuv, patternRgb);
    QVERIFY(frame.isValid());
    // fromVideoFrame maps the frame, takes its luminance, and must unmap it again before
    // returning.
    const QImage luma = LumaPlane::fromVideoFrame(frame);
    const QString mismatch = lumaMismatch(luma, pixelFormat, size.width(), size.height());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The frame is left unmapped for whoever shows it next.
    QVERIFY(!frame.isMapped());
}

void TestCodeReader::syntheticSourceThroughWorker_data()
{
    using F = QVideoFrameFormat;
    QTest::addColumn<int>("format");
    // Format_Invalid makes the source deliver plain images instead of video frames, as the checks
    // at the end confirm.
    QTest::newRow("images") << int(F::Format_Invalid);
    QTest::newRow("NV12 frames") << int(F::Format_NV12);
    QTest::newRow("YUV420P frames") << int(F::Format_YUV420P);
    QTest::newRow("YUYV frames") << int(F::Format_YUYV);
    QTest::newRow("UYVY frames") << int(F::Format_UYVY);
}

void TestCodeReader::syntheticSourceThroughWorker()
{
    QFETCH(int, format);
    // A camera-sized noisy frame with a code, taken the camera's way: frame -> luminance -> worker.
    const QString payload = QStringLiteral("1012000087654321");
    // A single code frame given to the source, with 30 as its second argument.
    SyntheticFrameSource source({codeFrame(payload)}, 30);
    // Each listed format must be accepted; Format_Invalid selects plain images.
    QVERIFY(source.setPixelFormat(QVideoFrameFormat::PixelFormat(format)));
    DecodeWorker worker;
    QList<CapturedFrame> captured;
    connect(&source, &FrameSource::frameCaptured, this, [&](const CapturedFrame& frame) {
        captured.append(frame);
        // Only the luminance goes to the worker, as it would from a camera.
        worker.submitFrame(frame.luma);
    });
    QStringList read;
    connect(&worker, &DecodeWorker::symbolsDecoded, this, [&](const QList<DecodedSymbol>& symbols) {
        for (const DecodedSymbol& symbol : qrSymbols(symbols))
            read.append(DataCrypto::decipherCode(symbol.data).value_or(QString()));
    });

    source.start();
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 30000);
    QCOMPARE(read.first(), payload);
    const CapturedFrame& first = captured.first();
    QCOMPARE(first.size(), QSize(kFrameWidth, kFrameHeight));
    // A video frame is present exactly when a pixel format was set, and the plain image is null in
    // that case.
    QCOMPARE(first.video.isValid(), format != QVideoFrameFormat::Format_Invalid);
    QCOMPARE(first.image.isNull(), format != QVideoFrameFormat::Format_Invalid);
    // Frames from this source are live video, not stills.
    QVERIFY(!first.still);
    source.stop();
}

void TestCodeReader::syntheticSourceStartStop()
{
    QImage white(64, 48, QImage::Format_Grayscale8);
    white.fill(255);
    QImage black(64, 48, QImage::Format_Grayscale8);
    black.fill(0);
    // Alternates a white and a black picture, with 200 as its second argument.
    SyntheticFrameSource source({white, black}, 200);
    QList<int> greys;
    connect(&source, &FrameSource::frameCaptured, this,
            [&](const CapturedFrame& frame) { greys.append(frame.luma.constScanLine(0)[0]); });

    // Nothing before start(), nothing while stopped or unavailable.
    QTest::qWait(30);
    QVERIFY(greys.isEmpty());
    source.start();
    // Waits for three frames, enough to show both images and the wrap back to the first.
    QTRY_VERIFY(greys.size() >= 3);
    QCOMPARE(greys.mid(0, 3), (QList<int>{255, 0, 255}));   // the images in turn, round again
    source.stop();
    // After stop the source reports itself inactive and no more frames arrive.
    QVERIFY(!source.isActive());
    qsizetype seen = greys.size();
    QTest::qWait(30);
    QCOMPARE(greys.size(), seen);

    QSignalSpy availability(&source, &FrameSource::availableChanged);
    source.start();
    // Turning availability off while running must emit availableChanged(false) once and stop new
    // frames.
    source.setAvailable(false);
    QCOMPARE(availability.size(), 1);
    QCOMPARE(availability.first().first().toBool(), false);
    seen = greys.size();
    QTest::qWait(30);
    QCOMPARE(greys.size(), seen);
    // Turning it back on resumes frames without another start() and emits a second change.
    source.setAvailable(true);
    QTRY_VERIFY(greys.size() > seen);
    QCOMPARE(availability.size(), 2);

    // A compressed format is refused, and the source keeps its earlier setting.
    QVERIFY(!source.setPixelFormat(QVideoFrameFormat::Format_Jpeg));
    QCOMPARE(source.pixelFormat(), QVideoFrameFormat::Format_Invalid);
}

void TestCodeReader::imageFileSource()
{
    // A PNG made by korvane-code, decoded once per start as a still picture.
    const QString png = m_dir.filePath(QStringLiteral("image-source.png"));
    // The tool writes the PNG and prints the QR text; the trimmed stdout is the exact text the
    // decoder should read.
    const Run made
        = runTool({QStringLiteral("encode"), QStringLiteral("1009ZX000000555"), QStringLiteral("--png"), png});
    QCOMPARE(made.exitCode, 0);
    const QString qrText = made.out.trimmed();

    ImageFileFrameSource source(png);
    QVERIFY(source.isAvailable());
    QCOMPARE(source.path(), png);
    DecodeWorker worker;
    QList<CapturedFrame> captured;
    connect(&source, &FrameSource::frameCaptured, this, [&](const CapturedFrame& frame) {
        captured.append(frame);
        // Image file frames are passed on as stills, so the worker decodes them without the video
        // cache.
        worker.submitStill(frame.luma);
    });
    QList<DecodeResult> results;
    connect(&worker, &DecodeWorker::frameRead, this, [&](const DecodeResult& result) { results.append(result); });

    source.start();
    // start() must not emit synchronously; the frame arrives later through the event loop.
    QVERIFY(captured.isEmpty());   // delivered from the event loop, not inside start()
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
    QCOMPARE(captured.size(), 1);
    QVERIFY(captured.first().still);
    // The captured frame keeps the loaded image at its full size.
    QCOMPARE(captured.first().image.size(), source.image().size());
    QCOMPARE(results.first().symbols.size(), 1);
    // Compared with the raw QR text, not a deciphered payload, because the worker reports the
    // symbol data as read.
    QCOMPARE(results.first().symbols.first().data, qrText);

    // Started again: read again. Started twice, or stopped before the event loop ran: once, or not.
    source.start();
    // stop() right after start() cancels the pending frame, and the two starts that follow
    // together give one more frame.
    source.stop();
    source.start();
    source.start();
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
    source.stop();
    // A start followed by stop before the event loop runs gives no frame at all, so after the wait
    // both counts stay at two.
    source.start();
    source.stop();
    QTest::qWait(50);
    QCOMPARE(captured.size(), 2);
    QCOMPARE(results.size(), 2);
}

void TestCodeReader::imageFileSourceUnreadable()
{
    const QString notAnImage = m_dir.filePath(QStringLiteral("source-text.png"));
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image\n");
    file.close();
    // Checks a text file with a .png name and a path that does not exist.
    for (const QString& path : {notAnImage, m_dir.filePath(QStringLiteral("source-missing.png"))}) {
        ImageFileFrameSource source(path);
        // Availability is known at construction, before start() is called.
        QVERIFY(!source.isAvailable());
        QSignalSpy frames(&source, &FrameSource::frameCaptured);
        source.start();
        QTest::qWait(20);
        // start() on an unavailable source emits nothing in the following 20 ms.
        QCOMPARE(frames.size(), 0);
        source.stop();
    }
}

void TestCodeReader::toolRoundTrip_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("line");
    // A 24-character prefix; the coupon payload adds 7 characters to it, 31 in all.
    const QString order24 = QStringLiteral("202401010000000000001234");
    // Each expected line has three tab-separated fields: the kind name, the part the tool
    // extracts, and the full payload.
    QTest::newRow("account-1011") << "1011000012345678"
                                  << "account-1011\t1011000012345678\t1011000012345678";
    QTest::newRow("account-1012") << "1012000012345678"
                                  << "account-1012\t1012000012345678\t1012000012345678";
    QTest::newRow("direct-order") << "1009ZX000000123"
                                  << "direct-order\t1009ZX000000123\t1009ZX000000123";
    // For the coupon only the 24-character prefix goes in the middle field, not the 7 characters
    // after it.
    QTest::newRow("coupon") << order24 + "RMTPXWE"
                            << "coupon\t" + order24 + "\t" + order24 + "RMTPXWE";
    // Here the middle field is the payload without its leading 1013.
    QTest::newRow("customer") << QStringLiteral("1013张三") << QStringLiteral("customer\t张三\t1013张三");
    QTest::newRow("platform-order") << "TNHG0001"
                                    << "platform-order\tTNHG0001\tTNHG0001";
    // Long enough for the QR text to break into lines.
    QTest::newRow("long platform order") << QString(70, u'7')
                                         << "platform-order\t" + QString(70, u'7') + "\t" + QString(70, u'7');
}

void TestCodeReader::toolRoundTrip()
{
    QFETCH(QString, payload);
    QFETCH(QString, line);
    // The data tag names the PNG, so each row writes and scans its own file.
    const QString png = m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));

    const Run encoded = runTool({QStringLiteral("encode"), payload, QStringLiteral("--png"), png});
    QCOMPARE(encoded.exitCode, 0);
    QCOMPARE(encoded.err, QString());
    // chopped(1) removes the one newline the tool prints after the QR text.
    const QString qrText = encoded.out.chopped(1);   // the final newline
    // The tool must produce the same ciphertext as the library, so both sides encipher alike.
    QCOMPARE(qrText, DataCrypto::encipherCode(payload));

    const Run scanned = runTool({QStringLiteral("scan"), png});
    QCOMPARE(scanned.err, QString());
    QCOMPARE(scanned.exitCode, 0);
    // Scanning the PNG prints the same line as decoding the text directly.
    QCOMPARE(scanned.out, line + u'\n');

    // decode takes the QR text as an argument, without an image.
    const Run decoded = runTool({QStringLiteral("decode"), qrText});
    QCOMPARE(decoded.exitCode, 0);
    QCOMPARE(decoded.out, line + u'\n');
}

void TestCodeReader::toolRejectsForeignCodes_data()
{
    QTest::addColumn<QByteArray>("qrContent");
    QTest::newRow("plain text") << QByteArray("hello world");
    // The plain payload without encipherment counts as foreign too.
    QTest::newRow("plain account number") << QByteArray("1011000012345678");
    QTest::newRow("Chinese text") << QStringLiteral("二维码").toUtf8();
    // Valid base64 must still be rejected when its length does not fit.
    QTest::newRow("base64 of the wrong length") << QByteArray("QUJDREVGR0g=");
}

void TestCodeReader::toolRejectsForeignCodes()
{
    QFETCH(QByteArray, qrContent);
    const QString png = m_dir.filePath(QStringLiteral("foreign-%1.png").arg(QTest::currentDataTag()));
    // Written as a raw QR code of the given bytes, without encipherment.
    QVERIFY(qrImage(qrContent).save(png));

    const Run scanned = runTool({QStringLiteral("scan"), png});
    // A foreign code is a content error: exit 1, nothing on stdout, and the format message on
    // stderr.
    QCOMPARE(scanned.exitCode, 1);
    QCOMPARE(scanned.out, QString());
    QCOMPARE(scanned.err, QStringLiteral("二维码格式不正确\n"));

    // The text route gives the same exit code and message as the image route.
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
    // One of our codes, a foreign code, and a blank white picture, scanned in one run.
    QVERIFY(qrImage(DataCrypto::encipherCode(QStringLiteral("TNHG0002")).toLatin1()).save(ours));
    QVERIFY(qrImage("hello").save(foreign));
    QImage white(200, 200, QImage::Format_Grayscale8);
    white.fill(255);
    QVERIFY(white.save(blank));

    const Run all = runTool({QStringLiteral("scan"), ours, foreign, blank});
    // One failing image is enough for exit 1, yet the readable image is still printed.
    QCOMPARE(all.exitCode, 1);
    QCOMPARE(all.out, QStringLiteral("platform-order\tTNHG0002\tTNHG0002\n"));
    QVERIFY(all.err.contains(QStringLiteral("二维码格式不正确\n")));
    // The blank picture's error names its path, so the user can tell which file had no code.
    QVERIFY(all.err.contains(blank));

    const Run good = runTool({QStringLiteral("scan"), ours, ours});
    QCOMPARE(good.exitCode, 0);
    // The same image given twice prints its line twice; nothing is deduplicated.
    QCOMPARE(good.out, QStringLiteral("platform-order\tTNHG0002\tTNHG0002\n").repeated(2));

    const Run missing = runTool({QStringLiteral("scan"), m_dir.filePath(QStringLiteral("missing.png"))});
    // A missing file also exits 1 with nothing on stdout.
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.out, QString());
}

void TestCodeReader::toolScanUnreadable_data()
{
    QTest::addColumn<QString>("name");
    // A null array makes no file, while an empty non-null array makes an empty file; the test
    // tells them apart with isNull().
    QTest::addColumn<QByteArray>("content");   // written to the file; a null array makes no file
    QTest::addColumn<QString>("message");      // before the path
    QTest::newRow("missing") << "gone.png" << QByteArray() << "no such file: ";
    QTest::newRow("text named .png") << "text.png" << QByteArray("not an image\n") << "not a PNG or JPEG image: ";
    QTest::newRow("empty file") << "empty.jpg" << QByteArray("") << "not a PNG or JPEG image: ";
    // The explicit length of 16 is needed because the literal contains NUL bytes that would
    // otherwise end it early.
    QTest::newRow("PNG cut short") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                   << "not a PNG or JPEG image: ";
    // No content: the folder is created instead of a file.
    QTest::newRow("folder") << "folder" << QByteArray() << "a folder, not an image: ";
}

void TestCodeReader::toolScanUnreadable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(QStringLiteral("unreadable-") + name);
    // The folder row is the one case where a directory is made instead of a file.
    if (name == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Run run = runTool({QStringLiteral("scan"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    // libpng may say a line of its own first ("libpng error: Read Error"); ours is the last.
    QCOMPARE(run.err.split(u'\n', Qt::SkipEmptyParts).last(), QStringLiteral("korvane-code: ") + message + path);
}

void TestCodeReader::toolScanDecoder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("picture");   // plain; hard: a small, faint, turned code in a camera frame;
                                            // dark: light modules on dark
    QTest::addColumn<int>("exitCode");
    const QStringList zxing{QStringLiteral("--decoder"), QStringLiteral("zxing")};
    QTest::newRow("default") << QStringList() << "plain" << 0;
    QTest::newRow("auto") << QStringList{QStringLiteral("--decoder"), QStringLiteral("auto")} << "plain" << 0;
    QTest::newRow("zbar") << QStringList{QStringLiteral("--decoder"), QStringLiteral("zbar")} << "plain" << 0;
    QTest::newRow("zxing") << zxing << "plain" << 0;
    // The hard picture, a small faint turned code in a camera-like frame, must be read by zxing
    // alone and also by the default decoder.
    QTest::newRow("zxing, hard frame") << zxing << "hard" << 0;
    QTest::newRow("default, hard frame") << QStringList() << "hard" << 0;
    QTest::newRow("default, light on dark") << QStringList() << "dark" << 0;
    // An unknown decoder name is a usage error and gives exit 2.
    QTest::newRow("unknown decoder") << QStringList{QStringLiteral("--decoder"), QStringLiteral("quirc")} << "plain"
                                     << 2;
}

void TestCodeReader::toolScanDecoder()
{
    QFETCH(QStringList, options);
    QFETCH(QString, picture);
    QFETCH(int, exitCode);
    const QString payload = QStringLiteral("1009ZX000000321");
    const QImage code = qrImage(DataCrypto::encipherCode(payload).toLatin1());
    const QString png = m_dir.filePath(QStringLiteral("decoder-%1.png").arg(picture));
    // hard uses the last of SyntheticFrames' hard cases for placement, dark uses a plain
    // camera-like frame that is inverted below, and plain is the bare code image.
    QImage image = picture == QLatin1String("hard")
        ? SyntheticFrames::cameraLike(code, 3, SyntheticFrames::hardCases().last().placement)
        : picture == QLatin1String("dark") ? SyntheticFrames::cameraLike(code, 3)
                                           : code;
    if (picture == QLatin1String("dark"))
        image.invertPixels();
    // Rows sharing a picture kind write the same content to the same file.
    QVERIFY(image.save(png));

    const Run run = runTool(QStringList{QStringLiteral("scan")} + options + QStringList{png});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(run.err, QString());
        // On success the whole stdout is the payload's line and stderr stays empty.
        QCOMPARE(run.out, QStringLiteral("direct-order\t%1\t%1\n").arg(payload));
    } else {
        QCOMPARE(run.out, QString());
        // The usage error must name the decoder it did not recognise.
        QVERIFY(run.err.contains(QStringLiteral("quirc")));
    }
}

void TestCodeReader::toolScanRaw_data()
{
    // Each image is named by what it holds: one code's text, several joined by "|", or "" for a
    // white picture; "?" makes a file that is not an image. `lines` are the expected output lines
    // with IMG1, IMG2 for the images' paths.
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exitCode");
    const QString url = QStringLiteral("https://pay.example.com/q?id=7&shop=12");
    const QString ours = DataCrypto::encipherCode(QStringLiteral("TNHG0002"));
    const QStringList zxing{QStringLiteral("--decoder"), QStringLiteral("zxing")};
    // In raw mode a foreign code is printed as read, prefixed by the image path and a tab, and
    // exits 0.
    QTest::newRow("a foreign code") << QStringList{url} << QStringList() << QStringList{"IMG1\t" + url} << 0;
    QTest::newRow("one of our codes, as it reads")
        << QStringList{ours} << QStringList() << QStringList{"IMG1\t" + ours} << 0;
    // CR, LF, tab and backslash are written as backslash escapes, so each code stays on one output
    // line.
    QTest::newRow("lines, tabs and backslashes")
        << QStringList{QStringLiteral("first line\r\nsecond\tcolumn\nC:\\path\\")} << QStringList()
        << QStringList{QStringLiteral("IMG1\tfirst line\\r\\nsecond\\tcolumn\\nC:\\\\path\\\\")} << 0;
    // Control characters such as ESC and DEL are shown as \x escapes and are not passed to the
    // terminal.
    QTest::newRow("a terminal escape") << QStringList{QStringLiteral("red\x1b[31mtext\x7f")} << QStringList()
                                       << QStringList{QStringLiteral("IMG1\tred\\x1b[31mtext\\x7f")} << 0;
    // This row uses zxing alone for the Chinese text.
    QTest::newRow("Chinese text") << QStringList{QStringLiteral("二维码 测试")} << zxing
                                  << QStringList{QStringLiteral("IMG1\t二维码 测试")} << 0;
    QTest::newRow("two codes in one image")
        << QStringList{url + "|" + ours} << QStringList() << QStringList{"IMG1\t" + url, "IMG1\t" + ours} << 0;
    // An image with no code prints nothing and exits 1.
    QTest::newRow("no code") << QStringList{QString()} << QStringList() << QStringList() << 1;
    QTest::newRow("a code, then no code")
        << QStringList{url, QString()} << QStringList() << QStringList{"IMG1\t" + url} << 1;
    // An unreadable file gives exit 2 even after a readable image printed its line.
    QTest::newRow("not an image") << QStringList{url, QStringLiteral("?")} << QStringList()
                                  << QStringList{"IMG1\t" + url} << 2;
    QTest::newRow("zbar alone") << QStringList{url} << QStringList{QStringLiteral("--decoder"), QStringLiteral("zbar")}
                                << QStringList{"IMG1\t" + url} << 0;
}

void TestCodeReader::toolScanRaw()
{
    QFETCH(QStringList, images);
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QStringList paths;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QString path = m_dir.filePath(QStringLiteral("raw-%1-%2.png").arg(QTest::currentDataTag()).arg(i + 1));
        if (images[i] == QLatin1String("?")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an image\n");
        } else {
            // The codes side by side on one white picture, each with its quiet zone.
            const QStringList texts = images[i].isEmpty() ? QStringList() : images[i].split(u'|');
            // Each code gets a 400-pixel-wide cell; an empty list still makes one 400×400 white
            // picture.
            QImage picture(qMax<qsizetype>(1, texts.size()) * 400, 400, QImage::Format_Grayscale8);
            picture.fill(255);
            QPainter painter(&picture);
            for (qsizetype t = 0; t < texts.size(); ++t)
                painter.drawImage(int(t) * 400, 0, qrImage(texts[t].toUtf8(), 6));
            painter.end();
            QVERIFY(picture.save(path));
        }
        paths.append(path);
    }

    const Run run = runTool(QStringList{QStringLiteral("scan"), QStringLiteral("--raw")} + options + paths);
    QCOMPARE(run.exitCode, exitCode);
    QStringList expected;
    // IMG1 is replaced with the first image's path, because in every row the printed lines come
    // from the first image.
    for (QString line : lines)
        expected.append(line.replace(QLatin1String("IMG1"), paths.first()));
    QStringList got = run.out.split(u'\n', Qt::SkipEmptyParts);
    // Codes of one image come in the order the decoder found them.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    if (exitCode == 0)
        QCOMPARE(run.err, QString());
    else
        QVERIFY(run.err.contains(paths.last()));
}

void TestCodeReader::toolFailedWrites_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutFile");
    QTest::addColumn<QString>("reason");
    const QString encode = QStringLiteral("encode");
    const QString payload = QStringLiteral("1011000012345678");
    const QString png = QStringLiteral("--png");
    // Writes to /dev/full fail with ENOSPC, which makes output errors happen on demand.
    const QString full = QStringLiteral("/dev/full");
    const QString noSpace = QStringLiteral("No space left on device");
    QTest::newRow("PNG on a full device") << QStringList{encode, payload, png, full} << QString() << noSpace;
    // A path inside a folder that does not exist fails when the PNG is opened.
    QTest::newRow("PNG in a missing folder")
        << QStringList{encode, payload, png, m_dir.filePath(QStringLiteral("no-such-folder/code.png"))} << QString()
        << QStringLiteral("No such file or directory");
    // An empty stdoutFile leaves stdout as a pipe; a path redirects it to that file.
    QTest::newRow("QR text to a full device") << QStringList{encode, payload} << full << noSpace;
    QTest::newRow("decoded line to a full device")
        << QStringList{QStringLiteral("decode"), DataCrypto::encipherCode(payload)} << full << noSpace;
    QTest::newRow("help to a full device") << QStringList{QStringLiteral("--help")} << full << noSpace;
}

void TestCodeReader::toolFailedWrites()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutFile);
    QFETCH(QString, reason);
    // Systems without /dev/full skip the test instead of failing it.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const Run run = runTool(args, stdoutFile);
    // A failed write exits 2, and stderr starts with the tool's prefix and ends with the system
    // error text.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("korvane-code: cannot write ")), qPrintable(run.err));
    QVERIFY2(run.err.trimmed().endsWith(reason), qPrintable(run.err));
    // Nothing claims success: no QR text on standard output when the PNG was not written.
    if (stdoutFile.isEmpty())
        QCOMPARE(run.out, QString());
}

void TestCodeReader::toolHelpAndUsage()
{
    const Run help = runTool({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // --help prints each usage line to stdout and exits 0.
    QVERIFY(help.out.contains(QStringLiteral("korvane-code encode PAYLOAD [--png FILE]")));
    QVERIFY(help.out.contains(QStringLiteral("korvane-code scan [--decoder auto|zbar|zxing] IMAGE...")));
    QVERIFY(help.out.contains(QStringLiteral("korvane-code scan --raw [--decoder auto|zbar|zxing] IMAGE...")));

    // Each argument list is incomplete or wrong: no command, an unknown command, a missing or
    // empty payload, --png without a file, --decoder without a name, or scan without an image.
    for (const QStringList& args :
         {QStringList(), QStringList{QStringLiteral("frobnicate")}, QStringList{QStringLiteral("encode")},
          QStringList{QStringLiteral("encode"), QString()},
          QStringList{QStringLiteral("encode"), QStringLiteral("x"), QStringLiteral("--png")},
          QStringList{QStringLiteral("decode")}, QStringList{QStringLiteral("scan")},
          QStringList{QStringLiteral("scan"), QStringLiteral("--decoder")},
          QStringList{QStringLiteral("scan"), QStringLiteral("--decoder"), QStringLiteral("zbar")},
          QStringList{QStringLiteral("scan"), QStringLiteral("--raw")}}) {
        const Run run = runTool(args);
        // Every usage error exits 2 with nothing on stdout.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
    }
}

// Creates a QCoreApplication without a GUI and runs every test slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCodeReader)
#include "test_codereader.moc"
