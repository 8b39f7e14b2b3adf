#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace uikit {
class ProgressOverlay;
}

// Signing helpers and the plain notices every screen uses.
class tooles {
public:
    // 32 lower-case hex digits of the text's UTF-8 bytes.
    static QString MD5(const QString& text);

    // The request timestamp: ICU pattern "YYYYMMddhhmmss" (week-based year, 12-hour clock) in the
    // device's time zone and locale.
    static QString getNowTime();
    // The same for a given instant, zone id ("Asia/Shanghai") and locale id ("zh_CN").
    static QString formatNowTime(const QDateTime& instant, const QByteArray& zoneId, const QByteArray& localeId);

    // An untitled alert with the message and the single button "确定".
    static void MsgBox(const QString& message);
    // A progress notice (spinner and label) over the key window.
    static void showHUD(const QString& label);
    // Hides the notice after `seconds`, animated; nothing when none is shown.
    static void removeHUD(int seconds);

    static uikit::ProgressOverlay* currentHUD();
};
