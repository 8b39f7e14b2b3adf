#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace uikit {

// A grid tile or a grid section header. Scrolled out of view it is kept under its reuse
// identifier and handed out again by CollectionView::dequeueReusableCell() or
// dequeueReusableHeaderView().
class CollectionReusableView : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionReusableView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the view is handed out again; resets the selection.
    virtual void prepareForReuse();

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reuseIdentifier;
    QColor m_backgroundColor = Qt::transparent;
    bool m_selected = false;
};

} // namespace uikit
