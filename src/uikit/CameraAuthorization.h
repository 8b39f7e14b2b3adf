#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace uikit {

// What the device says about its camera: whether there is one and whether this program may use it.
// On Linux the answer comes from the video capture devices (/dev/video*): none present means no
// camera; a capture device that opens means authorised; one refused by file permissions means
// denied, one refused by a security policy means restricted. Linux never asks the person, so
// "not determined" only comes from an override.
class CameraAuthorization {
public:
    enum class Status { NotDetermined, Restricted, Denied, Authorized };

    static bool hasCamera();
    static Status authorizationStatus();

    // Asks for access; `completion` runs later on the main thread with the answer (never at once),
    // unless `context` is gone by then.
    static void requestAccess(QObject* context, std::function<void(bool granted)> completion = {});
    // How many times access was asked for in this process.
    static int accessRequestCount();

    // Fixed answers instead of the devices (tests, kiosks without a camera). A request for access
    // while overridden answers `grantOnRequest` and moves the status to authorised or denied,
    // as the phone does once the person has answered.
    struct Override {
        bool hasCamera = true;
        Status status = Status::NotDetermined;
        bool grantOnRequest = true;
    };
    static void setOverride(const Override& answers);
    static void clearOverride();

    // Where the video devices are looked for ("/dev" by default).
    static void setDeviceDirectory(const QString& path);

private:
    struct Probe {
        bool hasCamera = false;
        Status status = Status::Denied;
    };
    static Probe probeDevices();
};

}   // namespace uikit
