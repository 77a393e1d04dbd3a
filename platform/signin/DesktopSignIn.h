#pragma once
// The game-services sign-in of the desktop (implements engine/device's
// GameServicesSignIn): an e-mail and password account of the identity service
// (POST IDENTITY/identity/signin -> ID token and account id) stands in for the phone
// platform's account. Owned by the World as a Subsystem; the program adds it with the
// identity service address and the account from its configuration (the password from
// an owner-only file, engine/core/SecretFile.h).
//
// Outcomes: no identity service configured -> isSupported() is false and
// authenticate() answers DeveloperError; no e-mail or password -> UiSignInRequired; a
// wrong password (401) or a service that cannot be reached -> Failed; any other
// answer -> InternalError. The e-mail, the password and the ID token are never logged.

#include <functional>
#include <string>

#include "engine/device/GameServicesSignIn.h"

namespace sb {
class WebClient;
}

namespace sb::platform {

struct DesktopSignInSettings {
    std::string identityUrl;  // base address of the identity service; empty: no services
    std::string email;
    std::string password;     // secret
    double timeoutSeconds = 15;
};

class DesktopSignIn final : public GameServicesSignIn {
public:
    DesktopSignIn(WebClient& web, DesktopSignInSettings settings);

    void initialize(const SignInClientConfiguration& configuration) override;
    void setDebugLogging(bool enabled) override { m_debugLog = enabled; }
    void activate() override { m_active = true; }
    bool isAuthenticated() const override { return !m_idToken.empty(); }
    void signOut() override;
    void authenticate(bool promptAllowed, std::function<void(SignInStatus)> done) override;
    std::string userId() const override { return m_accountId; }
    std::string userEmail() const override { return m_requestEmail ? m_signedInEmail : std::string(); }
    std::string idToken() const override { return m_requestIdToken ? m_idToken : std::string(); }
    bool isSupported() const override { return !m_settings.identityUrl.empty(); }

    bool active() const { return m_active; }

private:
    void debug(const std::string& text) const;

    WebClient& m_web;
    DesktopSignInSettings m_settings;
    bool m_requestEmail = false;
    bool m_requestIdToken = false;
    bool m_debugLog = false;
    bool m_active = false;
    bool m_inProgress = false;
    std::string m_accountId;
    std::string m_signedInEmail;
    std::string m_idToken;
};

}  // namespace sb::platform
