#pragma once
// Camera frames written byte by byte, the way each pixel format lays them out in memory, so the
// reader's luminance and picture paths are checked against the formats themselves rather than
// against a converter of our own.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <functional>

namespace frames {

using PixelFormat = QVideoFrameFormat::PixelFormat;

struct Yuv {
    int y = 0;
    int u = 128;
    int v = 128;
};
using YuvAt = std::function<Yuv(int x, int y)>;
using RgbAt = std::function<QRgb(int x, int y)>;

// Bytes per row and rows of each plane.
struct PlaneShape {
    qsizetype rowBytes;
    int rows;
};

inline QList<PlaneShape> planeShapes(PixelFormat format, int w, int h)
{
    using F = QVideoFrameFormat;
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
        return {{w, h}, {2 * hw, hh}};
    case F::Format_YUV420P:
    case F::Format_YV12:
        return {{w, h}, {hw, hh}, {hw, hh}};
    case F::Format_YUV422P:
        return {{w, h}, {hw, h}, {hw, h}};
    case F::Format_YUYV:
    case F::Format_UYVY:
        return {{4 * hw, h}};
    case F::Format_Y8:
        return {{w, h}};
    case F::Format_Y16:
        return {{2 * w, h}};
    case F::Format_P010:
    case F::Format_P016:
        return {{2 * w, h}, {4 * hw, hh}};
    case F::Format_YUV420P10:
        return {{2 * w, h}, {2 * hw, hh}, {2 * hw, hh}};
    default:   // AYUV and the 32-bit RGB formats
        return {{4 * w, h}};
    }
}

// Memory offsets of red, green and blue in the 32-bit RGB formats; {-1} for other formats.
struct RgbOffsets {
    int red = -1, green = -1, blue = -1, alpha = -1;
};

inline RgbOffsets rgbOffsets(PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_ARGB8888:
    case F::Format_XRGB8888:
        return {1, 2, 3, 0};
    case F::Format_BGRA8888:
    case F::Format_BGRX8888:
        return {2, 1, 0, 3};
    case F::Format_ABGR8888:
    case F::Format_XBGR8888:
        return {3, 2, 1, 0};
    case F::Format_RGBA8888:
    case F::Format_RGBX8888:
        return {0, 1, 2, 3};
    default:
        return {};
    }
}

inline bool isRgb(PixelFormat format)
{
    return rgbOffsets(format).red >= 0;
}

inline void put16(uchar* at, int value)
{
    at[0] = uchar(value & 0xFF);
    at[1] = uchar(value >> 8);
}

// Writes one frame into `bits`/`strides` (one entry per plane of planeShapes()). YUV formats
// take their samples from `yuv`, RGB formats their colours from `rgb`. Bytes past a row's end are
// not touched. 16-bit samples carry junk in the bits below the 8 that matter.
inline void write(PixelFormat format, int w, int h, uchar* const* bits, const int* strides, const YuvAt& yuv,
                  const RgbAt& rgb)
{
    using F = QVideoFrameFormat;
    auto row = [&](int plane, int y) { return bits[plane] + qsizetype(y) * strides[plane]; };
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    const RgbOffsets rgbAt = rgbOffsets(format);
    if (rgbAt.red >= 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = rgb(x, y);
                uchar* p = row(0, y) + 4 * x;
                p[rgbAt.red] = uchar(qRed(c));
                p[rgbAt.green] = uchar(qGreen(c));
                p[rgbAt.blue] = uchar(qBlue(c));
                p[rgbAt.alpha] = 0xFF;
            }
        return;
    }
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YV12:
    case F::Format_YUV422P:
    case F::Format_Y8: {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = uchar(yuv(x, y).y);
        if (format == F::Format_Y8)
            return;
        const bool full = format == F::Format_YUV422P;
        for (int cy = 0; cy < (full ? h : hh); ++cy)
            for (int cx = 0; cx < hw; ++cx) {
                const Yuv c = yuv(2 * cx, full ? cy : 2 * cy);
                if (format == F::Format_NV12 || format == F::Format_NV21) {
                    uchar* p = row(1, cy) + 2 * cx;
                    p[0] = uchar(format == F::Format_NV12 ? c.u : c.v);
                    p[1] = uchar(format == F::Format_NV12 ? c.v : c.u);
                } else {
                    const bool swapped = format == F::Format_YV12;   // V plane before U
                    row(swapped ? 2 : 1, cy)[cx] = uchar(c.u);
                    row(swapped ? 1 : 2, cy)[cx] = uchar(c.v);
                }
            }
        return;
    }
    case F::Format_YUYV:
    case F::Format_UYVY:
        for (int y = 0; y < h; ++y)
            for (int cx = 0; cx < hw; ++cx) {
                const Yuv a = yuv(2 * cx, y);
                const Yuv b = yuv(qMin(2 * cx + 1, w - 1), y);
                uchar* p = row(0, y) + 4 * cx;
                if (format == F::Format_YUYV) {
                    p[0] = uchar(a.y), p[1] = uchar(a.u), p[2] = uchar(b.y), p[3] = uchar(a.v);
                } else {
                    p[0] = uchar(a.u), p[1] = uchar(a.y), p[2] = uchar(a.v), p[3] = uchar(b.y);
                }
            }
        return;
    case F::Format_AYUV:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Yuv c = yuv(x, y);
                uchar* p = row(0, y) + 4 * x;
                p[0] = 0xFF, p[1] = uchar(c.y), p[2] = uchar(c.u), p[3] = uchar(c.v);
            }
        return;
    case F::Format_Y16:
    case F::Format_P010:
    case F::Format_P016:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put16(row(0, y) + 2 * x, (yuv(x, y).y << 8) | 0x3F);
        if (format != F::Format_Y16)
            for (int cy = 0; cy < hh; ++cy)
                for (int cx = 0; cx < hw; ++cx) {
                    const Yuv c = yuv(2 * cx, 2 * cy);
                    put16(row(1, cy) + 4 * cx, c.u << 8);
                    put16(row(1, cy) + 4 * cx + 2, c.v << 8);
                }
        return;
    case F::Format_YUV420P10:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put16(row(0, y) + 2 * x, (yuv(x, y).y << 2) | 3);
        for (int cy = 0; cy < hh; ++cy)
            for (int cx = 0; cx < hw; ++cx) {
                const Yuv c = yuv(2 * cx, 2 * cy);
                put16(row(1, cy) + 2 * cx, c.u << 2);
                put16(row(2, cy) + 2 * cx, c.v << 2);
            }
        return;
    default:
        return;
    }
}

// A frame in plain memory: each plane's rows `padding` bytes longer than they need to be, the
// padding filled with 0xEE so a reader that strays into it shows.
struct RawFrame {
    QList<QByteArray> planes;
    QList<int> strides;
};

inline RawFrame raw(PixelFormat format, int w, int h, int padding, const YuvAt& yuv, const RgbAt& rgb)
{
    RawFrame frame;
    for (const PlaneShape& shape : planeShapes(format, w, h)) {
        const int stride = int(shape.rowBytes) + padding;
        frame.planes.append(QByteArray(qsizetype(stride) * shape.rows, char(0xEE)));
        frame.strides.append(stride);
    }
    QList<uchar*> bits;
    for (QByteArray& plane : frame.planes)
        bits.append(reinterpret_cast<uchar*>(plane.data()));
    write(format, w, h, bits.data(), frame.strides.data(), yuv, rgb);
    return frame;
}

// The same through Qt's own frame memory (Qt chooses the strides).
inline QVideoFrame video(PixelFormat format, int w, int h, const YuvAt& yuv, const RgbAt& rgb,
                         QVideoFrameFormat::ColorRange range = QVideoFrameFormat::ColorRange_Unknown)
{
    QVideoFrameFormat surface(QSize(w, h), format);
    surface.setColorRange(range);
    QVideoFrame frame(surface);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    uchar* bits[4] = {};
    int strides[4] = {};
    const QList<PlaneShape> shapes = planeShapes(format, w, h);
    if (frame.planeCount() < shapes.size() || frame.planeCount() > 4) {
        frame.unmap();
        return {};
    }
    for (int i = 0; i < frame.planeCount(); ++i) {
        bits[i] = frame.bits(i);
        strides[i] = frame.bytesPerLine(i);
        memset(bits[i], 0xEE, size_t(frame.mappedBytes(i)));
    }
    // Qt 6.4 lays out YUV422P chroma rows a quarter of the width; never write past a plane.
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        if (strides[i] < shapes[i].rowBytes
            || frame.mappedBytes(int(i)) < qsizetype(strides[i]) * (shapes[i].rows - 1) + shapes[i].rowBytes) {
            frame.unmap();
            return {};
        }
    }
    write(format, w, h, bits, strides, yuv, rgb);
    frame.unmap();
    return frame;
}

}   // namespace frames
