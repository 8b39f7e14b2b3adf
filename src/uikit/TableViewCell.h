#pragma once

#include "ReusableView.h"

class QLabel;

namespace uikit {

// A row of a list. Subclasses add their own widgets; the plain cell offers a text label, a
// detail label on the right and an optional disclosure arrow, on white. A cell scrolled out of
// view is handed out again by TableView::dequeueReusableCell().
class TableViewCell : public ReusableView {
    Q_OBJECT
public:
    enum SelectionStyle { SelectionStyleNone, SelectionStyleDefault };
    enum AccessoryType { AccessoryNone, AccessoryDisclosureIndicator, AccessoryCheckmark };

    explicit TableViewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QLabel* textLabel();
    QLabel* detailTextLabel();

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style);

    void setAccessoryType(AccessoryType type);

    // Drawn along the bottom edge when the list shows separators.
    void setShowsSeparator(bool shows);
    void setSeparatorColor(const QColor& color);

protected:
    // Grey while selected, unless the selection style is none.
    QColor fillColor() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void layoutSubviews();

private:
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyleDefault;
    AccessoryType m_accessoryType = AccessoryNone;
    QColor m_separatorColor = QColor(200, 199, 204);
    bool m_showsSeparator = false;
};

}   // namespace uikit
