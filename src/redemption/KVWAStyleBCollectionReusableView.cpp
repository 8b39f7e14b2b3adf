/*
 * Section header: one flat, click-through button whose icon is the size picture set by the
 * controller, stretched over the whole header.
 */
#include "KVWAStyleBCollectionReusableView.h"

#include "Button.h"

const QString KVWAStyleBCollectionReusableView::kReuseIdentifier = QStringLiteral("KVWAStyleBCollectionReusableView");

KVWAStyleBCollectionReusableView::KVWAStyleBCollectionReusableView(QWidget* parent)
    : uikit::CollectionReusableView(kReuseIdentifier, parent)
{
    button = new uikit::Button(this);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; text-align: left; }"));
    // A heading, not a control.
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KVWAStyleBCollectionReusableView::resizeEvent(QResizeEvent* event)
{
    uikit::CollectionReusableView::resizeEvent(event);
    button->setGeometry(rect());
    // Resets the icon size on each resize, since the controller sets it only when the header
    // already has a size.
    button->setIconSize(size());
}
