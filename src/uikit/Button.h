#pragma once

#include <QPixmap>
#include <QPushButton>

namespace uikit {

// A button as the screens use it: an integer tag that tells the buttons of one action apart, an
// optional image beside the title, and a selected state (check boxes) kept by the screen itself.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    Button(const QString& title, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // The image drawn at its own size, left of the title.
    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }

    // The tag of an action's sender: a Button's tag, else the "tag" property, else 0.
    static int tagOf(const QObject* sender);

private:
    int m_tag = 0;
    bool m_selected = false;
    QPixmap m_image;
};

}   // namespace uikit
