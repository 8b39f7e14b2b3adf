/*
 * Starts property animations that delete themselves when they stop, and counts how many still
 * exist. It also keeps one process-wide factor that scales their durations. Main thread only, as
 * the globals are unguarded.
 */
#include "Animation.h"

#include <QPropertyAnimation>

#include <cmath>

namespace uikit {

namespace {
int g_running = 0;
double g_timeScale = 1.0;
}   // namespace

int runningAnimations()
{
    return g_running;
}

void setAnimationTimeScale(double scale)
{
    // Zero or a negative scale resets the factor to real time.
    g_timeScale = scale > 0 ? scale : 1.0;
}

double animationTimeScale()
{
    return g_timeScale;
}

int scaledMs(int ms)
{
    if (g_timeScale == 1.0 || ms <= 0)
        return ms;
    // At 0.2, 300 ms becomes 60. A 2 ms time becomes 0.4, which rounds to 0 and is lifted to 1 so
    // it stays positive.
    return qMax(1, int(std::lround(ms * g_timeScale)));
}

QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& from, const QVariant& to,
                            int ms, QEasingCurve::Type easing, QObject* context, std::function<void()> finished)
{
    // Parented to the target, so the animation also dies with its target. Either way `destroyed`
    // fires and the count falls.
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(scaledMs(ms));
    ++g_running;
    QObject::connect(animation, &QObject::destroyed, [] { --g_running; });
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(easing);
    if (finished)
        QObject::connect(animation, &QPropertyAnimation::finished, context ? context : target, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}   // namespace uikit
