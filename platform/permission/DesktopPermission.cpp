/*
 * Answers permission requests in batches: request only queues, and pump decides each name and
 * calls back. The two lists are swapped at the start of pump, so callbacks can queue more without
 * disturbing the loop.
 */
#include "platform/permission/DesktopPermission.h"

#include <filesystem>
#include <utility>

#include "engine/core/Log.h"

namespace sb::platform {

DesktopPermission::DesktopPermission(std::vector<std::string> denied, CameraProbe cameraPresent)
    : m_denied(std::make_move_iterator(denied.begin()), std::make_move_iterator(denied.end())),
      m_cameraPresent(std::move(cameraPresent)) {}

bool DesktopPermission::videoDevicePresent() {
    std::error_code ec;
    // With the error_code overload, a /dev that cannot be opened gives an empty walk, and the
    // answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
        if (entry.path().filename().string().starts_with("video")) return true;
    return false;
}

void DesktopPermission::request(std::vector<std::string> names, std::function<void(const PermissionResults&)> done) {
    m_pending.push_back({std::move(names), std::move(done)});
}

void DesktopPermission::pump() {
    // Walk a snapshot: a callback may ask again, and that request is answered in the
    // next frame, like any other.
    m_answering.swap(m_pending);
    for (Pending& p : m_answering) {
        PermissionResults results;
        results.reserve(p.names.size());
        for (std::string& name : p.names) {
            bool granted = !m_denied.contains(name);
            if (!granted) {
                Log::info("permission " + name + " denied by the configuration");
            } else if (name == kCamera && m_cameraPresent && !m_cameraPresent()) {
                granted = false;
                Log::warning("permission " + name +
                             " refused: no camera is present; connect one, or give a video file or a folder of "
                             "pictures with --camera PATH");
            }
            // The name is moved out only here, after the checks and log lines that read it.
            results.push_back({std::move(name), granted});
        }
        if (p.done) p.done(results);
    }
    // Leaves the list empty, so the next swap hands m_pending an empty one and no request is
    // answered twice.
    m_answering.clear();
}

}  // namespace sb::platform
