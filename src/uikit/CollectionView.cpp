/*
 * Lays out a sectioned grid of equal tiles and maps between content positions and tiles, on top of
 * the IndexedScrollView hooks it overrides. loadSections turns the item counts into one Section
 * per section, with its top, the top of its tiles, its row count and its bottom. frameForItem,
 * indexPathsInBand, hitTest and the header rects are all computed from those Sections together
 * with itemWidth, columnStep and rowStep. Headers come from the header function or the data source
 * and are reused through their own pool. Keys go from keyPressEvent to itemForMoveKey and then to
 * highlightItem, which selects the tile, scrolls to it and outlines it. The outline shows only
 * while the keyboard is in use and the grid has the focus.
 */
#include "CollectionView.h"

#include "HighlightFrame.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace uikit {

CollectionView::CollectionView(QWidget* parent)
    : IndexedScrollView(parent)
{
    // Focus by click and Tab (or by its screen): a grid never takes the keys from a field by itself.
    setFocusPolicy(Qt::StrongFocus);
    // The frame is a child widget, so the grid owns it. placeHighlightFrame alone decides when it
    // is shown and where.
    m_highlightFrame = new HighlightFrame(this);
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
    // A header function is used in place of the data source's viewForHeaderInSection;
    // layoutSupplementaryViews asks the data source only when no function is set.
    m_headerForSection = std::move(function);
    setNeedsReload();
}

// ---- geometry -------------------------------------------------------------------------------

qreal CollectionView::itemWidth() const
{
    // Example of a shared width: a 320 wide view with insets of 10 and 10, 3 columns and spacing
    // 10 leaves 300, so each tile is (300 - 20) / 3 ≈ 93.3.
    if (m_itemSize.width() > 0)
        return m_itemSize.width();
    const qreal available = width() - m_sectionInset.left - m_sectionInset.right;
    // A view too narrow for the spacing yields 0, never a negative width.
    return qMax<qreal>(0, (available - (m_columns - 1) * m_interitemSpacing) / m_columns);
}

// From one column's left edge to the next: a full row reaches from inset to inset.
qreal CollectionView::columnStep() const
{
    // With one column every tile sits at the left inset, so there is no step.
    if (m_columns <= 1)
        return 0;
    const qreal available = width() - m_sectionInset.left - m_sectionInset.right;
    const qreal w = itemWidth();
    // A fixed width narrower than the share spreads the leftover between the columns. For example,
    // width 320, no insets, 3 columns of 80 and spacing 10 give max(90, 80 + 80 / 2) = 120, so the
    // tiles sit at 0, 120 and 240 and the last one ends at 320. Tiles too wide to fit fall back to
    // width plus spacing.
    return qMax(w + m_interitemSpacing, w + (available - m_columns * w) / (m_columns - 1));
}

QRectF CollectionView::frameForItem(const IndexPath& indexPath) const
{
    const Section& s = m_sections[size_t(indexPath.section)];
    // Items fill rows in reading order. With 3 columns, item 7 is in row 2, column 1.
    const int row = indexPath.row / m_columns;
    const int column = indexPath.row % m_columns;
    return QRectF(m_sectionInset.left + column * columnStep(), s.itemsTop + row * (m_itemSize.height() + m_lineSpacing),
                  itemWidth(), m_itemSize.height());
}

QRectF CollectionView::rectForHeaderInSection(int section) const
{
    ensureLoaded();
    // A section outside the loaded range gets an empty rect.
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    // A header spans the full view width, ignoring the left and right section insets.
    return QRectF(0, m_sections[size_t(section)].top, width(), m_headerHeight);
}

std::vector<IndexPath> CollectionView::indexPathsInBand(qreal top, qreal bottom) const
{
    std::vector<IndexPath> paths;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (s.bottom <= top || s.top >= bottom)
            continue;
        // There is nothing to list for an empty section, a non-positive row step, or a band that
        // ends above the first row of tiles.
        if (s.rows == 0 || rowStep() <= 0 || bottom <= s.itemsTop)
            continue;
        // Example: with itemsTop 0, tile height 100 and spacing 10 the step is 110. A band top of
        // 105 gives row 0, whose tile ends at 100, so the next line moves on to row 1.
        int firstRow = qMax(0, int(std::floor((top - s.itemsTop) / rowStep())));
        if (s.itemsTop + firstRow * rowStep() + m_itemSize.height() <= top)
            ++firstRow;   // the top edge is in the gap below that row
        // Continuing the example, a band bottom of 215 gives ceil(215 / 110) - 1 = 1. A bottom of
        // exactly 220 also gives 1, because row 2 starts at 220 and lies outside the band.
        const int lastRow = qMin(s.rows - 1, int(std::ceil((bottom - s.itemsTop) / rowStep())) - 1);
        for (int r = firstRow; r <= lastRow; ++r)
            for (int i = r * m_columns; i < qMin(s.items, (r + 1) * m_columns); ++i)
                paths.push_back({si, i});
    }
    return paths;
}

bool CollectionView::showsHeaderInBand(const Section& section, qreal top, qreal bottom) const
{
    // The header's own bottom must lie below the band top. A section scrolled past its header
    // still overlaps the band but no longer shows the header.
    return section.bottom > top && section.top < bottom && m_headerHeight > 0 && section.top + m_headerHeight > top;
}

IndexPath CollectionView::hitTest(const QPointF& point) const
{
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        // Points in a header, the top inset or outside this section's tiles are skipped here.
        if (point.y() < s.itemsTop || point.y() >= s.bottom || s.rows == 0 || rowStep() <= 0)
            continue;
        const int row = int(std::floor((point.y() - s.itemsTop) / rowStep()));
        // The point is in the bottom inset below the last row.
        if (row >= s.rows)
            return {};
        // Each column's frame is tested, so a point in the gap between columns or in the line
        // spacing below a tile hits nothing.
        for (int column = 0; column < m_columns; ++column) {
            const IndexPath path{si, row * m_columns + column};
            if (path.row < s.items && frameForItem(path).contains(point))
                return path;
        }
        // Sections do not overlap, so once the point's section is found no other section can hold
        // it.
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
    // Every Section is rebuilt from scratch; positions accumulate downward in y.
    m_sections.assign(size_t(sectionCountToLoad()), Section{});

    qreal y = 0;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        Section& s = m_sections[size_t(si)];
        s.items = itemCountToLoad(si);
        // Rounds up: 7 items in 3 columns make 3 rows.
        s.rows = (s.items + m_columns - 1) / m_columns;
        s.top = y;
        // The header and the top inset come before the first row of tiles.
        y += m_headerHeight + m_sectionInset.top;
        s.itemsTop = y;
        if (s.rows > 0)
            y += s.rows * m_itemSize.height() + (s.rows - 1) * m_lineSpacing;
        y += m_sectionInset.bottom;
        s.bottom = y;
    }
    // A highlight survives the reload only if its tile still exists.
    if (!hasItem(m_highlighted))
        m_highlighted = {};
}

// ---- section headers ------------------------------------------------------------------------

void CollectionView::widthChanged()
{
    // Headers span the full width, so a width change refits every visible one.
    m_visibleHeaders.forEach(
        [this](int section, CollectionReusableView* view) { setSubviewFrame(view, rectForHeaderInSection(section)); });
}

void CollectionView::layoutSupplementaryViews(qreal top, qreal bottom)
{
    std::vector<int> wanted;
    for (int si = 0; si < int(m_sections.size()); ++si)
        if (showsHeaderInBand(m_sections[size_t(si)], top, bottom))
            wanted.push_back(si);

    // Headers that left the band go back to the pool, up to poolLimit().
    m_visibleHeaders.retireUnless(
        [&](int section) { return std::find(wanted.begin(), wanted.end(), section) != wanted.end(); }, m_headerPool,
        poolLimit());
    for (int section : wanted) {
        // A header already in view keeps its widget and its frame.
        if (m_visibleHeaders.contains(section))
            continue;
        CollectionReusableView* view = nullptr;
        if (m_headerForSection)
            view = m_headerForSection(section);
        else if (m_dataSource)
            view = m_dataSource->viewForHeaderInSection(this, section);
        // A null view leaves the section without a header. Nothing is recorded, so the next layout
        // asks for it again.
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

}   // namespace uikit

// ---- keyboard -------------------------------------------------------------------------------

namespace uikit {

void CollectionView::tapAtContentPoint(const QPointF& point)
{
    // A tap moves the highlight but marks the keyboard as unused, so placeHighlightFrame hides the
    // outline until a key is pressed.
    const IndexPath path = indexPathAt(point);
    if (path.isValid()) {
        m_highlighted = path;
        m_keyboardInUse = false;
        placeHighlightFrame();
    }
    // The base handles the selection after the highlight is already updated.
    IndexedScrollView::tapAtContentPoint(point);
}

void CollectionView::layoutSubviews()
{
    IndexedScrollView::layoutSubviews();
    // The outline is placed in view coordinates from the content offset, so it must follow every
    // layout, scrolling included.
    placeHighlightFrame();
}

IndexPath CollectionView::firstItemInView() const
{
    const EdgeInsets inset = contentInset();
    // The visible band excludes the content insets at the top and bottom.
    const qreal top = contentOffset().y() + inset.top;
    const qreal bottom = contentOffset().y() + height() - inset.bottom;
    const std::vector<IndexPath> inView = indexPathsInBand(top, bottom);
    // This prefers the first tile whose top edge is fully in view. If none is, the first one
    // partly in view is used.
    for (const IndexPath& path : inView)
        if (frameForItem(path).top() >= top)
            return path;
    return inView.empty() ? IndexPath{} : inView.front();
}

IndexPath CollectionView::itemForMoveKey(int key) const
{
    const int sections = sectionCount();
    // The nearest section before (step -1) or after (step 1) `from` that has tiles; -1 for none.
    const auto sectionWithItems = [&](int from, int step) {
        // Starting one step past `from` lets -1 find the first section with tiles and `sections`
        // find the last.
        for (int si = from + step; si >= 0 && si < sections; si += step)
            if (itemCount(si) > 0)
                return si;
        return -1;
    };
    const int firstSection = sectionWithItems(-1, 1);
    if (firstSection < 0)
        return {};
    const int lastSection = sectionWithItems(sections, -1);
    if (key == Qt::Key_Home)
        return {firstSection, 0};
    if (key == Qt::Key_End)
        return {lastSection, itemCount(lastSection) - 1};
    // With no highlight yet, the first key only picks the tile in view and moves nothing.
    if (!hasItem(m_highlighted))
        return firstItemInView();

    const IndexPath current = m_highlighted;
    const int count = itemCount(current.section);
    const int column = current.row % m_columns;
    switch (key) {
    case Qt::Key_Right: {
        if (current.row + 1 < count)
            return {current.section, current.row + 1};
        const int next = sectionWithItems(current.section, 1);
        // Past the last tile of the last section with tiles, the highlight stays put.
        return next < 0 ? current : IndexPath{next, 0};
    }
    case Qt::Key_Left: {
        if (current.row > 0)
            return {current.section, current.row - 1};
        const int previous = sectionWithItems(current.section, -1);
        return previous < 0 ? current : IndexPath{previous, itemCount(previous) - 1};
    }
    case Qt::Key_Down: {
        if (current.row + m_columns < count)
            return {current.section, current.row + m_columns};
        // A shorter last row below: its last tile is the nearest.
        if (current.row / m_columns < (count - 1) / m_columns)
            return {current.section, count - 1};
        const int next = sectionWithItems(current.section, 1);
        // This keeps the column, clamped to the next section's item count.
        return next < 0 ? current : IndexPath{next, qMin(column, itemCount(next) - 1)};
    }
    case Qt::Key_Up: {
        if (current.row - m_columns >= 0)
            return {current.section, current.row - m_columns};
        const int previous = sectionWithItems(current.section, -1);
        if (previous < 0)
            return current;
        const int lastCount = itemCount(previous);
        // This takes the same column in the previous section's last row, clamped to its last tile.
        // With 8 items in 3 columns, column 2 gives min(6 + 2, 7) = 7 and column 0 gives 6.
        return {previous, qMin((lastCount - 1) / m_columns * m_columns + column, lastCount - 1)};
    }
    default:
        // An invalid result lets keyPressEvent pass the key on.
        return {};
    }
}

void CollectionView::scrollItemToVisible(const IndexPath& indexPath)
{
    QRectF rect = frameForItem(indexPath);
    // The first row of a section brings its header along.
    if (indexPath.row < m_columns)
        rect.setTop(m_sections[size_t(indexPath.section)].top);
    const EdgeInsets inset = contentInset();
    const qreal viewTop = contentOffset().y() + inset.top;
    const qreal viewHeight = height() - inset.top - inset.bottom;
    qreal y = contentOffset().y();
    // The scroll moves only as far as needed. For example, with no insets, a height of 500 and
    // offset 0, a tile ending at 620 moves the offset to 120.
    if (rect.top() < viewTop)
        y = rect.top() - inset.top;
    else if (rect.bottom() > viewTop + viewHeight)
        y = rect.bottom() - inset.top - viewHeight;
    // The target is clamped, so a tile near either end cannot scroll past the content bounds.
    y = qBound(minimumContentOffsetY(), y, maximumContentOffsetY());
    if (!qFuzzyCompare(y, contentOffset().y()))
        setContentOffset(QPointF(contentOffset().x(), y), false);
}

void CollectionView::highlightItem(const IndexPath& indexPath)
{
    m_highlighted = indexPath;
    m_keyboardInUse = true;
    selectIndexPath(indexPath, false);
    scrollItemToVisible(indexPath);
    // The frame is placed last, because it reads the content offset that scrollItemToVisible may
    // just have changed.
    placeHighlightFrame();
}

void CollectionView::placeHighlightFrame()
{
    // The outline is hidden after a tap, without the focus, or when the highlighted tile no longer
    // exists.
    if (!m_keyboardInUse || !hasFocus() || !hasItem(m_highlighted)) {
        m_highlightFrame->hide();
        return;
    }
    m_highlightFrame->showOver(frameForItem(m_highlighted).translated(-contentOffset()));
}

void CollectionView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped, so keypad arrows and Enter count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // A hidden grid may still hold the focus; its keys are not for it then.
    if (!isVisible() || modifiers != Qt::NoModifier) {
        IndexedScrollView::keyPressEvent(event);
        return;
    }
    // Loading first ensures that the counts and frames the keys rely on are current.
    ensureLoaded();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With nothing highlighted, Enter, Return and Space go on to the base.
        if (!hasItem(m_highlighted))
            break;
        // Auto-repeats are accepted too, so a held key does not reach the window either.
        event->accept();
        // A held key opens the tile once; the tile may close the screen and this grid with it.
        if (!event->isAutoRepeat()) {
            m_keyboardInUse = true;
            activateItem(m_highlighted);
        }
        // This returns at once: nothing of this grid is touched after activateItem.
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const IndexPath to = itemForMoveKey(event->key());
        // Keys that lead nowhere, such as any move key in a grid without tiles, go on to the base.
        if (!to.isValid())
            break;
        highlightItem(to);
        event->accept();
        return;
    }
    default:
        break;
    }
    IndexedScrollView::keyPressEvent(event);
}

void CollectionView::focusInEvent(QFocusEvent* event)
{
    IndexedScrollView::focusInEvent(event);
    // The outline depends on hasFocus(), so both focus changes refresh it.
    placeHighlightFrame();
}

void CollectionView::focusOutEvent(QFocusEvent* event)
{
    IndexedScrollView::focusOutEvent(event);
    placeHighlightFrame();
}

}   // namespace uikit
