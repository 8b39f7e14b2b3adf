/*
 * Stores preferences in an INI file held by one QSettings object, which belongs to the single
 * instance that standardUserDefaults creates on its first call. The path comes from setStorageFile
 * or from a default that storageFile computes and caches, so it must be set before that first
 * call. prepareStorageFile runs before the file is opened and again after every synchronize.
 * checkStorageFile only tests a path and changes nothing on disk.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace uikit {

namespace {
QString& storagePath()
{
    static QString path;
    return path;
}
}   // namespace

UserDefaults::UserDefaults()
{
    open();
}

UserDefaults::~UserDefaults()
{
    // The static instance flushes its preferences at program exit.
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
        // An empty writable location falls back to the home folder; the path is cached, so later
        // calls return it until setStorageFile replaces it.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        storagePath() = QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(QStringLiteral("preferences.ini"));
    }
    return storagePath();
}

bool UserDefaults::checkStorageFile(const QString& path, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    // lstat describes the link itself; for a link, stat then overwrites st with the target's data,
    // so every test after it applies to the file the link reaches.
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (::stat(name.constData(), &st) != 0)
                return refuse(QStringLiteral("%1 is a symbolic link to nothing.").arg(path));
            if (!S_ISREG(st.st_mode))
                return refuse(QStringLiteral("%1 is a symbolic link to something that is not a file.").arg(path));
        }
        if (S_ISDIR(st.st_mode))
            return refuse(QStringLiteral("%1 is a folder, not a file.").arg(path));
        if (!S_ISREG(st.st_mode))
            return refuse(QStringLiteral("%1 is not a regular file.").arg(path));
        if (::access(name.constData(), R_OK | W_OK) != 0)
            return refuse(
                QStringLiteral("%1 cannot be written: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return true;
    }
    // Any failure other than a missing entry refuses the path, for example a folder on the way
    // that cannot be searched.
    if (errno != ENOENT)
        return refuse(QStringLiteral("%1 cannot be used: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // A new file: the nearest folder that exists must let us create what is missing below it.
    QFileInfo folder(QFileInfo(path).absolutePath());
    // Climbs to the nearest folder that exists: for /a/b/c/prefs.ini with only /a present, it
    // tries /a/b/c, then /a/b, and stops at /a, which must allow writing and searching.
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    const QByteArray folderName = QFile::encodeName(folder.absoluteFilePath());
    if (!folder.isDir())
        return refuse(QStringLiteral("%1 cannot be created: %2 is not a folder.").arg(path, folder.absoluteFilePath()));
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return refuse(QStringLiteral("%1 cannot be created: the folder %2 cannot be written (%3).")
                          .arg(path, folder.absoluteFilePath(), QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

void UserDefaults::prepareStorageFile(const QString& path)
{
    // Creates any missing folders first, since the exclusive create below cannot make them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    // Created owner-only before the first write: atomic replacement keeps these permissions, so
    // the remembered password is never readable by others, not even for a moment.
    int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // An existing file: only our own regular file, opened without following a link.
    fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // fstat inspects the file that was just opened, so the checks and fchmod act on the same file;
    // O_NONBLOCK above keeps the open from waiting on a FIFO.
    struct stat st { };
    // Clears the group and other bits, so mode 0644 becomes 0600; a file that has none of them is
    // left alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

void UserDefaults::open()
{
    const QString path = storageFile();
    prepareStorageFile(path);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // With atomic sync, each flush writes a new file that then replaces the old one.
    m_settings->setAtomicSyncRequired(true);
}

void UserDefaults::reload()
{
    // The old QSettings is destroyed first, which writes its pending changes, so the new one reads
    // them back from the file.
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
    // Example: "Yes " reads as true, "1" and "2.5" parse as nonzero numbers and read true, while
    // "0", "false" and "no" read false.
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
    // A null variant counts as absent, so storing one deletes the key rather than writing an empty
    // value.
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
    // Runs after the write so the file now at the path stays owner-only.
    prepareStorageFile(storageFile());
    return m_settings->status() == QSettings::NoError;
}

}   // namespace uikit
