#include "CollectionView.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace uikit {

namespace {
constexpr int kPoolSlack = 4;
} // namespace

CollectionView::CollectionView(QWidget* parent)
    : ScrollView(parent)
{
    setNeedsReload();
}

CollectionView::~CollectionView()
{
    // The data source and delegate may already be half gone; never call them from here.
    m_dataSource = nullptr;
    m_delegate = nullptr;
}

// ---- configuration --------------------------------------------------------------------------

void CollectionView::setDataSource(CollectionViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    setNeedsReload();
}

void CollectionView::setNumberOfSectionsFunction(std::function<int()> function)
{
    m_numberOfSections = std::move(function);
    setNeedsReload();
}

void CollectionView::setNumberOfItemsFunction(std::function<int(int)> function)
{
    m_numberOfItems = std::move(function);
    setNeedsReload();
}

void CollectionView::setCellFunction(std::function<CollectionReusableView*(const IndexPath&)> function)
{
    m_cellForItem = std::move(function);
    setNeedsReload();
}

void CollectionView::setHeaderFunction(std::function<CollectionReusableView*(int)> function)
{
    m_headerForSection = std::move(function);
    setNeedsReload();
}

void CollectionView::setDidSelectItemFunction(std::function<void(const IndexPath&)> function)
{
    m_didSelectItem = std::move(function);
}

void CollectionView::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    setNeedsReload();
}

void CollectionView::setItemSize(const QSizeF& size)
{
    m_itemSize = size;
    setNeedsReload();
}

void CollectionView::setMinimumLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    setNeedsReload();
}

void CollectionView::setMinimumInteritemSpacing(qreal spacing)
{
    m_interitemSpacing = spacing;
    setNeedsReload();
}

void CollectionView::setSectionInset(const EdgeInsets& inset)
{
    m_sectionInset = inset;
    setNeedsReload();
}

void CollectionView::setHeaderHeight(qreal height)
{
    m_headerHeight = height;
    setNeedsReload();
}

// ---- geometry -------------------------------------------------------------------------------

qreal CollectionView::itemWidth() const
{
    if (m_itemSize.width() > 0)
        return m_itemSize.width();
    const qreal available = width() - m_sectionInset.left - m_sectionInset.right;
    return qMax<qreal>(0, (available - (m_columns - 1) * m_interitemSpacing) / m_columns);
}

// From one column's left edge to the next: a full row reaches from inset to inset.
qreal CollectionView::columnStep() const
{
    if (m_columns <= 1)
        return 0;
    const qreal available = width() - m_sectionInset.left - m_sectionInset.right;
    const qreal w = itemWidth();
    return qMax(w + m_interitemSpacing, w + (available - m_columns * w) / (m_columns - 1));
}

QRectF CollectionView::frameForItem(const IndexPath& indexPath) const
{
    const Section& s = m_sections[size_t(indexPath.section)];
    const int row = indexPath.row / m_columns;
    const int column = indexPath.row % m_columns;
    return QRectF(m_sectionInset.left + column * columnStep(),
                  s.itemsTop + row * (m_itemSize.height() + m_lineSpacing), itemWidth(), m_itemSize.height());
}

void CollectionView::loadSections()
{
    int sectionCount = 0;
    if (m_numberOfSections)
        sectionCount = m_numberOfSections();
    else if (m_dataSource)
        sectionCount = m_dataSource->numberOfSectionsInCollectionView(this);
    else if (m_numberOfItems)
        sectionCount = 1;
    m_sections.assign(size_t(qMax(0, sectionCount)), Section{});

    qreal y = 0;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        Section& s = m_sections[size_t(si)];
        int items = 0;
        if (m_numberOfItems)
            items = m_numberOfItems(si);
        else if (m_dataSource)
            items = m_dataSource->numberOfItemsInSection(this, si);
        s.items = qMax(0, items);
        s.rows = (s.items + m_columns - 1) / m_columns;
        s.top = y;
        y += m_headerHeight + m_sectionInset.top;
        s.itemsTop = y;
        if (s.rows > 0)
            y += s.rows * m_itemSize.height() + (s.rows - 1) * m_lineSpacing;
        y += m_sectionInset.bottom;
        s.bottom = y;
    }
}

void CollectionView::setNeedsReload()
{
    // Read again at the next turn of the event loop (or sooner, when asked), once for any
    // number of changes.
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

void CollectionView::ensureLoaded() const
{
    if (m_needsReload && !m_reloading)
        const_cast<CollectionView*>(this)->reloadData();
}

void CollectionView::reloadData()
{
    m_needsReload = false;
    m_reloading = true;
    const auto cells = m_visibleCells;
    m_visibleCells.clear();
    for (const auto& [path, view] : cells)
        if (view)
            enqueue(view, m_cellPool);
    const auto headers = m_visibleHeaders;
    m_visibleHeaders.clear();
    for (const auto& [section, view] : headers)
        if (view)
            enqueue(view, m_headerPool);
    m_selected = {};
    loadSections();
    m_reloading = false;

    m_laidOutWidth = width();
    setContentSize(QSizeF(width(), m_sections.empty() ? 0 : m_sections.back().bottom));
    layoutSubviews();
}

// ---- reuse ----------------------------------------------------------------------------------

CollectionReusableView* CollectionView::dequeue(const QString& identifier, Pool& pool)
{
    auto it = pool.find(identifier);
    while (it != pool.end() && !it->isEmpty()) {
        if (CollectionReusableView* view = it->takeLast()) {
            view->prepareForReuse();
            return view;
        }
    }
    return nullptr;
}

CollectionReusableView* CollectionView::dequeueReusableCell(const QString& identifier)
{
    return dequeue(identifier, m_cellPool);
}

CollectionReusableView* CollectionView::dequeueReusableHeaderView(const QString& identifier)
{
    return dequeue(identifier, m_headerPool);
}

void CollectionView::enqueue(CollectionReusableView* view, Pool& pool)
{
    view->hide();
    view->setSelected(false);
    auto& list = pool[view->reuseIdentifier()];
    list.removeAll(nullptr);
    // A data source that never dequeues would otherwise pile up everything it ever showed.
    if (view->reuseIdentifier().isEmpty() || list.size() >= m_peakVisible + kPoolSlack) {
        view->deleteLater();
        return;
    }
    list.append(view);
}

void CollectionView::adopt(CollectionReusableView* view, const QRectF& frame, Pool& pool)
{
    for (auto& list : pool)
        list.removeAll(view);
    addSubview(view, frame);
    view->show();
}

int CollectionView::viewWidgetCount() const
{
    int count = 0;
    for (const auto& [path, view] : m_visibleCells)
        count += view ? 1 : 0;
    for (const auto& [section, view] : m_visibleHeaders)
        count += view ? 1 : 0;
    for (const Pool* pool : {&m_cellPool, &m_headerPool})
        for (const auto& list : *pool)
            for (const auto& view : list)
                count += view ? 1 : 0;
    return count;
}

// ---- layout ---------------------------------------------------------------------------------

void CollectionView::layoutSubviews()
{
    if (m_reloading)
        return;
    if (m_needsReload) {
        reloadData();
        return;
    }
    if (width() != m_laidOutWidth) {
        m_laidOutWidth = width();
        for (const auto& [path, view] : m_visibleCells)
            if (view)
                setSubviewFrame(view, frameForItem(path));
        for (const auto& [section, view] : m_visibleHeaders)
            if (view)
                setSubviewFrame(view, rectForHeaderInSection(section));
    }

    const qreal top = contentOffset().y();
    const qreal bottom = top + height();
    std::vector<IndexPath> wantedItems;
    std::vector<int> wantedHeaders;
    const qreal rowStep = m_itemSize.height() + m_lineSpacing;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (s.bottom <= top || s.top >= bottom)
            continue;
        if (m_headerHeight > 0 && s.top + m_headerHeight > top)
            wantedHeaders.push_back(si);
        if (s.rows == 0 || rowStep <= 0 || bottom <= s.itemsTop)
            continue;
        int firstRow = qMax(0, int(std::floor((top - s.itemsTop) / rowStep)));
        if (s.itemsTop + firstRow * rowStep + m_itemSize.height() <= top)
            ++firstRow;   // the top edge is in the gap below that row
        const int lastRow = qMin(s.rows - 1, int(std::ceil((bottom - s.itemsTop) / rowStep)) - 1);
        for (int r = firstRow; r <= lastRow; ++r)
            for (int i = r * m_columns; i < qMin(s.items, (r + 1) * m_columns); ++i)
                wantedItems.push_back({si, i});
    }

    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        const bool inView = !wantedItems.empty() && !(it->first < wantedItems.front())
            && !(wantedItems.back() < it->first) && it->second;
        if (inView) {
            ++it;
            continue;
        }
        QPointer<CollectionReusableView> view = it->second;
        it = m_visibleCells.erase(it);
        if (view)
            enqueue(view, m_cellPool);
    }
    for (auto it = m_visibleHeaders.begin(); it != m_visibleHeaders.end();) {
        if (it->second && std::find(wantedHeaders.begin(), wantedHeaders.end(), it->first) != wantedHeaders.end()) {
            ++it;
            continue;
        }
        QPointer<CollectionReusableView> view = it->second;
        it = m_visibleHeaders.erase(it);
        if (view)
            enqueue(view, m_headerPool);
    }

    for (int section : wantedHeaders) {
        if (m_visibleHeaders.count(section))
            continue;
        CollectionReusableView* view = nullptr;
        if (m_headerForSection)
            view = m_headerForSection(section);
        else if (m_dataSource)
            view = m_dataSource->viewForHeaderInSection(this, section);
        if (!view)
            continue;
        adopt(view, rectForHeaderInSection(section), m_headerPool);
        m_visibleHeaders[section] = view;
    }
    for (const IndexPath& path : wantedItems) {
        if (m_visibleCells.count(path))
            continue;
        CollectionReusableView* view = nullptr;
        if (m_cellForItem)
            view = m_cellForItem(path);
        else if (m_dataSource)
            view = m_dataSource->cellForItemAtIndexPath(this, path);
        if (!view)
            view = new CollectionReusableView;   // an item the data source left empty keeps its place
        for (auto it = m_visibleCells.begin(); it != m_visibleCells.end(); ++it) {
            if (it->second == view) {
                m_visibleCells.erase(it);
                break;
            }
        }
        view->setSelected(path == m_selected);
        adopt(view, frameForItem(path), m_cellPool);
        m_visibleCells[path] = view;
    }
    m_peakVisible = qMax(m_peakVisible, qsizetype(m_visibleCells.size() + m_visibleHeaders.size()));
}

// ---- queries --------------------------------------------------------------------------------

int CollectionView::numberOfSections() const
{
    ensureLoaded();
    return int(m_sections.size());
}

int CollectionView::numberOfItemsInSection(int section) const
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return m_sections[size_t(section)].items;
}

int CollectionView::totalDataCount() const
{
    ensureLoaded();
    int total = 0;
    for (const Section& s : m_sections)
        total += s.items;
    return total;
}

CollectionReusableView* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    ensureLoaded();
    const auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second.data();
}

CollectionReusableView* CollectionView::headerViewForSection(int section) const
{
    ensureLoaded();
    const auto it = m_visibleHeaders.find(section);
    return it == m_visibleHeaders.end() ? nullptr : it->second.data();
}

QList<CollectionReusableView*> CollectionView::visibleCells() const
{
    ensureLoaded();
    QList<CollectionReusableView*> views;
    for (const auto& [path, view] : m_visibleCells)
        if (view)
            views.append(view);
    return views;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    ensureLoaded();
    QList<IndexPath> paths;
    for (const auto& [path, view] : m_visibleCells)
        if (view)
            paths.append(path);
    return paths;
}

QRectF CollectionView::rectForItemAtIndexPath(const IndexPath& indexPath) const
{
    ensureLoaded();
    if (indexPath.section < 0 || indexPath.section >= int(m_sections.size()) || indexPath.row < 0
        || indexPath.row >= m_sections[size_t(indexPath.section)].items)
        return {};
    return frameForItem(indexPath);
}

QRectF CollectionView::rectForHeaderInSection(int section) const
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    return QRectF(0, m_sections[size_t(section)].top, width(), m_headerHeight);
}

IndexPath CollectionView::indexPathForItemAtPoint(const QPointF& point) const
{
    ensureLoaded();
    const qreal rowStep = m_itemSize.height() + m_lineSpacing;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (point.y() < s.itemsTop || point.y() >= s.bottom || s.rows == 0 || rowStep <= 0)
            continue;
        const int row = int(std::floor((point.y() - s.itemsTop) / rowStep));
        if (row >= s.rows)
            return {};
        for (int column = 0; column < m_columns; ++column) {
            const IndexPath path{si, row * m_columns + column};
            if (path.row < s.items && frameForItem(path).contains(point))
                return path;
        }
        return {};
    }
    return {};
}

// ---- selection ------------------------------------------------------------------------------

void CollectionView::selectItemAtIndexPath(const IndexPath& indexPath)
{
    if (m_selected.isValid() && m_selected != indexPath)
        deselectItemAtIndexPath(m_selected);
    if (rectForItemAtIndexPath(indexPath).isNull())
        return;
    m_selected = indexPath;
    if (CollectionReusableView* view = cellForItemAtIndexPath(indexPath))
        view->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath)
{
    if (CollectionReusableView* view = cellForItemAtIndexPath(indexPath))
        view->setSelected(false);
    if (m_selected == indexPath)
        m_selected = {};
}

void CollectionView::tapAtContentPoint(const QPointF& point)
{
    const IndexPath path = indexPathForItemAtPoint(point);
    if (!path.isValid())
        return;
    selectItemAtIndexPath(path);
    // Any of these may close the screen and take the grid with it.
    QPointer<CollectionView> guard(this);
    if (m_delegate)
        m_delegate->didSelectItemAtIndexPath(this, path);
    if (!guard)
        return;
    if (m_didSelectItem) {
        const auto function = m_didSelectItem;
        function(path);
    }
    if (!guard)
        return;
    emit didSelectItemAtIndexPath(path);
}

} // namespace uikit
