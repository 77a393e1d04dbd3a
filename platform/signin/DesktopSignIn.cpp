/*
 * Signs the desktop in by posting the configured e-mail and password to the identity service and
 * keeping the ID token and account id from its answer. Refusals that need no request call done
 * before authenticate() returns; otherwise done runs when the WebClient completes the request. A
 * stored token is what counts as being signed in, so signOut() only has to empty the stored
 * strings.
 */
#include "platform/signin/DesktopSignIn.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/web/WebClient.h"

namespace sb::platform {

// Trailing slashes go because authenticate() appends a path that starts with one. An address made
// only of slashes ends up empty, which isSupported() reads as no service.
DesktopSignIn::DesktopSignIn(WebClient& web, DesktopSignInSettings settings)
    : m_web(web), m_settings(std::move(settings)) {
    while (!m_settings.identityUrl.empty() && m_settings.identityUrl.back() == '/') m_settings.identityUrl.pop_back();
}

// These flags only gate what userEmail() and idToken() hand out; a sign-in stores both values
// either way.
void DesktopSignIn::initialize(const SignInClientConfiguration& configuration) {
    m_requestEmail = configuration.requestEmail;
    m_requestIdToken = configuration.requestIdToken;
}

void DesktopSignIn::debug(const std::string& text) const {
    if (m_debugLog) Log::info("sign-in: " + text);
}

void DesktopSignIn::signOut() {
    m_accountId.clear();
    m_signedInEmail.clear();
    m_idToken.clear();
    debug("signed out");
}

void DesktopSignIn::authenticate(bool /*promptAllowed: the desktop has no dialog of its own*/,
                                 std::function<void(SignInStatus)> done) {
    if (!isSupported()) {
        done(SignInStatus::DeveloperError);
        return;
    }
    if (m_inProgress) {
        done(SignInStatus::AlreadyInProgress);
        return;
    }
    if (m_settings.email.empty() || m_settings.password.empty()) {
        debug("no account configured");
        done(SignInStatus::UiSignInRequired);
        return;
    }
    m_inProgress = true;
    debug("asking the identity service");
    auto reply = m_web.post(m_settings.identityUrl + "/identity/signin",
                            {{"email", m_settings.email}, {"password", m_settings.password}},
                            {.timeoutSeconds = m_settings.timeoutSeconds});
    // The WebClient completes requests in its pump; this object is a World subsystem
    // like it, and the World destroys requests in flight with the client.
    reply.then([this, done = std::move(done)](const Result<WebResponse>& r) {
        // Cleared before any call of done, so that done may itself start another authenticate().
        m_inProgress = false;
        if (!r) {
            debug("identity service not reached: " + r.error().message);
            done(SignInStatus::Failed);
            return;
        }
        if (r->status == 401) {
            debug("the identity service refused the account");
            done(SignInStatus::Failed);
            return;
        }
        // With exceptions off, a malformed body gives a discarded value, which fails the
        // is_object() test below.
        auto body = nlohmann::json::parse(r->body, nullptr, false);
        if (r->status != 200 || !body.is_object() || !body.contains("id_token") || !body["id_token"].is_string()) {
            debug("unexpected answer " + std::to_string(r->status) + " from the identity service");
            done(SignInStatus::InternalError);
            return;
        }
        m_idToken = body["id_token"].get<std::string>();
        const auto& id = body.contains("account_id") ? body["account_id"] : nlohmann::json();
        // The number 42 and the string "42" both give "42"; a missing id or another type leaves it
        // empty, and the sign-in still succeeds.
        m_accountId = id.is_number_integer() ? std::to_string(id.get<long long>()) : id.is_string() ? id.get<std::string>() : "";
        m_signedInEmail = m_settings.email;
        debug("signed in");
        done(SignInStatus::Success);
    });
}

}  // namespace sb::platform
