// The desktop sign-in against the identity service of the real server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/web/WebClient.h"
#include "platform/signin/DesktopSignIn.h"
#include "tests/server/ServerHarness.h"

namespace {

using sb::SignInStatus;
using sb::platform::DesktopSignIn;
using sb::platform::DesktopSignInSettings;

// Starts a server with one known account for each test. Members are destroyed in reverse order, so
// the web client goes before the server it talks to.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        // Both steps are asserted: without a running server or the account, the statuses checked
        // later would mean nothing.
        ASSERT_TRUE(harness.started());
        ASSERT_TRUE(harness.server().api().addAccount("kid@example.com", "password-123").ok());
    }
    // Signs in and waits for the answer. The reply arrives through the web client, so it has to be
    // pumped here; after 2000 rounds of at least 2 ms, about 4 seconds, the wait ends and the
    // result is empty.
    std::optional<SignInStatus> run(DesktopSignIn& s) {
        std::optional<SignInStatus> status;
        s.authenticate(true, [&](SignInStatus st) { status = st; });
        for (int i = 0; i < 2000 && !status; ++i) {
            web.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(harness.port()); }

    server::test::ServerHarness harness{server::test::Backend::Sqlite};
    sb::WebClient web;
};

TEST_F(SignIn, StatusesOfTheIdentityService) {
    struct Case {
        const char* name;
        std::string url, email, password;
        SignInStatus status;
    };
    // The unreachable case uses a port picked as free on this machine, so a refused connection
    // must end in Failed just as a wrong password does.
    const Case cases[] = {
        {"right password", url(), "kid@example.com", "password-123", SignInStatus::Success},
        {"wrong password", url(), "kid@example.com", "nope-nope-nope", SignInStatus::Failed},
        {"unreachable", "http://127.0.0.1:" + std::to_string(server::test::freeLocalPort()), "kid@example.com",
         "password-123", SignInStatus::Failed},
        {"no account", url(), "", "", SignInStatus::UiSignInRequired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so a success cannot leave its signed-in state to the next
        // one.
        DesktopSignIn s(web, DesktopSignInSettings{c.url, c.email, c.password, 5});
        s.initialize({.requestEmail = true, .requestIdToken = true});
        EXPECT_TRUE(s.isSupported());
        // An empty optional equals no status, so a sign-in that never answers fails here too.
        EXPECT_EQ(run(s), c.status);
        EXPECT_EQ(s.isAuthenticated(), c.status == SignInStatus::Success);
        if (c.status == SignInStatus::Success) {
            EXPECT_EQ(s.userEmail(), "kid@example.com");
            const std::string token = s.idToken();
            // A signed JWT is three parts joined by dots, hence exactly two of them.
            EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2) << "a JWT";
            EXPECT_FALSE(s.userId().empty());
            s.signOut();
            EXPECT_FALSE(s.isAuthenticated());
            EXPECT_TRUE(s.idToken().empty());
        }
    }
}

TEST_F(SignIn, OnlyWhatTheConfigurationAsksForAndUnsupportedWithoutAService) {
    DesktopSignIn s(web, DesktopSignInSettings{url(), "kid@example.com", "password-123", 5});
    // The account signs in with its email, but only the token is asked for, so only the token may
    // be handed out.
    s.initialize({.requestEmail = false, .requestIdToken = true});
    ASSERT_EQ(run(s), SignInStatus::Success);
    EXPECT_EQ(s.userEmail(), "");
    EXPECT_FALSE(s.idToken().empty());

    DesktopSignIn none(web, DesktopSignInSettings{"", "kid@example.com", "password-123", 5});
    EXPECT_FALSE(none.isSupported());
    // Accepts every outcome but Success, including no answer within the waiting time.
    EXPECT_NE(run(none), SignInStatus::Success);
}

}  // namespace
