/*
 * Answers whether a camera exists and whether it may be used. Unless a test override is set, each
 * query opens the `video*` nodes of the device directory and asks V4L2 what they can do.
 * requestAccess() decides at once, but delivers the answer later on the main thread.
 */
#include "CameraAuthorization.h"

#include "Dispatch.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uikit {

namespace {

// When set, every query answers from here and touches no device.
std::optional<CameraAuthorization::Override> g_override;
QString g_deviceDirectory = QStringLiteral("/dev");
// Counts requestAccess() calls, including those without a completion.
int g_accessRequests = 0;

enum class Node { Capture, NotCapture, PermissionDenied, PolicyDenied };

Node probeNode(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // The node is opened read-write and non-blocking, so a node in use does not stall the probe.
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES)
            return Node::PermissionDenied;
        if (errno == EPERM)
            return Node::PolicyDenied;
        // Busy (another program films) or gone: the camera exists and we may use it later.
        return errno == EBUSY ? Node::Capture : Node::NotCapture;
    }
    v4l2_capability caps{};
    Node result = Node::NotCapture;
    if (::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        // Device capabilities are used when the driver reports them, because the top-level set
        // covers the whole device.
        const quint32 c = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        // Metadata nodes of the same camera answer too; only frames count.
        if (c & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))
            result = Node::Capture;
    }
    ::close(fd);
    return result;
}

}   // namespace

CameraAuthorization::Probe CameraAuthorization::probeDevices()
{
    Probe probe;
    bool sawDenied = false;
    bool sawRestricted = false;
    const QDir dir(g_deviceDirectory);
    // QDir::System is needed because device nodes are not regular files. The first capture node
    // ends the scan.
    for (const QString& name : dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files)) {
        switch (probeNode(dir.filePath(name))) {
        case Node::Capture:
            probe.hasCamera = true;
            probe.status = Status::Authorized;
            return probe;
        case Node::PermissionDenied:
            sawDenied = true;
            break;
        case Node::PolicyDenied:
            sawRestricted = true;
            break;
        case Node::NotCapture:
            break;
        }
    }
    // A device we may not open could be the camera: count it as one, so the refusal is explained.
    probe.hasCamera = sawDenied || sawRestricted;
    probe.status = sawDenied ? Status::Denied : Status::Restricted;
    return probe;
}

bool CameraAuthorization::hasCamera()
{
    if (g_override)
        return g_override->hasCamera;
    // Each call probes the devices anew; nothing is cached.
    return probeDevices().hasCamera;
}

CameraAuthorization::Status CameraAuthorization::authorizationStatus()
{
    if (g_override)
        return g_override->status;
    return probeDevices().status;
}

void CameraAuthorization::requestAccess(QObject* context, std::function<void(bool)> completion)
{
    ++g_accessRequests;
    bool granted;
    if (g_override) {
        granted = g_override->grantOnRequest;
        // Under an override the answer is also written back as the status, so a later
        // authorizationStatus() agrees with it. Without one, the current status is simply
        // reported.
        g_override->status = granted ? Status::Authorized : Status::Denied;
    } else {
        granted = authorizationStatus() == Status::Authorized;
    }
    if (!completion)
        return;
    // The answer comes later, as on the phone; callers must not rely on it for the decision at hand.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    onMainThread(context, [guard, hasContext, granted, completion = std::move(completion)] {
        // A null context means always call. A context that was given but is now destroyed means
        // skip.
        if (hasContext && !guard)
            return;
        completion(granted);
    });
}

int CameraAuthorization::accessRequestCount()
{
    return g_accessRequests;
}

void CameraAuthorization::setOverride(const Override& answers)
{
    g_override = answers;
}

void CameraAuthorization::clearOverride()
{
    g_override.reset();
}

void CameraAuthorization::setDeviceDirectory(const QString& path)
{
    // An empty path restores the default directory.
    g_deviceDirectory = path.isEmpty() ? QStringLiteral("/dev") : path;
}

}   // namespace uikit
