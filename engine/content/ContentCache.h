#pragma once
// The player's content cache: downloaded packs under the persistent data folder,
// one file per pack named by its SHA-256 ("<sha256>.pack"), and the last adopted
// catalogue ("catalogue.json"). A pack is written to a temporary name and renamed
// into place only after its hash matched, so the cache never holds a half-written
// or wrong pack under a real name; what a broken-off download got so far waits
// under "<sha256>.part". Owned by the content system; its pack functions
// are safe to call from the content system's worker thread for different packs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/Catalogue.h"
#include "engine/core/Result.h"

namespace sb {

class ContentCache {
public:
    explicit ContentCache(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& folder() const { return m_folder; }
    // Creates the folder and removes temporary files left by an interrupted download,
    // and anything but a regular file where the catalogue belongs.
    Result<void> prepare() const;

    // A pack file of that hash with the listed size is present (the hash itself is
    // checked again whenever the pack is read).
    bool has(const CataloguePack& pack) const;
    std::filesystem::path packPath(const CataloguePack& pack) const;
    // Checks size and SHA-256 of the bytes, then writes them under a temporary name
    // and renames it into place. A mismatch writes nothing.
    Result<void> store(const CataloguePack& pack, std::string_view bytes) const;
    // The pack's bytes, checked against its size (before reading) and its hash; a
    // damaged file is removed so the next download replaces it.
    Result<std::string> read(const CataloguePack& pack) const;
    // Checks a present pack's hash; a damaged one is removed (and so no longer has()).
    // True when the pack is present and sound.
    bool verify(const CataloguePack& pack) const;
    // Drops the pack from the cache (one that cannot be read), so it is fetched anew.
    void remove(const CataloguePack& pack) const;

    // The bytes of a download of the pack that broke off ("<sha256>.part"), kept
    // across a restart so the next download resumes; empty when there is none or it
    // cannot be a beginning of the pack (as long as the pack or longer: removed).
    std::string readPart(const CataloguePack& pack) const;
    Result<void> writePart(const CataloguePack& pack, std::string_view bytes) const;  // atomic replace
    void removePart(const CataloguePack& pack) const;

    // The largest catalogue kept (and fetched: a longer reply fails).
    static constexpr size_t kMaxCatalogueBytes = 16u << 20;
    // The adopted catalogue's text, if there is one and it is a regular file within the cap.
    std::optional<std::string> readCatalogue() const;
    Result<void> writeCatalogue(std::string_view text) const;  // atomic replace

private:
    Result<void> writeAtomically(const std::filesystem::path& target, std::string_view bytes) const;
    std::filesystem::path m_folder;
};

}  // namespace sb
