/*
 * Loads Qt's Chinese translations once per process and runs Qt's own file dialogs modally, sized
 * to the caller's window, centred on it and clamped to its screen's free area. The open and save
 * helpers only set the mode and defaults, then share one runner that returns the first selected
 * path, or an empty string when the dialog is cancelled or nothing is chosen.
 */
#include "FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTranslator>

namespace uikit {

bool installQtTranslations()
{
    // Static, so later calls return true without loading again; a failed load leaves it unset, and
    // the next call tries again.
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(qApp);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

namespace {

QString run(QFileDialog& dialog, QWidget* over)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A list of names fits a phone-wide window; the detail columns would be cut.
    dialog.setViewMode(QFileDialog::List);
    if (QWidget* window = over ? over->window() : nullptr) {
        QRect frame = window->frameGeometry();
        if (window->isVisible() && frame.isValid()) {
            // Over the client, as wide as it is, and a little shorter so it reads as a dialog.
            QSize size(frame.width(), qMax(320, frame.height() * 4 / 5));
            size = size.expandedTo(dialog.minimumSizeHint());
            QRect placed(QPoint(), size);
            placed.moveCenter(window->geometry().center());
            if (QScreen* screen = window->screen()) {
                const QRect room = screen->availableGeometry();
                // Holds the dialog inside the screen's free area. When the dialog is wider than
                // that area, qMax pins it to the left edge rather than handing qBound an inverted
                // range.
                placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width())));
                placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height())));
            }
            dialog.setGeometry(placed);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}   // namespace

QString getOpenFileName(QWidget* over, const QString& title, const QString& filter)
{
    QFileDialog dialog(over ? over->window() : nullptr, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return run(dialog, over);
}

QString getSaveFileName(QWidget* over, const QString& title, const QString& suggested, const QString& filter)
{
    QFileDialog dialog(over ? over->window() : nullptr, title, suggested, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    return run(dialog, over);
}

}   // namespace uikit
