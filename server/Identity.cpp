/*
 * Issues and checks HMAC-SHA-256 signed ID tokens, and normalises and screens e-mail addresses.
 * Nothing is stored per token: verifyToken recomputes the signature from the token's own text and
 * the shared m_secret, so a different secret rejects earlier tokens. The caller supplies the clock
 * as unix seconds to both token methods.
 */
#include "server/Identity.h"

#include "server/Crypto.h"

#include <nlohmann/json.hpp>

namespace server {

// verifyToken compares against this exact encoded text, so changing even the key order here
// rejects tokens already issued.
static const std::string kHeader = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");

std::string Identity::issueToken(int64_t accountId, const std::string& email, int64_t now) const {
    nlohmann::ordered_json payload;
    payload["sub"] = std::to_string(accountId);
    payload["email"] = email;
    payload["iat"] = now;
    payload["exp"] = now + m_lifetime;
    const std::string signedPart = kHeader + "." + base64UrlEncode(payload.dump());
    return signedPart + "." + base64UrlEncode(hmacSha256(m_secret, signedPart));
}

sb::Result<IdClaims> Identity::verifyToken(std::string_view token, int64_t now) const {
    const size_t a = token.find('.');
    // A missing first dot carries npos into b, so one test covers both. For "h.p.s", a is 1 and b
    // is 3, making "h.p" the signed part.
    const size_t b = a == std::string_view::npos ? a : token.find('.', a + 1);
    if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos) {
        return sb::Error{"malformed ID token"};
    }
    const std::string_view signedPart = token.substr(0, b);
    auto signature = base64UrlDecode(token.substr(b + 1));
    // Checked before the payload is decoded, so the JSON parser only sees text signed with
    // m_secret.
    if (!signature || !equalsConstantTime(*signature, hmacSha256(m_secret, signedPart))) {
        return sb::Error{"ID token signature does not match"};
    }
    if (token.substr(0, a) != kHeader) return sb::Error{"ID token uses an unknown algorithm"};
    auto payloadText = base64UrlDecode(token.substr(a + 1, b - a - 1));
    if (!payloadText) return sb::Error{"malformed ID token"};
    const auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (payload.is_discarded() || !payload.is_object() || !payload.contains("sub") || !payload["sub"].is_string() ||
        !payload.contains("email") || !payload["email"].is_string() || !payload.contains("exp") ||
        !payload["exp"].is_number_integer()) {
        return sb::Error{"malformed ID token"};
    }
    IdClaims claims;
    // stoll throws when sub has no leading number or overflows.
    try {
        claims.accountId = std::stoll(payload["sub"].get<std::string>());
    } catch (...) {
        return sb::Error{"malformed ID token"};
    }
    claims.email = payload["email"].get<std::string>();
    claims.expires = payload["exp"].get<int64_t>();
    // The expiry second itself is refused: issued at 1000 with lifetime 3600, a token passes at
    // 4599 and fails at 4600.
    if (claims.expires <= now) return sb::Error{"ID token expired; sign in again"};
    return claims;
}

std::string normaliseEmail(std::string_view email) {
    std::string out(email);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isValidEmail(std::string_view email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 >= email.size()) return false;
    if (email.find('@', at + 1) != std::string_view::npos) return false;
    // Unsigned, so UTF-8 bytes above 0x7F pass instead of comparing as negative.
    for (unsigned char c : email) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

}  // namespace server
