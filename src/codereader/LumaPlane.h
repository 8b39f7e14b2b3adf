#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrameFormat>

#include <optional>
#include <span>

class QVideoFrame;

// The 8-bit luminance ("Y800") of a camera frame, as the decoder reads it, returned as a
// Format_Grayscale8 image (implicitly shared, so handing it to the decode worker copies nothing).
//
// Formats that carry a Y plane (NV12/NV21, YUV420P/YV12/YUV422P, IMC1-4, Y8) give their Y plane
// row by row; packed YUV (YUYV, UYVY, AYUV) and 16-bit formats (Y16, P010, P016, YUV420P10) have
// their Y samples gathered; 32-bit RGB is reduced to grey in the same single pass. No format is
// converted as a whole frame first.
class LumaPlane {
public:
    // One mapped plane as the camera hands it over.
    struct Plane {
        const uchar* bits = nullptr;
        int bytesPerLine = 0;
        qsizetype size = 0;   // bytes readable from `bits`
    };

    // Null when the format has no luminance we can read directly, or when the planes are smaller
    // than `size` and their strides say (nothing outside a plane is ever read).
    static QImage fromPlanes(QVideoFrameFormat::PixelFormat format, QSize size, std::span<const Plane> planes);

    // Maps the frame for reading and takes its luminance as above; a format without a direct path
    // (JPEG, GPU textures) is converted to an image once and then to grey. Null when the frame
    // cannot be read.
    static QImage fromVideoFrame(const QVideoFrame& frame);

    // Grey as is (shared); any other image converted once.
    static QImage fromImage(const QImage& image);

    // Whether fromPlanes() reads `format` directly.
    static bool readsDirectly(QVideoFrameFormat::PixelFormat format);

    // Byte offsets of red, green and blue within a pixel of the 32-bit RGB formats (the formats
    // name their bytes in memory order); absent for every other format.
    struct RgbOffsets {
        int red;
        int green;
        int blue;
    };
    static std::optional<RgbOffsets> rgbOffsets(QVideoFrameFormat::PixelFormat format);
};
