#pragma once

#include "IndexPath.h"
#include "ReusePool.h"
#include "ScrollView.h"
#include "VisibleViews.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace uikit {

// What TableView and CollectionView share: sections of items addressed by IndexPath on a
// ScrollView, where only the items in view have cells. A cell scrolled out goes back to a pool by
// reuse identifier and the data source takes it again with dequeueReusableCell(), so 10,000
// items cost what ten do.
//
// Counts and geometry are read on reloadData(): at the next turn of the event loop after a
// setting changes, or sooner when the view is laid out or asked. A tap on an item selects it and
// tells the delegate, the function set for it and the subclass's signal, in that order.
//
// `Cell` is the subclass's cell type, a ReusableView. A subclass answers the geometry and its data
// source's counts through the pure virtual calls below.
template <class Cell> class IndexedScrollView : public ScrollView {
public:
    // Functions set take the place of the matching data source calls.
    void setNumberOfSectionsFunction(std::function<int()> function)
    {
        m_numberOfSections = std::move(function);
        setNeedsReload();
    }
    void setCellFunction(std::function<Cell*(const IndexPath&)> function)
    {
        m_cellForItem = std::move(function);
        setNeedsReload();
    }

    // Reads counts and geometry again and rebuilds what is in view; clears the selection.
    void reloadData();
    // A pooled cell of that identifier (reset by prepareForReuse()), or null: then make one.
    Cell* dequeueReusableCell(const QString& identifier) { return m_cellPool.dequeue(identifier); }

    int numberOfSections() const
    {
        ensureLoaded();
        return sectionCount();
    }
    int totalDataCount() const override;

    QList<Cell*> visibleCells() const
    {
        ensureLoaded();
        return m_visibleCells.views();
    }
    // The item a cell in view shows; invalid for any other cell.
    IndexPath indexPathForCell(const Cell* cell) const { return m_visibleCells.keyOf(cell); }

protected:
    static constexpr int kPoolSlack = 4;   // pooled views kept beyond the most ever in view

    explicit IndexedScrollView(QWidget* parent)
        : ScrollView(parent)
    {
        setNeedsReload();
    }

    // ---- what a subclass answers ----
    // The data source's section count; none without a data source.
    virtual std::optional<int> dataSourceSectionCount() = 0;
    // The data source's item count; 0 without a data source.
    virtual int dataSourceItemCount(int section) = 0;
    // The data source's cell; null without a data source.
    virtual Cell* dataSourceCell(const IndexPath& indexPath) = 0;
    // Reads the sections (with sectionCountToLoad() and itemCountToLoad()) and lays them out.
    virtual void loadSections() = 0;
    virtual int sectionCount() const = 0;
    virtual int itemCount(int section) const = 0;
    virtual qreal contentHeight() const = 0;
    // Of an item that exists, in content coordinates.
    virtual QRectF frameForItem(const IndexPath& indexPath) const = 0;
    // The items that meet the band of content from `top` to `bottom`, in order.
    virtual std::vector<IndexPath> indexPathsInBand(qreal top, qreal bottom) const = 0;
    // The item under a content point; invalid over anything else.
    virtual IndexPath hitTest(const QPointF& contentPoint) const = 0;
    virtual void tellDelegateDidSelect(const IndexPath& indexPath) = 0;
    virtual void emitDidSelect(const IndexPath& indexPath) = 0;

    // Views the subclass keeps besides the cells (headers, footers): placed again for a new width,
    // given back on reload, laid out for the band in view after the cells out of it have gone and
    // before new ones come.
    virtual void widthChanged() { }
    virtual void retireSupplementaryViews() { }
    virtual void layoutSupplementaryViews(qreal top, qreal bottom)
    {
        Q_UNUSED(top);
        Q_UNUSED(bottom);
    }
    virtual qsizetype supplementaryViewCount() const { return 0; }
    // A cell has been placed in view for an item (and is its cell already).
    virtual void didPlaceCell(Cell* cell, const IndexPath& indexPath)
    {
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }

    // ---- for the subclass ----
    // A setting changed: read everything again at the next turn of the event loop (or sooner,
    // when asked), once for any number of changes.
    void setNeedsReload();
    void ensureLoaded() const
    {
        if (m_needsReload && !m_reloading)
            const_cast<IndexedScrollView*>(this)->reloadData();
    }
    template <class T> void setAndReload(T& setting, std::type_identity_t<T> value)
    {
        setting = std::move(value);
        setNeedsReload();
    }
    void setItemCountFunction(std::function<int(int section)> function)
    {
        m_numberOfItems = std::move(function);
        setNeedsReload();
    }
    void setDidSelectFunction(std::function<void(const IndexPath&)> function) { m_didSelect = std::move(function); }

    // From the functions set, else the data source; with only an item count function, one section.
    int sectionCountToLoad();
    int itemCountToLoad(int section);

    int itemsInSection(int section) const
    {
        ensureLoaded();
        return section < 0 || section >= sectionCount() ? 0 : itemCount(section);
    }
    bool hasItem(const IndexPath& indexPath) const
    {
        return indexPath.section >= 0 && indexPath.section < sectionCount() && indexPath.row >= 0
            && indexPath.row < itemCount(indexPath.section);
    }
    // Empty for an item that does not exist.
    QRectF itemRect(const IndexPath& indexPath) const
    {
        ensureLoaded();
        return hasItem(indexPath) ? frameForItem(indexPath) : QRectF();
    }
    IndexPath indexPathAt(const QPointF& contentPoint) const
    {
        ensureLoaded();
        return hitTest(contentPoint);
    }
    Cell* visibleCell(const IndexPath& indexPath) const
    {
        ensureLoaded();
        return m_visibleCells.at(indexPath);
    }
    QList<IndexPath> visibleIndexPaths() const
    {
        ensureLoaded();
        return m_visibleCells.keys();
    }
    template <class Function> void forEachVisibleCell(Function function) const { m_visibleCells.forEach(function); }
    // Cell widgets alive, in view and pooled (what the view has cost so far).
    int cellWidgetCount() const { return m_visibleCells.count() + m_cellPool.count(); }
    // How many views of a kind a pool keeps.
    qsizetype poolLimit() const { return m_peakVisible + kPoolSlack; }
    // Puts a view the data source handed out in place, out of its pool (where it was hidden).
    template <class View> void place(View* view, const QRectF& frame, ReusePool<View>& pool)
    {
        pool.remove(view);
        addSubview(view, frame);
        view->show();
    }

    IndexPath selectedIndexPath() const { return m_selected; }
    // False (and nothing selected) for an item that does not exist.
    bool selectIndexPath(const IndexPath& indexPath, bool animated);
    void deselectIndexPath(const IndexPath& indexPath, bool animated);

    void layoutSubviews() override;
    void tapAtContentPoint(const QPointF& point) override;
    // What a tap on an item that exists does (the keyboard opens items through it too); the view
    // may be gone when it returns.
    void activateItem(const IndexPath& indexPath);

private:
    Cell* makeCell(const IndexPath& indexPath);

    std::function<int()> m_numberOfSections;
    std::function<int(int)> m_numberOfItems;
    std::function<Cell*(const IndexPath&)> m_cellForItem;
    std::function<void(const IndexPath&)> m_didSelect;

    IndexPath m_selected;
    VisibleViews<IndexPath, Cell> m_visibleCells;
    ReusePool<Cell> m_cellPool;
    bool m_needsReload = true;
    bool m_reloadScheduled = false;
    bool m_reloading = false;
    int m_laidOutWidth = -1;
    qsizetype m_peakVisible = 0;   // most views in view at once: the pools keep about that many
};

// ---- loading --------------------------------------------------------------------------------

template <class Cell> void IndexedScrollView<Cell>::setNeedsReload()
{
    m_needsReload = true;
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        if (m_needsReload)
            reloadData();
    });
}

template <class Cell> int IndexedScrollView<Cell>::sectionCountToLoad()
{
    int count = 0;
    if (m_numberOfSections)
        count = m_numberOfSections();
    else if (const std::optional<int> answer = dataSourceSectionCount())
        count = *answer;
    else if (m_numberOfItems)
        count = 1;
    return qMax(0, count);
}

template <class Cell> int IndexedScrollView<Cell>::itemCountToLoad(int section)
{
    const int count = m_numberOfItems ? m_numberOfItems(section) : dataSourceItemCount(section);
    return qMax(0, count);
}

template <class Cell> void IndexedScrollView<Cell>::reloadData()
{
    m_needsReload = false;
    m_reloading = true;
    // What is in view goes back to the pools: the data source takes it again for the new items.
    m_visibleCells.retireAll(m_cellPool, poolLimit());
    retireSupplementaryViews();
    m_selected = {};
    loadSections();
    m_reloading = false;

    m_laidOutWidth = width();
    setContentSize(QSizeF(width(), contentHeight()));
    layoutSubviews();
}

template <class Cell> int IndexedScrollView<Cell>::totalDataCount() const
{
    ensureLoaded();
    int total = 0;
    for (int section = 0; section < sectionCount(); ++section)
        total += itemCount(section);
    return total;
}

// ---- layout ---------------------------------------------------------------------------------

template <class Cell> void IndexedScrollView<Cell>::layoutSubviews()
{
    if (m_reloading)
        return;
    if (m_needsReload) {
        reloadData();
        return;
    }
    if (width() != m_laidOutWidth) {
        m_laidOutWidth = width();
        widthChanged();
        m_visibleCells.forEach(
            [this](const IndexPath& path, Cell* cell) { setSubviewFrame(cell, frameForItem(path)); });
    }

    const qreal top = contentOffset().y();
    const qreal bottom = top + height();
    const std::vector<IndexPath> wanted = indexPathsInBand(top, bottom);
    m_visibleCells.retireUnless(
        [&](const IndexPath& path) { return !wanted.empty() && !(path < wanted.front()) && !(wanted.back() < path); },
        m_cellPool, poolLimit());
    layoutSupplementaryViews(top, bottom);
    for (const IndexPath& path : wanted)
        if (!m_visibleCells.contains(path))
            makeCell(path);
    m_peakVisible = qMax(m_peakVisible, m_visibleCells.size() + supplementaryViewCount());
}

template <class Cell> Cell* IndexedScrollView<Cell>::makeCell(const IndexPath& indexPath)
{
    Cell* cell = m_cellForItem ? m_cellForItem(indexPath) : dataSourceCell(indexPath);
    if (!cell)
        cell = new Cell;           // an item the data source left empty still takes its place
    m_visibleCells.remove(cell);   // handed out twice: it moves to this item
    cell->setSelected(indexPath == m_selected);
    place(cell, frameForItem(indexPath), m_cellPool);
    m_visibleCells.insert(indexPath, cell);
    didPlaceCell(cell, indexPath);
    return cell;
}

// ---- selection ------------------------------------------------------------------------------

template <class Cell> bool IndexedScrollView<Cell>::selectIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selected.isValid() && m_selected != indexPath)
        deselectIndexPath(m_selected, animated);
    if (itemRect(indexPath).isNull())
        return false;
    m_selected = indexPath;
    if (Cell* cell = visibleCell(indexPath))
        cell->setSelected(true, animated);
    return true;
}

template <class Cell> void IndexedScrollView<Cell>::deselectIndexPath(const IndexPath& indexPath, bool animated)
{
    if (Cell* cell = visibleCell(indexPath))
        cell->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected = {};
}

template <class Cell> void IndexedScrollView<Cell>::tapAtContentPoint(const QPointF& point)
{
    const IndexPath path = indexPathAt(point);
    if (path.isValid())
        activateItem(path);
}

template <class Cell> void IndexedScrollView<Cell>::activateItem(const IndexPath& path)
{
    selectIndexPath(path, false);
    // Any of these may close the screen and take the view with it.
    QPointer<IndexedScrollView> guard(this);
    tellDelegateDidSelect(path);
    if (!guard)
        return;
    if (m_didSelect) {
        const auto function = m_didSelect;
        function(path);
    }
    if (!guard)
        return;
    emitDidSelect(path);
}

}   // namespace uikit
