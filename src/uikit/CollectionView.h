#pragma once

#include "CollectionReusableView.h"
#include "CollectionViewDataSource.h"
#include "CollectionViewDelegate.h"
#include "EdgeInsets.h"
#include "IndexPath.h"
#include "ScrollView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <map>
#include <vector>

namespace uikit {

// A vertical grid of equal tiles on a ScrollView, in sections with an optional header each.
// Tiles fill the columns left to right, a full row spanning from the left to the right section
// inset (the room left over goes between the columns). Like TableView, only what is in view has
// widgets, reused by identifier.
class CollectionView : public ScrollView
{
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    CollectionViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(CollectionViewDataSource* dataSource);
    CollectionViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CollectionViewDelegate* delegate) { m_delegate = delegate; }

    void setNumberOfSectionsFunction(std::function<int()> function);
    void setNumberOfItemsFunction(std::function<int(int section)> function);
    void setCellFunction(std::function<CollectionReusableView*(const IndexPath&)> function);
    void setHeaderFunction(std::function<CollectionReusableView*(int section)> function);
    void setDidSelectItemFunction(std::function<void(const IndexPath&)> function);

    int columns() const { return m_columns; }
    void setColumns(int columns);
    // A width of 0 makes the tiles share the row equally (after the minimum spacing).
    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF& size);
    qreal minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumLineSpacing(qreal spacing);
    qreal minimumInteritemSpacing() const { return m_interitemSpacing; }
    void setMinimumInteritemSpacing(qreal spacing);
    EdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(const EdgeInsets& inset);
    qreal headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(qreal height);

    void reloadData();
    CollectionReusableView* dequeueReusableCell(const QString& identifier);
    CollectionReusableView* dequeueReusableHeaderView(const QString& identifier);

    int numberOfSections() const;
    int numberOfItemsInSection(int section) const;
    int totalDataCount() const override;

    CollectionReusableView* cellForItemAtIndexPath(const IndexPath& indexPath) const;
    CollectionReusableView* headerViewForSection(int section) const;
    QList<CollectionReusableView*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    IndexPath indexPathForItemAtPoint(const QPointF& contentPoint) const;
    QRectF rectForItemAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;

    IndexPath indexPathForSelectedItem() const { return m_selected; }
    void selectItemAtIndexPath(const IndexPath& indexPath);
    void deselectItemAtIndexPath(const IndexPath& indexPath);

    // Tile and header widgets alive, in view and pooled.
    int viewWidgetCount() const;

signals:
    void didSelectItemAtIndexPath(const uikit::IndexPath& indexPath);

protected:
    void layoutSubviews() override;
    void tapAtContentPoint(const QPointF& point) override;

private:
    struct Section
    {
        qreal top = 0;
        qreal itemsTop = 0;
        int items = 0;
        int rows = 0;
        qreal bottom = 0;
    };
    using Pool = QHash<QString, QList<QPointer<CollectionReusableView>>>;

    void ensureLoaded() const;
    void setNeedsReload();
    void loadSections();
    qreal itemWidth() const;
    qreal columnStep() const;
    QRectF frameForItem(const IndexPath& indexPath) const;
    void enqueue(CollectionReusableView* view, Pool& pool);
    CollectionReusableView* dequeue(const QString& identifier, Pool& pool);
    void adopt(CollectionReusableView* view, const QRectF& frame, Pool& pool);

    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_delegate = nullptr;
    std::function<int()> m_numberOfSections;
    std::function<int(int)> m_numberOfItems;
    std::function<CollectionReusableView*(const IndexPath&)> m_cellForItem;
    std::function<CollectionReusableView*(int)> m_headerForSection;
    std::function<void(const IndexPath&)> m_didSelectItem;

    int m_columns = 2;
    QSizeF m_itemSize{0, 100};
    qreal m_lineSpacing = 0;
    qreal m_interitemSpacing = 0;
    EdgeInsets m_sectionInset;
    qreal m_headerHeight = 0;
    IndexPath m_selected;

    std::vector<Section> m_sections;
    std::map<IndexPath, QPointer<CollectionReusableView>> m_visibleCells;
    std::map<int, QPointer<CollectionReusableView>> m_visibleHeaders;
    Pool m_cellPool;
    Pool m_headerPool;
    bool m_needsReload = true;
    bool m_reloadScheduled = false;
    bool m_reloading = false;
    int m_laidOutWidth = -1;
    qsizetype m_peakVisible = 0;
};

} // namespace uikit
