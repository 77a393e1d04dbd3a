#pragma once
// Small cryptographic helpers of the server, over OpenSSL: random bytes, SHA-256,
// HMAC-SHA-256, PBKDF2 password hashes, Base64 (standard and URL-safe forms) and a
// comparison that takes the same time whatever the inputs hold.
// Free functions, safe to call from any request thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

std::string randomBytes(size_t count);
// Random text of 2 * byteCount lower-case hex digits.
std::string randomHex(size_t byteCount);

std::string sha256(std::string_view data);  // raw 32 bytes
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);  // raw 32 bytes
std::string toHex(std::string_view bytes);

// True when a equals b; the time taken depends only on the lengths.
bool equalsConstantTime(std::string_view a, std::string_view b);

// "pbkdf2-sha256$ITERATIONS$SALTHEX$HASHHEX"; the count travels with the hash so
// a stored hash stays valid when the configured count changes.
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, std::string_view stored);

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: refuses characters outside the alphabet, wrong padding and stray bits.
std::optional<std::string> base64Decode(std::string_view text);
// URL-safe alphabet without padding (token parts).
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace server
