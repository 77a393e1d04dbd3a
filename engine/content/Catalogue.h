#pragma once
// The content catalogue: which packs exist (name, file, size, SHA-256) and which
// assets they hold (key, labels, pack, path inside the pack). Written by
// `sunbun-content build` as catalogue.json beside the packs; fetched by the content
// system, kept in its cache folder and compared by `version` to spot updates.
//
//     {"format": 1, "version": "9f2c...",
//      "packs":  [{"name": "characters", "file": "characters.pack", "size": 1234, "sha256": "..."}],
//      "assets": [{"key": "PLY_Rara", "labels": ["prefab"], "pack": "characters", "path": "PLY_Rara.prefab"}]}
//
// A key is the asset's object name: a prefab's root name, otherwise the file name
// without its extension. Keys need not be unique; the first asset of a name (in
// catalogue order) is the one found by key. Plain values; thread-safe to read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Result.h"

namespace sb {

struct CataloguePack {
    std::string name;    // group name, unique in a catalogue
    std::string file;    // file name beside the catalogue
    int64_t size = 0;    // bytes
    std::string sha256;  // lower-case hex of the file's bytes
};

struct CatalogueAsset {
    std::string key;
    std::vector<std::string> labels;
    std::string pack;  // CataloguePack::name
    std::string path;  // inside the pack
};

// Where an asset lives: what the content system loads and instantiates.
struct ContentLocation {
    std::string key;
    std::string pack;
    std::string path;
    bool operator==(const ContentLocation&) const = default;
};

struct Catalogue {
    static constexpr int kFormat = 1;
    // The largest pack a catalogue may list: a pack is held in memory whole while its
    // assets load, and its download is capped at its listed size.
    static constexpr int64_t kMaxPackBytes = int64_t(256) << 20;
    int format = kFormat;
    std::string version;  // changes whenever packs or assets change (see computeVersion)
    std::vector<CataloguePack> packs;
    std::vector<CatalogueAsset> assets;

    const CataloguePack* pack(std::string_view name) const;
    // Assets carrying the label, in catalogue order.
    std::vector<ContentLocation> locations(std::string_view label) const;
    // The first asset of that key, in catalogue order.
    std::optional<ContentLocation> locate(std::string_view key) const;

    // Digest of the packs' hashes and the asset list; the builder stores it in `version`.
    std::string computeVersion() const;
    Json toJson() const;
    std::string toText() const;  // 2-space indented JSON and a final newline
    // Checks every key's presence and type, pack sizes up to kMaxPackBytes, and that
    // each asset names a listed pack.
    static Result<Catalogue> parse(std::string_view text, const std::string& source);
};

}  // namespace sb
