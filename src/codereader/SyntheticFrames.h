#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

// Camera-sized grey pictures for the decoders' tests and benchmarks, the same each time for the
// same seed. A code picture is the caller's: dark modules on white with its quiet zone (qrImage()).
class SyntheticFrames {
public:
    static constexpr QSize kCameraSize{1280, 720};

    // Full-range random noise everywhere (the costly case for zbar's scan lines) and, when `code`
    // is not null, the code with its top-left corner at `at`, with a little sensor noise of its own.
    static QImage noisy(const QImage& code, QPoint at, quint32 seed, QSize size = kCameraSize);

    // How a code lies in a camera picture: where its centre is, its size against the code picture,
    // how far it is turned (degrees) and the grey levels of its dark and light modules.
    struct Placement {
        QPointF centre{kCameraSize.width() / 2.0, kCameraSize.height() / 2.0};
        qreal scale = 1;
        qreal angle = 0;
        int dark = 40;
        int light = 210;
    };

    // A counter seen by a camera: a smooth light gradient with a few soft shapes, the code drawn as
    // `placement` says (smoothly resampled), and mild sensor noise over everything.
    static QImage cameraLike(const QImage& code, quint32 seed, const Placement& placement, QSize size = kCameraSize);
    // ...with the code in the middle, 1:1 and square on.
    static QImage cameraLike(const QImage& code, quint32 seed);

    // One grey level and nothing else.
    static QImage flat(int grey, QSize size = kCameraSize);

    // Codes that are hard to read in a 1280x720 frame: small modules, low contrast, turned, and
    // mixes of these. Scales assume a code picture of 8-pixel modules.
    struct HardCase {
        QString name;
        Placement placement;
    };
    static QList<HardCase> hardCases();
};
