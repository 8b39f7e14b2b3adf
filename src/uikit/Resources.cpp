#include "Resources.h"

#include <QFileInfo>
#include <QHash>
#include <QPixmapCache>

namespace uikit {

QString imagePath(const QString& name)
{
    if (name.isEmpty())
        return {};
    static QHash<QString, QString> found;
    const auto it = found.constFind(name);
    if (it != found.constEnd())
        return *it;

    // A name may carry its extension or a bundle folder ("Refresh.bundle/arrow.png").
    const QString base = QStringLiteral(":/images/") + name;
    QString path;
    if (QFileInfo::exists(base) && QFileInfo(base).isFile()) {
        path = base;
    } else {
        for (const char* ext : {".png", ".svg", ".jpg"}) {
            const QString candidate = base + QLatin1String(ext);
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    found.insert(name, path);
    return path;
}

QPixmap imageNamed(const QString& name)
{
    const QString path = imagePath(name);
    if (path.isEmpty())
        return {};
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

QUrl soundNamed(const QString& name, const QString& type)
{
    const QString path = QStringLiteral(":/sounds/%1.%2").arg(name, type);
    if (!QFileInfo::exists(path))
        return {};
    return QUrl(QStringLiteral("qrc") + path);
}

} // namespace uikit
