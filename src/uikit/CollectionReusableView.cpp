/*
 * Builds grid tiles and section headers on ReusableView with a transparent background.
 */
#include "CollectionReusableView.h"

namespace uikit {

CollectionReusableView::CollectionReusableView(const QString& reuseIdentifier, QWidget* parent)
    : ReusableView(reuseIdentifier, Qt::transparent, parent)
{
}

}   // namespace uikit
