/*
 * Turns a folder of authored asset groups into one archive per group plus the catalogue that lists
 * them. buildContent takes the groups in sorted order, reads their files, compacts the prefabs,
 * sorts the assets by path and writes the group's archive. The catalogue grows along the way and
 * is written last, because its version is computed from the finished list of packs and assets. The
 * first error ends the build and is returned; a repeated key only adds a warning to the report.
 */
#include "engine/content/ContentBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "engine/content/Pack.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sha256.h"

namespace fs = std::filesystem;

namespace sb {

namespace {

Result<std::string> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path.string() + ": cannot be read"};
    std::ostringstream s;
    // For an empty file this inserts nothing and sets the failbit of s, which does no harm: s is
    // not tested, and str() gives the empty string.
    s << in.rdbuf();
    return s.str();
}

Result<void> writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Error{path.string() + ": cannot be written"};
    return {};
}

// The name becomes the pack's file name and, through it, a part of the download URL, so nothing
// that would need escaping gets in. The ranges are spelled out to keep the answer independent of
// the locale. An empty name fails.
bool plainName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

Result<std::vector<std::string>> groupLabels(const fs::path& file) {
    auto text = readAll(file);
    if (!text) return text.error();
    // With these arguments a syntax error gives a discarded value instead of an exception, so it
    // ends in the same error as a wrong shape.
    Json j = Json::parse(text.value(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("labels") || !j["labels"].is_array())
        return Error{file.string() + ": expected {\"labels\": [\"prefab\", ...]}"};
    std::vector<std::string> labels;
    for (const auto& l : j["labels"]) {
        if (!l.is_string() || l.get<std::string>().empty())
            return Error{file.string() + ": \"labels\" must be a list of non-empty strings"};
        labels.push_back(l.get<std::string>());
    }
    return labels;
}

}  // namespace

Result<ContentBuildReport> buildContent(const fs::path& source, const fs::path& output) {
    const fs::path packsDir = source / "packs";
    std::error_code ec;
    if (!fs::is_directory(packsDir, ec))
        return Error{packsDir.string() + ": no such folder; put each group of assets in packs/<group>/"};
    std::vector<fs::path> groups;
    for (const auto& e : fs::directory_iterator(packsDir, ec))
        if (e.is_directory()) groups.push_back(e.path());
    if (ec) return Error{packsDir.string() + ": " + ec.message()};
    // Directory iteration has no defined order. Sorting fixes the order of the packs, and with it
    // which asset of a repeated key counts as the first.
    std::sort(groups.begin(), groups.end());

    fs::create_directories(output, ec);
    if (ec) return Error{output.string() + ": cannot be created: " + ec.message()};

    ContentBuildReport report;
    Catalogue& catalogue = report.catalogue;
    std::map<std::string, std::string> firstOfKey;  // key -> where it was first seen
    for (const fs::path& group : groups) {
        const std::string name = group.filename().string();
        if (!plainName(name))
            return Error{group.string() + ": a group folder name uses only letters, digits, '_' and '-'"};
        // Stays empty when the group has no pack.json, and the defaults by file type apply below.
        // A present but empty list is different: {"labels": []} leaves even prefabs without a
        // label.
        std::optional<std::vector<std::string>> labels;
        if (fs::exists(group / "pack.json")) {
            auto l = groupLabels(group / "pack.json");
            if (!l) return l.error();
            labels = std::move(l.value());
        }
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(group, ec))
            if (e.is_regular_file() && e.path() != group / "pack.json") files.push_back(e.path());
        if (ec) return Error{group.string() + ": " + ec.message()};
        std::vector<PackEntry> entries;
        std::vector<CatalogueAsset> assets;
        for (const fs::path& file : files) {
            // The generic form separates folders with '/' on any platform, so catalogue and
            // archive paths do not depend on where the build ran.
            const std::string path = fs::relative(file, group).generic_string();
            auto bytes = readAll(file);
            if (!bytes) return bytes.error();
            CatalogueAsset asset;
            asset.pack = name;
            asset.path = path;
            if (file.extension() == ".prefab") {
                auto key = prefabName(bytes.value(), file.string());
                if (!key) return key.error();
                asset.key = key.value();
                asset.labels = labels.value_or(std::vector<std::string>{"prefab"});
                auto compact = compactPrefab(bytes.value(), file.string());
                if (!compact) return compact.error();
                bytes.value() = std::move(compact.value());
            } else {
                asset.key = file.stem().string();
                asset.labels = labels.value_or(std::vector<std::string>{});
            }
            entries.push_back({path, std::move(bytes.value())});
            assets.push_back(std::move(asset));
        }
        // Catalogue order is the pack's path order, as inside the archive.
        std::sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        // emplace leaves an existing entry alone, so the map keeps the first place of a key. With
        // a/icon.png and b/icon.png, "icon" stays at a/icon.png; the second one draws the warning
        // and is still listed.
        for (const auto& a : assets) {
            const std::string where = name + "/" + a.path;
            auto [it, fresh] = firstOfKey.emplace(a.key, where);
            if (!fresh)
                report.warnings.push_back("the key \"" + a.key + "\" of " + where + " is already used by " + it->second +
                                          "; loading by key finds " + it->second);
            catalogue.assets.push_back(a);
        }
        auto archive = writePack(std::move(entries));
        if (!archive) return Error{group.string() + ": " + archive.error().message};
        // Size and hash are taken from the very bytes written below; ContentCache::store compares
        // a download with both.
        CataloguePack pack{name, name + ".pack", static_cast<int64_t>(archive->size()), sha256Hex(archive.value())};
        if (auto ok = writeAll(output / pack.file, archive.value()); !ok) return ok.error();
        catalogue.packs.push_back(std::move(pack));
    }
    catalogue.version = catalogue.computeVersion();
    if (auto ok = writeAll(output / "catalogue.json", catalogue.toText()); !ok) return ok.error();
    return report;
}

}  // namespace sb
