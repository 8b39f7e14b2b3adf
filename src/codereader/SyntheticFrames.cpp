/*
 * Builds grey test pictures that come out the same for the same seed, because each function seeds
 * its own QRandomGenerator and draws from it in a fixed order. noisy lays a near-black and
 * near-white copy of the code over uniform noise. cameraLike paints a gradient with soft blobs,
 * draws the code toned and transformed through QPainter, then converts to grey and adds sensor
 * noise. hardCases supplies placements for cameraLike. Adding, removing or reordering any draw
 * changes every picture for a given seed.
 */
#include "SyntheticFrames.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace {

// The code's grey levels moved to dark..light, as a printed code looks under a given light.
QImage toned(const QImage& code, int dark, int light)
{
    // Eight-bit grey gives one byte per pixel, so the scan lines below can be rewritten in place.
    // Integer mapping: 0 becomes dark and 255 becomes light; with 40 and 210, a level of 128
    // becomes 40 + 170*128/255 = 125.
    QImage grey = code.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = uchar(dark + (light - dark) * line[x] / 255);
    }
    return grey;
}

}   // namespace

QImage SyntheticFrames::noisy(const QImage& code, QPoint at, quint32 seed, QSize size)
{
    QRandomGenerator random(seed);
    QImage frame(size, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    const QImage grey = code.convertToFormat(QImage::Format_Grayscale8);
    // Clipping to the frame lets a code lie partly or wholly outside it. A 200-wide code at x 1200
    // in a 1280-wide frame copies only columns 1200..1279; an empty intersection copies nothing.
    const QRect inside = QRect(at, grey.size()).intersected(frame.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* src = grey.constScanLine(y - at.y());
        uchar* dst = frame.scanLine(y);
        // Any nonzero code pixel becomes 244..255 and a zero one becomes 0..11. These draws come
        // after the whole background's draws.
        for (int x = inside.left(); x <= inside.right(); ++x)
            dst[x] = uchar(src[x - at.x()] ? 255 - random.bounded(12) : random.bounded(12));
    }
    return frame;
}

QImage SyntheticFrames::cameraLike(const QImage& code, quint32 seed, const Placement& placement, QSize size)
{
    QRandomGenerator random(seed);
    // RGB32 lets QPainter blend the gradients; grey comes only after painting.
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Light falling off across the counter, and a few things lying on it.
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor(185, 185, 185));
    light.setColorAt(1, QColor(75, 75, 75));
    painter.fillRect(picture.rect(), light);
    painter.setPen(Qt::NoPen);
    // Each blob takes four draws: x, y, a radius of 40..199 and a grey of 40..219. It is opaque to
    // 80% of its radius, then fades out.
    for (int i = 0; i < 6; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        const qreal radius = 40 + random.bounded(160);
        const int grey = 40 + random.bounded(180);
        QRadialGradient soft(centre, radius);
        soft.setColorAt(0, QColor(grey, grey, grey));
        soft.setColorAt(0.8, QColor(grey, grey, grey, 200));
        soft.setColorAt(1, QColor(grey, grey, grey, 0));
        painter.setBrush(soft);
        painter.drawEllipse(centre, radius, radius);
    }

    // A null code yields the background and noise alone.
    if (!code.isNull()) {
        const QImage printed = toned(code, placement.dark, placement.light);
        // Translate, then rotate, then scale: the code is scaled and turned about its own centre,
        // which lands on placement.centre because it is drawn from minus half its size.
        painter.translate(placement.centre);
        painter.rotate(placement.angle);
        painter.scale(placement.scale, placement.scale);
        painter.drawImage(QPointF(-printed.width() / 2.0, -printed.height() / 2.0), printed);
    }
    // Painting must finish before the picture is read for conversion.
    painter.end();

    // Sensor noise: roughly normal, a few grey levels wide.
    QImage frame = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            // Three draws of 0..6 sum to 0..18, so the noise spans -9..9 and peaks at 0. Clamping
            // keeps a level of 5 with noise -9 at 0.
            const int noise = random.bounded(7) + random.bounded(7) + random.bounded(7) - 9;
            line[x] = uchar(qBound(0, line[x] + noise, 255));
        }
    }
    return frame;
}

QImage SyntheticFrames::cameraLike(const QImage& code, quint32 seed)
{
    return cameraLike(code, seed, Placement());
}

QImage SyntheticFrames::flat(int grey, QSize size)
{
    QImage frame(size, QImage::Format_Grayscale8);
    // Out-of-range levels are clamped, so 300 fills with 255.
    frame.fill(uint(qBound(0, grey, 255)));
    return frame;
}

QList<SyntheticFrames::HardCase> SyntheticFrames::hardCases()
{
    // This is (640, 360) for 1280x720. The entries give scale, angle, dark and light in that
    // order. With 8-pixel modules, scale 0.25 gives 2-pixel modules and 0.375 gives 3-pixel
    // modules.
    const QPointF centre(kCameraSize.width() / 2.0, kCameraSize.height() / 2.0);
    return {
        {QStringLiteral("2 px modules"), {centre, 0.25, 0, 40, 210}},
        {QStringLiteral("low contrast"), {centre, 0.5, 0, 120, 165}},
        {QStringLiteral("turned 45 degrees"), {centre, 0.5, 45, 40, 210}},
        {QStringLiteral("3 px modules, turned 20 degrees"), {centre, 0.375, 20, 40, 210}},
        {QStringLiteral("low contrast, turned 30 degrees"), {centre, 0.5, 30, 110, 165}},
        {QStringLiteral("small, faint and turned"), {centre, 0.3, 12, 95, 160}},
    };
}
