#pragma once

#include "ProgressOverlay.h"

#include <QString>
#include <QStringList>

class QObject;
class QWidget;
namespace uikit {
class AlertView;
}

// Alerts and progress notices of the redemption and account screens. Its progress slot is
// independent of the one of `tooles`.
class KVWAReminderClass {
public:
    // "确定" at index 0 and, with the flag, "取消" at index 1. Returned so the caller can set its tag.
    static uikit::AlertView* showAlertViewWithTitle(const QString& title, const QString& message, QObject* delegate,
                                                    bool hasCancelButton);
    // An untitled alert with the given buttons and tag, shown at once; the delegate may be null
    // (an outcome told after its screen has gone).
    static uikit::AlertView* showAlertWithMessage(const QString& message, const QStringList& buttons, int tag,
                                                  QObject* delegate);
    static void showHUD(const QString& label);
    static void removeHUD(int seconds);
    // A self-dismissing text notice; dropped (not queued) while another one is up.
    static void showHUDWithText(const QString& text, double dismissAfterSeconds);
    static uikit::ProgressOverlay* showHUDAddedTo(QWidget* view, const QString& text, uikit::ProgressOverlay::Mode mode,
                                                  bool animated, double hideAfterSeconds);

    static uikit::ProgressOverlay* currentHUD();
    static bool isTextNoticeShown();
};
