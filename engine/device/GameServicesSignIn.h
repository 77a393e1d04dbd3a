#pragma once
// The platform's game-services sign-in, as the boot flow needs it: a client set up
// to ask for the account's e-mail and an ID token, authentication that reports one
// status, the signed-in account's id, e-mail and ID token, sign-out, and whether the
// services exist on this device at all.
//
// Owned by the World as a Subsystem; the program adds the device's implementation
// (platform/signin on the desktop) and the game finds it with
// world.subsystem<GameServicesSignIn>(). No subsystem at all: services unsupported.
//
// Contract: every call is main-thread only. authenticate() calls back exactly once,
// on the main thread, in a later frame or at once (so a caller must not rely on
// either). The e-mail and the ID token are secrets: never log them.

#include <functional>
#include <string>

#include "engine/core/Subsystem.h"

namespace sb {

enum class SignInStatus {
    Success,
    UiSignInRequired,   // the platform's own sign-in screen is needed
    Canceled,           // the player cancelled
    Failed,             // refused (a wrong password) or the service could not be reached
    DeveloperError,     // the client is not set up for this device (e.g. no service configured)
    NetworkError,
    InternalError,      // the service answered something unexpected
    AlreadyInProgress,  // authenticate() was called again before the first one answered
    NotAuthenticated,
};

struct SignInClientConfiguration {
    bool requestEmail = false;    // userEmail() stays empty unless asked for
    bool requestIdToken = false;  // idToken() stays empty unless asked for
};

class GameServicesSignIn : public Subsystem {
public:
    ~GameServicesSignIn() override = default;

    // Before the first authenticate(); a later call applies to the next sign-in.
    virtual void initialize(const SignInClientConfiguration& configuration) = 0;
    virtual void setDebugLogging(bool enabled) = 0;
    // Makes this the engine's active social platform.
    virtual void activate() = 0;
    virtual bool isAuthenticated() const = 0;
    // Forgets the signed-in account at once; the next authenticate() gets a fresh token.
    virtual void signOut() = 0;
    virtual void authenticate(bool promptAllowed, std::function<void(SignInStatus)> done) = 0;
    // The signed-in account; empty texts when none.
    virtual std::string userId() const = 0;
    virtual std::string userEmail() const = 0;
    virtual std::string idToken() const = 0;
    // False on a device without the services (the boot then shows its "unsupported" code).
    virtual bool isSupported() const = 0;
};

}  // namespace sb
