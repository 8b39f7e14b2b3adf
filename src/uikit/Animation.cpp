#include "Animation.h"

#include <QPropertyAnimation>

namespace uikit {

QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& from, const QVariant& to,
                            int ms, QEasingCurve::Type easing, QObject* context, std::function<void()> finished)
{
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(ms);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(easing);
    if (finished)
        QObject::connect(animation, &QPropertyAnimation::finished, context ? context : target, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace uikit
