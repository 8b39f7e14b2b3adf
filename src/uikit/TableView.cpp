#include "TableView.h"

#include <QLabel>

#include <algorithm>

namespace uikit {

namespace {
constexpr qreal kPlainTitleHeaderHeight = 22;
constexpr qreal kGroupedTitleHeaderHeight = 38;
} // namespace

TableView::TableView(Style style, QWidget* parent)
    : IndexedScrollView(parent)
    , m_style(style)
{
    if (style == Grouped) {
        m_sectionHeaderHeight = 20;
        m_sectionFooterHeight = 10;
        setBackgroundColor(QColor(239, 239, 244));
    } else {
        setBackgroundColor(Qt::white);
    }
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

void TableView::setRowHeightFunction(std::function<qreal(const IndexPath&)> function)
{
    m_heightForRow = std::move(function);
    setNeedsReload();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    forEachVisibleCell([style](const IndexPath&, TableViewCell* cell) {
        cell->setShowsSeparator(style == SeparatorStyleSingleLine);
    });
}

void TableView::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    forEachVisibleCell([&color](const IndexPath&, TableViewCell* cell) { cell->setSeparatorColor(color); });
}

void TableView::setTableHeaderView(QWidget* view)
{
    replaceFixedView(m_tableHeaderView, view, 0);
}

void TableView::setTableFooterView(QWidget* view)
{
    replaceFixedView(m_tableFooterView, view, m_tableFooterTop);
}

void TableView::replaceFixedView(QPointer<QWidget>& slot, QWidget* view, qreal top)
{
    if (slot == view)
        return;
    delete slot.data();
    slot = view;
    if (view)
        addSubview(view, QRectF(0, top, width(), view->height()));
    setNeedsReload();
}

// ---- loading --------------------------------------------------------------------------------

std::optional<int> TableView::dataSourceSectionCount()
{
    if (!m_dataSource)
        return std::nullopt;
    return m_dataSource->numberOfSectionsInTableView(this);
}

int TableView::dataSourceItemCount(int section)
{
    return m_dataSource ? m_dataSource->numberOfRowsInSection(this, section) : 0;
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
    const int sectionCount = sectionCountToLoad();

    std::vector<QPointer<QWidget>> oldHeaders;
    for (const Section& s : m_sections)
        if (s.headerView)
            oldHeaders.push_back(s.headerView);

    m_sections.assign(size_t(sectionCount), Section{});
    qreal y = m_tableHeaderView ? m_tableHeaderView->height() : 0;
    for (int si = 0; si < sectionCount; ++si) {
        Section& s = m_sections[size_t(si)];
        const int rows = itemCountToLoad(si);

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
    placeFixedViews();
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

qreal TableView::contentHeight() const
{
    return m_tableFooterTop + (m_tableFooterView ? m_tableFooterView->height() : 0);
}

// ---- cells ----------------------------------------------------------------------------------

TableViewCell* TableView::dataSourceCell(const IndexPath& indexPath)
{
    return m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
}

void TableView::didPlaceCell(TableViewCell* cell, const IndexPath& indexPath)
{
    cell->setShowsSeparator(m_separatorStyle == SeparatorStyleSingleLine);
    cell->setSeparatorColor(m_separatorColor);
    if (m_delegate)
        m_delegate->willDisplayCell(this, cell, indexPath);
}

// ---- geometry -------------------------------------------------------------------------------

QRectF TableView::frameForItem(const IndexPath& indexPath) const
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

std::vector<IndexPath> TableView::indexPathsInBand(qreal top, qreal bottom) const
{
    std::vector<IndexPath> paths;
    for (IndexPath p = firstRowAtOrBelow(top); p.isValid() && frameForItem(p).top() < bottom; p = nextIndexPath(p))
        paths.push_back(p);
    return paths;
}

IndexPath TableView::hitTest(const QPointF& point) const
{
    if (point.x() < 0 || point.x() >= width())
        return {};
    const IndexPath p = firstRowAtOrBelow(point.y());
    if (!p.isValid() || !frameForItem(p).contains(point))
        return {};
    return p;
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
    if (selectIndexPath(indexPath, animated) && position != ScrollPositionNone)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::tapAtContentPoint(const QPointF& point)
{
    if (m_allowsSelection)
        IndexedScrollView::tapAtContentPoint(point);
}

void TableView::tellDelegateDidSelect(const IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
}

} // namespace uikit
