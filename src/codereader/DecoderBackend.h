#pragma once

#include "DecodedSymbol.h"

#include <QList>
#include <QPolygon>

// One decoding library behind FrameDecoder. FrameDecoder checks the frame's geometry; a backend
// scans it and applies its own video cache, so what it returns is exactly what is to be reported.
class DecoderBackend {
public:
    struct Found {
        QList<DecodedSymbol> symbols;
        QList<QPolygon> outlines;   // each symbol's corners in frame pixels, in the order of `symbols`
    };

    virtual ~DecoderBackend() = default;

    // `y800` holds `height` rows of `width` grey bytes, each row `stride` bytes after the last
    // (width, height > 0, stride >= width, checked by the caller).
    virtual Found scan(const uchar* y800, int width, int height, int stride) = 0;

    // Forgets the codes seen so far; a no-op without a video cache.
    virtual void resetCache() = 0;
};
