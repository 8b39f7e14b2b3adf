#include "ZbarBackend.h"

#include <QByteArray>
#include <QSet>

#include <cstring>

#include <zbar.h>

struct ZbarBackend::Scanner {
    zbar::ImageScanner scanner;
};

ZbarBackend::ZbarBackend(bool videoCache, int density)
    : m_scanner(std::make_unique<Scanner>())
    , m_videoCache(videoCache)
{
    // Symbology 0 addresses all symbologies; which ones are enabled stays zbar's default.
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, density);
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, density);
    m_scanner->scanner.enable_cache(videoCache);
}

ZbarBackend::~ZbarBackend() = default;

void ZbarBackend::resetCache()
{
    // Re-enabling clears zbar's cache.
    m_scanner->scanner.enable_cache(m_videoCache);
}

DecoderBackend::Found ZbarBackend::scan(const uchar* y800, int width, int height, int stride)
{
    Reads reads = read(y800, width, height, stride);
    Found found;
    for (qsizetype i = 0; i < reads.found.symbols.size(); ++i) {
        if (!reads.reported[i])
            continue;
        found.symbols.append(reads.found.symbols[i]);
        found.outlines.append(reads.found.outlines[i]);
    }
    return found;
}

ZbarBackend::Reads ZbarBackend::read(const uchar* y800, int width, int height, int stride)
{
    if (stride == width)
        return readPacked(y800, width, height);

    // zbar has no notion of a row stride: pack the rows once.
    QByteArray packed(qsizetype(width) * height, Qt::Uninitialized);
    for (int row = 0; row < height; ++row)
        memcpy(packed.data() + qsizetype(row) * width, y800 + qsizetype(row) * stride, size_t(width));
    return readPacked(reinterpret_cast<const uchar*>(packed.constData()), width, height);
}

ZbarBackend::Reads ZbarBackend::readPacked(const uchar* y800, int width, int height)
{
    // Wraps the buffer without copying; zbar only reads it, and it outlives the scan.
    zbar::Image image(unsigned(width), unsigned(height), "Y800", y800, static_cast<unsigned long>(width) * height);
    // The count scan() returns leaves out what the cache holds back, so look at the set itself.
    if (m_scanner->scanner.scan(image) < 0)
        return {};
    const zbar::zbar_symbol_set_t* results = zbar::zbar_image_get_symbols(image);
    if (!results)
        return {};

    // The filtered iterator leaves out what the cache has not confirmed yet or already reported;
    // the unfiltered one walks every read.
    QSet<const zbar::zbar_symbol_t*> reported;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_symbol_set_first_symbol(results); symbol;
         symbol = zbar::zbar_symbol_next(symbol))
        reported.insert(symbol);

    Reads reads;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_symbol_set_first_unfiltered(results); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        const char* data = zbar::zbar_symbol_get_data(symbol);
        const auto length = qsizetype(zbar::zbar_symbol_get_data_length(symbol));
        reads.found.symbols.append({QString::fromUtf8(zbar::zbar_get_symbol_name(zbar::zbar_symbol_get_type(symbol))),
                                    QString::fromUtf8(data, length)});
        QPolygon outline;
        const unsigned corners = zbar::zbar_symbol_get_loc_size(symbol);
        for (unsigned i = 0; i < corners; ++i)
            outline.append(QPoint(zbar::zbar_symbol_get_loc_x(symbol, i), zbar::zbar_symbol_get_loc_y(symbol, i)));
        reads.found.outlines.append(outline);
        reads.reported.append(reported.contains(symbol));
    }
    return reads;
}
