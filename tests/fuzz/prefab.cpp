// Prefab files as JSON text: the source form that authors write and sunbun-content
// reads. Whatever the text, its compact form must read to the same tree or fail with
// the same message; a tree that reads must write a text that reads to the same text;
// and the catalogue key (prefabName) is the tree's root name.

#include "tests/fuzz/FuzzCheck.h"

#include "engine/content/Prefab.h"
#include "tests/fuzz/ContentTypes.h"

SB_FUZZ_TARGET {
    sb::fuzz::registerContentTypes();
    const std::string_view text = sb::fuzz::text(data, size);
    const std::string source = "fuzzed.prefab";
    auto tree = sb::readPrefab(text, source);
    std::string written;
    if (tree) {
        written = sb::writePrefabText(**tree);
        auto name = sb::prefabName(text, source);
        sb::fuzz::check(name.ok() && *name == (*tree)->name(), "the catalogue key is the root's name");
        auto again = sb::readPrefab(written, source);
        sb::fuzz::check(again.ok(), "a tree's own text reads back", again ? std::string_view() : again.error().message);
        sb::fuzz::check(sb::writePrefabText(**again) == written, "reading a tree's own text changes nothing", written);
    } else {
        sb::fuzz::check(!tree.error().message.empty(), "a refused prefab has a message");
    }

    auto compact = sb::compactPrefab(text, source);
    if (!compact) {
        sb::fuzz::check(!tree.ok(), "a prefab that reads has a compact form");
        return 0;
    }
    auto fromCompact = sb::readPrefab(*compact, source);
    sb::fuzz::check(fromCompact.ok() == tree.ok(), "both forms read or both fail",
                    fromCompact ? std::string_view("the compact form read") : fromCompact.error().message);
    if (tree) {
        sb::fuzz::check(sb::writePrefabText(**fromCompact) == written, "both forms give the same tree", written);
    } else {
        sb::fuzz::check(fromCompact.error().message == tree.error().message, "both forms fail the same way",
                        fromCompact.error().message + "\n" + tree.error().message);
    }
    return 0;
}
