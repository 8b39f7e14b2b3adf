/*
 * Builds a CapturedFrame from a camera frame or an image; the picture is kept only when its grey
 * plane could be made, so a null frame carries nothing.
 */
#include "CapturedFrame.h"

#include "LumaPlane.h"

CapturedFrame CapturedFrame::fromVideoFrame(const QVideoFrame& frame)
{
    CapturedFrame captured;
    captured.luma = LumaPlane::fromVideoFrame(frame);
    if (!captured.luma.isNull())
        captured.video = frame;
    return captured;
}

CapturedFrame CapturedFrame::fromImage(const QImage& image, bool still)
{
    CapturedFrame captured;
    captured.luma = LumaPlane::fromImage(image);
    if (!captured.luma.isNull())
        captured.image = image;
    captured.still = still;
    return captured;
}
