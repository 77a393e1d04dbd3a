/*
 * Turns bytes into random values, digests, password hashes and text forms, with no state kept
 * between calls. Stored passwords go through hashPassword and come back through verifyPassword,
 * which derives the hash again from the stored salt and count. Both Base64 forms share one encoder
 * and one decoder that differ only in alphabet and padding. Malformed text gives an empty optional
 * or false, while a failing random source throws.
 */
#include "server/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cassert>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace server {

// A count of 0 skips the generator and gives an empty string. On failure the throw keeps the
// zero-filled buffer from reaching a caller.
std::string randomBytes(size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // Without a working random source no token or salt can be made safely.
        throw std::runtime_error("RAND_bytes failed");
    }
    return out;
}

std::string randomHex(size_t byteCount) { return toHex(randomBytes(byteCount)); }

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The byte must be unsigned: a negative char would index before the digits. 0xAF gives digits
    // 10 and 15, "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Takes two digits at a time, in either case, and refuses an odd length. The end pointer is
// checked because from_chars may stop early: "1g" parses as 1 but leaves one character unread.
static std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || p != hex.data() + i + 2) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string sha256(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string sha256Hex(std::string_view data) { return toHex(sha256(data)); }

// The buffer fits the largest digest OpenSSL makes; HMAC sets length to the bytes it wrote, 32 for
// SHA-256.
std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<char*>(digest), length);
}

bool equalsConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole length with no early exit, so the time does not show
    // where the first mismatch is.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

static std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), static_cast<int>(out.size()),
                      reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// A fresh 16-byte salt gives equal passwords different stored texts. The count must be positive,
// since verifyPassword refuses any other.
std::string hashPassword(std::string_view password, int iterations) {
    assert(iterations > 0);
    const std::string salt = randomBytes(16);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + toHex(salt) + "$" +
           toHex(pbkdf2(password, salt, iterations));
}

// Text of any other shape counts as a wrong password. After the prefix, "600$ab12$cd34" has its
// "$" signs at a = 3 and b = 8, which gives count 600, salt "ab12" and hash "cd34", both in hex.
bool verifyPassword(std::string_view password, std::string_view stored) {
    const std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix) return false;
    stored.remove_prefix(prefix.size());
    const size_t a = stored.find('$');
    if (a == std::string_view::npos) return false;
    const size_t b = stored.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    int iterations = 0;
    // The number must fill the whole part before the first "$": "12x" stops short of it, and a
    // count too large for int sets ec.
    auto [p, ec] = std::from_chars(stored.data(), stored.data() + a, iterations);
    if (ec != std::errc() || p != stored.data() + a || iterations <= 0) return false;
    auto salt = fromHex(stored.substr(a + 1, b - a - 1));
    auto hash = fromHex(stored.substr(b + 1));
    if (!salt || !hash) return false;
    return equalsConstantTime(pbkdf2(password, *salt, iterations), *hash);
}

static const char* kStd = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const char* kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes make 24 bits, written as four 6-bit letters: "Man" gives "TWFu". One byte left over
// gives two letters and two bytes give three, filled up to four with "=" when pad is set: "M"
// gives "TQ==", or "TQ" without padding.
static std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (pad) out += "=";
    }
    return out;
}

static std::optional<std::string> decode(std::string_view text, const char* alphabet, bool padded) {
    int table[256];
    for (int& t : table) t = -1;
    for (int k = 0; k < 64; ++k) table[static_cast<unsigned char>(alphabet[k])] = k;

    size_t padding = 0;
    // Padded text must be a multiple of four long, and at most two "=" are taken off; any other
    // "=" fails the table lookup below. Without padding, a remainder of one is impossible, as a
    // single letter carries only 6 bits.
    if (padded) {
        if (text.size() % 4 != 0) return std::nullopt;
        while (padding < 2 && !text.empty() && text.back() == '=') {
            text.remove_suffix(1);
            ++padding;
        }
    } else if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int v = table[c];
        if (v < 0) return std::nullopt;
        // Old bits fall off the top of the buffer, which does no harm because only the lowest
        // `bits` are still unread. For "TQ" the values 19 and 16 give 1232; shifted right by 4
        // that is 77, "M", and the 4 bits left are zero. "TR" leaves a 1 and is refused.
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, or two texts would decode to the same bytes.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    if (padded && padding > 0 && (text.size() + padding) % 4 != 0) return std::nullopt;
    return out;
}

std::string base64Encode(std::string_view bytes) { return encode(bytes, kStd, true); }
std::optional<std::string> base64Decode(std::string_view text) { return decode(text, kStd, true); }
std::string base64UrlEncode(std::string_view bytes) { return encode(bytes, kUrl, false); }
std::optional<std::string> base64UrlDecode(std::string_view text) { return decode(text, kUrl, false); }

}  // namespace server
