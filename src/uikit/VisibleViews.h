#pragma once

#include "ReusePool.h"

#include <QList>
#include <QPointer>

#include <map>

namespace uikit {

// The reusable views in sight, by what they show (an IndexPath, a section), in that order. A
// view deleted behind the list's back leaves an empty entry that the next layout clears.
template <class Key, class View> class VisibleViews {
public:
    View* at(const Key& key) const
    {
        const auto it = m_views.find(key);
        return it == m_views.end() ? nullptr : it->second.data();
    }
    bool contains(const Key& key) const { return m_views.find(key) != m_views.end(); }
    // Entries, empty ones included (what the pools size themselves by).
    qsizetype size() const { return qsizetype(m_views.size()); }

    QList<View*> views() const
    {
        QList<View*> views;
        for (const auto& [key, view] : m_views)
            if (view)
                views.append(view);
        return views;
    }
    QList<Key> keys() const
    {
        QList<Key> keys;
        for (const auto& [key, view] : m_views)
            if (view)
                keys.append(key);
        return keys;
    }
    // The key of a view in sight; `none` for any other.
    Key keyOf(const View* view, const Key& none = {}) const
    {
        for (const auto& [key, v] : m_views)
            if (v == view)
                return key;
        return none;
    }
    int count() const
    {
        int count = 0;
        for (const auto& [key, view] : m_views)
            count += view ? 1 : 0;
        return count;
    }
    // Calls `function(key, view)` for every view alive.
    template <class Function> void forEach(Function function) const
    {
        for (const auto& [key, view] : m_views)
            if (view)
                function(key, view.data());
    }

    void insert(const Key& key, View* view) { m_views[key] = view; }
    // Forgets the first entry that holds the view.
    void remove(const View* view)
    {
        for (auto it = m_views.begin(); it != m_views.end(); ++it) {
            if (it->second == view) {
                m_views.erase(it);
                return;
            }
        }
    }

    // Gives back to `pool` every view for which `keep(key)` is false, and forgets empty entries.
    template <class Keep> void retireUnless(Keep keep, ReusePool<View>& pool, qsizetype limit)
    {
        for (auto it = m_views.begin(); it != m_views.end();) {
            if (it->second && keep(it->first)) {
                ++it;
                continue;
            }
            QPointer<View> view = it->second;
            it = m_views.erase(it);
            if (view)
                pool.enqueue(view, limit);
        }
    }
    void retireAll(ReusePool<View>& pool, qsizetype limit)
    {
        const auto views = m_views;
        m_views.clear();
        for (const auto& [key, view] : views)
            if (view)
                pool.enqueue(view, limit);
    }

private:
    std::map<Key, QPointer<View>> m_views;
};

}   // namespace uikit
