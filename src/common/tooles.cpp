/*
 * Hashing, ICU timestamps, one-button alerts and a progress notice kept in this file's own slot.
 * getNowTime and formatNowTime differ only in the instant, zone and locale they hand to
 * formatWith.
 */
#include "tooles.h"

#include "AlertView.h"
#include "Application.h"
#include "ProgressOverlay.h"
#include "Window.h"
#include "codes/Md5.h"

#include <QPointer>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

QPointer<uikit::ProgressOverlay>& toolesSlot()
{
    static QPointer<uikit::ProgressOverlay> slot;
    return slot;
}

// Takes ownership of zone: the format adopts and later deletes it, and on failure it is deleted
// here; a null zone leaves the format's default zone. A failed format gives an empty string.
QString formatWith(UDate when, icu::TimeZone* zone, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("YYYYMMddhhmmss"), locale, status);
    if (U_FAILURE(status)) {
        delete zone;
        return {};
    }
    if (zone)
        format.adoptTimeZone(zone);
    icu::UnicodeString out;
    format.format(when, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

}   // namespace

QString tooles::MD5(const QString& text)
{
    return Md5::hexDigest(text);
}

QString tooles::getNowTime()
{
    return formatWith(icu::Calendar::getNow(), icu::TimeZone::createDefault(), icu::Locale::getDefault());
}

QString tooles::formatNowTime(const QDateTime& instant, const QByteArray& zoneId, const QByteArray& localeId)
{
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.toStdString()));
    return formatWith(static_cast<UDate>(instant.toMSecsSinceEpoch()), zone,
                      icu::Locale::createFromName(localeId.constData()));
}

void tooles::MsgBox(const QString& message)
{
    // No delegate and no pointer kept, so nothing here learns that it was closed.
    auto* alert = new uikit::AlertView(QString(), message, nullptr, {QStringLiteral("确定")});
    alert->show();
}

void tooles::showHUD(const QString& label)
{
    uikit::ProgressOverlay::showInSlot(toolesSlot(), uikit::Application::keyWindow(), label);
}

void tooles::removeHUD(int seconds)
{
    uikit::ProgressOverlay* hud = toolesSlot().data();
    if (!hud)
        return;
    // Emptied before the hide starts, so currentHUD is null at once, unlike KVWAReminderClass,
    // which waits out the delay.
    toolesSlot() = nullptr;
    hud->hide(true, seconds);
}

uikit::ProgressOverlay* tooles::currentHUD()
{
    return toolesSlot().data();
}
