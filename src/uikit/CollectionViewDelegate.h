#pragma once

#include "IndexPath.h"

namespace uikit {

class CollectionView;

// The grid's report of the user's taps. It must outlive the grid or be unset first.
class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    virtual void didSelectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath)
    {
        Q_UNUSED(collectionView);
        Q_UNUSED(indexPath);
    }
};

}   // namespace uikit
