#pragma once

#include "FrameSource.h"

#include <QImage>
#include <QList>
#include <QTimer>
#include <QVideoFrameFormat>

// A stand-in camera for tests and demonstrations: delivers the given images as frames at a given
// rate, one after the other and round again, from a timer on its own thread's event loop.
//
// By default each frame is delivered as an image; with a pixel format set (NV12, YUV420P, YUYV,
// UYVY) each image is turned into a camera frame of that format once, and every delivery takes the
// camera's path (the luminance taken from the frame's planes).
class SyntheticFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit SyntheticFrameSource(QObject* parent = nullptr);
    SyntheticFrameSource(const QList<QImage>& images, int framesPerSecond = 30, QObject* parent = nullptr);

    void setImages(const QList<QImage>& images);
    QList<QImage> images() const { return m_images; }

    void setFramesPerSecond(int framesPerSecond);
    int framesPerSecond() const { return m_framesPerSecond; }

    // Format_Invalid (the default) delivers images; the formats above deliver camera frames.
    // Returns false for a format this source cannot build.
    bool setPixelFormat(QVideoFrameFormat::PixelFormat format);
    QVideoFrameFormat::PixelFormat pixelFormat() const { return m_pixelFormat; }

    // Plays a camera that fails (false) or comes back (true).
    void setAvailable(bool available);

    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }
    bool isAvailable() const override { return m_available; }

    // Frames delivered since construction.
    quint64 framesDelivered() const { return m_delivered; }

    // `image` as a camera frame of `format` (see setPixelFormat); invalid for other formats.
    static QVideoFrame videoFrame(const QImage& image, QVideoFrameFormat::PixelFormat format);

private:
    void rebuild();
    void deliverNext();
    void updateTimer();

    QList<QImage> m_images;
    QList<CapturedFrame> m_frames;      // image deliveries, prepared once
    QList<QVideoFrame> m_videoFrames;   // camera-frame deliveries
    QVideoFrameFormat::PixelFormat m_pixelFormat = QVideoFrameFormat::Format_Invalid;
    int m_framesPerSecond = 30;
    qsizetype m_next = 0;
    bool m_active = false;
    bool m_available = true;
    quint64 m_delivered = 0;
    QTimer m_timer;
};
