#include "SymbolCache.h"

bool SymbolCache::admit(const DecodedSymbol& symbol, qint64 nowMs)
{
    // Codes long out of view would only pile up: forget them as they expire.
    m_lastRead.removeIf([nowMs](const auto& entry) { return nowMs - entry.value() >= kForgetAfterMs; });
    const auto key = std::make_pair(symbol.type, symbol.data);
    const bool fresh = !m_lastRead.contains(key);
    m_lastRead.insert(key, nowMs);
    return fresh;
}
