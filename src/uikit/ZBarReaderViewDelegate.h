#pragma once

#include "DecodedSymbol.h"

#include <QImage>
#include <QList>

class ZBarReaderView;

// What a reader view's delegate implements (a QObject that also derives from this class).
class ZBarReaderViewDelegate {
public:
    virtual ~ZBarReaderViewDelegate() = default;
    // On the main thread, once per code read while the reader runs. `image` is the frame the
    // symbols were read from, as the decoder saw it (8-bit grey).
    virtual void readerViewDidReadSymbols(ZBarReaderView* readerView, const QList<DecodedSymbol>& symbols,
                                          const QImage& image)
        = 0;
};
