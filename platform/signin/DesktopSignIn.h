#pragma once
// The game-services sign-in of the desktop: an e-mail and password account of the
// identity service (POST IDENTITY/identity/signin -> ID token and account id) stands
// in for the phone platform's account. Owned by the World as a Subsystem; the program
// adds it with the identity service address and the account from its configuration.
//
// Outcomes: no identity service configured -> unsupported (the boot shows 404);
// no e-mail or password -> UiSignInRequired; a wrong password (401) or a service that
// cannot be reached -> Failed; any other answer -> InternalError. The e-mail, the
// password and the ID token are never logged.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "game/app/GameServicesSignIn.h"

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

class DesktopSignIn final : public game::GameServicesSignIn {
public:
    DesktopSignIn(WebClient& web, DesktopSignInSettings settings);

    void initialize(const game::SignInClientConfiguration& configuration) override;
    void setDebugLogging(bool enabled) override { m_debugLog = enabled; }
    void activate() override { m_active = true; }
    bool isAuthenticated() const override { return !m_idToken.empty(); }
    void signOut() override;
    void authenticate(bool promptAllowed, std::function<void(game::SignInStatus)> done) override;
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

// The password kept for the player: a file only its owner may read or write (0600).
// Reading refuses a file that others may read, naming it and the fix.
Result<std::string> readSecretFile(const std::filesystem::path& file);
// Writes `secret` with mode 0600 from the start (never readable by others, not even
// for a moment); creates the parent folder.
Result<void> writeSecretFile(const std::filesystem::path& file, const std::string& secret);

}  // namespace sb::platform
