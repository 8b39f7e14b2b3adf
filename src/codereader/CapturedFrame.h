#pragma once

#include <QImage>
#include <QMetaType>
#include <QVideoFrame>

// One frame from a frame source: the grey plane the decoder reads and the picture to show.
struct CapturedFrame {
    QImage luma;          // Format_Grayscale8, what the decode worker gets (shared, not copied)
    QVideoFrame video;    // the camera's own frame, shown through FramePicture; invalid otherwise
    QImage image;         // the picture as an image (synthetic and image-file sources); null otherwise
    bool still = false;   // a still picture: decoded once for every symbol, without the video cache

    bool isNull() const { return luma.isNull(); }
    QSize size() const { return luma.size(); }

    // The camera's path: the luminance taken from the frame's planes; the frame kept for showing.
    static CapturedFrame fromVideoFrame(const QVideoFrame& frame);
    static CapturedFrame fromImage(const QImage& image, bool still = false);
};

Q_DECLARE_METATYPE(CapturedFrame)
