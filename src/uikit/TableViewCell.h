#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace uikit {

// A row of a list. Subclasses add their own widgets; the plain cell offers a text label, a
// detail label on the right and an optional disclosure arrow. A cell scrolled out of view is
// kept under its reuse identifier and handed out again by TableView::dequeueReusableCell().
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    enum SelectionStyle { SelectionStyleNone, SelectionStyleDefault };
    enum AccessoryType { AccessoryNone, AccessoryDisclosureIndicator, AccessoryCheckmark };

    explicit TableViewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the cell is handed out again; resets the selection.
    virtual void prepareForReuse();

    QLabel* textLabel();
    QLabel* detailTextLabel();

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);

    AccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(AccessoryType type);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // Drawn along the bottom edge when the list shows separators.
    bool showsSeparator() const { return m_showsSeparator; }
    void setShowsSeparator(bool shows);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void layoutSubviews();

private:
    QString m_reuseIdentifier;
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyleDefault;
    AccessoryType m_accessoryType = AccessoryNone;
    QColor m_backgroundColor = Qt::white;
    QColor m_separatorColor = QColor(200, 199, 204);
    bool m_selected = false;
    bool m_showsSeparator = false;
};

} // namespace uikit
