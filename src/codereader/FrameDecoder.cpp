#include "FrameDecoder.h"

#include <QImageReader>
#include <QPainter>

#include <zbar.h>

namespace {

constexpr int kScanDensity = 3;

} // namespace

struct FrameDecoder::Scanner
{
    zbar::ImageScanner scanner;
};

FrameDecoder::FrameDecoder(Mode mode)
    : m_mode(mode)
    , m_scanner(std::make_unique<Scanner>())
{
    // Symbology 0 addresses all symbologies; which ones are enabled stays zbar's default.
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, kScanDensity);
    m_scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, kScanDensity);
    m_scanner->scanner.enable_cache(mode == Mode::Video);
}

FrameDecoder::~FrameDecoder() = default;

void FrameDecoder::resetCache()
{
    // Re-enabling clears zbar's cache.
    m_scanner->scanner.enable_cache(m_mode == Mode::Video);
}

QList<DecodedSymbol> FrameDecoder::decode(const uchar *y800, int width, int height, int stride)
{
    m_outlines.clear();
    if (!y800 || width <= 0 || height <= 0 || stride < width)
        return {};
    if (stride == width)
        return scanPacked(y800, width, height);

    // zbar has no notion of a row stride: pack the rows once.
    QByteArray packed(qsizetype(width) * height, Qt::Uninitialized);
    for (int row = 0; row < height; ++row)
        memcpy(packed.data() + qsizetype(row) * width, y800 + qsizetype(row) * stride, size_t(width));
    return scanPacked(reinterpret_cast<const uchar *>(packed.constData()), width, height);
}

QList<DecodedSymbol> FrameDecoder::decode(const QByteArray &y800, int width, int height, int stride)
{
    m_outlines.clear();
    if (width <= 0 || height <= 0 || stride < width)
        return {};
    // The last row needs only `width` bytes, so a tightly cut buffer is accepted.
    if (y800.size() < qsizetype(stride) * (height - 1) + width)
        return {};
    return decode(reinterpret_cast<const uchar *>(y800.constData()), width, height, stride);
}

QList<DecodedSymbol> FrameDecoder::decode(const QImage &image)
{
    m_outlines.clear();
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8)
        return decode(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return decode(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()));
}

QList<DecodedSymbol> FrameDecoder::scanPacked(const uchar *y800, int width, int height)
{
    // Wraps the buffer without copying; zbar only reads it, and it outlives the scan.
    zbar::Image image(unsigned(width), unsigned(height), "Y800", y800, static_cast<unsigned long>(width) * height);
    if (m_scanner->scanner.scan(image) <= 0)
        return {};

    QList<DecodedSymbol> symbols;
    // The filtered iterator leaves out what the cache has not confirmed yet or already reported.
    const zbar::zbar_symbol_set_t *results = zbar::zbar_image_get_symbols(image);
    for (const zbar::zbar_symbol_t *symbol = results ? zbar::zbar_symbol_set_first_symbol(results) : nullptr; symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        const char *data = zbar::zbar_symbol_get_data(symbol);
        const auto length = qsizetype(zbar::zbar_symbol_get_data_length(symbol));
        symbols.append({QString::fromUtf8(zbar::zbar_get_symbol_name(zbar::zbar_symbol_get_type(symbol))),
                        QString::fromUtf8(data, length)});
        QPolygon outline;
        const unsigned corners = zbar::zbar_symbol_get_loc_size(symbol);
        for (unsigned i = 0; i < corners; ++i)
            outline.append(QPoint(zbar::zbar_symbol_get_loc_x(symbol, i), zbar::zbar_symbol_get_loc_y(symbol, i)));
        m_outlines.append(outline);
    }
    return symbols;
}

QImage FrameDecoder::loadImageFile(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

std::optional<QList<DecodedSymbol>> FrameDecoder::decodeImageFile(const QString &path)
{
    const QImage image = loadImageFile(path);
    if (image.isNull())
        return std::nullopt;
    FrameDecoder decoder(Mode::Still);
    return decoder.decode(image);
}
