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

// Test-only speed factor for the slides, fades and waits the screens time themselves: the
// durations of animate(), of the scroll views' own movements, of the notices' fades and of the
// confirmation box's movement, and the delays of afterDelay() and of a notice's hiding, are
// multiplied by `scale` (1, the default, is real time; 0.2 runs them five times faster). Tests
// that check such a time at its real length set it back to 1 around that check.
// The program never sets it.
void setAnimationTimeScale(double scale);
double animationTimeScale();
// `ms` under the speed factor (unchanged at 1; a positive time stays positive).
int scaledMs(int ms);

}   // namespace uikit
