#pragma once
// Files that hold one secret (a password, an API key, a token-signing key): only
// their owner may read or write them (mode 0600). Used by every program that keeps
// or is given a secret in a file, so that all of them refuse the same files with the
// same fix. Plain functions; any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace sb {

// The largest secret file read: secrets are short, anything longer is the wrong file.
constexpr std::size_t kMaxSecretFileBytes = 64 * 1024;

// The secret in `file`, without the line end after it. Refuses, naming the file by
// `what` ("API key file") and the fix: a file that others may read or write (chmod
// 600), a missing, unreadable or empty one, a folder, a FIFO or device, and a file
// over kMaxSecretFileBytes.
Result<std::string> readSecretFile(const std::filesystem::path& file, std::string_view what = "secret file");

// Writes `secret` and a line end with mode 0600 from the start (never readable by
// others, not even for a moment), replacing the file in one step; creates the parent
// folder.
Result<void> writeSecretFile(const std::filesystem::path& file, const std::string& secret);

}  // namespace sb
