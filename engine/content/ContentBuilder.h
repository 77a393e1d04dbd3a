#pragma once
// Builds the served content folder (packs and catalogue.json) from the authored
// content folder; what `sunbun-content build SRC OUT` runs.
//
// Source layout: SRC/packs/<group>/... . Each group folder becomes one pack
// "<group>.pack" holding every file below it (paths relative to the group folder),
// except the group's optional "pack.json": {"labels": ["prefab", ...]}, the labels
// of every asset of the group. Without it, ".prefab" files carry the label "prefab"
// and other files none. A prefab's key is its root object's name; another file's key
// is its file name without the extension. Prefabs go into the pack in their compact
// form (Prefab.h), under their own path.
//
// The build is reproducible: the same source files give the same bytes (files in
// path order, archive entries without times or owners, catalogue version from the
// content's hashes). Prefabs are checked for JSON syntax and a root name; a second
// asset of a key already used is kept and reported as a warning (the first one is
// the one found by key).

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/Catalogue.h"
#include "engine/core/Result.h"

namespace sb {

struct ContentBuildReport {
    Catalogue catalogue;
    std::vector<std::string> warnings;
};

Result<ContentBuildReport> buildContent(const std::filesystem::path& source, const std::filesystem::path& output);

}  // namespace sb
