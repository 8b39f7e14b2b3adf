// What the camera code reader costs the UI thread per frame, against what the decoder costs its
// own thread. A camera delivers a frame every 33 ms; the UI thread's share (taking the luminance,
// handing it to the worker, drawing the picture) must stay a small part of that, whatever zbar
// takes on the worker.
//
// BM_ReaderViewAt30fps runs the whole reader (view shown, NV12 frames at 30 per second, real
// decoding) and reports the longest time the event loop went without turning ("max_stall_ms").

#include "CapturedFrame.h"
#include "DecodeWorker.h"
#include "FrameDecoder.h"
#include "FramePicture.h"
#include "LumaPlane.h"
#include "SyntheticFrameSource.h"
#include "ZBarReaderView.h"
#include "tools/QrImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include "QtBenchmarkMain.h"

namespace {

const QSize kFrameSize(1280, 720);
const QSize kViewSize(320, 455);

// A noisy 1280x720 grey picture with a code in it: the hard case for zbar.
QImage noisyPicture()
{
    QRandomGenerator random(7);
    QImage frame(kFrameSize, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    const QImage code = qrImage("1011000012345678-KORVANE-BENCH");
    QPainter painter(&frame);
    painter.drawImage(480, 200, code);
    return frame;
}

const QVideoFrame& cameraFrame(QVideoFrameFormat::PixelFormat format)
{
    static QMap<int, QVideoFrame> frames;
    if (!frames.contains(format))
        frames.insert(format, SyntheticFrameSource::videoFrame(noisyPicture(), format));
    return frames[format];
}

// The UI thread's part of each camera frame: luminance out of the frame, into the worker's slot.
// The worker decodes meanwhile and drops what it cannot follow.
void BM_MainThreadPerFrame(benchmark::State& state, QVideoFrameFormat::PixelFormat format)
{
    const QVideoFrame& frame = cameraFrame(format);
    DecodeWorker worker;
    for (auto _ : state) {
        const CapturedFrame captured = CapturedFrame::fromVideoFrame(frame);
        worker.submitFrame(captured.luma);
    }
    state.counters["decoded"] = double(worker.decodedFrames());
    state.counters["dropped"] = double(worker.droppedFrames());
}
BENCHMARK_CAPTURE(BM_MainThreadPerFrame, NV12, QVideoFrameFormat::Format_NV12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MainThreadPerFrame, YUYV, QVideoFrameFormat::Format_YUYV)->Unit(benchmark::kMicrosecond);

// The worker's part of each frame: zbar over the luminance, video mode.
void BM_DecodeOnWorker(benchmark::State& state)
{
    const QImage luma = LumaPlane::fromVideoFrame(cameraFrame(QVideoFrameFormat::Format_NV12));
    FrameDecoder decoder(FrameDecoder::Mode::Video);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.decode(luma));
}
BENCHMARK(BM_DecodeOnWorker)->Unit(benchmark::kMillisecond);

// Drawing a new frame: the part in view sampled to the view's pixels (1x and 2x screens)...
void BM_PictureRender(benchmark::State& state)
{
    const QVideoFrame& frame = cameraFrame(QVideoFrameFormat::Format_NV12);
    const QSize pixels = kViewSize * int(state.range(0));
    const QRect source = FramePicture::aspectFillSource(kFrameSize, kViewSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(FramePicture::render(frame, source, pixels));
}
BENCHMARK(BM_PictureRender)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// ...against converting the whole frame with Qt (what the picture would cost without it).
void BM_QtWholeFrameConversion(benchmark::State& state)
{
    const QImage picture = noisyPicture();
    for (auto _ : state) {
        state.PauseTiming();
        // A new frame each time: Qt keeps the image of a frame it has converted once.
        const QVideoFrame frame = SyntheticFrameSource::videoFrame(picture, QVideoFrameFormat::Format_NV12);
        state.ResumeTiming();
        benchmark::DoNotOptimize(frame.toImage());
    }
}
BENCHMARK(BM_QtWholeFrameConversion)->Unit(benchmark::kMillisecond);

// The whole reader for two seconds: a shown view, NV12 frames at 30 per second, real decoding.
// A 1 ms timer on the UI thread measures how long the event loop is ever held.
void BM_ReaderViewAt30fps(benchmark::State& state)
{
    for (auto _ : state) {
        ZBarReaderView view;
        view.resize(kViewSize);
        view.show();
        auto* source = new SyntheticFrameSource({noisyPicture()}, 30);
        source->setPixelFormat(QVideoFrameFormat::Format_NV12);
        view.setFrameSource(source);

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 maxStallNs = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxStallNs = qMax(maxStallNs, now - last);
            last = now;
        });
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        clock.start();
        probe.start();
        view.start();
        loop.exec();
        view.stop();

        state.counters["max_stall_ms"] = double(maxStallNs) / 1e6;
        state.counters["frames"] = double(source->framesDelivered());
        state.counters["decoded"] = double(view.decodedFrames());
        state.counters["dropped"] = double(view.droppedFrames());
    }
}
BENCHMARK(BM_ReaderViewAt30fps)->Iterations(1)->Unit(benchmark::kSecond);

}   // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
