#pragma once

#include "CapturedFrame.h"

#include <QObject>

// Where the code reader's frames come from: the camera, an image file, or a synthetic feed.
// Frames are delivered on the source's thread (the main thread) only while the source is active.
// start() and stop() may be called any number of times, in any order.
class FrameSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Whether the source can deliver frames at all: false for a machine without a camera or a
    // camera that failed. Changes are announced with availableChanged().
    virtual bool isAvailable() const { return true; }

signals:
    void frameCaptured(const CapturedFrame& frame);
    void availableChanged(bool available);
};
