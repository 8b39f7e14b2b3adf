/*
 * Turns data-source and delegate answers into list geometry, places the header widgets, and drives
 * a keyboard highlight over the rows. loadSections walks the sections top to bottom and fills
 * m_sections (each section's top, header and footer heights, and rowTops) and m_tableFooterTop.
 * frameForItem, firstRowAtOrBelow, indexPathsInBand and hitTest read only that cached geometry, so
 * the list must be loaded before they are used. Keys flow through keyPressEvent to rowForMoveKey
 * and then highlightRow, which selects, scrolls and outlines the row. m_highlighted and
 * m_keyboardInUse are shared by taps, keys, focus changes and reloads, and placeHighlightFrame
 * reads them.
 */
#include "TableView.h"

#include "HighlightFrame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace uikit {

namespace {
// Used only when a section has a non-empty title but no header view, and the delegate gives no
// height (or is absent).
constexpr qreal kPlainTitleHeaderHeight = 22;
constexpr qreal kGroupedTitleHeaderHeight = 38;
}   // namespace

TableView::TableView(Style style, QWidget* parent)
    : IndexedScrollView(parent)
    , m_style(style)
{
    // Focus by click and Tab only: a list never takes the keys from a field by itself.
    setFocusPolicy(Qt::StrongFocus);
    m_highlightFrame = new HighlightFrame(this);
    // The Grouped defaults of 20 and 10 are what loadSections falls back to when the delegate
    // answers a negative header or footer height; Plain keeps both at 0.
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
    // Counts and heights are not read here; marking the list for reload makes the next load ask
    // the new source.
    m_dataSource = dataSource;
    setNeedsReload();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_delegate = delegate;
    setNeedsReload();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    // Only cells now in view are changed; cells placed later get the current style from
    // didPlaceCell.
    forEachVisibleCell(
        [style](const IndexPath&, TableViewCell* cell) { cell->setShowsSeparator(style == SeparatorStyleSingleLine); });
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
    // Setting the same view again returns early, so the view is not deleted out from under its
    // owner.
    if (slot == view)
        return;
    // Deletes the old view outright; with an empty slot this deletes a null pointer and does
    // nothing.
    delete slot.data();
    slot = view;
    if (view)
        addSubview(view, QRectF(0, top, width(), view->height()));
    setNeedsReload();
}

// ---- loading --------------------------------------------------------------------------------

std::optional<int> TableView::dataSourceSectionCount()
{
    // Returns no value rather than a count, so the caller can tell a missing data source from one
    // that reports zero sections.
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
    // Plain text, so a title is never read as rich text markup.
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
    // Example, Grouped (header 20, footer 10), no delegate, no titles, row height 44, sections of
    // 2 and 1 rows: section 0 gets top 0 and rowTops [20, 64, 108], y ends at 118; section 1 gets
    // top 118 and rowTops [138, 182]; m_tableFooterTop becomes 192.
    const int sectionCount = sectionCountToLoad();

    // Old headers are collected before m_sections is overwritten, so any the delegate does not
    // hand back can still be found and dropped.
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
        qreal headerHeight
            = m_delegate ? m_delegate->heightForHeaderInSection(this, si) : TableViewDelegate::kAutomatic;
        // A negative height means work it out: the header view's own height first, then the title
        // default for the style, then the style's section header height.
        if (headerHeight < 0) {
            if (headerView)
                headerHeight = headerView->height();
            else if (!title.isEmpty())
                headerHeight = m_style == Plain ? kPlainTitleHeaderHeight : kGroupedTitleHeaderHeight;
            else
                headerHeight = m_sectionHeaderHeight;
        }
        // A title whose header has no height gets no label, since the label would have no room.
        if (!headerView && !title.isEmpty() && headerHeight > 0)
            headerView = makeTitleHeader(title);
        qreal footerHeight
            = m_delegate ? m_delegate->heightForFooterInSection(this, si) : TableViewDelegate::kAutomatic;
        if (footerHeight < 0)
            footerHeight = m_sectionFooterHeight;

        s.top = y;
        s.headerHeight = headerHeight;
        s.footerHeight = footerHeight;
        s.headerView = headerView;
        y += headerHeight;
        // A section with zero rows keeps one entry, so rowsTop equals rowsBottom and searches skip
        // it.
        s.rowTops.resize(size_t(rows) + 1);
        s.rowTops[0] = y;
        for (int r = 0; r < rows; ++r) {
            const IndexPath path{si, r};
            qreal h = TableViewDelegate::kAutomatic;
            if (m_delegate)
                h = m_delegate->heightForRowAtIndexPath(this, path);
            // Any negative row height falls back to m_rowHeight.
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
        // Headers are matched by pointer, so a delegate that returns the same widget again keeps
        // it in place.
        const bool kept
            = std::any_of(m_sections.begin(), m_sections.end(), [&](const Section& s) { return s.headerView == old; });
        if (old && !kept) {
            // Hidden now and deleted later, so it vanishes at once without being destroyed
            // mid-call.
            old->hide();
            old->deleteLater();
        }
    }
    for (Section& s : m_sections)
        if (s.headerView)
            addSubview(s.headerView, QRectF(0, s.top, width(), s.headerHeight));
    placeFixedViews();
    // The highlight is forgotten when its row no longer exists after the reload.
    if (!hasItem(m_highlighted))
        m_highlighted = {};
}

void TableView::placeFixedViews()
{
    // Re-frames at the current width, which is why a width change calls this without a full
    // reload.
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
    // Content ends below the table footer view, or at the footer's top when there is none.
    return m_tableFooterTop + (m_tableFooterView ? m_tableFooterView->height() : 0);
}

// ---- cells ----------------------------------------------------------------------------------

TableViewCell* TableView::dataSourceCell(const IndexPath& indexPath)
{
    return m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
}

void TableView::didPlaceCell(TableViewCell* cell, const IndexPath& indexPath)
{
    // Each placed cell takes the list's current separator settings before the delegate sees it, so
    // recycled cells never keep stale ones.
    cell->setShowsSeparator(m_separatorStyle == SeparatorStyleSingleLine);
    cell->setSeparatorColor(m_separatorColor);
    if (m_delegate)
        m_delegate->willDisplayCell(this, cell, indexPath);
}

// ---- geometry -------------------------------------------------------------------------------

QRectF TableView::frameForItem(const IndexPath& indexPath) const
{
    // No range check: callers pass only paths that exist in the loaded sections.
    const Section& s = m_sections[size_t(indexPath.section)];
    const qreal top = s.rowTops[size_t(indexPath.row)];
    return QRectF(0, top, width(), s.rowTops[size_t(indexPath.row) + 1] - top);
}

IndexPath TableView::firstRowAtOrBelow(qreal y) const
{
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section& s = m_sections[size_t(si)];
        // Skips empty sections and any whose rows end at or above y, such as a section whose
        // footer holds y.
        if (s.rows() == 0 || s.rowsBottom() <= y)
            continue;
        // A y in this section's header, or in a gap above it, gives the section's first row.
        if (s.rowsTop() >= y)
            return {si, 0};
        // upper_bound finds the first row top past y; the entry before it is the row holding y.
        // Example: rowTops [20, 64, 108] with y 70 gives index 2, so row 1 (64 to 108).
        const auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), y);
        const int row = int(it - s.rowTops.begin()) - 1;
        return {si, qBound(0, row, s.rows() - 1)};
    }
    return {};
}

IndexPath TableView::nextIndexPath(const IndexPath& indexPath) const
{
    // Steps within the section, then skips empty sections; invalid after the last row, so callers
    // stop there.
    if (indexPath.row + 1 < m_sections[size_t(indexPath.section)].rows())
        return {indexPath.section, indexPath.row + 1};
    for (int si = indexPath.section + 1; si < int(m_sections.size()); ++si)
        if (m_sections[size_t(si)].rows() > 0)
            return {si, 0};
    return {};
}

IndexPath TableView::previousIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.row > 0)
        return {indexPath.section, indexPath.row - 1};
    // Mirrors nextIndexPath backwards, landing on the last row of the nearest earlier section that
    // has rows.
    for (int si = indexPath.section - 1; si >= 0; --si)
        if (m_sections[size_t(si)].rows() > 0)
            return {si, m_sections[size_t(si)].rows() - 1};
    return {};
}

IndexPath TableView::firstRow() const
{
    for (int si = 0; si < int(m_sections.size()); ++si)
        if (m_sections[size_t(si)].rows() > 0)
            return {si, 0};
    return {};
}

IndexPath TableView::lastRow() const
{
    for (int si = int(m_sections.size()) - 1; si >= 0; --si)
        if (m_sections[size_t(si)].rows() > 0)
            return {si, m_sections[size_t(si)].rows() - 1};
    return {};
}

std::vector<IndexPath> TableView::indexPathsInBand(qreal top, qreal bottom) const
{
    std::vector<IndexPath> paths;
    // Starts at the row holding top and stops at the first row whose top is at or below bottom.
    for (IndexPath p = firstRowAtOrBelow(top); p.isValid() && frameForItem(p).top() < bottom; p = nextIndexPath(p))
        paths.push_back(p);
    return paths;
}

IndexPath TableView::hitTest(const QPointF& point) const
{
    if (point.x() < 0 || point.x() >= width())
        return {};
    const IndexPath p = firstRowAtOrBelow(point.y());
    // firstRowAtOrBelow may return a row below a point in a header or gap, so the contains check
    // turns those points into invalid paths.
    if (!p.isValid() || !frameForItem(p).contains(point))
        return {};
    return p;
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    // Loads first, so the header frame is current even before the list was laid out.
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section& s = m_sections[size_t(section)];
    return QRectF(0, s.top, width(), s.headerHeight);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    const QRectF rect = rectForRowAtIndexPath(indexPath);
    // A row that does not exist gives an empty rect and no scroll.
    if (rect.isNull())
        return;
    const EdgeInsets inset = contentInset();
    // Offsets put a content y at the top of the inset area: offset = y - inset.top.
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
    // Scrolls only when the row is out of view, and the top check comes first, so a row taller
    // than the view shows its top. Example: view 500 high, no insets, offset 0, row 600 to 644: y
    // becomes 144.
    case ScrollPositionNone:
        if (rect.top() < viewTop)
            y = rect.top() - inset.top;
        else if (rect.bottom() > viewTop + viewHeight)
            y = rect.bottom() - inset.top - viewHeight;
        break;
    }
    // Clamped so a row near either end cannot scroll past the content.
    y = qBound(minimumContentOffsetY(), y, maximumContentOffsetY());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// ---- selection ------------------------------------------------------------------------------

void TableView::setAllowsSelection(bool allows)
{
    m_allowsSelection = allows;
    // Nothing to choose, so no stop for Tab either.
    setFocusPolicy(allows ? Qt::StrongFocus : Qt::NoFocus);
    // With selection off the highlight is cleared and the outline hidden, as nothing can be
    // chosen.
    if (!allows) {
        m_highlighted = {};
        placeHighlightFrame();
    }
}

void TableView::tapAtContentPoint(const QPointF& point)
{
    if (!m_allowsSelection)
        return;
    const IndexPath path = indexPathForRowAtPoint(point);
    if (path.isValid()) {
        // A tap moves the highlight but turns keyboard mode off, so the outline hides until a key
        // is pressed.
        m_highlighted = path;
        m_keyboardInUse = false;
        placeHighlightFrame();
    }
    // The base handles the tap even when it hit no row.
    IndexedScrollView::tapAtContentPoint(point);
}

// ---- keyboard -------------------------------------------------------------------------------

QRectF TableView::visibleBand() const
{
    const EdgeInsets inset = contentInset();
    // Kept at least 1 high, so insets taller than the view still leave a band to search.
    return QRectF(0, contentOffset().y() + inset.top, width(), qMax<qreal>(1, height() - inset.top - inset.bottom));
}

IndexPath TableView::firstRowInView() const
{
    const QRectF band = visibleBand();
    const qreal top = band.top();
    const qreal bottom = band.bottom();
    const IndexPath p = firstRowAtOrBelow(top);
    if (!p.isValid())
        return lastRow();   // scrolled past every row: the last one is nearest
    // The top row is cut off above the band: prefer the next row when its top is inside the band.
    if (frameForItem(p).top() < top) {
        const IndexPath next = nextIndexPath(p);
        if (next.isValid() && frameForItem(next).top() < bottom)
            return next;
    }
    return p;
}

IndexPath TableView::rowForMoveKey(int key) const
{
    const IndexPath first = firstRow();
    if (!first.isValid())
        return {};
    if (key == Qt::Key_Home)
        return first;
    if (key == Qt::Key_End)
        return lastRow();
    // With no existing highlight, every move key but Home and End lands on the first row in view.
    if (!hasItem(m_highlighted))
        return firstRowInView();

    const IndexPath current = m_highlighted;
    const IndexPath next = nextIndexPath(current);
    const IndexPath previous = previousIndexPath(current);
    const qreal page = visibleBand().height();
    const qreal middle = frameForItem(current).center().y();
    switch (key) {
    case Qt::Key_Down:
        return next.isValid() ? next : current;
    case Qt::Key_Up:
        return previous.isValid() ? previous : current;
    case Qt::Key_PageDown: {
        // Page Down aims a page below the current row's centre. Example: centre 66, page 400 gives
        // the row at 466, or the last row past the end.
        const IndexPath below = firstRowAtOrBelow(middle + page);
        const IndexPath to = below.isValid() ? below : lastRow();
        // A row taller than the page still moves by one.
        return current < to ? to : (next.isValid() ? next : current);
    }
    case Qt::Key_PageUp: {
        const qreal y = middle - page;
        // A target above the first row's top clamps to the first row, since firstRowAtOrBelow
        // would give a row further down.
        const IndexPath to = y < frameForItem(first).top() ? first : firstRowAtOrBelow(y);
        return to.isValid() && to < current ? to : (previous.isValid() ? previous : current);
    }
    default:
        // Other keys give an invalid path, which keyPressEvent passes to the base.
        return {};
    }
}

void TableView::highlightRow(const IndexPath& indexPath)
{
    m_highlighted = indexPath;
    m_keyboardInUse = true;
    // Selects the row (not animated) and scrolls only as far as needed to show it.
    selectIndexPath(indexPath, false);
    scrollToRowAtIndexPath(indexPath, ScrollPositionNone, false);
    placeHighlightFrame();
}

void TableView::placeHighlightFrame()
{
    if (!m_keyboardInUse || !hasFocus() || !hasItem(m_highlighted)) {
        m_highlightFrame->hide();
        return;
    }
    // The row frame is in content coordinates; shifting by the offset puts the outline over the
    // row on screen.
    m_highlightFrame->showOver(frameForItem(m_highlighted).translated(-contentOffset()));
}

void TableView::layoutSubviews()
{
    IndexedScrollView::layoutSubviews();
    // Every layout, scrolling included, moves the outline with its row.
    placeHighlightFrame();
}

void TableView::showKeyboardHighlight()
{
    // Loads first so the geometry checks below read current sections.
    ensureLoaded();
    m_keyboardInUse = true;
    // A highlight still in view is only outlined again; otherwise the first row in view takes
    // over.
    if (!hasItem(m_highlighted) || !frameForItem(m_highlighted).intersects(visibleBand())) {
        if (const IndexPath row = firstRowInView(); row.isValid()) {
            highlightRow(row);
            return;
        }
    }
    placeHighlightFrame();
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped, so keypad Enter and arrows count as unmodified keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // A hidden list (a tab not shown) may still hold the focus; its keys are not for it then.
    if (!m_allowsSelection || !isVisible()) {
        IndexedScrollView::keyPressEvent(event);
        return;
    }
    // Tab only gets here when the list is the one stop of its window: it shows where the keys are.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        showKeyboardHighlight();
        event->accept();
        return;
    }
    // Any remaining modifier sends the key to the base untouched.
    if (modifiers != Qt::NoModifier) {
        IndexedScrollView::keyPressEvent(event);
        return;
    }
    ensureLoaded();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no highlighted row, these keys go to the base.
        if (!hasItem(m_highlighted))
            break;
        event->accept();
        // A held key opens the row once; the row may close the screen and this list with it.
        if (!event->isAutoRepeat()) {
            m_keyboardInUse = true;
            activateItem(m_highlighted);
        }
        return;
    case Qt::Key_Down:
        // Only the last row reaches here: it tries the footer refresh and then highlights the same
        // row again to keep it in view.
        if (hasItem(m_highlighted) && !nextIndexPath(m_highlighted).isValid()) {
            // Past the last row: ask for more, as pulling up does, and stay (no wrapping).
            if (footer() && !isFooterHidden() && !isFooterRefreshing())
                footerBeginRefreshing();
            highlightRow(m_highlighted);
            event->accept();
            return;
        }
        // Down in any other case moves like the other keys.
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const IndexPath to = rowForMoveKey(key);
        // An empty list gives an invalid target, so the key goes to the base.
        if (!to.isValid())
            break;
        highlightRow(to);
        event->accept();
        return;
    }
    default:
        break;
    }
    IndexedScrollView::keyPressEvent(event);
}

void TableView::focusInEvent(QFocusEvent* event)
{
    IndexedScrollView::focusInEvent(event);
    // Only Tab and Backtab count as keyboard arrival; a click just re-places the outline, which
    // hides unless keys were used before.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKeyboard && m_allowsSelection)
        showKeyboardHighlight();
    else
        placeHighlightFrame();
}

void TableView::focusOutEvent(QFocusEvent* event)
{
    IndexedScrollView::focusOutEvent(event);
    // Focus is gone, so this hides the outline.
    placeHighlightFrame();
}

void TableView::tellDelegateDidSelect(const IndexPath& indexPath)
{
    // Called by the base on selection; without a delegate the selection goes unreported here.
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
}

}   // namespace uikit
