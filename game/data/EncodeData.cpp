/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. Both
 * directions rest on one alphabet: the encoder indexes it by six-bit value, and the decoder uses
 * an inverse table built from it at compile time. A group is packed into the low 24 bits of an
 * integer, first byte highest. Decoding stops at the first fault and returns no partial text.
 */
#include "game/data/EncodeData.h"

#include <array>
#include <cstdint>

namespace game {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    // Zero can't mark an invalid byte, since it is the value of 'A'.
    for (auto& v : table) v = -1;
    // The bound of 64 leaves out the literal's terminating null, which must stay invalid.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

sb::Error badBase64(size_t position, std::string_view what) {
    return sb::Error{"Base64 text: " + std::string(what) + " at position " + std::to_string(position) +
                     "; send standard Base64 (A-Z a-z 0-9 + /, padded with = to a multiple of 4, no line breaks)"};
}

}  // namespace

std::string EncodeData::EncodeBase64(std::string_view text) {
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        // Going through uint8_t stops a byte of 0x80 or above from sign-extending over its
        // neighbours where char is signed.
        std::uint32_t v = (std::uint32_t(std::uint8_t(text[i])) << 16) | (std::uint32_t(std::uint8_t(text[i + 1])) << 8) |
                          std::uint8_t(text[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = text.size() - i;
    // One byte fills 8 of two characters' 12 bits and the rest stay zero: "M" (0x4D) gives 19 and
    // 16, so "TQ==".
    if (rest == 1) {
        std::uint32_t v = std::uint32_t(std::uint8_t(text[i])) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t v = (std::uint32_t(std::uint8_t(text[i])) << 16) | (std::uint32_t(std::uint8_t(text[i + 1])) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

sb::Result<std::string> EncodeData::DecodeBase64(std::string_view base64) {
    // Keeps base64[i + 3] in range below; empty text passes and decodes to an empty string.
    if (base64.size() % 4 != 0) return badBase64(base64.size(), "length is not a multiple of 4");
    std::string out;
    out.reserve(base64.size() / 4 * 3);
    for (size_t i = 0; i < base64.size(); i += 4) {
        const bool last = i + 4 == base64.size();
        int padding = 0;
        // At most two '=' count as padding, so "A===" fails at position 1.
        if (last && base64[i + 3] == '=') padding = base64[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char ch = base64[i + k];
            if (k >= 4 - padding) continue;  // the '=' of the final group
            std::int8_t d = kDecode[static_cast<unsigned char>(ch)];
            if (d < 0) return badBase64(i + k, ch == '=' ? "misplaced '='" : "a character outside the Base64 alphabet");
            v |= std::uint32_t(d) << (18 - 6 * k);
        }
        // The bits that padding leaves over must be zero, or two texts would decode alike.
        if ((padding == 2 && (v & 0xFFFF) != 0) || (padding == 1 && (v & 0xFF) != 0))
            return badBase64(i + 3 - padding, "non-zero bits before the padding");
        out += static_cast<char>((v >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

}  // namespace game
