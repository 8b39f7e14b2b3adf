#pragma once

#include <QList>

class QAbstractButton;
class QLineEdit;

namespace uikit {

// A one-line form at a desktop counter: Return or keypad Enter in a field moves to the next
// field, and in the last one presses the form's button (when it is enabled).
void submitOnReturn(const QList<QLineEdit*>& fields, QAbstractButton* button);

}   // namespace uikit
