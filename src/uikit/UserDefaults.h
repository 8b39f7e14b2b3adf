#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace uikit {

// The application's persistent key-value preferences: an INI file with the keys at top level,
// readable by its owner only and replaced atomically on every flush.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    // Where the preferences live; call before first use (the shell's --settings option).
    // Default: the user's configuration folder.
    static void setStorageFile(const QString& path);
    static QString storageFile();

    // Whether `path` can hold the preferences: an existing regular file we may write (also
    // through a symbolic link to one), or a missing file in a folder where we may create it.
    // A folder, a link to nothing, a device and the like are refused; `reason` says why.
    static bool checkStorageFile(const QString& path, QString* reason);
    // Creates a missing preferences file readable by its owner only, and takes the permissions of
    // others away from an existing one we own, never through a symbolic link and never on what is
    // not a regular file.
    static void prepareStorageFile(const QString& path);

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;   // empty when absent
    bool hasKey(const QString& key) const;
    bool boolForKey(const QString& key) const;        // absent reads as false
    QDateTime dateForKey(const QString& key) const;   // invalid when absent

    void setObject(const QVariant& value, const QString& key);   // an invalid value removes the key
    void setBool(bool value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes the preferences out now.
    bool synchronize();

    // Drops what is in memory and reads the file again (a restart, for tests).
    void reload();

private:
    UserDefaults();
    ~UserDefaults();
    void open();

    std::unique_ptr<QSettings> m_settings;
};

}   // namespace uikit
