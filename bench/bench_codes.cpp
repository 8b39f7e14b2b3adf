// Cost of reading a customer code: zbar over a camera-sized frame, and decipher + kinds.
// The camera hands over about 30 frames a second; the decode worker keeps up as long as a
// frame takes well under that budget, and drops the rest.

#include "CodePayload.h"
#include "DataCrypto.h"
#include "FrameDecoder.h"
#include "tools/QrImage.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// 1280x720 grey frame of random noise with the code (if any) placed in it.
QImage noisyFrame(const QString& payload)
{
    // Seed 7 makes every run build the same frame, so timings stay comparable between runs.
    QRandomGenerator random(7);
    QImage frame(1280, 720, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    // An empty payload leaves pure noise, the case where the decoder has nothing to find.
    if (!payload.isEmpty()) {
        // The code carries the enciphered payload, as a customer code does; it must fit inside the
        // frame at its offset, within 800x520 pixels.
        const QImage code = qrImage(DataCrypto::encipherCode(payload).toLatin1());
        for (int y = 0; y < code.height(); ++y) {
            const uchar* src = code.constScanLine(y);
            // The code's top-left corner lands at column 480, row 200; light modules become 244 to
            // 255 and dark ones 0 to 11, so the code is not perfectly black and white.
            uchar* dst = frame.scanLine(200 + y) + 480;
            for (int x = 0; x < code.width(); ++x)
                dst[x] = uchar(src[x] ? 255 - random.bounded(12) : random.bounded(12));
        }
    }
    return frame;
}

void decodeFrame(benchmark::State& state, const QString& payload, FrameDecoder::Mode mode, int padding)
{
    const QImage frame = noisyFrame(payload);
    // With padding 64, each row takes 1344 bytes and its last 64 stay zero, so the decoder must
    // step by stride rather than by width.
    const int stride = frame.width() + padding;
    QByteArray bytes(qsizetype(stride) * frame.height(), '\0');
    for (int y = 0; y < frame.height(); ++y)
        memcpy(bytes.data() + qsizetype(y) * stride, frame.constScanLine(y), size_t(frame.width()));

    // The decoder is built once, outside the timed loop, so each iteration times only decode() on
    // the same bytes.
    FrameDecoder decoder(mode);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.decode(bytes, frame.width(), frame.height(), stride));
}

void BM_DecodeFrameWithCode(benchmark::State& state)
{
    decodeFrame(state, QStringLiteral("1011000012345678"), FrameDecoder::Mode::Still, 0);
}
BENCHMARK(BM_DecodeFrameWithCode)->Unit(benchmark::kMillisecond);

void BM_DecodeFrameWithCodeVideo(benchmark::State& state)
{
    decodeFrame(state, QStringLiteral("1011000012345678"), FrameDecoder::Mode::Video, 0);
}
BENCHMARK(BM_DecodeFrameWithCodeVideo)->Unit(benchmark::kMillisecond);

void BM_DecodeFrameWithCodePaddedRows(benchmark::State& state)
{
    decodeFrame(state, QStringLiteral("1011000012345678"), FrameDecoder::Mode::Still, 64);
}
BENCHMARK(BM_DecodeFrameWithCodePaddedRows)->Unit(benchmark::kMillisecond);

void BM_DecodeFrameNoiseOnly(benchmark::State& state)
{
    decodeFrame(state, QString(), FrameDecoder::Mode::Still, 0);
}
BENCHMARK(BM_DecodeFrameNoiseOnly)->Unit(benchmark::kMillisecond);

void BM_DecipherAndClassify(benchmark::State& state)
{
    // The QR text is enciphered once, outside the loop; a failed decipher is classified as an
    // empty string.
    const QString qrText = DataCrypto::encipherCode(QStringLiteral("202401010000000000001234RMTPXWE"));
    for (auto _ : state) {
        const std::optional<QString> payload = DataCrypto::decipherCode(qrText);
        benchmark::DoNotOptimize(CodePayload::classify(payload.value_or(QString())));
    }
}
BENCHMARK(BM_DecipherAndClassify)->Unit(benchmark::kMicrosecond);

void BM_DecipherForeignText(benchmark::State& state)
{
    // Text that is not an enciphered code times the path where deciphering rejects it.
    const QString qrText = QStringLiteral("https://example.invalid/some/page?with=query&and=more");
    for (auto _ : state)
        benchmark::DoNotOptimize(DataCrypto::decipherCode(qrText));
}
BENCHMARK(BM_DecipherForeignText)->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
