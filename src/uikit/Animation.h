#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QPropertyAnimation;

namespace uikit {

// Animates `property` of `target` from `from` to `to` in `ms`; `finished` runs on the main thread
// when it ends, unless `context` is gone by then. The animation deletes itself. Main thread only.
QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& from, const QVariant& to,
                            int ms, QEasingCurve::Type easing, QObject* context, std::function<void()> finished = {});

// How many animations started by animate() are still running: tests wait for the slides to end
// rather than for a fixed time.
int runningAnimations();

// Test-only speed factor for the slides and fades of animate(): their durations are multiplied by
// `scale` (1, the default, is real time; 0.2 runs them five times faster). Delays the screens
// wait on purpose (afterDelay) and the confirmation box's own movement keep their real times.
// The program never sets it.
void setAnimationTimeScale(double scale);
double animationTimeScale();

}   // namespace uikit
