/*
 * Wires each field's returnPressed with the field as context, so the connections end with it.
 * Every field but the last focuses the next field; the last clicks the button.
 */
#include "FormKeys.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

namespace uikit {

void submitOnReturn(const QList<QLineEdit*>& fields, QAbstractButton* button)
{
    // Guarded pointers make Return do nothing, instead of making a dangling call, once the button
    // or the next field is deleted.
    QPointer<QAbstractButton> target(button);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QLineEdit* field = fields.at(i);
        if (i + 1 < fields.size()) {
            QPointer<QLineEdit> next(fields.at(i + 1));
            QObject::connect(field, &QLineEdit::returnPressed, field, [next] {
                if (next)
                    next->setFocus(Qt::TabFocusReason);
            });
        } else {
            QObject::connect(field, &QLineEdit::returnPressed, field, [target] {
                if (target && target->isEnabled() && target->isVisible())
                    target->click();
            });
        }
    }
}

}   // namespace uikit
