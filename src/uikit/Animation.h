#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QPropertyAnimation;

namespace uikit {

// Animates `property` of `target` from `from` to `to` in `ms`; `finished` runs on the main thread
// when it ends, unless `context` is gone by then. The animation deletes itself.
QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& from, const QVariant& to,
                            int ms, QEasingCurve::Type easing, QObject* context,
                            std::function<void()> finished = {});

} // namespace uikit
