/*
 * Registers the compiled-in resource bundle on the first call only.
 */
#include "KorvaneResources.h"

#include <QtGlobal>

#include <atomic>

void initKorvaneResources()
{
    static std::atomic_bool done{false};
    if (done.exchange(true))
        return;
    Q_INIT_RESOURCE(korvane_resources);
}
