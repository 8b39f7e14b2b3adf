/*
 * Feeds a list of pictures to the reader on a timer, cycling through them while the source is both
 * started and available. rebuild() prepares the frames ahead. With no pixel format they stay
 * images; with one they become BT.601 video-range YUV frames of that format. Every setter that
 * changes what is delivered calls rebuild(), and every one that changes when calls updateTimer().
 */
#include "SyntheticFrameSource.h"

#include <cstring>

namespace {

// BT.601 video range, the camera's usual encoding.
struct Yuv {
    uchar y, u, v;
};

Yuv toYuv(QRgb rgb)
{
    const int r = qRed(rgb);
    const int g = qGreen(rgb);
    const int b = qBlue(rgb);
    // White (255, 255, 255) gives Y = 16 + ((220 * 255 + 128) >> 8) = 235 and U = V = 128, since
    // each chroma row of weights sums to zero.
    return {uchar(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8)),
            uchar(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8)),
            uchar(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8))};
}

}   // namespace

SyntheticFrameSource::SyntheticFrameSource(QObject* parent)
    : FrameSource(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SyntheticFrameSource::deliverNext);
    updateTimer();
}

SyntheticFrameSource::SyntheticFrameSource(const QList<QImage>& images, int framesPerSecond, QObject* parent)
    : SyntheticFrameSource(parent)
{
    setFramesPerSecond(framesPerSecond);
    setImages(images);
}

void SyntheticFrameSource::setImages(const QList<QImage>& images)
{
    m_images = images;
    m_next = 0;
    rebuild();
}

void SyntheticFrameSource::setFramesPerSecond(int framesPerSecond)
{
    // Clamped to 1..1000, so the interval computed from it stays between 1 and 1000 ms.
    m_framesPerSecond = qBound(1, framesPerSecond, 1000);
    updateTimer();
}

bool SyntheticFrameSource::setPixelFormat(QVideoFrameFormat::PixelFormat format)
{
    if (format != QVideoFrameFormat::Format_Invalid) {
        // A 2x2 white picture checks that videoFrame() can write the format and the frame maps; on
        // failure the previous format and frames are kept and false is returned.
        QImage probe(2, 2, QImage::Format_RGB32);
        probe.fill(Qt::white);
        if (!videoFrame(probe, format).isValid())
            return false;
    }
    m_pixelFormat = format;
    rebuild();
    return true;
}

void SyntheticFrameSource::setAvailable(bool available)
{
    // availableChanged() is emitted only on a real change.
    if (available == m_available)
        return;
    m_available = available;
    updateTimer();
    emit availableChanged(available);
}

void SyntheticFrameSource::start()
{
    m_active = true;
    updateTimer();
}

void SyntheticFrameSource::stop()
{
    m_active = false;
    updateTimer();
}

void SyntheticFrameSource::rebuild()
{
    m_frames.clear();
    m_videoFrames.clear();
    // Only one list is filled, chosen by the format in force; deliverNext() reads the same one.
    for (const QImage& image : std::as_const(m_images)) {
        if (m_pixelFormat == QVideoFrameFormat::Format_Invalid)
            m_frames.append(CapturedFrame::fromImage(image));
        else
            m_videoFrames.append(videoFrame(image, m_pixelFormat));
    }
}

void SyntheticFrameSource::updateTimer()
{
    // 30 frames per second give 1000 / 30 = 33 ms; the timer runs only while the source is active
    // and available.
    m_timer.setInterval(qMax(1, 1000 / m_framesPerSecond));
    if (m_active && m_available) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void SyntheticFrameSource::deliverNext()
{
    const qsizetype count = m_pixelFormat == QVideoFrameFormat::Format_Invalid ? m_frames.size() : m_videoFrames.size();
    if (!m_active || !m_available || count == 0)
        return;
    // m_next keeps counting across a format change, so delivery carries on at the same count taken
    // modulo the new list size; only setImages() resets it.
    const qsizetype index = m_next++ % count;
    ++m_delivered;
    if (m_pixelFormat == QVideoFrameFormat::Format_Invalid)
        emit frameCaptured(m_frames[index]);
    else
        emit frameCaptured(CapturedFrame::fromVideoFrame(m_videoFrames[index]));
}

QVideoFrame SyntheticFrameSource::videoFrame(const QImage& source, QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    if (source.isNull())
        return {};
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YV12:
    case F::Format_YUYV:
    case F::Format_UYVY:
        break;
    default:
        return {};
    }
    // Converted to RGB32 so each pixel can be read as a QRgb whatever the source's format.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    QVideoFrameFormat surface(rgb.size(), format);
    surface.setColorSpace(F::ColorSpace_BT601);
    surface.setColorRange(F::ColorRange_Video);
    QVideoFrame frame(surface);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    auto pixel = [&](int x, int y) { return toYuv(reinterpret_cast<const QRgb*>(rgb.constScanLine(y))[x]); };

    if (format == F::Format_YUYV || format == F::Format_UYVY) {
        const bool yuyv = format == F::Format_YUYV;
        for (int y = 0; y < height; ++y) {
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < width; x += 2) {
                const Yuv first = pixel(x, y);
                // With an odd width the last pixel has no partner, so it supplies both Y values of
                // its group; U and V come from the first pixel of each pair.
                const Yuv second = pixel(qMin(x + 1, width - 1), y);
                uchar* group = row + (x / 2) * 4;
                if (yuyv) {
                    group[0] = first.y, group[1] = first.u, group[2] = second.y, group[3] = first.v;
                } else {
                    group[0] = first.u, group[1] = first.y, group[2] = first.v, group[3] = second.y;
                }
            }
        }
    } else {
        for (int y = 0; y < height; ++y) {
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < width; ++x)
                row[x] = pixel(x, y).y;
        }
        // Chroma from the top-left pixel of each 2x2 block.
        const bool interleaved = format == F::Format_NV12 || format == F::Format_NV21;
        // Rounded up so an odd width or height still gets chroma for its last row or column: a 5x3
        // picture has 3x2 chroma samples.
        for (int y = 0; y < (height + 1) / 2; ++y) {
            for (int x = 0; x < (width + 1) / 2; ++x) {
                const Yuv c = pixel(2 * x, 2 * y);
                if (interleaved) {
                    uchar* uv = frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1) + 2 * x;
                    uv[0] = format == F::Format_NV12 ? c.u : c.v;
                    uv[1] = format == F::Format_NV12 ? c.v : c.u;
                } else {
                    // YUV420P keeps U in plane 1 and V in plane 2, YV12 the other way round; 3 -
                    // uPlane picks the plane U is not in.
                    const int uPlane = format == F::Format_YUV420P ? 1 : 2;
                    frame.bits(uPlane)[qsizetype(y) * frame.bytesPerLine(uPlane) + x] = c.u;
                    frame.bits(3 - uPlane)[qsizetype(y) * frame.bytesPerLine(3 - uPlane) + x] = c.v;
                }
            }
        }
    }
    frame.unmap();
    return frame;
}
