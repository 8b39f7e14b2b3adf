#pragma once

#include "IndexPath.h"
#include "ScrollView.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace uikit {

// A vertical list of sections and rows on a ScrollView. Only the rows in view have cells: a row
// scrolled out gives its cell back to a pool by reuse identifier, and the data source takes it
// again with dequeueReusableCell(), so a list of 10,000 rows costs what a list of ten does.
//
// Rows come from a TableViewDataSource or from the function setters (a function set takes the
// place of the matching data source or delegate call). Counts and heights are read on
// reloadData() (first done when the list is first laid out or asked).
class TableView : public ScrollView
{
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

    void setNumberOfSectionsFunction(std::function<int()> function);
    void setNumberOfRowsFunction(std::function<int(int section)> function);
    void setCellFunction(std::function<TableViewCell*(const IndexPath&)> function);
    void setRowHeightFunction(std::function<qreal(const IndexPath&)> function);
    void setDidSelectRowFunction(std::function<void(const IndexPath&)> function);

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    qreal sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(qreal height);
    qreal sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(qreal height);

    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);

    // Above the first section / below the last one, as tall as the view is when set. The list
    // takes the view (and deletes the one it replaces).
    QWidget* tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(QWidget* view);
    QWidget* tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(QWidget* view);

    // Reads counts and heights again and rebuilds the cells in view; clears the selection.
    void reloadData();
    // A pooled cell of that identifier (reset by prepareForReuse()), or null: then make one.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    int totalDataCount() const override;

    // The cell of a row in view, or null.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    // The row under a point in content coordinates; invalid over headers, footers and gaps.
    IndexPath indexPathForRowAtPoint(const QPointF& contentPoint) const;
    // In content coordinates; empty for a row that does not exist.
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    IndexPath indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // Cell widgets alive, in view and pooled (what the list has cost so far).
    int cellWidgetCount() const;

signals:
    // A tap selected a row (after the delegate and the function have heard).
    void didSelectRowAtIndexPath(const uikit::IndexPath& indexPath);

protected:
    void layoutSubviews() override;
    void tapAtContentPoint(const QPointF& point) override;

private:
    struct Section
    {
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

    void ensureLoaded() const;
    void setNeedsReload();
    void loadSections();
    void placeFixedViews();
    TableViewCell* makeCell(const IndexPath& indexPath);
    void enqueueCell(TableViewCell* cell);
    QRectF frameForRow(const IndexPath& indexPath) const;
    int sectionAt(qreal y) const;
    IndexPath firstRowAtOrBelow(qreal y) const;
    IndexPath nextIndexPath(const IndexPath& indexPath) const;
    QWidget* makeTitleHeader(const QString& title) const;

    Style m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    std::function<int()> m_numberOfSections;
    std::function<int(int)> m_numberOfRows;
    std::function<TableViewCell*(const IndexPath&)> m_cellForRow;
    std::function<qreal(const IndexPath&)> m_heightForRow;
    std::function<void(const IndexPath&)> m_didSelectRow;

    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = 0;
    qreal m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyleSingleLine;
    QColor m_separatorColor = QColor(200, 199, 204);
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    bool m_allowsSelection = true;
    IndexPath m_selected;

    std::vector<Section> m_sections;
    qreal m_tableFooterTop = 0;
    std::map<IndexPath, QPointer<TableViewCell>> m_visibleCells;
    QHash<QString, QList<QPointer<TableViewCell>>> m_reusePool;
    bool m_needsReload = true;
    bool m_reloadScheduled = false;
    bool m_reloading = false;
    int m_laidOutWidth = -1;
    qsizetype m_peakVisible = 0;   // most cells in view at once: the pool keeps about that many
};

} // namespace uikit
