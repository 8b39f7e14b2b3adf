// What our decoding core adds to zbar: FrameDecoder on the zbar backend, called as the camera's
// decode worker calls it (video mode, the frame's bytes and stride), against a bare
// zbar::ImageScanner set up the same way (scan density 3 on both axes, default symbologies, the
// inter-image cache on) scanning the same bytes. A ratio near 1 means the wrapper costs nothing.
//
// Frames as in bench_decoders: random noise around the code, a camera-like counter, a flat wall.

#include "DataCrypto.h"
#include "FrameDecoder.h"
#include "SyntheticFrames.h"
#include "tools/QrImage.h"

#include <benchmark/benchmark.h>

#include <zbar.h>

#include <string>

namespace {

enum class Scene { Noise, Camera, Flat };

// A packed 8-bit grey frame, as the camera hands it over.
struct Frame {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

Frame frameOf(Scene scene)
{
    const QImage code = qrImage(DataCrypto::encipherCode(QStringLiteral("1011000012345678")).toLatin1());
    QImage image;
    switch (scene) {
    case Scene::Noise:
        image = SyntheticFrames::noisy(code, QPoint(493, 187), 7);
        break;
    case Scene::Camera:
        image = SyntheticFrames::cameraLike(code, 7);
        break;
    case Scene::Flat:
        image = SyntheticFrames::flat(128);
        break;
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    Frame frame;
    frame.width = image.width();
    frame.height = image.height();
    for (int row = 0; row < image.height(); ++row)
        frame.bytes.append(reinterpret_cast<const char*>(image.constScanLine(row)), image.width());
    return frame;
}

void BM_FrameDecoder(benchmark::State& state, Scene scene)
{
    const Frame frame = frameOf(scene);
    FrameDecoder decoder(FrameDecoder::Mode::Video, FrameDecoder::Backend::Zbar);
    qsizetype symbols = 0;
    for (auto _ : state) {
        const QList<DecodedSymbol> found = decoder.decode(frame.bytes, frame.width, frame.height, frame.width);
        symbols += found.size();
        benchmark::DoNotOptimize(found);
    }
    benchmark::DoNotOptimize(symbols);
}

void BM_ZbarDirect(benchmark::State& state, Scene scene)
{
    const Frame frame = frameOf(scene);
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, 3);
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, 3);
    scanner.enable_cache(true);
    size_t symbols = 0;
    for (auto _ : state) {
        zbar::Image image(unsigned(frame.width), unsigned(frame.height), "Y800", frame.bytes.constData(),
                          static_cast<unsigned long>(frame.bytes.size()));
        if (scanner.scan(image) > 0) {
            for (zbar::Image::SymbolIterator symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol) {
                std::string data = symbol->get_data();
                benchmark::DoNotOptimize(data);
                ++symbols;
            }
        }
    }
    benchmark::DoNotOptimize(symbols);
}

}   // namespace

BENCHMARK_CAPTURE(BM_FrameDecoder, Noise, Scene::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZbarDirect, Noise, Scene::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameDecoder, Camera, Scene::Camera)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZbarDirect, Camera, Scene::Camera)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameDecoder, Flat, Scene::Flat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZbarDirect, Flat, Scene::Flat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
