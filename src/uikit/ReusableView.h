#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace uikit {

// What a list or a grid reuses: a row, a tile or a grid section header. Scrolled out of view it
// is pooled under its reuse identifier (without one it is dropped) and handed out again by the
// view's dequeue calls.
class ReusableView : public QWidget {
    Q_OBJECT
public:
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the view is handed out again; resets the selection.
    virtual void prepareForReuse();

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

protected:
    ReusableView(const QString& reuseIdentifier, const QColor& backgroundColor, QWidget* parent);

    // What the background is filled with now; a clear colour leaves it unpainted.
    virtual QColor fillColor() const { return m_backgroundColor; }
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reuseIdentifier;
    QColor m_backgroundColor;
    bool m_selected = false;
};

}   // namespace uikit
