#pragma once
// The runtime permissions of the desktop: a desktop program may use the camera and
// its files without asking, so every permission is granted, except the ones the
// configuration denies (so a refusal can be tried out in tests and demos), and the
// camera when the machine has none to give (asked when answering, so a camera
// plugged in later counts). Owned by the World as a Subsystem; the program adds it
// with the denied names from its configuration and how to tell a camera is there.
//
// The answer comes in the next pump() (frame step 4), as on a device where the
// player answers a dialog, never from inside request().

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/device/RuntimePermission.h"

namespace sb::platform {

class DesktopPermission final : public RuntimePermission {
public:
    static constexpr const char* kCamera = "android.permission.CAMERA";

    // Whether the camera the program would use is present.
    using CameraProbe = std::function<bool()>;
    // Without a probe: a video device (/dev/video*) counts as a camera.
    static bool videoDevicePresent();

    explicit DesktopPermission(std::vector<std::string> denied = {}, CameraProbe cameraPresent = videoDevicePresent);

    void request(std::vector<std::string> names, std::function<void(const PermissionResults&)> done) override;
    void pump() override;

private:
    struct Pending {
        std::vector<std::string> names;
        std::function<void(const PermissionResults&)> done;
    };

    std::set<std::string, std::less<>> m_denied;  // names the configuration refuses
    CameraProbe m_cameraPresent;
    std::vector<Pending> m_pending;               // asked, answered in the next pump()
    std::vector<Pending> m_answering;             // the requests pump() is answering now
};

}  // namespace sb::platform
