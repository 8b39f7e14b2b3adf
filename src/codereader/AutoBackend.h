#pragma once

#include "DecoderBackend.h"
#include "SymbolCache.h"
#include "ZbarBackend.h"
#include "ZxingBackend.h"

#include <QByteArray>
#include <QElapsedTimer>

// Both libraries on every frame, reporting every code either of them reads: ZXing-cpp for QR codes
// (reads small, faint, turned and damaged codes that zbar misses) and zbar as the system
// configures it, so nothing zbar alone would report is lost.
//
// Video use: zbar scans at density 3 with its own cache. A QR code is reported on the first frame
// either library reads it and again only once neither has read it for SymbolCache::kForgetAfterMs,
// whichever library read it; zbar's other symbologies are reported as zbar's cache says. Where
// neither library reads anything, every other such frame is also read by ZXing as its inverse
// (light modules on dark, a phone in dark mode; ZxingBackend::scanInverse, no inverted copy),
// which bounds that extra work to half a ZXing pass per empty frame. A frame with no 8x8 block spanning more than 24
// grey levels (a wall, a covered lens, the dark) holds nothing ZXing's binarizer can see, so zbar alone reads it and it
// takes no inverse turn.
//
// Still use: zbar scans every line (density 1), since reading matters more than time there, and
// both libraries read the inverse of a picture in which they found nothing. A code read by both
// is reported once; a picture holding two copies of a code reports both.
class AutoBackend : public DecoderBackend {
public:
    explicit AutoBackend(bool videoCache);

    Found scan(const uchar* y800, int width, int height, int stride) override;
    void resetCache() override;

private:
    Found scanVideo(const uchar* y800, int width, int height, int stride);
    // What to report of a video frame's reads by the two libraries.
    Found merged(const ZbarBackend::Reads& zbar, const Found& zxing);
    Found scanStill(const uchar* y800, int width, int height, int stride);
    Found readStill(const uchar* y800, int width, int height, int stride);
    // The frame with every grey level turned over, packed (stride == width) in m_inverse.
    const uchar* inverted(const uchar* y800, int width, int height, int stride);

    bool m_videoCache;
    ZbarBackend m_zbar;
    ZxingBackend m_zxing;   // without a cache of its own: the union's cache decides
    SymbolCache m_cache;
    QElapsedTimer m_clock;
    bool m_inverseTurn = false;   // whether the last empty frame had its inverse read
    QByteArray m_inverse;
};
