#pragma once
// Files that hold one secret (a password, an API key, a token-signing key): only
// their owner may read or write them (mode 0600). Used by every program that keeps
// or is given a secret in a file, so that all of them refuse the same files with the
// same fix. Plain functions; any thread.

#include <filesystem>
#include <string>

#include "engine/core/Result.h"

namespace sb {

// The secret in `file`, without the line end after it. Refuses a file that others
// may read or write, naming it and the fix (chmod 600), and a missing or unreadable
// one, naming it.
Result<std::string> readSecretFile(const std::filesystem::path& file);

// Writes `secret` and a line end with mode 0600 from the start (never readable by
// others, not even for a moment), replacing the file in one step; creates the parent
// folder.
Result<void> writeSecretFile(const std::filesystem::path& file, const std::string& secret);

}  // namespace sb
