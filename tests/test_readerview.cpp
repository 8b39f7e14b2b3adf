// The camera code reader view: fed by real frame sources, decoded by the real worker, shown under
// the offscreen platform.

#include "CameraFrameSource.h"
#include "FramePicture.h"
#include "HandBuiltFrames.h"
#include "ImageFileFrameSource.h"
#include "SyntheticFrameSource.h"
#include "UiHarness.h"
#include "ZBarReaderView.h"
#include "tools/QrImage.h"

#include <QApplication>
#include <QDir>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

constexpr int kTimeout = 30000;
const QSize kViewSize(320, 455);   // the scan tab's area between the bars

// A picture as a camera would see a code held over a counter: a wooden-brown gradient with a
// little sensor noise, and the code on its white card in the middle.
QImage cameraPicture(const QByteArray& text, QSize size = QSize(640, 480))
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int shade = 40 * x / size.width() + int(random.bounded(10));
            line[x] = qRgb(120 + shade, 80 + shade / 2, 50 + shade / 3);
        }
    }
    const QImage code = qrImage(text, 5);
    QPainter painter(&picture);
    painter.drawImage((size.width() - code.width()) / 2, (size.height() - code.height()) / 2, code);
    painter.end();
    return picture;
}

class RecordingDelegate
    : public QObject
    , public ZBarReaderViewDelegate {
public:
    struct Call {
        QList<DecodedSymbol> symbols;
        QImage image;
        QThread* thread = nullptr;
    };

    void readerViewDidReadSymbols(ZBarReaderView* view, const QList<DecodedSymbol>& symbols,
                                  const QImage& image) override
    {
        calls.append({symbols, image, QThread::currentThread()});
        if (onRead)
            onRead(view);
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Call& call : calls)
            result.append(call.symbols.isEmpty() ? QString() : call.symbols.first().data);
        return result;
    }

    QList<Call> calls;
    std::function<void(ZBarReaderView*)> onRead;
};

// The picture with every colour turned over: light modules on a dark ground, as a phone in dark
// mode shows a code.
QImage inverted(QImage picture)
{
    picture.invertPixels();
    return picture;
}

// A reader view of the scan tab's size, shown, fed by a synthetic camera that films `text` (light
// on dark with `lightOnDark`), and reporting to a recording delegate.
struct ShownReader {
    explicit ShownReader(const QByteArray& text = "KORVANE-READER",
                         QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_Invalid,
                         int framesPerSecond = 30, QSize frameSize = QSize(640, 480), bool lightOnDark = false)
        : source(new SyntheticFrameSource(
            {lightOnDark ? inverted(cameraPicture(text, frameSize)) : cameraPicture(text, frameSize)}, framesPerSecond))
    {
        view.resize(kViewSize);
        view.show();
        formatTaken = source->setPixelFormat(format);
        view.setFrameSource(source);
        view.setReaderDelegate(&delegate);
    }

    RecordingDelegate delegate;   // outlives the view, which holds it only weakly anyway
    ZBarReaderView view;
    SyntheticFrameSource* source;   // owned by the view
    bool formatTaken = false;
};

bool noCameraHere()
{
    return QMediaDevices::videoInputs().isEmpty();
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool isOutlineGreen(QRgb c)
{
    return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 150;
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

}   // namespace

class TestReaderView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readsCodeOnceOnMainThread_data();
    void readsCodeOnceOnMainThread();
    void stopPreventsLateCalls_data();
    void stopPreventsLateCalls();
    void startStopRepeatedly();
    void delegateGone_data();
    void delegateGone();
    void imageFileSource();
    void tracksSymbols_data();
    void tracksSymbols();

    void noCameraNotice();
    void cameraFailureShowsNotice();
    void pictureScreenshot();

    void framePicture_data();
    void framePicture();
    void aspectFillSource_data();
    void aspectFillSource();
    void framePictureCrop();

private:
    QTemporaryDir m_dir;
    QImage m_noticeShot;
};

void TestReaderView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir().mkpath(harness::screenshotPath(QString()));
}

void TestReaderView::readsCodeOnceOnMainThread_data()
{
    using F = QVideoFrameFormat;
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("lightOnDark");
    QTest::newRow("images") << int(F::Format_Invalid) << false;
    QTest::newRow("NV12 camera frames") << int(F::Format_NV12) << false;
    QTest::newRow("YUYV camera frames") << int(F::Format_YUYV) << false;
    QTest::newRow("NV12 camera frames, light on dark") << int(F::Format_NV12) << true;
}

void TestReaderView::readsCodeOnceOnMainThread()
{
    QFETCH(int, format);
    QFETCH(bool, lightOnDark);
    ShownReader reader("KORVANE-READER", QVideoFrameFormat::PixelFormat(format), 30, QSize(640, 480), lightOnDark);
    QVERIFY(reader.formatTaken);
    ZBarReaderView& view = reader.view;
    RecordingDelegate& delegate = reader.delegate;
    QCOMPARE(view.readerDelegate(), &delegate);

    view.start();
    QVERIFY(view.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), 1, kTimeout);
    const RecordingDelegate::Call& call = delegate.calls.first();
    QCOMPARE(call.thread, qApp->thread());
    QCOMPARE(call.symbols.size(), 1);
    QCOMPARE(call.symbols.first().type, QStringLiteral("QR-Code"));
    QCOMPARE(call.symbols.first().data, QStringLiteral("KORVANE-READER"));
    QCOMPARE(call.image.size(), QSize(640, 480));
    QCOMPARE(call.image.format(), QImage::Format_Grayscale8);

    // Still in view for many more decoded frames: not reported again.
    const quint64 decoded = view.decodedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(view.decodedFrames() >= decoded + 15, kTimeout);
    QCOMPARE(delegate.calls.size(), 1);

    // A restart forgets it: the same code, still in view, is reported again.
    view.stop();
    QVERIFY(!view.isRunning());
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), 2, kTimeout);
    QCOMPARE(delegate.calls.last().symbols.first().data, QStringLiteral("KORVANE-READER"));
}

void TestReaderView::stopPreventsLateCalls_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("restart");
    // The code needs a couple of frames to be confirmed, so stopping early catches results on
    // their way: being decoded, waiting in the slot, or queued for the main thread.
    for (const int frames : {1, 2, 3, 4, 6, 10}) {
        QTest::addRow("stopped after %d frames", frames) << frames << false;
        QTest::addRow("stopped after %d frames and started again", frames) << frames << true;
    }
}

void TestReaderView::stopPreventsLateCalls()
{
    QFETCH(int, stopAfter);
    QFETCH(bool, restart);
    // Fast, so frames pile up behind the decoder.
    ShownReader reader("BEFORE-STOP", QVideoFrameFormat::Format_Invalid, 250);
    ZBarReaderView& view = reader.view;
    RecordingDelegate& delegate = reader.delegate;
    SyntheticFrameSource* source = reader.source;

    bool stopped = false;
    QStringList lateTexts;
    delegate.onRead = [&](ZBarReaderView*) {
        if (stopped)
            lateTexts.append(delegate.calls.last().symbols.first().data);
    };
    int seen = 0;
    quint64 handedOver = 0;
    // Connected after the view, so the frame that triggers the stop has been handed to the worker.
    connect(source, &FrameSource::frameCaptured, this, [&] {
        if (stopped)
            return;
        ++handedOver;
        if (++seen < stopAfter)
            return;
        stopped = true;
        view.stop();
        if (restart) {
            // A different code from here on: any BEFORE-STOP read now is a late one.
            source->setImages({cameraPicture("AFTER-RESTART")});
            view.start();
        }
    });

    view.start();
    QTRY_VERIFY_WITH_TIMEOUT(stopped, kTimeout);
    if (restart) {
        QTRY_VERIFY_WITH_TIMEOUT(delegate.texts().contains(QStringLiteral("AFTER-RESTART")), kTimeout);
        QVERIFY2(!lateTexts.contains(QStringLiteral("BEFORE-STOP")), qPrintable(lateTexts.join(u',')));
    } else {
        // Every frame handed over is decoded or dropped, and the results have had time to come back.
        QTRY_COMPARE_WITH_TIMEOUT(view.decodedFrames() + view.droppedFrames(), handedOver, kTimeout);
        QTest::qWait(100);
        QVERIFY2(lateTexts.isEmpty(), qPrintable(lateTexts.join(u',')));
        QVERIFY(!source->isActive());
    }
}

void TestReaderView::startStopRepeatedly()
{
    ShownReader reader("KORVANE-READER", QVideoFrameFormat::Format_NV12);
    ZBarReaderView& view = reader.view;
    RecordingDelegate& delegate = reader.delegate;
    SyntheticFrameSource* source = reader.source;
    delegate.onRead = [&](ZBarReaderView* running) { QVERIFY(running->isRunning()); };

    // As a screen would: appearing, disappearing, a read stopping it, a resume starting it,
    // many times over and out of order, with the event loop turning in between.
    for (int i = 0; i < 300; ++i) {
        view.start();
        if (i % 3 == 0)
            view.start();
        QCoreApplication::processEvents();
        view.stop();
        if (i % 5 == 0)
            view.stop();
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(!view.isRunning());
    QVERIFY(!source->isActive());

    // Still reads, once.
    const int before = int(delegate.calls.size());
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), before + 1, kTimeout);
    QCOMPARE(delegate.calls.last().symbols.first().data, QStringLiteral("KORVANE-READER"));
}

void TestReaderView::delegateGone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted before the read") << "before";
    QTest::newRow("deleted while frames are on their way") << "in flight";
    QTest::newRow("deletes the view when called") << "deletes view";
    QTest::newRow("an object that is no delegate") << "not a delegate";
}

void TestReaderView::delegateGone()
{
    QFETCH(QString, how);
    QPointer<ZBarReaderView> view = new ZBarReaderView;
    view->resize(kViewSize);
    view->show();
    auto* source = new SyntheticFrameSource({cameraPicture("KORVANE-READER")}, 60);
    view->setFrameSource(source);
    QPointer<RecordingDelegate> delegate = new RecordingDelegate;
    QObject plainObject;
    view->setReaderDelegate(how == QLatin1String("not a delegate") ? &plainObject : static_cast<QObject*>(delegate));

    int frames = 0;
    connect(source, &FrameSource::frameCaptured, this, [&] {
        if (++frames == 2 && how == QLatin1String("in flight"))
            delete delegate;
    });
    if (how == QLatin1String("before"))
        delete delegate;
    if (how == QLatin1String("deletes view"))
        delegate->onRead = [](ZBarReaderView* reader) { delete reader; };

    view->start();
    if (how == QLatin1String("deletes view")) {
        QTRY_VERIFY_WITH_TIMEOUT(!view, kTimeout);
        QCOMPARE(delegate->calls.size(), 1);
        QTest::qWait(100);   // results and frames still queued find nothing to touch
        delete delegate;
        return;
    }
    // Reads happen (the code is confirmed within a few frames) and reach no one.
    QTRY_VERIFY_WITH_TIMEOUT(view->decodedFrames() >= 10, kTimeout);
    if (how == QLatin1String("not a delegate"))
        QCOMPARE(delegate->calls.size(), 0);
    else
        QCOMPARE(view->readerDelegate(), nullptr);
    view->stop();
    delete view;
    delete delegate;
}

void TestReaderView::imageFileSource()
{
    // A PNG made by korvane-code, as a kiosk without camera would be given.
    const QString png = m_dir.filePath(QStringLiteral("code.png"));
    QProcess tool;
    tool.start(QStringLiteral(KORVANE_CODE_EXE),
               {QStringLiteral("encode"), QStringLiteral("TNHG0001"), QStringLiteral("--png"), png});
    QVERIFY(tool.waitForFinished(kTimeout));
    QCOMPARE(tool.exitCode(), 0);
    const QString qrText = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString blankPng = m_dir.filePath(QStringLiteral("blank.png"));
    QVERIFY(blank.save(blankPng));

    ZBarReaderView view;
    view.resize(kViewSize);
    view.show();
    RecordingDelegate delegate;
    view.setReaderDelegate(&delegate);
    QSignalSpy imageRead(&view, &ZBarReaderView::imageRead);
    view.setFrameSource(new ImageFileFrameSource(png));
    QVERIFY(view.cameraAvailable());
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(imageRead.size(), 1, kTimeout);
    QCOMPARE(imageRead.first().first().toBool(), true);
    QCOMPARE(delegate.texts(), QStringList{qrText});
    QCOMPARE(delegate.calls.first().thread, qApp->thread());

    // A picture without a code, given while running: said so, and nobody is called.
    view.setFrameSource(new ImageFileFrameSource(blankPng));
    QTRY_COMPARE_WITH_TIMEOUT(imageRead.size(), 2, kTimeout);
    QCOMPARE(imageRead.last().first().toBool(), false);
    QCOMPARE(delegate.calls.size(), 1);
}

void TestReaderView::tracksSymbols_data()
{
    QTest::addColumn<bool>("tracks");
    QTest::newRow("tracking off") << false;
    QTest::newRow("tracking on") << true;
}

void TestReaderView::tracksSymbols()
{
    QFETCH(bool, tracks);
    ShownReader reader;
    ZBarReaderView& view = reader.view;
    RecordingDelegate& delegate = reader.delegate;
    view.setTracksSymbols(tracks);
    QCOMPARE(view.tracksSymbols(), tracks);
    QImage shot;
    delegate.onRead = [&](ZBarReaderView* shown) {
        shown->repaint();
        shot = shown->grab().toImage();
    };
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), 1, kTimeout);
    // The outline lies around the code, which is in the middle of the picture.
    const int green = countPixels(shot, isOutlineGreen);
    if (!tracks) {
        QCOMPARE(green, 0);
        return;
    }
    QVERIFY2(green > 100, qPrintable(QString::number(green)));
    const QRect middle(kViewSize.width() / 4, kViewSize.height() / 4, kViewSize.width() / 2, kViewSize.height() / 2);
    QCOMPARE(countPixels(shot.copy(middle), isOutlineGreen), green);
    QVERIFY(shot.save(harness::screenshotPath(QStringLiteral("reader-tracking.png"))));
}

void TestReaderView::noCameraNotice()
{
    if (!noCameraHere())
        QSKIP("this machine has a camera");
    ZBarReaderView view;
    view.resize(kViewSize);
    view.show();
    QVERIFY(!view.cameraAvailable());
    QVERIFY(!view.hasCamera());
    auto* camera = qobject_cast<CameraFrameSource*>(view.frameSource());
    QVERIFY(camera);
    QVERIFY(!camera->hasTorch());
    view.setTorchMode(ZBarReaderView::TorchMode::On);
    QCOMPARE(view.torchMode(), ZBarReaderView::TorchMode::On);
    QCOMPARE(camera->torchMode(), QCamera::TorchOn);

    QSignalSpy availability(&view, &ZBarReaderView::cameraAvailableChanged);
    RecordingDelegate delegate;
    view.setReaderDelegate(&delegate);
    for (int i = 0; i < 100; ++i) {
        view.start();
        QVERIFY(view.isRunning());
        QCoreApplication::processEvents();
        view.stop();
    }
    view.start();
    QTest::qWait(100);
    QCOMPARE(view.decodedFrames(), quint64(0));
    QCOMPARE(delegate.calls.size(), 0);
    QCOMPARE(camera->openCount(), 0);
    QVERIFY(!camera->isCameraOpen());
    QCOMPARE(availability.size(), 0);

    // The notice where the picture would be: white title text on dark grey, in the middle.
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(harness::screenshotPath(QStringLiteral("reader-no-camera.png"))));
    QCOMPARE(shot.pixel(2, 2), qRgb(38, 38, 38));
    const QImage titleBand = shot.copy(0, kViewSize.height() / 2 - 14, kViewSize.width(), 24);
    const int white = countPixels(titleBand, [](QRgb c) { return qGray(c) > 230; });
    QVERIFY2(white > 40, qPrintable(QString::number(white)));
    const QImage hintBand = shot.copy(0, kViewSize.height() / 2 + 14, kViewSize.width(), 24);
    QVERIFY(countPixels(hintBand, [](QRgb c) { return qGray(c) > 150; }) > 30);
    m_noticeShot = shot;
}

void TestReaderView::cameraFailureShowsNotice()
{
    ShownReader reader("KORVANE-READER", QVideoFrameFormat::Format_NV12);
    ZBarReaderView& view = reader.view;
    RecordingDelegate& delegate = reader.delegate;
    SyntheticFrameSource* source = reader.source;
    QSignalSpy availability(&view, &ZBarReaderView::cameraAvailableChanged);
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), 1, kTimeout);
    const QImage picture = view.grab().toImage();

    // The camera fails while running.
    source->setAvailable(false);
    QCOMPARE(availability.size(), 1);
    QCOMPARE(availability.first().first().toBool(), false);
    QVERIFY(!view.cameraAvailable());
    const QImage failed = view.grab().toImage();
    QVERIFY(failed != picture);
    // The same notice as a machine without a camera.
    ZBarReaderView other;
    other.resize(kViewSize);
    auto* dead = new SyntheticFrameSource;
    dead->setAvailable(false);
    other.setFrameSource(dead);
    QCOMPARE(failed, other.grab().toImage());
    if (!m_noticeShot.isNull())
        QCOMPARE(failed, m_noticeShot);

    // Everything else keeps working.
    for (int i = 0; i < 20; ++i) {
        view.stop();
        view.start();
    }
    source->setAvailable(true);
    QCOMPARE(availability.size(), 2);
    QCOMPARE(availability.last().first().toBool(), true);
    view.stop();
    view.start();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.calls.size(), 2, kTimeout);
    QTRY_VERIFY(view.grab().toImage() != failed);
}

void TestReaderView::pictureScreenshot()
{
    // The camera's path all the way: NV12 frames, luminance to the worker, picture sampled to the view.
    ShownReader reader("KORVANE-READER", QVideoFrameFormat::Format_NV12, 30, QSize(1280, 720));
    ZBarReaderView& view = reader.view;
    view.start();
    QTRY_VERIFY_WITH_TIMEOUT(view.decodedFrames() >= 2, kTimeout);
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(harness::screenshotPath(QStringLiteral("reader-picture.png"))));
    // The 16:9 frame fills the taller view: the middle of the frame (the code's white card) is
    // in the middle of the view, the desk's brown at its sides.
    const QRgb desk = shot.pixel(3, 3);
    QVERIFY2(qRed(desk) > qGreen(desk) + 20 && qGreen(desk) > qBlue(desk), qPrintable(rgbText(desk)));
    const QImage middle = shot.copy(kViewSize.width() / 2 - 40, kViewSize.height() / 2 - 40, 80, 80);
    QVERIFY(countPixels(middle, [](QRgb c) { return qGray(c) < 50; }) > 500);
    QVERIFY(countPixels(middle, [](QRgb c) { return qGray(c) > 200; }) > 500);
}

void TestReaderView::framePicture_data()
{
    using F = QVideoFrameFormat;
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("range");
    // (Qt 6.4 makes YUV422P frames with chroma rows too short to hold the picture; they are refused.)
    // P010 has no path of its own and goes through Qt's conversion.
    const QList<F::PixelFormat> formats{F::Format_NV12,     F::Format_NV21,     F::Format_YUV420P,  F::Format_YV12,
                                        F::Format_YUYV,     F::Format_UYVY,     F::Format_AYUV,     F::Format_Y8,
                                        F::Format_ARGB8888, F::Format_BGRA8888, F::Format_XBGR8888, F::Format_RGBA8888,
                                        F::Format_P010};
    for (const F::PixelFormat format : formats)
        QTest::addRow("%s", qPrintable(F::pixelFormatToString(format))) << int(format) << int(F::ColorRange_Unknown);
    QTest::newRow("NV12 full range") << int(F::Format_NV12) << int(F::ColorRange_Full);
    QTest::newRow("YUYV full range") << int(F::Format_YUYV) << int(F::ColorRange_Full);
}

void TestReaderView::framePicture()
{
    QFETCH(int, format);
    QFETCH(int, range);
    using F = QVideoFrameFormat;
    const auto pixelFormat = F::PixelFormat(format);
    const bool full = range == F::ColorRange_Full;
    const bool grey = pixelFormat == F::Format_Y8;
    // Left half red, right half blue; the YCbCr values are the standard ones for each range.
    const frames::Yuv red = full ? frames::Yuv{76, 85, 255} : frames::Yuv{81, 90, 240};
    const frames::Yuv blue = full ? frames::Yuv{29, 255, 107} : frames::Yuv{41, 240, 110};
    const frames::Yuv dark{60, 128, 128};
    const frames::Yuv light{200, 128, 128};
    const int width = 64;
    const int height = 48;
    const QVideoFrame frame = frames::video(
        pixelFormat, width, height,
        [&](int x, int) { return grey ? (x < width / 2 ? dark : light) : (x < width / 2 ? red : blue); },
        [&](int x, int) { return x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }, F::ColorRange(range));
    QVERIFY(frame.isValid());

    const QImage picture = FramePicture::render(frame, QRect(0, 0, width, height), QSize(32, 24));
    QCOMPARE(picture.size(), QSize(32, 24));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    const QRgb left = grey ? qRgb(60, 60, 60) : qRgb(255, 0, 0);
    const QRgb right = grey ? qRgb(200, 200, 200) : qRgb(0, 0, 255);
    for (const QPoint at : {QPoint(4, 4), QPoint(12, 20), QPoint(20, 4), QPoint(28, 20)}) {
        const QRgb expected = at.x() < 16 ? left : right;
        const QRgb actual = picture.pixel(at);
        // Y8 is taken as grey, without a video-range stretch.
        QVERIFY2(near(actual, expected, 6),
                 qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(rgbText(actual), rgbText(expected))));
    }
    QCOMPARE(FramePicture::rendersDirectly(pixelFormat), pixelFormat != F::Format_P010);
}

void TestReaderView::aspectFillSource_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("source");
    QTest::newRow("720p landscape into the phone view")
        << QSize(1280, 720) << QSize(320, 455) << QRect(387, 0, 506, 720);
    QTest::newRow("same shape") << QSize(640, 480) << QSize(320, 240) << QRect(0, 0, 640, 480);
    QTest::newRow("portrait frame into a wide view") << QSize(480, 640) << QSize(400, 200) << QRect(0, 200, 480, 240);
    QTest::newRow("no view") << QSize(640, 480) << QSize(0, 240) << QRect();
    QTest::newRow("no frame") << QSize() << QSize(320, 455) << QRect();
}

void TestReaderView::aspectFillSource()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, view);
    QFETCH(QRect, source);
    QCOMPARE(FramePicture::aspectFillSource(frame, view), source);
}

void TestReaderView::framePictureCrop()
{
    // Only the part in view is sampled: the right half of a red|blue frame is all blue.
    const QVideoFrame frame = frames::video(QVideoFrameFormat::Format_NV12, 64, 48,
                                            [](int x, int) {
                                                return x < 32 ? frames::Yuv{81, 90, 240} : frames::Yuv{41, 240, 110};
                                            },
                                            {});
    const QImage right = FramePicture::render(frame, QRect(32, 0, 32, 48), QSize(20, 30));
    QCOMPARE(right.size(), QSize(20, 30));
    QCOMPARE(countPixels(right, [](QRgb c) { return near(c, qRgb(0, 0, 255), 6); }), 20 * 30);
    // A source partly outside the frame is cut to it; wholly outside gives nothing.
    QCOMPARE(countPixels(FramePicture::render(frame, QRect(40, 0, 100, 48), QSize(10, 10)),
                         [](QRgb c) { return near(c, qRgb(0, 0, 255), 6); }),
             100);
    QVERIFY(FramePicture::render(frame, QRect(100, 100, 10, 10), QSize(10, 10)).isNull());
    QVERIFY(FramePicture::render(frame, QRect(0, 0, 64, 48), QSize()).isNull());
    QVERIFY(FramePicture::render(QVideoFrame(), QRect(0, 0, 64, 48), QSize(10, 10)).isNull());
}

QTEST_MAIN(TestReaderView)
#include "test_readerview.moc"
