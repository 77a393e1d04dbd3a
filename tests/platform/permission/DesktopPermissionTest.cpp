// The desktop's runtime permissions, driven by the World's frames as the game sees
// them: granted unless denied by the configuration, answered in a later frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "platform/permission/DesktopPermission.h"

namespace {

using sb::PermissionResults;
using sb::platform::DesktopPermission;

constexpr const char* kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
constexpr const char* kCamera = "android.permission.CAMERA";

std::vector<std::pair<std::string, bool>> flat(const PermissionResults& results) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& r : results) out.emplace_back(r.name, r.granted);
    return out;
}

TEST(DesktopPermission, GrantedUnlessTheConfigurationDeniesInTheOrderAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> denied;
        std::vector<std::pair<std::string, bool>> expected;
        bool all;
    };
    const Case cases[] = {
        {"nothing denied", {}, {{kStorage, true}, {kCamera, true}}, true},
        {"camera denied", {kCamera}, {{kStorage, true}, {kCamera, false}}, false},
        {"an unrelated name denied", {"android.permission.RECORD_AUDIO"}, {{kStorage, true}, {kCamera, true}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sb::World world;
        auto& permission = world.addSubsystem<DesktopPermission>(c.denied);
        std::optional<PermissionResults> answer;
        permission.request({kStorage, kCamera}, [&](const PermissionResults& r) { answer = r; });
        EXPECT_FALSE(answer) << "never answered from inside request()";
        world.frame(1.0 / 60);
        ASSERT_TRUE(answer);
        EXPECT_EQ(flat(*answer), c.expected);
        EXPECT_EQ(sb::RuntimePermission::allGranted(*answer), c.all);
    }
}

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
    permission.request({}, [&](const PermissionResults& none) { calls.push_back("empty " + std::to_string(none.size())); });
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "empty 0"}));
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "empty 0", "second 1"}));
}

TEST(DesktopPermission, AnUnansweredRequestIsDroppedWithTheWorld) {
    bool called = false;
    {
        sb::World world;
        world.addSubsystem<DesktopPermission>().request({kCamera}, [&](const PermissionResults&) { called = true; });
    }
    EXPECT_FALSE(called);
}

}  // namespace
