#pragma once
// The platform's game-services sign-in, as the boot flow needs it: a client set up
// to ask for the account's e-mail and an ID token, authentication that reports one
// status, the signed-in account's id, e-mail and ID token, sign-out, and whether the
// services exist on this device at all. A Subsystem owned by the World (the program
// adds the device's implementation); the hub finds it with
// world.subsystem<GameServicesSignIn>(). No implementation: services unsupported.
//
// Contract: authenticate() calls back exactly once, on the main thread, in a later
// frame or at once. The e-mail and the ID token are secrets: never log them.

#include <functional>
#include <string>

#include "engine/core/Subsystem.h"

namespace game {

enum class SignInStatus {
    Success,
    UiSignInRequired,   // the platform's own sign-in screen is needed
    Canceled,           // the player cancelled
    Failed,             // refused (a wrong password) or the service could not be reached
    DeveloperError,
    NetworkError,
    InternalError,
    AlreadyInProgress,
    NotAuthenticated,
};

struct SignInClientConfiguration {
    bool requestEmail = false;
    bool requestIdToken = false;
};

class GameServicesSignIn : public sb::Subsystem {
public:
    ~GameServicesSignIn() override = default;

    virtual void initialize(const SignInClientConfiguration& configuration) = 0;
    virtual void setDebugLogging(bool enabled) = 0;
    // Makes this the engine's active social platform.
    virtual void activate() = 0;
    virtual bool isAuthenticated() const = 0;
    virtual void signOut() = 0;
    virtual void authenticate(bool promptAllowed, std::function<void(SignInStatus)> done) = 0;
    // The signed-in account; empty texts when none.
    virtual std::string userId() const = 0;
    virtual std::string userEmail() const = 0;
    virtual std::string idToken() const = 0;
    // False on a device without the services (the boot then shows code 404).
    virtual bool isSupported() const = 0;
};

}  // namespace game
