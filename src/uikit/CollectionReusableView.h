#pragma once

#include "ReusableView.h"

namespace uikit {

// A grid tile or a grid section header, clear unless given a background colour. Scrolled out of
// view it is handed out again by CollectionView::dequeueReusableCell() or
// dequeueReusableHeaderView().
class CollectionReusableView : public ReusableView {
    Q_OBJECT
public:
    explicit CollectionReusableView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
};

}   // namespace uikit
