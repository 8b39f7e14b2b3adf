#pragma once

#include <QDebug>
#include <QMetaType>

#include <compare>

namespace uikit {

// A row (or grid item) of a sectioned list.
struct IndexPath {
    int section = -1;
    int row = -1;

    // Grid items are addressed the same way; `item` is the row.
    int item() const { return row; }

    bool isValid() const { return section >= 0 && row >= 0; }

    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline QDebug operator<<(QDebug debug, const IndexPath& path)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexPath(" << path.section << ", " << path.row << ')';
    return debug;
}

inline size_t qHash(const IndexPath& path, size_t seed = 0) noexcept
{
    return qHashMulti(seed, path.section, path.row);
}

}   // namespace uikit

Q_DECLARE_METATYPE(uikit::IndexPath)
