#pragma once
// Reading the small files a program is handed from outside (its configuration, the
// stored settings, secrets): only regular files, never more than a cap, and never a
// hang or an endless read when the path names a folder, a FIFO or a device. Errors
// name the file by what it is for and what is wrong with it; the caller adds the fix
// that fits its use. Plain functions; any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace sb {

// The whole content of `file`, at most `maxBytes` long. `what` names the file's
// purpose in messages ("configuration file"). Refuses a missing file, a folder,
// anything that is not a regular file, a larger file and read errors.
Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what);

// "512 bytes", "64 KiB", "1 MiB": a cap as it appears in messages.
std::string byteCapText(std::size_t bytes);

}  // namespace sb
