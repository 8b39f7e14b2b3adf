/*
 * Queues blocks on Qt's event loop, through a single-shot timer or a queued call; a null context
 * falls back to the application object.
 */
#include "Dispatch.h"

#include "Animation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace uikit {

void afterDelay(QObject* context, double seconds, std::function<void()> block)
{
    // Delays of zero or less become 0 ms; 0.25 s becomes 250 ms before scaledMs.
    const int ms = seconds <= 0 ? 0 : scaledMs(static_cast<int>(std::lround(seconds * 1000.0)));
    QTimer::singleShot(ms, context ? context : qApp, std::move(block));
}

void onMainThread(QObject* context, std::function<void()> block)
{
    QMetaObject::invokeMethod(context ? context : qApp, std::move(block), Qt::QueuedConnection);
}

}   // namespace uikit
