#pragma once
// Content packs: one archive per group of assets, as built by `sunbun-content`.
//
// Format: a POSIX tar archive (pax-restricted, plain ustar for short names), written
// with libarchive. Entries are regular files in path order, each with mode 0644,
// owner 0/0, no owner names and modification time 0, so the same files always give
// the same bytes. Paths inside a pack are relative, with "/" separators; the
// catalogue (Catalogue.h) names a pack's SHA-256 and each asset's path inside it.
//
// Pure functions, thread-safe: the content system reads packs on its worker thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace sb {

struct PackEntry {
    std::string path;   // inside the pack, "Characters/PLY_A.prefab"
    std::string bytes;  // the file's content
};

// The archive bytes of the entries (sorted by path here; duplicate paths are an error).
Result<std::string> writePack(std::vector<PackEntry> entries);

// Every regular file of an archive by path. A damaged or truncated archive is an
// error naming `source`.
Result<std::map<std::string, std::string>> readPack(std::string_view bytes, const std::string& source);

}  // namespace sb
