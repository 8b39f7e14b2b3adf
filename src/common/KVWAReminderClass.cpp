/*
 * Shows alerts and progress notices by creating uikit::AlertView and uikit::ProgressOverlay
 * objects and showing them at once. Notices from showHUD live in a slot of this file that
 * removeHUD and currentHUD read. Text notices pass through one flag, so only one is up at a time.
 * Both the slot and the flag are cleared on timers.
 */
#include "KVWAReminderClass.h"

#include "AlertView.h"
#include "Application.h"
#include "Dispatch.h"
#include "Window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace {

// A function-local static, made on first use; as a QPointer it reads null once the overlay it
// holds is deleted.
QPointer<uikit::ProgressOverlay>& reminderSlot()
{
    static QPointer<uikit::ProgressOverlay> slot;
    return slot;
}

// True from the moment a text notice is put up until its dismiss delay has run out.
bool g_textNoticeShown = false;

}   // namespace

uikit::AlertView* KVWAReminderClass::showAlertViewWithTitle(const QString& title, const QString& message,
                                                            QObject* delegate, bool hasCancelButton)
{
    QStringList buttons{QStringLiteral("确定")};
    if (hasCancelButton)
        buttons << QStringLiteral("取消");
    auto* alert = new uikit::AlertView(title, message, delegate, buttons);
    if (hasCancelButton)
        alert->setCancelButtonIndex(1);   // "取消" comes second: Escape presses it, Enter "确定"
    alert->show();
    return alert;
}

uikit::AlertView* KVWAReminderClass::showAlertWithMessage(const QString& message, const QStringList& buttons, int tag,
                                                          QObject* delegate)
{
    auto* alert = new uikit::AlertView(QString(), message, delegate, buttons);
    alert->setTag(tag);
    alert->show();
    return alert;
}

void KVWAReminderClass::showHUD(const QString& label)
{
    uikit::ProgressOverlay::showInSlot(reminderSlot(), uikit::Application::keyWindow(), label);
}

void KVWAReminderClass::removeHUD(int seconds)
{
    // The copy is what the delayed check compares with; until then the slot keeps the hiding
    // notice, so currentHUD still returns it while it fades.
    QPointer<uikit::ProgressOverlay> hud = reminderSlot();
    if (!hud)
        return;
    hud->hide(true, seconds);
    uikit::afterDelay(qApp, seconds, [hud] {
        // Empty the slot only if it still holds this notice: a newer one must stay removable.
        if (reminderSlot() == hud)
            reminderSlot() = nullptr;
    });
}

void KVWAReminderClass::showHUDWithText(const QString& text, double dismissAfterSeconds)
{
    // A notice asked for while one is up is dropped: with a 2 s delay, calls at 0 s and 1 s show
    // only the first.
    if (g_textNoticeShown)
        return;
    QWidget* window = uikit::Application::keyWindow();
    // Without a key window nothing is shown and the flag stays false, so the next call tries
    // again.
    if (!window)
        return;
    g_textNoticeShown = true;
    showHUDAddedTo(window, text, uikit::ProgressOverlay::Text, true, dismissAfterSeconds);
    uikit::afterDelay(qApp, dismissAfterSeconds, [] { g_textNoticeShown = false; });
}

uikit::ProgressOverlay* KVWAReminderClass::showHUDAddedTo(QWidget* view, const QString& text,
                                                          uikit::ProgressOverlay::Mode mode, bool animated,
                                                          double hideAfterSeconds)
{
    auto* overlay = uikit::ProgressOverlay::showOn(view, mode, text, animated);
    overlay->hide(animated, hideAfterSeconds);
    return overlay;
}

uikit::ProgressOverlay* KVWAReminderClass::currentHUD()
{
    return reminderSlot().data();
}

bool KVWAReminderClass::isTextNoticeShown()
{
    return g_textNoticeShown;
}
