#pragma once

#include <QObject>
#include <functional>

namespace uikit {

// Runs `block` on the main thread after `seconds`. The context object owns the delay: when it is
// destroyed first, the block never runs, so a delay dies with its screen.
void afterDelay(QObject* context, double seconds, std::function<void()> block);

// Runs `block` on the main thread at the next turn of the event loop (from any thread).
void onMainThread(QObject* context, std::function<void()> block);

}   // namespace uikit
