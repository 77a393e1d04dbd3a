#pragma once
// The runtime permissions of the desktop: a desktop program may use the camera and
// its files without asking, so every permission is granted, except the ones the
// configuration denies (so a refusal can be tried out in tests and demos). Owned by
// the World as a Subsystem; the program adds it with the denied names from its
// configuration.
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
    explicit DesktopPermission(std::vector<std::string> denied = {});

    void request(std::vector<std::string> names, std::function<void(const PermissionResults&)> done) override;
    void pump() override;

private:
    struct Pending {
        std::vector<std::string> names;
        std::function<void(const PermissionResults&)> done;
    };

    std::set<std::string, std::less<>> m_denied;  // names the configuration refuses
    std::vector<Pending> m_pending;               // asked, answered in the next pump()
    std::vector<Pending> m_answering;             // the requests pump() is answering now
};

}  // namespace sb::platform
