#pragma once
// SHA-256 digests as lower-case hex text, for pack integrity and catalogue versions.
// Thread-safe (no shared state).

#include <string>
#include <string_view>

namespace sb {

std::string sha256Hex(std::string_view bytes);

}  // namespace sb
