#pragma once
// The identity service that stands in for the phone platform's sign-in: e-mail and
// password accounts (PBKDF2 hashes) and ID tokens signed with the server's secret
// (HMAC-SHA-256, JWT form "header.payload.signature", with an expiry).
// Owned by the server; stateless apart from its secret, safe on any thread.

#include "engine/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

struct IdClaims {
    int64_t accountId = 0;
    std::string email;
    int64_t expires = 0;  // unix seconds
};

class Identity {
public:
    Identity(std::string secret, int64_t tokenLifetimeSeconds)
        : m_secret(std::move(secret)), m_lifetime(tokenLifetimeSeconds) {}

    std::string issueToken(int64_t accountId, const std::string& email, int64_t now) const;
    // Fails on a malformed or forged token and on one whose expiry is past.
    sb::Result<IdClaims> verifyToken(std::string_view token, int64_t now) const;

private:
    std::string m_secret;
    int64_t m_lifetime;
};

// E-mail addresses are compared in lower case; this is the stored form.
std::string normaliseEmail(std::string_view email);
// A plausible address: one "@", no spaces or control characters, at most 254 bytes.
bool isValidEmail(std::string_view email);

}  // namespace server
