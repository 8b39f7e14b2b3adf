#pragma once

#include "IndexPath.h"

namespace uikit {

class CollectionReusableView;
class CollectionView;

// What a grid asks of the screen that fills it. It must outlive the grid or be unset first.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView* collectionView)
    {
        Q_UNUSED(collectionView);
        return 1;
    }
    virtual int numberOfItemsInSection(CollectionView* collectionView, int section) = 0;
    // Take a tile from CollectionView::dequeueReusableCell() or make a new one (the grid takes it).
    virtual CollectionReusableView* cellForItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath)
        = 0;
    // The header of a section when the grid's header height is above 0; dequeue it the same way
    // with CollectionView::dequeueReusableHeaderView(). Null leaves the header empty.
    virtual CollectionReusableView* viewForHeaderInSection(CollectionView* collectionView, int section)
    {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        return nullptr;
    }
};

}   // namespace uikit
