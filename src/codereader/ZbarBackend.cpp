#include "ZbarBackend.h"

#include <QByteArray>

#include <cstring>

#include <zbar.h>

namespace {

constexpr int kScanDensity = 3;

} // namespace

struct ZbarBackend::Scanner
{
    zbar::ImageScanner scanner;
};

ZbarBackend::ZbarBackend(bool videoCache)
    : m_scanner(std::make_unique<Scanner>())
    , m_videoCache(videoCache)
{
    // Symbology 0 addresses all symbologies; which ones are enabled stays zbar's default.
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, kScanDensity);
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, kScanDensity);
    m_scanner->scanner.enable_cache(videoCache);
}

ZbarBackend::~ZbarBackend() = default;

void ZbarBackend::resetCache()
{
    // Re-enabling clears zbar's cache.
    m_scanner->scanner.enable_cache(m_videoCache);
}

DecoderBackend::Found ZbarBackend::scan(const uchar *y800, int width, int height, int stride)
{
    if (stride == width)
        return scanPacked(y800, width, height);

    // zbar has no notion of a row stride: pack the rows once.
    QByteArray packed(qsizetype(width) * height, Qt::Uninitialized);
    for (int row = 0; row < height; ++row)
        memcpy(packed.data() + qsizetype(row) * width, y800 + qsizetype(row) * stride, size_t(width));
    return scanPacked(reinterpret_cast<const uchar *>(packed.constData()), width, height);
}

DecoderBackend::Found ZbarBackend::scanPacked(const uchar *y800, int width, int height)
{
    // Wraps the buffer without copying; zbar only reads it, and it outlives the scan.
    zbar::Image image(unsigned(width), unsigned(height), "Y800", y800, static_cast<unsigned long>(width) * height);
    if (m_scanner->scanner.scan(image) <= 0)
        return {};

    Found found;
    // The filtered iterator leaves out what the cache has not confirmed yet or already reported.
    const zbar::zbar_symbol_set_t *results = zbar::zbar_image_get_symbols(image);
    for (const zbar::zbar_symbol_t *symbol = results ? zbar::zbar_symbol_set_first_symbol(results) : nullptr; symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        const char *data = zbar::zbar_symbol_get_data(symbol);
        const auto length = qsizetype(zbar::zbar_symbol_get_data_length(symbol));
        found.symbols.append({QString::fromUtf8(zbar::zbar_get_symbol_name(zbar::zbar_symbol_get_type(symbol))),
                              QString::fromUtf8(data, length)});
        QPolygon outline;
        const unsigned corners = zbar::zbar_symbol_get_loc_size(symbol);
        for (unsigned i = 0; i < corners; ++i)
            outline.append(QPoint(zbar::zbar_symbol_get_loc_x(symbol, i), zbar::zbar_symbol_get_loc_y(symbol, i)));
        found.outlines.append(outline);
    }
    return found;
}
