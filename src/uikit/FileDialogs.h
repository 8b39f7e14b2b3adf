#pragma once

#include <QString>

class QWidget;

namespace uikit {

// Loads Qt's own Chinese texts (Debian's qt6-translations-l10n) so Qt's standard dialogs speak
// the client's language. Returns false when they are not installed; the dialogs stay English.
bool installQtTranslations();

// Qt's own file dialogs, the same on every desktop and under a virtual display, fitted to and
// placed over the window of `over` instead of a desktop-sized box beside it. A full path typed
// into the name field is taken as it is. Empty when cancelled.
QString getOpenFileName(QWidget* over, const QString& title, const QString& filter);
QString getSaveFileName(QWidget* over, const QString& title, const QString& suggested, const QString& filter);

}   // namespace uikit
