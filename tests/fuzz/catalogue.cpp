// The content catalogue as downloaded from the content server or found in the cache.
// A catalogue that parses must write a text that parses to the same text, and every
// asset it lists must name one of its packs.

#include "tests/fuzz/FuzzCheck.h"

#include "engine/content/Catalogue.h"

SB_FUZZ_TARGET {
    const std::string_view text = sb::fuzz::text(data, size);
    auto catalogue = sb::Catalogue::parse(text, "catalogue.json");
    if (!catalogue) {
        sb::fuzz::check(!catalogue.error().message.empty(), "a refused catalogue has a message");
        return 0;
    }
    for (const sb::CatalogueAsset& asset : catalogue->assets) {
        sb::fuzz::check(catalogue->pack(asset.pack) != nullptr, "every asset's pack is listed", asset.pack);
        auto found = catalogue->locate(asset.key);
        sb::fuzz::check(found.has_value() && found->key == asset.key, "every listed key is found", asset.key);
    }
    for (const sb::CataloguePack& pack : catalogue->packs)
        sb::fuzz::check(pack.size >= 0 && pack.size <= sb::Catalogue::kMaxPackBytes, "pack sizes are bounded");
    const std::string written = catalogue->toText();
    auto again = sb::Catalogue::parse(written, "rewritten.json");
    sb::fuzz::check(again.ok(), "a catalogue's own text parses", again ? std::string_view() : again.error().message);
    sb::fuzz::check(again->toText() == written, "parsing a catalogue's own text changes nothing", written);
    return 0;
}
