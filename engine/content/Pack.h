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

#include <cstddef>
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

// The most entries a pack may have; packs are built by us and hold far fewer.
constexpr size_t kMaxPackEntries = 10000;

// Every regular file of an archive by path. A damaged or truncated archive, one
// with more than kMaxPackEntries entries, or an entry whose header claims more
// bytes than the archive holds is an error naming `source`; nothing larger than
// the archive is ever allocated.
Result<std::map<std::string, std::string>> readPack(std::string_view bytes, const std::string& source);

}  // namespace sb
