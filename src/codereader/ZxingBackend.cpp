#include "ZxingBackend.h"

#include "LocalBinarizer.h"

// Result::text() as UTF-8 rather than std::wstring (ZXing-cpp 1.4).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXAlgorithms.h>

#include <algorithm>

namespace {

// zbar's name for the symbology, so callers tell symbols apart the same way whatever the backend.
const QString& qrTypeName()
{
    static const QString name = QStringLiteral("QR-Code");
    return name;
}

const ZXing::DecodeHints& qrHints()
{
    // Rotation stays on (the library's default). The downscaled passes that find large and blurred
    // codes are made here (readBarcodes), not by the library.
    static const ZXing::DecodeHints hints
        = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryDownscale(false);
    return hints;
}

// For pictures LocalBinarizer has already turned black (0) and white: ZXing only thresholds them.
const ZXing::DecodeHints& binarizedHints()
{
    static const ZXing::DecodeHints hints = ZXing::DecodeHints(qrHints()).setBinarizer(ZXing::Binarizer::BoolCast);
    return hints;
}

// The library's own downscaling: while a layer's longer side exceeds this, the next layer is a
// third of it each way, every pixel the rounded mean of 3x3.
constexpr int kDownscaleAbove = 500;
constexpr int kDownscaleFactor = 3;

// Up to this many pixels (a 4K camera's frame) the working pictures are kept for the next frame.
constexpr qint64 kKeepPixels = 3840 * 2160;

// The next layer down from `from` into `into`. The same pixels as the library's pyramid, several
// times faster: its loop takes the factor at run time and divides for every pixel.
ZXing::ImageView downscaled(const ZXing::ImageView& from, std::vector<uint8_t>& into)
{
    const int width = from.width() / kDownscaleFactor;
    const int height = from.height() / kDownscaleFactor;
    into.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* top = from.data(0, kDownscaleFactor * y);
        const uint8_t* middle = from.data(0, kDownscaleFactor * y + 1);
        const uint8_t* bottom = from.data(0, kDownscaleFactor * y + 2);
        uint8_t* out = into.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, top += 3, middle += 3, bottom += 3) {
            const int sum
                = top[0] + top[1] + top[2] + middle[0] + middle[1] + middle[2] + bottom[0] + bottom[1] + bottom[2];
            out[x] = uint8_t((sum + 4) / 9);
        }
    }
    return {into.data(), width, height, ZXing::ImageFormat::Lum};
}

}   // namespace

ZxingBackend::ZxingBackend(bool videoCache)
    : m_videoCache(videoCache)
{
    m_clock.start();
}

ZXing::Results ZxingBackend::readLayer(const ZXing::ImageView& layer, bool inverted)
{
    if (layer.width() >= LocalBinarizer::kMinimumSize && layer.height() >= LocalBinarizer::kMinimumSize) {
        m_binarizer.measure(layer.data(0, 0), layer.width(), layer.height(), layer.rowStride());
        const ZXing::ImageView binary(m_binarizer.binarized(inverted), layer.width(), layer.height(),
                                      ZXing::ImageFormat::Lum);
        return ZXing::ReadBarcodes(binary, binarizedHints());
    }
    // Too small for local blocks: the library's global histogram, on the grey levels themselves.
    if (!inverted)
        return ZXing::ReadBarcodes(layer, qrHints());
    m_turned.resize(size_t(layer.width()) * size_t(layer.height()));
    for (int y = 0; y < layer.height(); ++y) {
        const uint8_t* in = layer.data(0, y);
        for (int x = 0; x < layer.width(); ++x)
            m_turned[size_t(y) * size_t(layer.width()) + size_t(x)] = uint8_t(255 - in[x]);
    }
    return ZXing::ReadBarcodes(
        ZXing::ImageView(m_turned.data(), layer.width(), layer.height(), ZXing::ImageFormat::Lum), qrHints());
}

ZXing::Results ZxingBackend::readBarcodes(const ZXing::ImageView& image, bool inverted)
{
    // As ZXing::ReadBarcodes does with downscaling on: the frame, then each smaller layer, a code
    // already read in a larger one left out. The layers of the inverse are the inverse's layers.
    ZXing::Results results = readLayer(image, inverted);
    ZXing::ImageView layer = image;
    for (size_t depth = 0; std::max(layer.width(), layer.height()) > kDownscaleAbove; ++depth) {
        if (depth == m_layers.size())
            m_layers.emplace_back();
        layer = downscaled(layer, m_layers[depth]);
        for (ZXing::Result& result : readLayer(layer, inverted)) {
            result.setPosition(ZXing::Scale(result.position(), image.width() / layer.width()));
            if (!ZXing::Contains(results, result))
                results.push_back(std::move(result));
        }
    }
    return results;
}

DecoderBackend::Found ZxingBackend::scan(const uchar* y800, int width, int height, int stride)
{
    return read(y800, width, height, stride, false);
}

DecoderBackend::Found ZxingBackend::scanInverse(const uchar* y800, int width, int height, int stride)
{
    return read(y800, width, height, stride, true);
}

DecoderBackend::Found ZxingBackend::read(const uchar* y800, int width, int height, int stride, bool inverted)
{
    // Rows are read `stride` apart, so padded frames need no packing.
    const ZXing::Results results
        = readBarcodes(ZXing::ImageView(y800, width, height, ZXing::ImageFormat::Lum, stride), inverted);
    // A large photograph's working pictures are not kept after it: the decoder of still pictures
    // lives as long as the reader.
    if (qint64(width) * height > kKeepPixels) {
        m_binarizer = LocalBinarizer();
        m_layers = {};
        m_turned = {};
    }
    const qint64 now = m_clock.elapsed();

    Found found;
    for (const ZXing::Result& result : results) {
        if (!result.isValid())
            continue;
        const std::string& text = result.text();
        const DecodedSymbol symbol{qrTypeName(), QString::fromUtf8(text.data(), qsizetype(text.size()))};
        if (m_videoCache && !m_cache.admit(symbol, now))
            continue;
        const ZXing::Position& corners = result.position();
        QPolygon outline;
        for (const ZXing::PointI& corner : corners)
            outline.append(QPoint(corner.x, corner.y));
        found.symbols.append(symbol);
        found.outlines.append(outline);
    }
    return found;
}
