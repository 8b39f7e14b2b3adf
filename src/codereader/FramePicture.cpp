/*
 * Renders a cropped, resized RGB32 view of a camera frame without QVideoFrame::toImage for the
 * common YUV, grey and 4-byte RGB layouts. render() maps the frame read-only and precomputes
 * nearest-neighbour source columns and rows with samplePositions(). renderMapped() checks that
 * every plane it reads is large enough before fill() walks the output row by row. Colour
 * conversion uses fixed-point tables chosen from the frame's colour space and range. Other formats
 * fall back to toImage() followed by a crop and fast scaling, and aspectFillSource() gives the
 * centred crop that fills a view without distortion.
 */
#include "FramePicture.h"

#include "LumaPlane.h"

#include <QVideoFrame>

#include <algorithm>
#include <vector>

namespace {

// YCbCr -> RGB in fixed point (factors times 1024), as tables over the 256 sample values so the
// per-pixel work is three lookups and three additions a channel.
struct YuvMatrix {
    int luma;
    int lumaOffset;
    int redV;
    int greenU;
    int greenV;
    int blueU;
};

YuvMatrix matrixFor(const QVideoFrameFormat& format)
{
    // Any colour space other than BT709 gets the second factor set; limited range stretches luma
    // and subtracts 16 from it before scaling.
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    if (format.colorRange() == QVideoFrameFormat::ColorRange_Full)
        return bt709 ? YuvMatrix{1024, 0, 1613, 192, 479, 1900} : YuvMatrix{1024, 0, 1436, 352, 731, 1815};
    return bt709 ? YuvMatrix{1192, 16, 1836, 218, 546, 2163} : YuvMatrix{1192, 16, 1634, 401, 833, 2066};
}

struct YuvTables {
    explicit YuvTables(const YuvMatrix& m)
    {
        for (int i = 0; i < 256; ++i) {
            // The 512 is half of 1024, so the later >> 10 rounds instead of truncating. For
            // example, full-range grey 128 with u = v = 128 gives 1024 * 128 + 512 = 131584, and
            // 131584 >> 10 = 128 on each channel.
            luma[i] = m.luma * (i - m.lumaOffset) + 512;
            redV[i] = m.redV * (i - 128);
            // Green's chroma factors are stored negated so that rgb() only adds.
            greenUV[i] = -m.greenU * (i - 128);
            greenV[i] = -m.greenV * (i - 128);
            blueU[i] = m.blueU * (i - 128);
        }
    }

    // Branch-free: noisy frames would make every branch a guess.
    static int clampByte(int value) { return std::min(std::max(value, 0), 255); }

    QRgb rgb(int y, int u, int v) const
    {
        const int l = luma[y];
        return qRgb(clampByte((l + redV[v]) >> 10), clampByte((l + greenUV[u] + greenV[v]) >> 10),
                    clampByte((l + blueU[u]) >> 10));
    }

    int luma[256];
    int redV[256];
    int greenUV[256];
    int greenV[256];
    int blueU[256];
};

struct Plane {
    const uchar* bits = nullptr;
    int stride = 0;
    qint64 size = 0;

    // Whether `rows` rows of `rowBytes` bytes lie inside the mapped plane.
    bool holds(qint64 rowBytes, int rows) const
    {
        // The last row needs only rowBytes, not a full stride; a null pointer, as for a plane the
        // frame lacks, always fails.
        return bits && stride >= rowBytes && size >= qint64(stride) * (rows - 1) + rowBytes;
    }
    const uchar* row(int y) const { return bits + qsizetype(y) * stride; }
};

// Fills `out` row by row: `rowSampler(y)` gives, for source row y, a function from a source
// column to the colour there (row pointers are worked out once a row, not once a pixel).
template <typename RowSampler>
void fill(QImage& out, const std::vector<int>& columns, const std::vector<int>& rows, RowSampler rowSampler)
{
    const int width = out.width();
    const int* column = columns.data();
    for (int oy = 0; oy < out.height(); ++oy) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        // rows and columns must hold out.height() and out.width() entries; render() builds them
        // from the output size.
        const auto sample = rowSampler(rows[size_t(oy)]);
        for (int ox = 0; ox < width; ++ox)
            line[ox] = sample(column[ox]);
    }
}

bool renderMapped(QImage& out, const QVideoFrame& frame, const std::vector<int>& columns, const std::vector<int>& rows)
{
    using F = QVideoFrameFormat;
    const int width = frame.width();
    const int height = frame.height();
    const int halfWidth = (width + 1) / 2;
    const int halfHeight = (height + 1) / 2;
    Plane planes[3];
    // Planes past planeCount() keep null bits, so holds() rejects any format whose expected planes
    // are missing.
    for (int i = 0; i < qMin(frame.planeCount(), 3); ++i)
        planes[i] = {frame.bits(i), frame.bytesPerLine(i), frame.mappedBytes(i)};
    const Plane& p0 = planes[0];
    const YuvTables t(matrixFor(frame.surfaceFormat()));

    switch (frame.pixelFormat()) {
    case F::Format_NV12:
    case F::Format_NV21: {
        const Plane& uv = planes[1];
        // The interleaved chroma row holds halfWidth U/V pairs, so width 5 needs 2 * 3 = 6 bytes,
        // and there are halfHeight such rows.
        if (!p0.holds(width, height) || !uv.holds(2 * halfWidth, halfHeight))
            return false;
        const int uOffset = frame.pixelFormat() == F::Format_NV12 ? 0 : 1;
        const int vOffset = 1 - uOffset;
        fill(out, columns, rows, [&](int y) {
            const uchar* luma = p0.row(y);
            const uchar* chroma = uv.row(y / 2);
            return [&t, luma, chroma, uOffset, vOffset](int x) {
                // x & ~1 lands on the pair shared by pixels x and x + 1; NV21 stores V before U,
                // hence the swapped offsets.
                const uchar* c = chroma + (x & ~1);
                return t.rgb(luma[x], c[uOffset], c[vOffset]);
            };
        });
        return true;
    }
    case F::Format_YUV420P:
    case F::Format_YV12:
    case F::Format_YUV422P: {
        const bool swapped = frame.pixelFormat() == F::Format_YV12;
        const Plane& u = planes[swapped ? 2 : 1];
        const Plane& v = planes[swapped ? 1 : 2];
        // YUV422P keeps full-height chroma (shift 0, one chroma row per luma row), while the 4:2:0
        // formats share each chroma row between two luma rows.
        const int chromaShift = frame.pixelFormat() == F::Format_YUV422P ? 0 : 1;
        const int chromaRows = chromaShift ? halfHeight : height;
        if (!p0.holds(width, height) || !u.holds(halfWidth, chromaRows) || !v.holds(halfWidth, chromaRows))
            return false;
        fill(out, columns, rows, [&](int y) {
            const uchar* luma = p0.row(y);
            const uchar* us = u.row(y >> chromaShift);
            const uchar* vs = v.row(y >> chromaShift);
            return [&t, luma, us, vs](int x) { return t.rgb(luma[x], us[x / 2], vs[x / 2]); };
        });
        return true;
    }
    case F::Format_YUYV:
    case F::Format_UYVY: {
        // Each two-pixel group is 4 bytes, so an odd width still needs a whole last group.
        if (!p0.holds(4 * qint64(halfWidth), height))
            return false;
        // Byte offsets within a two-pixel group: Y0 U Y1 V, or U Y0 V Y1.
        const bool yuyv = frame.pixelFormat() == F::Format_YUYV;
        const int yOffset = yuyv ? 0 : 1;
        const int uOffset = yuyv ? 1 : 0;
        const int vOffset = yuyv ? 3 : 2;
        fill(out, columns, rows, [&](int y) {
            const uchar* row = p0.row(y);
            return [&t, row, yOffset, uOffset, vOffset](int x) {
                const uchar* group = row + (x / 2) * 4;
                // The second pixel's luma sits two bytes after the first's; for example, UYVY
                // pixel 5 is in group 2 at byte 8 + 1 + 2 = 11.
                return t.rgb(group[yOffset + (x & 1) * 2], group[uOffset], group[vOffset]);
            };
        });
        return true;
    }
    case F::Format_AYUV:
    case F::Format_AYUV_Premultiplied: {
        if (!p0.holds(4 * qint64(width), height))
            return false;
        fill(out, columns, rows, [&](int y) {
            const uchar* row = p0.row(y);
            return [&t, row](int x) {
                const uchar* pixel = row + 4 * x;
                // Byte 0 is alpha and is ignored, since the output is opaque RGB32.
                return t.rgb(pixel[1], pixel[2], pixel[3]);
            };
        });
        return true;
    }
    case F::Format_Y8: {
        if (!p0.holds(width, height))
            return false;
        fill(out, columns, rows, [&](int y) {
            const uchar* row = p0.row(y);
            return [row](int x) { return qRgb(row[x], row[x], row[x]); };
        });
        return true;
    }
    default:
        break;
    }

    // The remaining 4-byte RGB layouts, with a per-format byte position for each of the three
    // channels.
    const std::optional<LumaPlane::RgbOffsets> rgb = LumaPlane::rgbOffsets(frame.pixelFormat());
    if (!rgb)
        return false;
    const int red = rgb->red;
    const int green = rgb->green;
    const int blue = rgb->blue;
    if (!p0.holds(4 * qint64(width), height))
        return false;
    fill(out, columns, rows, [&](int y) {
        const uchar* row = p0.row(y);
        return [row, red, green, blue](int x) {
            const uchar* pixel = row + 4 * x;
            return qRgb(pixel[red], pixel[green], pixel[blue]);
        };
    });
    return true;
}

// Nearest source pixel for each of `count` output pixels over [start, start + length).
std::vector<int> samplePositions(int start, int length, int count)
{
    std::vector<int> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = start + int((qint64(2 * i + 1) * length) / (2 * qint64(count)));
    return positions;
}

}   // namespace

QRect FramePicture::aspectFillSource(QSize frame, QSize view)
{
    if (frame.isEmpty() || view.isEmpty())
        return {};
    // Compare frame.w / frame.h with view.w / view.h without rounding.
    if (qint64(frame.width()) * view.height() > qint64(view.width()) * frame.height()) {
        const int width = qMax(1, int(qint64(frame.height()) * view.width() / view.height()));
        return QRect((frame.width() - width) / 2, 0, width, frame.height());
    }
    const int height = qMax(1, int(qint64(frame.width()) * view.height() / view.width()));
    return QRect(0, (frame.height() - height) / 2, frame.width(), height);
}

bool FramePicture::rendersDirectly(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YV12:
    case F::Format_YUV422P:
    case F::Format_YUYV:
    case F::Format_UYVY:
    case F::Format_AYUV:
    case F::Format_AYUV_Premultiplied:
    case F::Format_Y8:
        return true;
    default:
        return LumaPlane::rgbOffsets(format).has_value();
    }
}

QImage FramePicture::render(const QVideoFrame& frame, const QRect& sourceRect, QSize size)
{
    if (!frame.isValid() || size.isEmpty())
        return {};
    // Clipped to the frame, which keeps every sample position that samplePositions() produces
    // inside the frame's planes.
    const QRect source = sourceRect.intersected(QRect(QPoint(), frame.size()));
    if (source.isEmpty())
        return {};

    // A copy of the handle is needed because map() and unmap() require a non-const frame.
    QVideoFrame mapped(frame);
    if (!rendersDirectly(mapped.pixelFormat())) {
        const QImage image = mapped.toImage();
        if (image.isNull())
            return {};
        return image.copy(source)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};
    QImage out(size, QImage::Format_RGB32);
    const bool ok = !out.isNull()
        && renderMapped(out, mapped, samplePositions(source.x(), source.width(), size.width()),
                        samplePositions(source.y(), source.height(), size.height()));
    // Unmapped whether or not rendering succeeded; a failed plane check gives a null image.
    mapped.unmap();
    return ok ? out : QImage();
}
