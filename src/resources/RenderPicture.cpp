// Build step: renders an SVG of ours to a PNG (or PPM) of its own size, or of the width given (the
// height in proportion). The launch pictures carry text, and drawing SVG text at run time loads the whole
// font database before the first screen can be painted; a PNG drawn here, with the fonts of the
// build, needs none.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s picture.svg picture.png|picture.ppm [width]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QSize size = svg.defaultSize();
    if (argc == 4) {
        const int width = QByteArray(argv[3]).toInt();
        if (width <= 0 || size.isEmpty()) {
            std::fprintf(stderr, "%s: bad width %s\n", argv[0], argv[3]);
            return 2;
        }
        size = QSize(width, qRound(qreal(size.height()) * width / size.width()));
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    // An opaque picture is stored without alpha: less to inflate and nothing to check on loading.
    if (!image.hasAlphaChannel()
        || image.convertToFormat(QImage::Format_RGB32).convertToFormat(image.format()) == image)
        image = image.convertToFormat(QImage::Format_RGB32);
    // In the format the file's name gives (PNG, or PPM: see CMakeLists.txt).
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
