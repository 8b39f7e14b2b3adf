#pragma once

#include "DecodedSymbol.h"

#include <QHash>
#include <QString>

#include <utility>

// The video cache of a backend that has none of its own, behaving as zbar's inter-image cache
// does for QR codes, so that both backends report alike: a code is reported on the frame that
// first reads it and not again while reads of it keep coming; once it has gone unread for
// kForgetAfterMs it counts as new. Codes are told apart by symbology and text.
class SymbolCache {
public:
    // zbar's hysteresis for a code out of view, as measured against zbar itself.
    static constexpr qint64 kForgetAfterMs = 2000;

    // Records a read of `symbol` at `nowMs` (a monotonic clock) and says whether to report it.
    bool admit(const DecodedSymbol& symbol, qint64 nowMs);
    void clear() { m_lastRead.clear(); }

private:
    QHash<std::pair<QString, QString>, qint64> m_lastRead;
};
