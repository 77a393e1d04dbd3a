#pragma once
// Keeps secrets out of the log. Replies and forms are logged for diagnosis; the API
// key, ID and access tokens, user keys and e-mail addresses inside them are replaced
// by "***" before a line is written.
//
// Two nets, both applied:
//   - by name: the value of every field whose name is secret (isSecretName), in JSON
//     texts (also truncated or otherwise broken ones: the text is scanned, not
//     parsed) and inside string values that are Base64 of such a text, which are
//     re-encoded after masking so the logged reply keeps its shape;
//   - by value: every occurrence of a secret the caller has in hand (the API key, the
//     tokens it sent), and anything shaped like an e-mail address, wherever it
//     stands in the text (also inside Base64).
// A text with nothing to mask comes back unchanged, byte for byte.

#include <span>
#include <string>
#include <string_view>

#include "engine/web/WebClient.h"

namespace game {

inline constexpr std::string_view kMaskedValue = "***";

// "user_key", "tokens", "email", "api_key" and every name ending in "token"
// ("access_token", "id_token", "g_token"); case does not matter.
bool isSecretName(std::string_view name);

// `text` with secret field values and every non-empty `knownSecrets` value masked.
std::string maskSecrets(std::string_view text, std::span<const std::string> knownSecrets = {});

// What stands in the log for a progress record, the day's progress or a reply that
// carries one: its size only, as a child's progress is kept out of logs.
std::string recordSummary(std::string_view text);

// The form as "name=value&name=value" (values as given, not URL-encoded) with the
// values of secret fields and known secrets masked.
std::string maskForm(const sb::FormFields& form, std::span<const std::string> knownSecrets = {});

}  // namespace game
