// The compact prefab form as it comes out of a downloaded pack: the magic line, then
// MessagePack bytes that nothing has checked yet. Reading must refuse damage with a
// message, and a tree that reads must survive the trip through its own JSON text
// and compact form unchanged.

#include "tests/fuzz/FuzzCheck.h"

#include "engine/content/Prefab.h"
#include "tests/fuzz/ContentTypes.h"

SB_FUZZ_TARGET {
    sb::fuzz::registerContentTypes();
    std::string bytes(sb::kCompactPrefabMagic);
    bytes.append(sb::fuzz::text(data, size));
    const std::string source = "fuzzed.prefab";
    auto tree = sb::readPrefab(bytes, source);
    auto name = sb::prefabName(bytes, source);
    if (!tree) {
        sb::fuzz::check(!tree.error().message.empty(), "a refused prefab has a message");
        return 0;
    }
    sb::fuzz::check(name.ok() && *name == (*tree)->name(), "the catalogue key is the root's name");
    const std::string written = sb::writePrefabText(**tree);
    auto compact = sb::compactPrefab(written, source);
    sb::fuzz::check(compact.ok(), "a tree's own text has a compact form");
    auto again = sb::readPrefab(*compact, source);
    sb::fuzz::check(again.ok(), "a tree's own compact form reads back",
                    again ? std::string_view() : again.error().message);
    sb::fuzz::check(sb::writePrefabText(**again) == written, "the compact form keeps the tree", written);
    return 0;
}
