#include "TableView.h"

#include <QTimer>

#include <QLabel>

#include <algorithm>

namespace uikit {

namespace {
constexpr qreal kPlainTitleHeaderHeight = 22;
constexpr qreal kGroupedTitleHeaderHeight = 38;
constexpr int kPoolSlack = 4;   // pooled cells kept beyond the number in view
} // namespace

TableView::TableView(Style style, QWidget* parent)
    : ScrollView(parent)
    , m_style(style)
{
    if (style == Grouped) {
        m_sectionHeaderHeight = 20;
        m_sectionFooterHeight = 10;
        setBackgroundColor(QColor(239, 239, 244));
    } else {
        setBackgroundColor(Qt::white);
    }
    setNeedsReload();
}

TableView::~TableView()
{
    // The data source and delegate may already be half gone; never call them from here.
    m_dataSource = nullptr;
    m_delegate = nullptr;
}

// ---- configuration --------------------------------------------------------------------------

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    setNeedsReload();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_delegate = delegate;
    setNeedsReload();
}

void TableView::setNumberOfSectionsFunction(std::function<int()> function)
{
    m_numberOfSections = std::move(function);
    setNeedsReload();
}

void TableView::setNumberOfRowsFunction(std::function<int(int)> function)
{
    m_numberOfRows = std::move(function);
    setNeedsReload();
}

void TableView::setCellFunction(std::function<TableViewCell*(const IndexPath&)> function)
{
    m_cellForRow = std::move(function);
    setNeedsReload();
}

void TableView::setRowHeightFunction(std::function<qreal(const IndexPath&)> function)
{
    m_heightForRow = std::move(function);
    setNeedsReload();
}

void TableView::setDidSelectRowFunction(std::function<void(const IndexPath&)> function)
{
    m_didSelectRow = std::move(function);
}

void TableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    setNeedsReload();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    m_sectionHeaderHeight = height;
    setNeedsReload();
}

void TableView::setSectionFooterHeight(qreal height)
{
    m_sectionFooterHeight = height;
    setNeedsReload();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    for (const auto& [path, cell] : m_visibleCells)
        if (cell)
            cell->setShowsSeparator(style == SeparatorStyleSingleLine);
}

void TableView::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    for (const auto& [path, cell] : m_visibleCells)
        if (cell)
            cell->setSeparatorColor(color);
}

void TableView::setTableHeaderView(QWidget* view)
{
    if (m_tableHeaderView == view)
        return;
    delete m_tableHeaderView.data();
    m_tableHeaderView = view;
    if (view)
        addSubview(view, QRectF(0, 0, width(), view->height()));
    setNeedsReload();
}

void TableView::setTableFooterView(QWidget* view)
{
    if (m_tableFooterView == view)
        return;
    delete m_tableFooterView.data();
    m_tableFooterView = view;
    if (view)
        addSubview(view, QRectF(0, m_tableFooterTop, width(), view->height()));
    setNeedsReload();
}

// ---- loading --------------------------------------------------------------------------------

void TableView::setNeedsReload()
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

void TableView::ensureLoaded() const
{
    if (m_needsReload && !m_reloading)
        const_cast<TableView*>(this)->reloadData();
}

QWidget* TableView::makeTitleHeader(const QString& title) const
{
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    if (m_style == Plain) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("background: rgb(247,247,247); color: black; font-weight: bold;"
                                            " font-size: 14px; padding-left: 15px;"));
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setStyleSheet(QStringLiteral("background: transparent; color: rgb(109,109,114);"
                                            " font-size: 13px; padding-left: 15px; padding-bottom: 6px;"));
    }
    return label;
}

void TableView::loadSections()
{
    int sectionCount = 0;
    if (m_numberOfSections)
        sectionCount = m_numberOfSections();
    else if (m_dataSource)
        sectionCount = m_dataSource->numberOfSectionsInTableView(this);
    else if (m_numberOfRows)
        sectionCount = 1;
    sectionCount = qMax(0, sectionCount);

    std::vector<QPointer<QWidget>> oldHeaders;
    for (const Section& s : m_sections)
        if (s.headerView)
            oldHeaders.push_back(s.headerView);

    m_sections.assign(size_t(sectionCount), Section{});
    qreal y = m_tableHeaderView ? m_tableHeaderView->height() : 0;
    for (int si = 0; si < sectionCount; ++si) {
        Section& s = m_sections[size_t(si)];
        int rows = 0;
        if (m_numberOfRows)
            rows = m_numberOfRows(si);
        else if (m_dataSource)
            rows = m_dataSource->numberOfRowsInSection(this, si);
        rows = qMax(0, rows);

        const QString title = m_dataSource ? m_dataSource->titleForHeaderInSection(this, si) : QString();
        QWidget* headerView = m_delegate ? m_delegate->viewForHeaderInSection(this, si) : nullptr;
        qreal headerHeight = m_delegate ? m_delegate->heightForHeaderInSection(this, si) : TableViewDelegate::kAutomatic;
        if (headerHeight < 0) {
            if (headerView)
                headerHeight = headerView->height();
            else if (!title.isEmpty())
                headerHeight = m_style == Plain ? kPlainTitleHeaderHeight : kGroupedTitleHeaderHeight;
            else
                headerHeight = m_sectionHeaderHeight;
        }
        if (!headerView && !title.isEmpty() && headerHeight > 0)
            headerView = makeTitleHeader(title);
        qreal footerHeight = m_delegate ? m_delegate->heightForFooterInSection(this, si) : TableViewDelegate::kAutomatic;
        if (footerHeight < 0)
            footerHeight = m_sectionFooterHeight;

        s.top = y;
        s.headerHeight = headerHeight;
        s.footerHeight = footerHeight;
        s.headerView = headerView;
        y += headerHeight;
        s.rowTops.resize(size_t(rows) + 1);
        s.rowTops[0] = y;
        for (int r = 0; r < rows; ++r) {
            const IndexPath path{si, r};
            qreal h = TableViewDelegate::kAutomatic;
            if (m_heightForRow)
                h = m_heightForRow(path);
            else if (m_delegate)
                h = m_delegate->heightForRowAtIndexPath(this, path);
            if (h < 0)
                h = m_rowHeight;
            y += h;
            s.rowTops[size_t(r) + 1] = y;
        }
        y += footerHeight;
    }
    m_tableFooterTop = y;

    // Headers the delegate did not hand back again are ours to drop.
    for (const QPointer<QWidget>& old : oldHeaders) {
        const bool kept = std::any_of(m_sections.begin(), m_sections.end(),
                                      [&](const Section& s) { return s.headerView == old; });
        if (old && !kept) {
            old->hide();
            old->deleteLater();
        }
    }
    for (Section& s : m_sections)
        if (s.headerView)
            addSubview(s.headerView, QRectF(0, s.top, width(), s.headerHeight));
}

void TableView::placeFixedViews()
{
    if (m_tableHeaderView)
        setSubviewFrame(m_tableHeaderView, QRectF(0, 0, width(), m_tableHeaderView->height()));
    if (m_tableFooterView)
        setSubviewFrame(m_tableFooterView, QRectF(0, m_tableFooterTop, width(), m_tableFooterView->height()));
    for (const Section& s : m_sections)
        if (s.headerView)
            setSubviewFrame(s.headerView, QRectF(0, s.top, width(), s.headerHeight));
}

void TableView::reloadData()
{
    m_needsReload = false;
    m_reloading = true;
    // The cells in view go back to the pool: the data source takes them again for the new rows.
    const auto visible = m_visibleCells;
    m_visibleCells.clear();
    for (const auto& [path, cell] : visible)
        if (cell)
            enqueueCell(cell);
    m_selected = {};
    loadSections();
    placeFixedViews();
    m_reloading = false;

    const qreal footer = m_tableFooterView ? m_tableFooterView->height() : 0;
    m_laidOutWidth = width();
    setContentSize(QSizeF(width(), m_tableFooterTop + footer));
    layoutSubviews();
}

// ---- cells ----------------------------------------------------------------------------------

TableViewCell* TableView::dequeueReusableCell(const QString& identifier)
{
    auto it = m_reusePool.find(identifier);
    while (it != m_reusePool.end() && !it->isEmpty()) {
        TableViewCell* cell = it->takeLast();
        if (cell) {
            cell->prepareForReuse();
            return cell;
        }
    }
    return nullptr;
}

void TableView::enqueueCell(TableViewCell* cell)
{
    cell->hide();
    cell->setSelected(false);
    const QString identifier = cell->reuseIdentifier();
    auto& pool = m_reusePool[identifier];
    pool.removeAll(nullptr);
    // A data source that never dequeues would otherwise pile up every row it ever showed.
    const qsizetype limit = m_peakVisible + kPoolSlack;
    if (identifier.isEmpty() || pool.size() >= limit) {
        cell->deleteLater();
        return;
    }
    pool.append(cell);
}

TableViewCell* TableView::makeCell(const IndexPath& indexPath)
{
    TableViewCell* cell = nullptr;
    if (m_cellForRow)
        cell = m_cellForRow(indexPath);
    else if (m_dataSource)
        cell = m_dataSource->cellForRowAtIndexPath(this, indexPath);
    if (!cell)
        cell = new TableViewCell;   // a row the data source left empty still takes its place
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end(); ++it) {
        if (it->second == cell) {   // handed out twice: it moves to this row
            m_visibleCells.erase(it);
            break;
        }
    }
    for (auto& pool : m_reusePool)
        pool.removeAll(cell);
    cell->setShowsSeparator(m_separatorStyle == SeparatorStyleSingleLine);
    cell->setSeparatorColor(m_separatorColor);
    cell->setSelected(indexPath == m_selected);
    addSubview(cell, frameForRow(indexPath));
    cell->show();   // pooled cells were hidden
    m_visibleCells[indexPath] = cell;
    if (m_delegate)
        m_delegate->willDisplayCell(this, cell, indexPath);
    return cell;
}

int TableView::cellWidgetCount() const
{
    int count = 0;
    for (const auto& [path, cell] : m_visibleCells)
        count += cell ? 1 : 0;
    for (const auto& pool : m_reusePool)
        for (const auto& cell : pool)
            count += cell ? 1 : 0;
    return count;
}

// ---- geometry -------------------------------------------------------------------------------

QRectF TableView::frameForRow(const IndexPath& indexPath) const
{
    const Section& s = m_sections[size_t(indexPath.section)];
    const qreal top = s.rowTops[size_t(indexPath.row)];
    return QRectF(0, top, width(), s.rowTops[size_t(indexPath.row) + 1] - top);
}

IndexPath TableView::firstRowAtOrBelow(qreal y) const
{
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        if (s.rows() == 0 || s.rowsBottom() <= y)
            continue;
        if (s.rowsTop() >= y)
            return {si, 0};
        const auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), y);
        const int row = int(it - s.rowTops.begin()) - 1;
        return {si, qBound(0, row, s.rows() - 1)};
    }
    return {};
}

IndexPath TableView::nextIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.row + 1 < m_sections[size_t(indexPath.section)].rows())
        return {indexPath.section, indexPath.row + 1};
    for (int si = indexPath.section + 1; si < int(m_sections.size()); ++si)
        if (m_sections[size_t(si)].rows() > 0)
            return {si, 0};
    return {};
}

void TableView::layoutSubviews()
{
    if (m_reloading)
        return;
    if (m_needsReload) {
        reloadData();
        return;
    }
    const bool widthChanged = width() != m_laidOutWidth;
    if (widthChanged) {
        m_laidOutWidth = width();
        placeFixedViews();
        for (const auto& [path, cell] : m_visibleCells)
            if (cell)
                setSubviewFrame(cell, frameForRow(path));
    }

    // The rows that meet the visible band, in order.
    const qreal top = contentOffset().y();
    const qreal bottom = top + height();
    std::vector<IndexPath> wanted;
    for (IndexPath p = firstRowAtOrBelow(top); p.isValid() && frameForRow(p).top() < bottom; p = nextIndexPath(p))
        wanted.push_back(p);

    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        const bool inView = !wanted.empty() && !(it->first < wanted.front()) && !(wanted.back() < it->first);
        if (inView && it->second) {
            ++it;
            continue;
        }
        QPointer<TableViewCell> cell = it->second;
        it = m_visibleCells.erase(it);
        if (cell)
            enqueueCell(cell);
    }
    for (const IndexPath& p : wanted)
        if (m_visibleCells.find(p) == m_visibleCells.end())
            makeCell(p);
    m_peakVisible = qMax(m_peakVisible, qsizetype(m_visibleCells.size()));
}

// ---- queries --------------------------------------------------------------------------------

int TableView::numberOfSections() const
{
    ensureLoaded();
    return int(m_sections.size());
}

int TableView::numberOfRowsInSection(int section) const
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return m_sections[size_t(section)].rows();
}

int TableView::totalDataCount() const
{
    ensureLoaded();
    int total = 0;
    for (const Section& s : m_sections)
        total += s.rows();
    return total;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    ensureLoaded();
    const auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second.data();
}

QList<TableViewCell*> TableView::visibleCells() const
{
    ensureLoaded();
    QList<TableViewCell*> cells;
    for (const auto& [path, cell] : m_visibleCells)
        if (cell)
            cells.append(cell);
    return cells;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    ensureLoaded();
    QList<IndexPath> paths;
    for (const auto& [path, cell] : m_visibleCells)
        if (cell)
            paths.append(path);
    return paths;
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (const auto& [path, c] : m_visibleCells)
        if (c == cell)
            return path;
    return {};
}

IndexPath TableView::indexPathForRowAtPoint(const QPointF& point) const
{
    ensureLoaded();
    if (point.x() < 0 || point.x() >= width())
        return {};
    const IndexPath p = firstRowAtOrBelow(point.y());
    if (!p.isValid() || !frameForRow(p).contains(point))
        return {};
    return p;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    ensureLoaded();
    if (indexPath.section < 0 || indexPath.section >= int(m_sections.size()) || indexPath.row < 0
        || indexPath.row >= m_sections[size_t(indexPath.section)].rows())
        return {};
    return frameForRow(indexPath);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section& s = m_sections[size_t(section)];
    return QRectF(0, s.top, width(), s.headerHeight);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    const QRectF rect = rectForRowAtIndexPath(indexPath);
    if (rect.isNull())
        return;
    const EdgeInsets inset = contentInset();
    const qreal viewTop = contentOffset().y() + inset.top;
    const qreal viewHeight = height() - inset.top - inset.bottom;
    qreal y = contentOffset().y();
    switch (position) {
    case ScrollPositionTop:
        y = rect.top() - inset.top;
        break;
    case ScrollPositionMiddle:
        y = rect.center().y() - inset.top - viewHeight / 2;
        break;
    case ScrollPositionBottom:
        y = rect.bottom() - inset.top - viewHeight;
        break;
    case ScrollPositionNone:
        if (rect.top() < viewTop)
            y = rect.top() - inset.top;
        else if (rect.bottom() > viewTop + viewHeight)
            y = rect.bottom() - inset.top - viewHeight;
        break;
    }
    y = qBound(minimumContentOffsetY(), y, maximumContentOffsetY());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// ---- selection ------------------------------------------------------------------------------

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position)
{
    if (m_selected.isValid() && m_selected != indexPath)
        deselectRowAtIndexPath(m_selected, animated);
    if (rectForRowAtIndexPath(indexPath).isNull())
        return;
    m_selected = indexPath;
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true, animated);
    if (position != ScrollPositionNone)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected = {};
}

void TableView::tapAtContentPoint(const QPointF& point)
{
    if (!m_allowsSelection)
        return;
    const IndexPath path = indexPathForRowAtPoint(point);
    if (!path.isValid())
        return;
    selectRowAtIndexPath(path, false, ScrollPositionNone);
    // Any of these may close the screen and take the list with it.
    QPointer<TableView> guard(this);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, path);
    if (!guard)
        return;
    if (m_didSelectRow) {
        const auto function = m_didSelectRow;
        function(path);
    }
    if (!guard)
        return;
    emit didSelectRowAtIndexPath(path);
}

} // namespace uikit
