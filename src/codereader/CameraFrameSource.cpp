/*
 * Owns the device camera's capture objects and turns their frames into CapturedFrames for
 * frameCaptured. takeFrame() runs on whatever thread the sink uses; it stores only the newest
 * frame under m_frameMutex and queues at most one deliverFrame() onto this object's thread.
 * start() and stop() flip m_active, and a single-shot timer delays closing the device after
 * stop(). Device-list changes rebuild the camera, camera errors disable it, and availableChanged
 * is emitted only when availability actually flips.
 */
#include "CameraFrameSource.h"

#include "LumaPlane.h"

#include <QCameraFormat>
#include <QMutexLocker>
#include <QVideoSink>

#include <limits>
#include <utility>

namespace {

constexpr int kKeepOpenMs = 3000;
constexpr qint64 kPreferredPixels = 1280 * 720;
constexpr float kMinimumFrameRate = 15;

// Closest to 720p: larger frames cost the decoder more than a phone-sized code needs, smaller
// ones lose small codes. Formats whose luminance is read directly come first (a JPEG stream
// would be decompressed on the UI thread), then a usable frame rate.
QCameraFormat chooseFormat(const QCameraDevice& device)
{
    QCameraFormat best;
    qint64 bestScore = std::numeric_limits<qint64>::max();
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        // The score is the distance in pixel count from 1280x720: 1920x1080 scores 2073600 -
        // 921600 = 1152000, while 640x480 scores 614400 and wins. The two penalties, about 2.2e12
        // and 1.1e12, are far larger than the pixel distance of an ordinary camera size. So a
        // directly read format ranks above a usable frame rate, which ranks above closeness in
        // size.
        qint64 score = qAbs(qint64(size.width()) * size.height() - kPreferredPixels);
        if (!LumaPlane::readsDirectly(format.pixelFormat()))
            score += qint64(1) << 41;
        if (format.maxFrameRate() < kMinimumFrameRate)
            score += qint64(1) << 40;
        if (score < bestScore) {
            bestScore = score;
            best = format;
        }
    }
    return best;
}

}   // namespace

CameraFrameSource::CameraFrameSource(QObject* parent)
    : FrameSource(parent)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kKeepOpenMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &CameraFrameSource::closeCamera);
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &CameraFrameSource::devicesChanged);
    setUpCamera();
}

CameraFrameSource::~CameraFrameSource()
{
    // Cleared first so that takeFrame(), possibly running on a capture thread, stops storing
    // frames while the capture objects are torn down.
    m_active = false;
    tearDownCamera();
}

bool CameraFrameSource::isAvailable() const
{
    return m_camera && !m_failed;
}

bool CameraFrameSource::hasTorch() const
{
    return isAvailable() && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

void CameraFrameSource::setTorchMode(QCamera::TorchMode mode)
{
    m_torchMode = mode;
    applyTorch();
}

void CameraFrameSource::applyTorch()
{
    if (isAvailable() && m_camera->isTorchModeSupported(m_torchMode))
        m_camera->setTorchMode(m_torchMode);
}

void CameraFrameSource::setKeepOpenInterval(int milliseconds)
{
    m_closeTimer.setInterval(qMax(0, milliseconds));
}

bool CameraFrameSource::isCameraOpen() const
{
    return m_camera && m_camera->isActive();
}

void CameraFrameSource::start()
{
    // Stopped before anything else, so a start() within the keep-open interval keeps the camera
    // that is still open instead of letting it close.
    m_closeTimer.stop();
    if (m_active.exchange(true))
        return;
    if (isAvailable() && !m_camera->isActive()) {
        ++m_openCount;
        m_camera->start();
    }
}

void CameraFrameSource::stop()
{
    if (!m_active.exchange(false))
        return;
    {
        QMutexLocker lock(&m_frameMutex);
        // Dropped so that a frame captured before stop() is never delivered after it.
        m_pendingFrame = {};
    }
    if (isCameraOpen())
        m_closeTimer.start();
}

void CameraFrameSource::closeCamera()
{
    if (!m_active && m_camera)
        m_camera->stop();
}

void CameraFrameSource::setUpCamera()
{
    m_device = QMediaDevices::defaultVideoInput();
    if (m_device.isNull())
        return;
    m_sink = std::make_unique<QVideoSink>();
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(m_device);
    const QCameraFormat format = chooseFormat(m_device);
    if (!format.isNull())
        m_camera->setCameraFormat(format);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& message) {
        if (error != QCamera::NoError)
            cameraFailed(message);
    });
    // Frames may arrive on a capture thread; takeFrame() only stores the newest and wakes us.
    connect(
        m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { takeFrame(frame); },
        Qt::DirectConnection);
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    // The error state is read here as well as through errorOccurred, so a camera that fails during
    // construction counts as unavailable at once.
    m_failed = m_camera->error() != QCamera::NoError;
    m_errorString = m_failed ? m_camera->errorString() : QString();
    applyTorch();
}

void CameraFrameSource::tearDownCamera()
{
    m_closeTimer.stop();
    if (m_camera)
        m_camera->stop();
    if (m_session) {
        // The session is detached and the sink's signals are cut before the objects are destroyed,
        // so no further videoFrameChanged reaches takeFrame().
        m_session->setVideoSink(nullptr);
        m_session->setCamera(nullptr);
    }
    if (m_sink)
        disconnect(m_sink.get(), nullptr, this, nullptr);
    m_camera.reset();
    m_session.reset();
    m_sink.reset();
    m_device = QCameraDevice();
    QMutexLocker lock(&m_frameMutex);
    m_pendingFrame = {};
}

void CameraFrameSource::devicesChanged()
{
    // Our camera still listed and working: nothing to do (another device came or went).
    if (isAvailable() && QMediaDevices::videoInputs().contains(m_device))
        return;
    const bool wasAvailable = isAvailable();
    // Otherwise the camera is rebuilt from the current default input, which may be a different
    // device or none at all; an active source reopens it immediately.
    tearDownCamera();
    setUpCamera();
    if (isAvailable() && m_active) {
        ++m_openCount;
        m_camera->start();
    }
    if (wasAvailable != isAvailable())
        emit availableChanged(isAvailable());
}

void CameraFrameSource::cameraFailed(const QString& message)
{
    const bool wasAvailable = isAvailable();
    // m_failed makes isAvailable() false, so deliverFrame() drops whatever is still queued and
    // start() no longer opens the camera; only devicesChanged() rebuilds it.
    m_failed = true;
    m_errorString = message;
    m_closeTimer.stop();
    {
        QMutexLocker lock(&m_frameMutex);
        m_pendingFrame = {};
    }
    if (wasAvailable)
        emit availableChanged(false);
}

void CameraFrameSource::takeFrame(const QVideoFrame& frame)
{
    if (!m_active.load())
        return;
    QMutexLocker lock(&m_frameMutex);
    m_pendingFrame = frame;
    // Only the first frame since the last delivery queues a call; later frames just replace
    // m_pendingFrame, so this object's thread never has more than one delivery waiting.
    if (std::exchange(m_deliveryQueued, true))
        return;
    QMetaObject::invokeMethod(this, &CameraFrameSource::deliverFrame, Qt::QueuedConnection);
}

void CameraFrameSource::deliverFrame()
{
    QVideoFrame frame;
    {
        QMutexLocker lock(&m_frameMutex);
        // The frame is taken and the flag cleared under the lock, so any frame stored after this
        // point queues a new delivery.
        frame = std::exchange(m_pendingFrame, QVideoFrame());
        m_deliveryQueued = false;
    }
    if (!m_active.load() || !isAvailable() || !frame.isValid())
        return;
    const CapturedFrame captured = CapturedFrame::fromVideoFrame(frame);
    if (!captured.isNull())
        emit frameCaptured(captured);
}
