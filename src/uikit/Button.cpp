/*
 * A push button that never takes focus, shows a hand cursor, and carries an integer tag and a
 * selected flag.
 */
#include "Button.h"

namespace uikit {

Button::Button(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

Button::Button(const QString& title, QWidget* parent)
    : Button(parent)
{
    setText(title);
}

void Button::setImage(const QPixmap& image)
{
    m_image = image;
    // The icon size is the pixmap's logical size, so a high-density image is not drawn double
    // size.
    setIcon(QIcon(image));
    if (!image.isNull())
        setIconSize(image.deviceIndependentSize().toSize());
}

int Button::tagOf(const QObject* sender)
{
    if (auto* button = qobject_cast<const Button*>(sender))
        return button->tag();
    // Any other object falls back to its "tag" property; a null sender gives 0.
    return sender ? sender->property("tag").toInt() : 0;
}

}   // namespace uikit
