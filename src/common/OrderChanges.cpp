/*
 * A process-wide counter: each order change bumps it, and lists compare their snapshot with it.
 */
#include "OrderChanges.h"

namespace {
quint64 g_serial = 0;
}   // namespace

quint64 OrderChanges::serial()
{
    return g_serial;
}

void OrderChanges::noteChange()
{
    ++g_serial;
}
