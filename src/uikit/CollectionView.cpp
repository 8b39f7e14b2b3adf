#include "CollectionView.h"

#include <algorithm>
#include <cmath>

namespace uikit {

CollectionView::CollectionView(QWidget* parent)
    : IndexedScrollView(parent)
{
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

void CollectionView::setHeaderFunction(std::function<CollectionReusableView*(int)> function)
{
    m_headerForSection = std::move(function);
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

QRectF CollectionView::rectForHeaderInSection(int section) const
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    return QRectF(0, m_sections[size_t(section)].top, width(), m_headerHeight);
}

std::vector<IndexPath> CollectionView::indexPathsInBand(qreal top, qreal bottom) const
{
    std::vector<IndexPath> paths;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (s.bottom <= top || s.top >= bottom)
            continue;
        if (s.rows == 0 || rowStep() <= 0 || bottom <= s.itemsTop)
            continue;
        int firstRow = qMax(0, int(std::floor((top - s.itemsTop) / rowStep())));
        if (s.itemsTop + firstRow * rowStep() + m_itemSize.height() <= top)
            ++firstRow;   // the top edge is in the gap below that row
        const int lastRow = qMin(s.rows - 1, int(std::ceil((bottom - s.itemsTop) / rowStep())) - 1);
        for (int r = firstRow; r <= lastRow; ++r)
            for (int i = r * m_columns; i < qMin(s.items, (r + 1) * m_columns); ++i)
                paths.push_back({si, i});
    }
    return paths;
}

bool CollectionView::showsHeaderInBand(const Section& section, qreal top, qreal bottom) const
{
    return section.bottom > top && section.top < bottom && m_headerHeight > 0 && section.top + m_headerHeight > top;
}

IndexPath CollectionView::hitTest(const QPointF& point) const
{
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (point.y() < s.itemsTop || point.y() >= s.bottom || s.rows == 0 || rowStep() <= 0)
            continue;
        const int row = int(std::floor((point.y() - s.itemsTop) / rowStep()));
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

// ---- loading --------------------------------------------------------------------------------

std::optional<int> CollectionView::dataSourceSectionCount()
{
    if (!m_dataSource)
        return std::nullopt;
    return m_dataSource->numberOfSectionsInCollectionView(this);
}

int CollectionView::dataSourceItemCount(int section)
{
    return m_dataSource ? m_dataSource->numberOfItemsInSection(this, section) : 0;
}

CollectionReusableView* CollectionView::dataSourceCell(const IndexPath& indexPath)
{
    return m_dataSource ? m_dataSource->cellForItemAtIndexPath(this, indexPath) : nullptr;
}

void CollectionView::loadSections()
{
    m_sections.assign(size_t(sectionCountToLoad()), Section{});

    qreal y = 0;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        Section& s = m_sections[size_t(si)];
        s.items = itemCountToLoad(si);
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

// ---- section headers ------------------------------------------------------------------------

void CollectionView::widthChanged()
{
    m_visibleHeaders.forEach([this](int section, CollectionReusableView* view) {
        setSubviewFrame(view, rectForHeaderInSection(section));
    });
}

void CollectionView::layoutSupplementaryViews(qreal top, qreal bottom)
{
    std::vector<int> wanted;
    for (int si = 0; si < int(m_sections.size()); ++si)
        if (showsHeaderInBand(m_sections[size_t(si)], top, bottom))
            wanted.push_back(si);

    m_visibleHeaders.retireUnless(
        [&](int section) { return std::find(wanted.begin(), wanted.end(), section) != wanted.end(); },
        m_headerPool, poolLimit());
    for (int section : wanted) {
        if (m_visibleHeaders.contains(section))
            continue;
        CollectionReusableView* view = nullptr;
        if (m_headerForSection)
            view = m_headerForSection(section);
        else if (m_dataSource)
            view = m_dataSource->viewForHeaderInSection(this, section);
        if (!view)
            continue;
        place(view, rectForHeaderInSection(section), m_headerPool);
        m_visibleHeaders.insert(section, view);
    }
}

CollectionReusableView* CollectionView::headerViewForSection(int section) const
{
    ensureLoaded();
    return m_visibleHeaders.at(section);
}

// ---- selection ------------------------------------------------------------------------------

void CollectionView::tellDelegateDidSelect(const IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->didSelectItemAtIndexPath(this, indexPath);
}

} // namespace uikit
