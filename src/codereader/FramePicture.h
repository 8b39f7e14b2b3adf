#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QVideoFrameFormat>

class QVideoFrame;

// The camera picture as the reader view shows it. Only the part of the frame in view is sampled,
// straight from the frame's planes to the view's pixel size: a 1280x720 frame shown in a phone-
// sized view costs what the view shows, not a full-frame colour conversion (which takes several
// milliseconds of the UI thread per frame).
class FramePicture {
public:
    // The centred part of a `frame`-sized picture that covers a `view`-sized area with the aspect
    // ratio kept (the rest is cut off left and right, or top and bottom).
    static QRect aspectFillSource(QSize frame, QSize view);

    // `source` (frame pixels) of `frame`, sampled to `size` (nearest pixel) as Format_RGB32.
    // YUV formats use the frame's colour space and range (BT.601 video range when unstated).
    // Formats without a direct path here are converted by Qt first. Null when the frame cannot
    // be read or its planes are smaller than its size says.
    static QImage render(const QVideoFrame& frame, const QRect& source, QSize size);

    // Whether render() samples `format` itself.
    static bool rendersDirectly(QVideoFrameFormat::PixelFormat format);
};
