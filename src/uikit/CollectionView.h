#pragma once

#include "CollectionReusableView.h"
#include "CollectionViewDataSource.h"
#include "CollectionViewDelegate.h"
#include "EdgeInsets.h"
#include "IndexPath.h"
#include "IndexedScrollView.h"

#include <QList>
#include <QSizeF>

#include <functional>
#include <vector>

namespace uikit {

class HighlightFrame;

// A vertical grid of equal tiles, in sections with an optional header each. Tiles fill the
// columns left to right, a full row spanning from the left to the right section inset (the room
// left over goes between the columns). Like TableView, only what is in view has widgets, reused
// by identifier (headers from a pool of their own).
//
// Keyboard, while the grid has the focus (a click, Tab or its screen gives it): Left/Right move
// the highlighted tile in reading order, Up/Down a row in the same column (into the next or
// previous section at the nearest column), Home/End to the first and last tile; the tile is
// selected, scrolled into view and outlined, and the keys stop at the ends. Enter, Return and
// Space open it exactly as a tap does. Other keys, Escape among them, go on to the window.
class CollectionView : public IndexedScrollView<CollectionReusableView> {
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    CollectionViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(CollectionViewDataSource* dataSource);
    CollectionViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CollectionViewDelegate* delegate) { m_delegate = delegate; }

    void setNumberOfItemsFunction(std::function<int(int section)> function)
    {
        setItemCountFunction(std::move(function));
    }
    void setHeaderFunction(std::function<CollectionReusableView*(int section)> function);

    int columns() const { return m_columns; }
    void setColumns(int columns) { setAndReload(m_columns, qMax(1, columns)); }
    // A width of 0 makes the tiles share the row equally (after the minimum spacing).
    void setItemSize(const QSizeF& size) { setAndReload(m_itemSize, size); }
    void setMinimumLineSpacing(qreal spacing) { setAndReload(m_lineSpacing, spacing); }
    void setMinimumInteritemSpacing(qreal spacing) { setAndReload(m_interitemSpacing, spacing); }
    void setSectionInset(const EdgeInsets& inset) { setAndReload(m_sectionInset, inset); }
    qreal headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(qreal height) { setAndReload(m_headerHeight, height); }

    CollectionReusableView* dequeueReusableHeaderView(const QString& identifier)
    {
        return m_headerPool.dequeue(identifier);
    }

    int numberOfItemsInSection(int section) const { return itemsInSection(section); }

    CollectionReusableView* cellForItemAtIndexPath(const IndexPath& indexPath) const { return visibleCell(indexPath); }
    CollectionReusableView* headerViewForSection(int section) const;
    QList<IndexPath> indexPathsForVisibleItems() const { return visibleIndexPaths(); }
    QRectF rectForItemAtIndexPath(const IndexPath& indexPath) const { return itemRect(indexPath); }
    QRectF rectForHeaderInSection(int section) const;

    IndexPath indexPathForSelectedItem() const { return selectedIndexPath(); }
    void deselectItemAtIndexPath(const IndexPath& indexPath) { deselectIndexPath(indexPath, false); }

    // The tile the keyboard is on: moved by the keys, set by a tap; kept through a reload while
    // the tile exists. Invalid before either.
    IndexPath indexPathForHighlightedItem() const { return m_highlighted; }

    // Tile and header widgets alive, in view and pooled.
    int viewWidgetCount() const { return cellWidgetCount() + m_visibleHeaders.count() + m_headerPool.count(); }

signals:
    void didSelectItemAtIndexPath(const uikit::IndexPath& indexPath);

protected:
    void tapAtContentPoint(const QPointF& point) override;
    void layoutSubviews() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::optional<int> dataSourceSectionCount() override;
    int dataSourceItemCount(int section) override;
    CollectionReusableView* dataSourceCell(const IndexPath& indexPath) override;
    void loadSections() override;
    int sectionCount() const override { return int(m_sections.size()); }
    int itemCount(int section) const override { return m_sections[size_t(section)].items; }
    qreal contentHeight() const override { return m_sections.empty() ? 0 : m_sections.back().bottom; }
    QRectF frameForItem(const IndexPath& indexPath) const override;
    std::vector<IndexPath> indexPathsInBand(qreal top, qreal bottom) const override;
    IndexPath hitTest(const QPointF& contentPoint) const override;
    void tellDelegateDidSelect(const IndexPath& indexPath) override;
    void emitDidSelect(const IndexPath& indexPath) override { emit didSelectItemAtIndexPath(indexPath); }

    // Section headers.
    void widthChanged() override;
    void retireSupplementaryViews() override { m_visibleHeaders.retireAll(m_headerPool, poolLimit()); }
    void layoutSupplementaryViews(qreal top, qreal bottom) override;
    qsizetype supplementaryViewCount() const override { return m_visibleHeaders.size(); }

private:
    struct Section {
        qreal top = 0;
        qreal itemsTop = 0;
        int items = 0;
        int rows = 0;
        qreal bottom = 0;
    };

    qreal itemWidth() const;
    qreal columnStep() const;
    qreal rowStep() const { return m_itemSize.height() + m_lineSpacing; }
    // The section is in the band from `top` to `bottom` and shows its header there.
    bool showsHeaderInBand(const Section& section, qreal top, qreal bottom) const;

    // Keyboard.
    IndexPath itemForMoveKey(int key) const;
    IndexPath firstItemInView() const;
    void highlightItem(const IndexPath& indexPath);
    void scrollItemToVisible(const IndexPath& indexPath);
    void placeHighlightFrame();

    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_delegate = nullptr;
    std::function<CollectionReusableView*(int)> m_headerForSection;

    int m_columns = 2;
    QSizeF m_itemSize{0, 100};
    qreal m_lineSpacing = 0;
    qreal m_interitemSpacing = 0;
    EdgeInsets m_sectionInset;
    qreal m_headerHeight = 0;

    std::vector<Section> m_sections;
    VisibleViews<int, CollectionReusableView> m_visibleHeaders;
    ReusePool<CollectionReusableView> m_headerPool;

    IndexPath m_highlighted;
    bool m_keyboardInUse = false;
    HighlightFrame* m_highlightFrame = nullptr;
};

}   // namespace uikit
