#include "AutoBackend.h"

#include "LocalBinarizer.h"

#include <QHash>

#include <cstring>
#include <utility>

namespace {

bool isQr(const DecodedSymbol& symbol)
{
    return symbol.type == QLatin1String("QR-Code");
}

void add(DecoderBackend::Found& found, const DecoderBackend::Found& from, qsizetype index)
{
    found.symbols.append(from.symbols[index]);
    found.outlines.append(from.outlines.value(index));
}

}   // namespace

AutoBackend::AutoBackend(bool videoCache)
    : m_videoCache(videoCache)
    , m_zbar(videoCache, videoCache ? ZbarBackend::kCameraDensity : 1)
    , m_zxing(false)
{
    m_clock.start();
}

void AutoBackend::resetCache()
{
    m_zbar.resetCache();
    m_cache.clear();
    m_inverseTurn = false;
}

DecoderBackend::Found AutoBackend::scan(const uchar* y800, int width, int height, int stride)
{
    return m_videoCache ? scanVideo(y800, width, height, stride) : scanStill(y800, width, height, stride);
}

DecoderBackend::Found AutoBackend::scanVideo(const uchar* y800, int width, int height, int stride)
{
    const ZbarBackend::Reads zbar = m_zbar.read(y800, width, height, stride);
    // A frame ZXing can find nothing in (a wall, a covered lens, the dark) costs no more than zbar;
    // nor does it take the inverse's turn.
    if (!LocalBinarizer::hasDetail(y800, width, height, stride))
        return merged(zbar, {});
    Found zxing = m_zxing.scan(y800, width, height, stride);
    if (zbar.found.symbols.isEmpty() && zxing.symbols.isEmpty()) {
        m_inverseTurn = !m_inverseTurn;
        if (m_inverseTurn)
            zxing = m_zxing.scanInverse(y800, width, height, stride);
    }
    return merged(zbar, zxing);
}

DecoderBackend::Found AutoBackend::merged(const ZbarBackend::Reads& zbar, const Found& zxing)
{
    const qint64 now = m_clock.elapsed();
    Found found;
    for (qsizetype i = 0; i < zbar.found.symbols.size(); ++i) {
        const DecodedSymbol& symbol = zbar.found.symbols[i];
        // Every read of a QR code goes through the one cache, so a code both libraries read is
        // reported once; zbar alone needs several frames for some other symbologies.
        if (isQr(symbol) ? m_cache.admit(symbol, now) : zbar.reported[i])
            add(found, zbar.found, i);
    }
    for (qsizetype i = 0; i < zxing.symbols.size(); ++i) {
        if (m_cache.admit(zxing.symbols[i], now))
            add(found, zxing, i);
    }
    return found;
}

DecoderBackend::Found AutoBackend::scanStill(const uchar* y800, int width, int height, int stride)
{
    Found found = readStill(y800, width, height, stride);
    if (found.symbols.isEmpty())
        found = readStill(inverted(y800, width, height, stride), width, height, width);
    return found;
}

DecoderBackend::Found AutoBackend::readStill(const uchar* y800, int width, int height, int stride)
{
    Found found = m_zbar.scan(y800, width, height, stride);
    const Found zxing = m_zxing.scan(y800, width, height, stride);
    // ZXing's reads that zbar made too are already there: as many copies of each code as the
    // library that saw more of them.
    QHash<std::pair<QString, QString>, int> fromZbar;
    for (const DecodedSymbol& symbol : std::as_const(found.symbols))
        ++fromZbar[{symbol.type, symbol.data}];
    for (qsizetype i = 0; i < zxing.symbols.size(); ++i) {
        int& left = fromZbar[{zxing.symbols[i].type, zxing.symbols[i].data}];
        if (left > 0)
            --left;
        else
            add(found, zxing, i);
    }
    return found;
}

const uchar* AutoBackend::inverted(const uchar* y800, int width, int height, int stride)
{
    m_inverse.resize(qsizetype(width) * height);
    auto* out = reinterpret_cast<uchar*>(m_inverse.data());
    for (int row = 0; row < height; ++row) {
        const uchar* in = y800 + qsizetype(row) * stride;
        uchar* line = out + qsizetype(row) * width;
        // 255 - g is g with every bit flipped: eight pixels at a time.
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            quint64 pixels;
            std::memcpy(&pixels, in + x, sizeof pixels);
            pixels = ~pixels;
            std::memcpy(line + x, &pixels, sizeof pixels);
        }
        for (; x < width; ++x)
            line[x] = uchar(255 - in[x]);
    }
    return out;
}
