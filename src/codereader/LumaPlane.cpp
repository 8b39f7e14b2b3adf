/*
 * Copies a camera frame's luminance into a new grey image, one pass per row. layoutOf() tells
 * where each format keeps its luma bytes in the first plane. fromPlanes() checks that the plane
 * holds every byte that layout reads, then gathers them. fromVideoFrame() maps the frame, passes
 * its planes and unmaps it. Formats with no layout go through Qt's image conversion instead.
 */
#include "LumaPlane.h"

#include <QVideoFrame>

#include <cstring>
#include <optional>

namespace {

// Where a pixel's luminance sits in the first plane.
struct Layout {
    enum class Kind {
        Byte,    // one byte per sample at `offset`, samples `step` bytes apart
        Low10,   // 16-bit little-endian samples holding 10 significant low bits
        Rgb32,   // four bytes per pixel; grey from the red, green and blue bytes
    };
    Kind kind = Kind::Byte;
    int offset = 0;
    int step = 1;
    int red = 0;
    int green = 0;
    int blue = 0;

    // Bytes a row of `width` pixels occupies, up to the last byte read.
    qint64 rowBytes(int width) const
    {
        // Counts bytes up to the last one read, not the stride: at width 640, YUYV reads 2 * 639 +
        // 0 + 1 = 1279 bytes, UYVY 1280, and BGRA (red at byte 2) 4 * 639 + 2 + 1 = 2559.
        int lastByte = offset;
        if (kind == Kind::Low10)
            lastByte = offset + 1;
        else if (kind == Kind::Rgb32)
            lastByte = qMax(red, qMax(green, blue));
        return qint64(step) * (width - 1) + lastByte + 1;
    }
};

constexpr Layout byteSamples(int offset, int step)
{
    return {Layout::Kind::Byte, offset, step, 0, 0, 0};
}

std::optional<Layout> layoutOf(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    // The Y plane comes first, one byte per pixel.
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YUV422P:
    case F::Format_YV12:
    case F::Format_IMC1:
    case F::Format_IMC2:
    case F::Format_IMC3:
    case F::Format_IMC4:
    case F::Format_Y8:
        return byteSamples(0, 1);
    // Packed: Y0 U Y1 V, U Y0 V Y1, A Y U V.
    case F::Format_YUYV:
        return byteSamples(0, 2);
    case F::Format_UYVY:
        return byteSamples(1, 2);
    case F::Format_AYUV:
    case F::Format_AYUV_Premultiplied:
        return byteSamples(1, 4);
    // 16-bit little-endian with the significant bits at the top: the high byte is the 8-bit value.
    case F::Format_Y16:
    case F::Format_P010:
    case F::Format_P016:
        return byteSamples(1, 2);
    case F::Format_YUV420P10:
        // Here the ten bits sit low, so both bytes are read and shifted instead of taking one.
        return Layout{Layout::Kind::Low10, 0, 2, 0, 0, 0};
    default:
        break;
    }
    if (const std::optional<LumaPlane::RgbOffsets> rgb = LumaPlane::rgbOffsets(format))
        return Layout{Layout::Kind::Rgb32, 0, 4, rgb->red, rgb->green, rgb->blue};
    return std::nullopt;
}

}   // namespace

std::optional<LumaPlane::RgbOffsets> LumaPlane::rgbOffsets(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
    case F::Format_XRGB8888:
        // ARGB8888 lies in memory as A, R, G, B, so red is byte 1, green 2 and blue 3.
        return RgbOffsets{1, 2, 3};
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
    case F::Format_BGRX8888:
        return RgbOffsets{2, 1, 0};
    case F::Format_ABGR8888:
    case F::Format_XBGR8888:
        return RgbOffsets{3, 2, 1};
    case F::Format_RGBA8888:
    case F::Format_RGBX8888:
        return RgbOffsets{0, 1, 2};
    default:
        return std::nullopt;
    }
}

bool LumaPlane::readsDirectly(QVideoFrameFormat::PixelFormat format)
{
    return layoutOf(format).has_value();
}

QImage LumaPlane::fromPlanes(QVideoFrameFormat::PixelFormat format, QSize size, std::span<const Plane> planes)
{
    const std::optional<Layout> layout = layoutOf(format);
    const int width = size.width();
    const int height = size.height();
    // An unknown format, a zero or negative size or no planes all give a null image; only the
    // first plane is ever read.
    if (!layout || width <= 0 || height <= 0 || planes.empty())
        return {};
    const Plane& plane = planes.front();
    const qint64 rowBytes = layout->rowBytes(width);
    // The last row need not be padded to the stride: 4 rows of stride 1280 with rowBytes 1279 need
    // 3 * 1280 + 1279 = 5119 bytes.
    if (!plane.bits || plane.bytesPerLine < rowBytes
        || plane.size < qint64(plane.bytesPerLine) * (height - 1) + rowBytes)
        return {};

    QImage luma(width, height, QImage::Format_Grayscale8);
    if (luma.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const uchar* row = plane.bits + qsizetype(y) * plane.bytesPerLine;
        uchar* out = luma.scanLine(y);
        switch (layout->kind) {
        case Layout::Kind::Byte:
            if (layout->step == 1) {
                std::memcpy(out, row + layout->offset, size_t(width));
            } else {
                const uchar* in = row + layout->offset;
                for (int x = 0; x < width; ++x, in += layout->step)
                    out[x] = *in;
            }
            break;
        case Layout::Kind::Low10:
            for (int x = 0; x < width; ++x) {
                const int value = row[2 * x] | (row[2 * x + 1] << 8);
                // The shift maps 0..1023 onto 0..255; qMin stops a sample with stray high bits
                // from wrapping.
                out[x] = uchar(qMin(value >> 2, 255));
            }
            break;
        case Layout::Kind::Rgb32:
            for (int x = 0; x < width; ++x) {
                const uchar* pixel = row + 4 * x;
                // qGray weights red, green and blue 11, 16 and 5 out of 32.
                out[x] = uchar(qGray(pixel[layout->red], pixel[layout->green], pixel[layout->blue]));
            }
            break;
        }
    }
    return luma;
}

QImage LumaPlane::fromVideoFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return {};
    // map() needs a non-const frame.
    QVideoFrame mapped(frame);
    if (readsDirectly(mapped.pixelFormat())) {
        if (!mapped.map(QVideoFrame::ReadOnly))
            return {};
        Plane planes[4];
        // At most four planes are passed on; fromPlanes() uses only the first.
        const int count = qBound(0, mapped.planeCount(), 4);
        for (int i = 0; i < count; ++i)
            planes[i] = {mapped.bits(i), mapped.bytesPerLine(i), mapped.mappedBytes(i)};
        QImage luma = fromPlanes(mapped.pixelFormat(), mapped.size(), std::span<const Plane>(planes, size_t(count)));
        // Unmapped only after fromPlanes() has written the bytes into its own image, so the result
        // outlives the mapping.
        mapped.unmap();
        return luma;
    }
    // JPEG or textures: let Qt make an image of it, once.
    return fromImage(mapped.toImage());
}

QImage LumaPlane::fromImage(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_Grayscale8)
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8);
}
