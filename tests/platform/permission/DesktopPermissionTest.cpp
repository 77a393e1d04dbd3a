// The desktop's runtime permissions, driven by the World's frames as the game sees
// them: granted unless denied by the configuration, answered in a later frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/permission/DesktopPermission.h"

namespace {

using sb::PermissionResults;
using sb::platform::DesktopPermission;

constexpr const char* kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
constexpr const char* kCamera = "android.permission.CAMERA";

// Turns the results into plain pairs, keeping their order, so that one comparison checks names,
// answers and order together.
std::vector<std::pair<std::string, bool>> flat(const PermissionResults& results) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& r : results) out.emplace_back(r.name, r.granted);
    return out;
}

TEST(DesktopPermission, GrantedUnlessTheConfigurationDeniesOrNoCameraIsThereInTheOrderAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> denied;
        bool cameraPresent;
        std::vector<std::pair<std::string, bool>> expected;
        bool all;
        const char* logged;  // the line saying why, if any
    };
    // The cases below keep only c_str() pointers into these two strings, so both must outlive the
    // table.
    const std::string noCamera = std::string("permission ") + kCamera +
                                 " refused: no camera is present; connect one, or give a video file or a folder of "
                                 "pictures with --camera PATH";
    const std::string deniedCamera = std::string("permission ") + kCamera + " denied by the configuration";
    const Case cases[] = {
        {"nothing denied", {}, true, {{kStorage, true}, {kCamera, true}}, true, nullptr},
        {"camera denied", {kCamera}, true, {{kStorage, true}, {kCamera, false}}, false, deniedCamera.c_str()},
        {"an unrelated name denied", {"android.permission.RECORD_AUDIO"}, true, {{kStorage, true}, {kCamera, true}}, true, nullptr},
        {"no camera", {}, false, {{kStorage, true}, {kCamera, false}}, false, noCamera.c_str()},
        {"no camera and storage denied", {kStorage}, false, {{kStorage, false}, {kCamera, false}}, false, noCamera.c_str()},
    };
    // Each case gets a new World and log, so no answer or log line carries over into the next.
    // When both permissions are refused, as in the last case, only the camera's line is looked
    // for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sb::World world;
        sb::LogCapture log;
        const bool present = c.cameraPresent;
        // The first argument lists the denied names; the second is a callable that tells whether a
        // camera is there.
        auto& permission = world.addSubsystem<DesktopPermission>(c.denied, [present] { return present; });
        std::optional<PermissionResults> answer;
        permission.request({kStorage, kCamera}, [&](const PermissionResults& r) { answer = r; });
        EXPECT_FALSE(answer) << "never answered from inside request()";
        // A single frame must be enough to deliver the answer.
        world.frame(1.0 / 60);
        ASSERT_TRUE(answer);
        EXPECT_EQ(flat(*answer), c.expected);
        EXPECT_EQ(sb::RuntimePermission::allGranted(*answer), c.all);
        // A null entry means that nothing may be logged at all, so a granted request has to stay
        // silent.
        if (c.logged) EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.texts());
        else EXPECT_TRUE(log.texts().empty()) << ::testing::PrintToString(log.texts());
    }
}

TEST(DesktopPermission, TheCameraIsLookedForWhenAnswering) {
    sb::World world;
    bool present = false;
    // The callable captures the flag by reference, so it reports the value at the moment it is
    // called, not the one at the time of the request.
    auto& permission = world.addSubsystem<DesktopPermission>(std::vector<std::string>{}, [&] { return present; });
    std::vector<bool> answers;
    permission.request({kCamera}, [&](const PermissionResults& r) { answers.push_back(r.at(0).granted); });
    present = true;  // plugged in before the answer
    world.frame(1.0 / 60);
    present = false;
    // Asked again with the camera gone: the earlier grant must not be remembered, hence true and
    // then false.
    permission.request({kCamera}, [&](const PermissionResults& r) { answers.push_back(r.at(0).granted); });
    world.frame(1.0 / 60);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// A request made inside an answer must wait for the next frame and not join the round being
// delivered. Frame one gives "first 0" (the camera is denied) and "empty 0"; frame two gives
// "second 1" (storage is not denied).
TEST(DesktopPermission, AskingAgainFromTheAnswerIsAnsweredOneFrameLater) {
    sb::World world;
    auto& permission = world.addSubsystem<DesktopPermission>(std::vector<std::string>{kCamera});
    std::vector<std::string> calls;
    permission.request({kCamera}, [&](const PermissionResults& first) {
        calls.push_back("first " + std::to_string(first.at(0).granted));
        permission.request({kStorage}, [&](const PermissionResults& second) {
            calls.push_back("second " + std::to_string(second.at(0).granted));
        });
    });
    // An empty request still gets its callback, with no results, and keeps its place after the
    // request made before it.
    permission.request({}, [&](const PermissionResults& none) { calls.push_back("empty " + std::to_string(none.size())); });
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "empty 0"}));
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "empty 0", "second 1"}));
}

TEST(DesktopPermission, AnUnansweredRequestIsDroppedWithTheWorld) {
    // Declared outside the inner scope, so the flag is still there to be written if the callback
    // were to run while the World is being destroyed.
    bool called = false;
    {
        sb::World world;
        world.addSubsystem<DesktopPermission>().request({kCamera}, [&](const PermissionResults&) { called = true; });
    }
    EXPECT_FALSE(called);
}

}  // namespace
