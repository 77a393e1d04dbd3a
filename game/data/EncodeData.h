#pragma once
// Base64 text codec for the records that travel to the game server: the UTF-8 bytes
// of a text as Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks).
// Decoding is strict: a character outside the alphabet, a length that is not a
// multiple of four, misplaced padding or non-zero padding bits is an error.

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace game {

class EncodeData {
public:
    static std::string EncodeBase64(std::string_view text);
    // The text whose bytes `base64` encodes; malformed input is an error naming the
    // first bad position. Does not log.
    static sb::Result<std::string> DecodeBase64(std::string_view base64);
};

}  // namespace game
