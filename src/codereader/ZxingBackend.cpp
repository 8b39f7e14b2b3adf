#include "ZxingBackend.h"

// Result::text() as UTF-8 rather than std::wstring (ZXing-cpp 1.4).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

// zbar's name for the symbology, so callers tell symbols apart the same way whatever the backend.
const QString& qrTypeName()
{
    static const QString name = QStringLiteral("QR-Code");
    return name;
}

const ZXing::DecodeHints& qrHints()
{
    // Rotation and downscaled passes stay on (the library's defaults): they are what finds turned
    // and large codes in a camera picture.
    static const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
    return hints;
}

}   // namespace

ZxingBackend::ZxingBackend(bool videoCache)
    : m_videoCache(videoCache)
{
    m_clock.start();
}

DecoderBackend::Found ZxingBackend::scan(const uchar* y800, int width, int height, int stride)
{
    // ZXing reads rows `stride` apart itself, so padded frames need no packing.
    const ZXing::ImageView view(y800, width, height, ZXing::ImageFormat::Lum, stride);
    const ZXing::Results results = ZXing::ReadBarcodes(view, qrHints());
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
