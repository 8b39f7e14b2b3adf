#include "DeploymentConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString g_hotline;
constexpr char kDefaultHotline[] = "400-000-0000";
constexpr char kRelativePath[] = "Korvane/korvane-merchant.conf";
}   // namespace

QString DeploymentConfig::hotline()
{
    if (!g_hotline.isEmpty())
        return g_hotline;
    const QString env = qEnvironmentVariable("KORVANE_HOTLINE").trimmed();
    if (!env.isEmpty())
        return env;
    const QString configured = systemValue(QStringLiteral("hotline"));
    return configured.isEmpty() ? QString::fromLatin1(kDefaultHotline) : configured;
}

void DeploymentConfig::setHotline(const QString& number)
{
    g_hotline = number.trimmed();
}

QString DeploymentConfig::systemFile()
{
    // The folders in order of importance; a relative entry is not a configuration folder.
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.trimmed().isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isRelativePath(dir))
            continue;
        const QFileInfo file(QDir(dir).filePath(QLatin1String(kRelativePath)));
        if (file.isFile() && file.isReadable())
            return file.absoluteFilePath();
    }
    return QString();
}

QString DeploymentConfig::systemValue(const QString& key)
{
    const QString path = systemFile();
    if (path.isEmpty())
        return QString();
    // Read afresh each time: a few lines, read only when a value is asked for.
    const QSettings file(path, QSettings::IniFormat);
    return file.value(key).toString().trimmed();
}
