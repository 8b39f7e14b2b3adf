// zbar against ZXing-cpp on the same 1280x720 grey frames: the time each takes per frame and the
// share of frames in which it found the code (counter "found", 0 to 1). BM_Camera: the camera's
// decoder frame after frame (video mode), zbar alone against the default (auto: zbar and ZXing-cpp,
// and ZXing on the inverse of every other frame in which neither read anything; ZXing leaves out
// frames with no 8x8 block spanning more than 24 grey levels, such as the flat one).
//
// noise:  full-range random noise around the code, the costly case for zbar's scan lines;
// camera: a counter under a lamp, the code square on with 8-pixel modules;
// flat:   one grey level and no code (the camera pointed at a wall: the floor of the cost);
// empty:  the counter with no code in view (what the camera sees most of the time);
// hard:   small modules, low contrast and turned codes (SyntheticFrames::hardCases), in turn.
//
// Decoders run as still images, so a code read in every frame counts in every frame; the video
// cache only filters what is read and costs nothing that shows here.

#include "DataCrypto.h"
#include "FrameDecoder.h"
#include "SyntheticFrames.h"
#include "tools/QrImage.h"

#include <benchmark/benchmark.h>

namespace {

enum class Scene { Noise, Camera, Flat, Empty, Hard };

const QString& payload()
{
    static const QString text = QStringLiteral("1011000012345678");
    return text;
}

QList<QImage> framesOf(Scene scene)
{
    const QImage code = qrImage(DataCrypto::encipherCode(payload()).toLatin1());
    QList<QImage> frames;
    switch (scene) {
    case Scene::Noise:
        frames.append(SyntheticFrames::noisy(code, QPoint(493, 187), 7));
        break;
    case Scene::Camera:
        frames.append(SyntheticFrames::cameraLike(code, 7));
        break;
    case Scene::Flat:
        frames.append(SyntheticFrames::flat(128));
        break;
    case Scene::Empty:
        frames.append(SyntheticFrames::cameraLike(QImage(), 7));
        break;
    case Scene::Hard:
        for (const SyntheticFrames::HardCase& hard : SyntheticFrames::hardCases())
            frames.append(SyntheticFrames::cameraLike(code, 7, hard.placement));
        break;
    }
    return frames;
}

void BM_Decode(benchmark::State& state, FrameDecoder::Backend backend, Scene scene)
{
    const QList<QImage> frames = framesOf(scene);
    FrameDecoder decoder(FrameDecoder::Mode::Still, backend);
    qsizetype next = 0;
    double found = 0;
    for (auto _ : state) {
        const QList<DecodedSymbol> symbols = decoder.decode(frames[next]);
        next = (next + 1) % frames.size();
        for (const DecodedSymbol& symbol : symbols) {
            if (DataCrypto::decipherCode(symbol.data) == payload()) {
                ++found;
                break;
            }
        }
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

void BM_Camera(benchmark::State& state, FrameDecoder::Backend backend, Scene scene)
{
    const QList<QImage> frames = framesOf(scene);
    FrameDecoder decoder(FrameDecoder::Mode::Video, backend);
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode(frames[next]));
        next = (next + 1) % frames.size();
    }
}

// One benchmark of `function` (BM_Camera or BM_Decode) for a backend on a scene, named "Backend_Scene".
#define KORVANE_BACKEND_BENCH(function, backend, scene)                                                                \
    BENCHMARK_CAPTURE(function, backend##_##scene, FrameDecoder::Backend::backend, Scene::scene)                       \
        ->Unit(benchmark::kMillisecond)
#define KORVANE_CAMERA_BENCH(backend, scene) KORVANE_BACKEND_BENCH(BM_Camera, backend, scene)
#define KORVANE_DECODER_BENCH(backend, scene) KORVANE_BACKEND_BENCH(BM_Decode, backend, scene)

KORVANE_CAMERA_BENCH(Zbar, Camera);
KORVANE_CAMERA_BENCH(Auto, Camera);
KORVANE_CAMERA_BENCH(Zbar, Noise);
KORVANE_CAMERA_BENCH(Auto, Noise);
KORVANE_CAMERA_BENCH(Zbar, Empty);
KORVANE_CAMERA_BENCH(Auto, Empty);
KORVANE_CAMERA_BENCH(Zbar, Flat);
KORVANE_CAMERA_BENCH(Auto, Flat);

KORVANE_DECODER_BENCH(Zbar, Noise);
KORVANE_DECODER_BENCH(Zxing, Noise);
KORVANE_DECODER_BENCH(Zbar, Camera);
KORVANE_DECODER_BENCH(Zxing, Camera);
KORVANE_DECODER_BENCH(Zbar, Flat);
KORVANE_DECODER_BENCH(Zxing, Flat);
// Six frames in turn: whole rounds, so the found share is the share of the six cases read.
KORVANE_DECODER_BENCH(Zbar, Hard)->Iterations(6 * 4);
KORVANE_DECODER_BENCH(Zxing, Hard)->Iterations(6 * 20);

}   // namespace

BENCHMARK_MAIN();
