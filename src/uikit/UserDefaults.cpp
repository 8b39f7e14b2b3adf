#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace uikit {

namespace {
QString& storagePath()
{
    static QString path;
    return path;
}
} // namespace

UserDefaults::UserDefaults()
{
    open();
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        synchronize();
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setStorageFile(const QString& path)
{
    storagePath() = path;
}

QString UserDefaults::storageFile()
{
    if (storagePath().isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        storagePath() = QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(QStringLiteral("preferences.ini"));
    }
    return storagePath();
}

void UserDefaults::open()
{
    const QString path = storageFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Create the file owner-only before the first write: atomic replacement keeps these permissions,
    // so the remembered password is never readable by others, not even for a moment.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    restrictPermissions();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_settings->setAtomicSyncRequired(true);
}

void UserDefaults::restrictPermissions() const
{
    QFile::setPermissions(storageFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UserDefaults::reload()
{
    m_settings.reset();
    open();
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return m_settings->value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    return v.isValid() ? v.toString() : QString();
}

bool UserDefaults::hasKey(const QString& key) const
{
    return m_settings->contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return false;
    // INI files give text back; "true", "1" and "yes" are true.
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0.0;
}

QDateTime UserDefaults::dateForKey(const QString& key) const
{
    return m_settings->value(key).toDateTime();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid() || value.isNull())
        m_settings->remove(key);
    else
        m_settings->setValue(key, value);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    m_settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    restrictPermissions();
    return m_settings->status() == QSettings::NoError;
}

} // namespace uikit
