/*
 * Reads, writes and searches a list of packs and the assets they contain. parse() stops at the
 * first entry that breaks a rule and finally compares the stored version with a digest of what it
 * read. That digest is taken over the output of toJson(), so the written form and the version
 * depend on the same function. Lookups walk the lists in order.
 */
#include "engine/content/Catalogue.h"

#include <set>

#include "engine/content/Sha256.h"

namespace sb {

// The pointer leads into `packs` and is valid only until that vector changes.
const CataloguePack* Catalogue::pack(std::string_view name) const {
    for (const auto& p : packs)
        if (p.name == name) return &p;
    return nullptr;
}

std::vector<ContentLocation> Catalogue::locations(std::string_view label) const {
    std::vector<ContentLocation> out;
    for (const auto& a : assets)
        for (const auto& l : a.labels)
            if (l == label) {
                out.push_back({a.key, a.pack, a.path});
                // An asset that carries the same label twice is still returned once.
                break;
            }
    return out;
}

// If a key is listed more than once, the first entry wins.
std::optional<ContentLocation> Catalogue::locate(std::string_view key) const {
    for (const auto& a : assets)
        if (a.key == key) return ContentLocation{a.key, a.pack, a.path};
    return std::nullopt;
}

// A digest cannot cover itself, so "version" is taken out before hashing; parse() relies on this
// when it recomputes the value. The order of packs and assets counts, since both are arrays.
// Adding a field to toJson() or renaming one changes the versions, and parse() then refuses
// catalogues written before.
std::string Catalogue::computeVersion() const {
    Json j = toJson();
    j.erase("version");
    return sha256Hex(j.dump()).substr(0, 16);
}

Json Catalogue::toJson() const {
    Json j;
    j["format"] = format;
    j["version"] = version;
    j["packs"] = Json::array();
    for (const auto& p : packs)
        j["packs"].push_back(Json{{"name", p.name}, {"file", p.file}, {"size", p.size}, {"sha256", p.sha256}});
    j["assets"] = Json::array();
    for (const auto& a : assets)
        j["assets"].push_back(Json{{"key", a.key}, {"labels", a.labels}, {"pack", a.pack}, {"path", a.path}});
    return j;
}

std::string Catalogue::toText() const { return toJson().dump(2) + "\n"; }

namespace {
// A missing key, another type and an empty string give the same error, with `where` naming the
// entry.
Result<std::string> stringAt(const Json& o, const char* key, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string() || it->get<std::string>().empty())
        return Error{where + ": \"" + key + "\" must be a non-empty string"};
    return it->get<std::string>();
}
}  // namespace

Result<Catalogue> Catalogue::parse(std::string_view text, const std::string& source) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line tests.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Error{source + ": not a JSON object; rebuild it with sunbun-content"};
    Catalogue c;
    // The type is tested before get<int>(), which throws on a value that is not a number.
    if (!j.contains("format") || !j["format"].is_number_integer() || j["format"].get<int>() != kFormat)
        return Error{source + ": \"format\" must be " + std::to_string(kFormat) + "; rebuild it with this version of sunbun-content"};
    auto version = stringAt(j, "version", source);
    if (!version) return version.error();
    c.version = version.value();
    if (!j.contains("packs") || !j["packs"].is_array()) return Error{source + ": \"packs\" must be a list"};
    if (!j.contains("assets") || !j["assets"].is_array()) return Error{source + ": \"assets\" must be a list"};
    // Filled by the pack loop and read by the asset loop, so packs have to be handled first.
    std::set<std::string> names;
    for (size_t i = 0; i < j["packs"].size(); ++i) {
        const Json& p = j["packs"][i];
        const std::string where = source + ": packs[" + std::to_string(i) + "]";
        if (!p.is_object()) return Error{where + ": must be an object"};
        CataloguePack pack;
        // Pairs each JSON key with the field it fills, so the three strings share one check and
        // the error names the key at fault.
        for (auto [key, slot] : {std::pair{"name", &pack.name}, {"file", &pack.file}, {"sha256", &pack.sha256}}) {
            auto v = stringAt(p, key, where);
            if (!v) return v.error();
            *slot = v.value();
        }
        // 5.0 is refused because it parses as floating point. A whole number from 2^63 to 2^64 - 1
        // turns negative as int64_t and is refused too.
        if (!p.contains("size") || !p["size"].is_number_integer() || p["size"].get<int64_t>() < 0)
            return Error{where + ": \"size\" must be a whole number of bytes"};
        pack.size = p["size"].get<int64_t>();
        if (pack.size > kMaxPackBytes)
            return Error{where + ": \"size\" is over the 256 MiB a pack may have; split the pack"};
        if (pack.sha256.size() != 64 || pack.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            return Error{where + ": \"sha256\" must be 64 lower-case hex digits"};
        // Pack files are fetched and cached by name: keep them plain file names.
        if (pack.file.find_first_of("/\\") != std::string::npos || pack.file == "." || pack.file == "..")
            return Error{where + ": \"file\" must be a plain file name beside the catalogue"};
        // insert() reports false in `second` when the name is already in the set.
        if (!names.insert(pack.name).second) return Error{where + ": the pack name \"" + pack.name + "\" appears twice"};
        c.packs.push_back(std::move(pack));
    }
    for (size_t i = 0; i < j["assets"].size(); ++i) {
        const Json& a = j["assets"][i];
        const std::string where = source + ": assets[" + std::to_string(i) + "]";
        if (!a.is_object()) return Error{where + ": must be an object"};
        CatalogueAsset asset;
        for (auto [key, slot] : {std::pair{"key", &asset.key}, {"pack", &asset.pack}, {"path", &asset.path}}) {
            auto v = stringAt(a, key, where);
            if (!v) return v.error();
            *slot = v.value();
        }
        if (!names.count(asset.pack)) return Error{where + ": the pack \"" + asset.pack + "\" is not listed"};
        // Labels may be left out. toJson() writes an empty list either way, so a missing list and
        // an empty one give the same version.
        if (a.contains("labels")) {
            if (!a["labels"].is_array()) return Error{where + ": \"labels\" must be a list of strings"};
            for (const auto& l : a["labels"]) {
                if (!l.is_string()) return Error{where + ": \"labels\" must be a list of strings"};
                asset.labels.push_back(l.get<std::string>());
            }
        }
        c.assets.push_back(std::move(asset));
    }
    // The version is a digest of the rest, so it also tells a damaged catalogue: one
    // byte changed on the way or on the disk would otherwise be adopted and kept and,
    // its version unchanged, never replaced, with the packs it names wrongly failing
    // for good.
    if (c.version != c.computeVersion())
        return Error{source + ": damaged: \"version\" does not match the content it lists; fetch it again, or rebuild it with sunbun-content"};
    return c;
}

}  // namespace sb
