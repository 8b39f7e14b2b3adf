/*
 * Picks a decoding backend for each FrameDecoder, checks frame geometry before handing pixels to
 * it, and loads image files for still decoding. The process-wide default is read atomically when a
 * decoder is constructed, so changing it affects only decoders made afterwards. Every decode()
 * overload clears the last outlines first and ends in the pointer overload, which alone calls the
 * backend.
 */
#include "FrameDecoder.h"

#include "AutoBackend.h"
#include "ZbarBackend.h"
#include "ZxingBackend.h"

#include <QImageReader>
#include <QPainter>

#include <atomic>

namespace {

std::atomic<FrameDecoder::Backend> g_defaultBackend{FrameDecoder::Backend::Auto};

std::unique_ptr<DecoderBackend> makeBackend(FrameDecoder::Backend backend, FrameDecoder::Mode mode)
{
    // Only Video mode gives the backend a cache of its own.
    const bool videoCache = mode == FrameDecoder::Mode::Video;
    switch (backend) {
    case FrameDecoder::Backend::Zbar:
        return std::make_unique<ZbarBackend>(videoCache);
    case FrameDecoder::Backend::Zxing:
        return std::make_unique<ZxingBackend>(videoCache);
    case FrameDecoder::Backend::Auto:
        break;
    }
    // Reached for Auto and for any value the switch does not list, so such a value gets the union
    // of both libraries.
    return std::make_unique<AutoBackend>(videoCache);
}

}   // namespace

void FrameDecoder::setDefaultBackend(Backend backend)
{
    g_defaultBackend.store(backend);
}

FrameDecoder::Backend FrameDecoder::defaultBackend()
{
    return g_defaultBackend.load();
}

std::optional<FrameDecoder::Backend> FrameDecoder::backendNamed(const QString& name)
{
    // Compared against backendName(), so the names accepted here and the names printed elsewhere
    // stay the same.
    for (const Backend backend : {Backend::Auto, Backend::Zbar, Backend::Zxing}) {
        if (name == backendName(backend))
            return backend;
    }
    return std::nullopt;
}

QString FrameDecoder::backendName(Backend backend)
{
    switch (backend) {
    case Backend::Zbar:
        return QStringLiteral("zbar");
    case Backend::Zxing:
        return QStringLiteral("zxing");
    case Backend::Auto:
        break;
    }
    return QStringLiteral("auto");
}

FrameDecoder::FrameDecoder(Mode mode, Backend backend)
    : m_mode(mode)
    , m_backend(backend)
    , m_decoder(makeBackend(backend, mode))
{
}

FrameDecoder::~FrameDecoder() = default;

void FrameDecoder::resetCache()
{
    m_decoder->resetCache();
}

QList<DecodedSymbol> FrameDecoder::decode(const uchar* y800, int width, int height, int stride)
{
    // Cleared first so that a rejected frame leaves no outlines from the previous one.
    m_outlines.clear();
    if (!y800 || width <= 0 || height <= 0 || stride < width)
        return {};
    DecoderBackend::Found found = m_decoder->scan(y800, width, height, stride);
    m_outlines = std::move(found.outlines);
    return std::move(found.symbols);
}

QList<DecodedSymbol> FrameDecoder::decode(const QByteArray& y800, int width, int height, int stride)
{
    m_outlines.clear();
    if (width <= 0 || height <= 0 || stride < width)
        return {};
    // The last row needs only `width` bytes, so a tightly cut buffer is accepted.
    if (y800.size() < qsizetype(stride) * (height - 1) + width)
        return {};
    return decode(reinterpret_cast<const uchar*>(y800.constData()), width, height, stride);
}

QList<DecodedSymbol> FrameDecoder::decode(const QImage& image)
{
    m_outlines.clear();
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8)
        return decode(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    // The converted copy lives until the scan returns, which is as long as the backend reads it.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return decode(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()));
}

QImage FrameDecoder::loadImageFile(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // Alpha is removed by painting the image over an opaque white RGB32 copy; an image without
    // alpha is returned as it was read.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

std::optional<QList<DecodedSymbol>> FrameDecoder::decodeImageFile(const QString& path, Backend backend)
{
    const QImage image = loadImageFile(path);
    if (image.isNull())
        return std::nullopt;
    // A fresh Still decoder is made for each file, so nothing is remembered between files.
    FrameDecoder decoder(Mode::Still, backend);
    return decoder.decode(image);
}
