// Base64 of the records that travel to the game server. Decoding is strict, so what
// decodes is the one encoding of its bytes; and any bytes encode to a text that
// decodes back to them.

#include "tests/fuzz/FuzzCheck.h"

#include "game/data/EncodeData.h"

SB_FUZZ_TARGET {
    const std::string_view input = sb::fuzz::text(data, size);
    if (auto decoded = game::EncodeData::DecodeBase64(input)) {
        sb::fuzz::check(game::EncodeData::EncodeBase64(*decoded) == input, "a decoded text encodes to its input");
    } else {
        sb::fuzz::check(!decoded.error().message.empty(), "a refused text has a message");
    }
    const std::string encoded = game::EncodeData::EncodeBase64(input);
    sb::fuzz::check(encoded.size() == (size + 2) / 3 * 4, "four characters per three bytes, padded");
    auto back = game::EncodeData::DecodeBase64(encoded);
    sb::fuzz::check(back.ok() && *back == input, "any bytes come back from their encoding");
    return 0;
}
