#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace uikit {

// Insets of a scrolling list's content, in points: extra room the list may scroll past its
// content on each side (a pull-to-refresh header adds its height at the top while loading).
struct EdgeInsets {
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;

    // Linear blend used by animations: t = 0 gives `from`, t = 1 gives `to`.
    static EdgeInsets interpolate(const EdgeInsets& from, const EdgeInsets& to, qreal t)
    {
        return {from.top + (to.top - from.top) * t, from.left + (to.left - from.left) * t,
                from.bottom + (to.bottom - from.bottom) * t, from.right + (to.right - from.right) * t};
    }
};

}   // namespace uikit

Q_DECLARE_METATYPE(uikit::EdgeInsets)
