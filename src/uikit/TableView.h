#pragma once

#include "IndexPath.h"
#include "IndexedScrollView.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

namespace uikit {

class HighlightFrame;

// A vertical list of sections and rows; only the rows in view have cells (see IndexedScrollView).
//
// Rows come from a TableViewDataSource or from the function setters (a function set takes the
// place of the matching data source or delegate call). Counts and heights are read on
// reloadData() (first done when the list is first laid out or asked).
//
// Keyboard, while the list has the focus (a click or Tab gives it; it never takes it by itself):
// Up/Down, Page Up/Page Down (a screenful), Home/End move the highlighted row, which is selected
// and scrolled into view, and stop at the ends; Down on the last row pulls the footer, if there
// is one, as a finger would. Enter, Return and Space open the highlighted row exactly as a tap
// does. With the keyboard in use, a thin outline marks the highlighted row, so it shows even on
// cells that draw no selection. Tab into a list with no highlighted row in view highlights the
// first row in view.
class TableView : public IndexedScrollView<TableViewCell> {
    Q_OBJECT
public:
    enum Style { Plain, Grouped };
    enum SeparatorStyle { SeparatorStyleNone, SeparatorStyleSingleLine };
    enum ScrollPosition { ScrollPositionNone, ScrollPositionTop, ScrollPositionMiddle, ScrollPositionBottom };

    explicit TableView(Style style = Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }

    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate* delegate);

    void setNumberOfRowsFunction(std::function<int(int section)> function)
    {
        setItemCountFunction(std::move(function));
    }
    void setDidSelectRowFunction(std::function<void(const IndexPath&)> function)
    {
        setDidSelectFunction(std::move(function));
    }

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height) { setAndReload(m_rowHeight, height); }

    void setSeparatorStyle(SeparatorStyle style);
    void setSeparatorColor(const QColor& color);

    // Above the first section / below the last one, as tall as the view is when set. The list
    // takes the view (and deletes the one it replaces).
    QWidget* tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(QWidget* view);
    void setTableFooterView(QWidget* view);

    int numberOfRowsInSection(int section) const { return itemsInSection(section); }

    // The cell of a row in view, or null.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const { return visibleCell(indexPath); }
    QList<IndexPath> indexPathsForVisibleRows() const { return visibleIndexPaths(); }
    // The row under a point in content coordinates; invalid over headers, footers and gaps.
    IndexPath indexPathForRowAtPoint(const QPointF& contentPoint) const { return indexPathAt(contentPoint); }
    // In content coordinates; empty for a row that does not exist.
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const { return itemRect(indexPath); }
    QRectF rectForHeaderInSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    void setAllowsSelection(bool allows);
    IndexPath indexPathForSelectedRow() const { return selectedIndexPath(); }
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) { deselectIndexPath(indexPath, animated); }

    // The row the keyboard is on: moved by the keys, set by a tap; kept through a reload while
    // the row exists. Invalid before either.
    IndexPath indexPathForHighlightedRow() const { return m_highlighted; }

    using IndexedScrollView::cellWidgetCount;

signals:
    // A tap selected a row (after the delegate and the function have heard).
    void didSelectRowAtIndexPath(const uikit::IndexPath& indexPath);

protected:
    void tapAtContentPoint(const QPointF& point) override;
    void layoutSubviews() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::optional<int> dataSourceSectionCount() override;
    int dataSourceItemCount(int section) override;
    TableViewCell* dataSourceCell(const IndexPath& indexPath) override;
    void loadSections() override;
    int sectionCount() const override { return int(m_sections.size()); }
    int itemCount(int section) const override { return m_sections[size_t(section)].rows(); }
    qreal contentHeight() const override;
    QRectF frameForItem(const IndexPath& indexPath) const override;
    std::vector<IndexPath> indexPathsInBand(qreal top, qreal bottom) const override;
    IndexPath hitTest(const QPointF& contentPoint) const override;
    void tellDelegateDidSelect(const IndexPath& indexPath) override;
    void emitDidSelect(const IndexPath& indexPath) override { emit didSelectRowAtIndexPath(indexPath); }
    void widthChanged() override { placeFixedViews(); }
    void didPlaceCell(TableViewCell* cell, const IndexPath& indexPath) override;

private:
    struct Section {
        qreal top = 0;
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        std::vector<qreal> rowTops;   // rows + 1 entries: row r spans [rowTops[r], rowTops[r + 1])
        QPointer<QWidget> headerView;
        int rows() const { return int(rowTops.size()) - 1; }
        qreal rowsTop() const { return rowTops.front(); }
        qreal rowsBottom() const { return rowTops.back(); }
        qreal bottom() const { return rowsBottom() + footerHeight; }
    };

    // Puts `view` in `slot` (at `top`), deleting the view it held.
    void replaceFixedView(QPointer<QWidget>& slot, QWidget* view, qreal top);
    void placeFixedViews();
    IndexPath firstRowAtOrBelow(qreal y) const;
    IndexPath nextIndexPath(const IndexPath& indexPath) const;
    IndexPath previousIndexPath(const IndexPath& indexPath) const;
    IndexPath firstRow() const;
    IndexPath lastRow() const;
    // The content the list shows now, inside its inset.
    QRectF visibleBand() const;
    // The first row whose top is in view, else the first one that shows at all.
    IndexPath firstRowInView() const;
    // Where a move key takes the highlight; invalid in an empty list.
    IndexPath rowForMoveKey(int key) const;
    // Highlights `indexPath` for the keyboard: selected, scrolled into view, outlined.
    void highlightRow(const IndexPath& indexPath);
    // The keyboard came to the list: outline its highlighted row, or the first row in view when
    // that one is out of view.
    void showKeyboardHighlight();
    void placeHighlightFrame();
    QWidget* makeTitleHeader(const QString& title) const;

    Style m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;

    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = 0;
    qreal m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyleSingleLine;
    QColor m_separatorColor = QColor(200, 199, 204);
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    bool m_allowsSelection = true;

    std::vector<Section> m_sections;
    qreal m_tableFooterTop = 0;

    IndexPath m_highlighted;
    bool m_keyboardInUse = false;   // the outline shows after keys, not after taps
    HighlightFrame* m_highlightFrame = nullptr;
};

}   // namespace uikit
