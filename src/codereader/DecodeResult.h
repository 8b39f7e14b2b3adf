#pragma once

#include "DecodedSymbol.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPolygon>

// What the decode worker made of one frame.
struct DecodeResult {
    QList<DecodedSymbol> symbols;
    QList<QPolygon> outlines;   // each symbol's corners in frame pixels, in the order of `symbols`
    QImage frame;               // the frame image as submitted (shared); null for a submitted byte buffer
    bool still = false;         // decoded as a still image (every symbol, no video cache)
};

Q_DECLARE_METATYPE(DecodeResult)
