#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

namespace uikit {

// Views scrolled out of sight (ReusableView or a subclass), kept by reuse identifier until the
// data source asks for one again. The pool does not own them: they stay children of their list.
template <class View> class ReusePool {
public:
    // A pooled view of that identifier, reset by prepareForReuse(), or null.
    View* dequeue(const QString& identifier)
    {
        auto it = m_views.find(identifier);
        while (it != m_views.end() && !it->isEmpty()) {
            if (View* view = it->takeLast()) {
                view->prepareForReuse();
                return view;
            }
        }
        return nullptr;
    }

    // Hides and deselects the view and keeps it. It goes instead when nothing could ask for it
    // (no identifier) or `limit` of its kind wait already: a data source that never dequeues
    // would otherwise pile up everything it ever showed.
    void enqueue(View* view, qsizetype limit)
    {
        view->hide();
        view->setSelected(false);
        const QString identifier = view->reuseIdentifier();
        auto& list = m_views[identifier];
        list.removeAll(nullptr);
        if (identifier.isEmpty() || list.size() >= limit) {
            view->deleteLater();
            return;
        }
        list.append(view);
    }

    // The view was handed out (again): it is no longer waiting here.
    void remove(View* view)
    {
        for (auto& list : m_views)
            list.removeAll(view);
    }

    // Views alive in the pool.
    int count() const
    {
        int count = 0;
        for (const auto& list : m_views)
            for (const auto& view : list)
                count += view ? 1 : 0;
        return count;
    }

private:
    QHash<QString, QList<QPointer<View>>> m_views;
};

}   // namespace uikit
