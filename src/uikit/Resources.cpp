#include "Resources.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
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
        for (const char* ext : {".png", ".ppm", ".svg", ".jpg"}) {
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

namespace {

// Vector pictures are drawn at twice their size in points, so they stay sharp at a 200 % zoom
// (and on a screen of two pixels a point); a picture that is not vector is taken as it is. The
// launch pictures are drawn for two pixels a point already (640 wide for a 320-point screen).
// Each file is read in the format its name gives: a reader left to guess loads every image
// plugin there is (SVG, GIF, ICO, JPEG and their libraries) to ask each one before using Qt's
// own PNG reader. A file whose content does not match its name is still read by guessing.
QPixmap loadPicture(const QString& path)
{
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    if (format == "svg") {
        const QSize points = reader.size();
        if (points.isValid() && points.width() < 640) {
            reader.setScaledSize(points * 2);
            QImage image = reader.read();
            if (!image.isNull()) {
                image.setDevicePixelRatio(2);
                return QPixmap::fromImage(std::move(image));
            }
        }
    }
    QImage image = reader.read();
    if (!image.isNull())
        return QPixmap::fromImage(std::move(image));
    QPixmap pixmap;
    pixmap.load(path);
    return pixmap;
}

}   // namespace

QPixmap imageNamed(const QString& name)
{
    const QString path = imagePath(name);
    if (path.isEmpty())
        return {};
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap = loadPicture(path);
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

}   // namespace uikit
