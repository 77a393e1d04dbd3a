#pragma once
// Asking the player for the device's runtime permissions (the camera, storage, ...)
// by their platform names, e.g. "android.permission.CAMERA": one request for a list
// of names, answered with whether each was granted.
//
// Owned by the World as a Subsystem; the program adds the device's implementation
// (platform/permission on the desktop) and a scene finds it with
// world.subsystem<RuntimePermission>(). No subsystem: the device asks for nothing,
// and the caller goes on as if every permission were granted.
//
// Contract: request() is main-thread only and never calls back from inside itself;
// the answer comes once, on the main thread, in a later frame's pump() (frame step 4)
// when the player has answered. A request still unanswered when the subsystem goes
// is dropped without a call, so a callback never outlives the World; a callback
// that captures a component should hold it through an sb::Ref.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"

namespace sb {

struct PermissionResult {
    std::string name;      // as asked
    bool granted = false;
};

// One entry per name asked, in the order asked.
using PermissionResults = std::vector<PermissionResult>;

class RuntimePermission : public Subsystem {
public:
    ~RuntimePermission() override = default;

    virtual void request(std::vector<std::string> names, std::function<void(const PermissionResults&)> done) = 0;

    // True when every entry was granted (an empty list counts as granted).
    static bool allGranted(const PermissionResults& results) {
        for (const auto& r : results)
            if (!r.granted) return false;
        return true;
    }
};

}  // namespace sb
