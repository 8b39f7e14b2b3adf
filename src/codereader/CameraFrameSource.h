#pragma once

#include "FrameSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QTimer>
#include <QVideoFrame>

#include <atomic>
#include <memory>

class QVideoSink;

// The device camera through a QMediaCaptureSession into a QVideoSink. Each frame's luminance is
// taken from its planes (see LumaPlane) on this object's thread; if frames come faster than that
// thread takes them, only the newest is kept.
//
// stop() does not close the camera at once: it stays open for keepOpenInterval() and a start()
// within that time goes on with it. The scan screen stops the reader on every read and starts it
// again half a second later, and leaving and re-entering the tab does the same; closing and
// re-opening the device each time would make the picture go dark for a second and wear the driver.
//
// No camera, or a camera that reports an error, makes the source unavailable (availableChanged);
// start() and stop() stay harmless. The device list is watched: a camera plugged in later, or
// the failed one coming back, is opened and used.
class CameraFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit CameraFrameSource(QObject* parent = nullptr);
    ~CameraFrameSource() override;

    void start() override;
    void stop() override;
    bool isActive() const override { return m_active.load(); }
    bool isAvailable() const override;

    bool hasTorch() const;
    // Applied now when the camera has a torch, and to any camera opened later.
    void setTorchMode(QCamera::TorchMode mode);
    QCamera::TorchMode torchMode() const { return m_torchMode; }

    int keepOpenInterval() const { return m_closeTimer.interval(); }
    void setKeepOpenInterval(int milliseconds);

    // Diagnostics: whether the device is open now, how often it was opened, the last error.
    bool isCameraOpen() const;
    int openCount() const { return m_openCount; }
    QString errorString() const { return m_errorString; }

private:
    void setUpCamera();
    void tearDownCamera();
    void devicesChanged();
    void cameraFailed(const QString& message);
    void takeFrame(const QVideoFrame& frame);   // any thread
    void deliverFrame();
    void closeCamera();
    void applyTorch();

    // Declared first so they outlive the capture objects that feed them.
    QMutex m_frameMutex;
    QVideoFrame m_pendingFrame;      // guarded by m_frameMutex
    bool m_deliveryQueued = false;   // guarded by m_frameMutex
    std::atomic<bool> m_active{false};

    QMediaDevices m_devices;
    QCameraDevice m_device;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    bool m_failed = false;
    QString m_errorString;
    QCamera::TorchMode m_torchMode = QCamera::TorchOff;
    QTimer m_closeTimer;
    int m_openCount = 0;
};
