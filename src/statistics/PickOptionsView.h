#pragma once

#include "PickerOverlay.h"

#include <QColor>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace uikit {
class PickerView;
}

// Told the row chosen in a PickOptionsView and the number its owner gave that picker.
class PickOptionsViewdelegate {
public:
    virtual ~PickOptionsViewdelegate() = default;
    virtual void PickOptionsViewSelectRow(qint64 row, qint64 number) = 0;
};

// The option picker of the statistics screen: one wheel of texts over the whole window with
// "确定" (tag 99) above it. It has no cancel: "确定" is the only way out and always reports a
// row, row 0 when the wheel was not turned.
class PickOptionsView : public uikit::PickerOverlay {
    Q_OBJECT
public:
    // Copies the texts, one row each.
    explicit PickOptionsView(const QStringList& dataSource);

    // Chosen by the owner to tell its pickers apart.
    qint64 Number = 0;
    // A QObject implementing PickOptionsViewdelegate; not owned, may go first.
    QPointer<QObject> delegate;
    // Replaces the bar's default look when set.
    std::optional<QColor> ToolBarBackColor;
    // The row under the band; 0 when shown.
    qint64 selectRow = 0;

    uikit::PickerView* pickerView() const { return m_picker; }
    QStringList dataSource() const { return m_dataSource; }

    // Over the key window: row 0, then the bar and the wheel slide up.
    void show();

public slots:
    void BtnAction(QObject* sender);

private:
    QStringList m_dataSource;
    uikit::PickerView* m_picker = nullptr;
};
