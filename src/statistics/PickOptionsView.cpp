/*
 * Builds the option wheel before the overlay base exists, so the base can hold the wheel as its
 * control. The picker keeps the row the wheel reports in selectRow. When 确定 is pressed, it
 * dismisses itself and reports that row and its Number to the delegate. show() resets the choice
 * to row 0 before the overlay appears.
 */
#include "PickOptionsView.h"

#include "Button.h"
#include "PickerView.h"

namespace {
// A free function because the wheel must already exist when the PickerOverlay base is built from
// it.
uikit::PickerView* makeWheel(const QStringList& rows)
{
    auto* wheel = new uikit::PickerView;
    wheel->setObjectName(QStringLiteral("pickOptionsWheel"));
    wheel->setItems(rows);
    return wheel;
}
}   // namespace

PickOptionsView::PickOptionsView(const QStringList& dataSource)
    : uikit::PickerOverlay(makeWheel(dataSource))
    , m_dataSource(dataSource)
{
    // The base holds the wheel made by makeWheel, so the cast restores the PickerView that was
    // passed in.
    m_picker = static_cast<uikit::PickerView*>(control());
    connect(m_picker, &uikit::PickerView::didSelectRow, this, [this](int row) { selectRow = row; });
    uikit::Button* done = doneButton();
    connect(done, &QPushButton::clicked, this, [this, done] { BtnAction(done); });
}

void PickOptionsView::show()
{
    if (ToolBarBackColor)
        setToolBarBackColor(*ToolBarBackColor);
    m_picker->selectRow(0, false);
    selectRow = 0;
    showInView(nullptr);
}

void PickOptionsView::BtnAction(QObject* sender)
{
    if (uikit::Button::tagOf(sender) != kDoneTag || isDismissed())
        return;
    // The delegate may open something of its own: the picker is already on its way out by then.
    const qint64 row = selectRow;
    // Row, number and receiver are read before dismiss(), so the delegate gets the values as they
    // stood when 确定 was pressed.
    const qint64 number = Number;
    QPointer<QObject> receiver = delegate;
    dismiss();
    if (auto* d = dynamic_cast<PickOptionsViewdelegate*>(receiver.data()))
        d->PickOptionsViewSelectRow(row, number);
}
