/*
 * Keeps downloaded packs, broken-off downloads and the catalogue text as files in one folder.
 * Writes go to a temporary file that is then renamed onto its target, so a reader meets the old
 * content or the new one, not a mixture. Pack and part files are named by the pack's hash, so the
 * catalogue entry passed in is enough to find and check them. The object holds nothing but the
 * folder path, so a copy given to another thread works on the same files. prepare() comes first:
 * it creates the folder the writes need.
 */
#include "engine/content/ContentCache.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "engine/content/Sha256.h"
#include "engine/core/RegularFile.h"

namespace fs = std::filesystem;

namespace sb {

namespace {
// Ties two places together: writeAtomically puts it into temporary names, and prepare() deletes
// whatever carries it. A real file name must not contain it.
constexpr std::string_view kTempMarker = ".tmp-";

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) return std::nullopt;
    return bytes;
}
}  // namespace

Result<void> ContentCache::prepare() const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) return Error{"content cache: cannot create " + m_folder.string() + ": " + ec.message()};
    for (const auto& entry : fs::directory_iterator(m_folder, ec))
        if (entry.path().filename().string().find(kTempMarker) != std::string::npos) fs::remove(entry.path(), ec);
    const fs::path catalogue = m_folder / "catalogue.json";
    // symlink_status looks at the entry itself, so a link counts as not regular even when it leads
    // to a regular file. remove_all then removes the link and not its target, or a folder with its
    // contents.
    if (fs::exists(fs::symlink_status(catalogue, ec)) && !fs::is_regular_file(fs::symlink_status(catalogue, ec)))
        fs::remove_all(catalogue, ec);
    return {};
}

fs::path ContentCache::packPath(const CataloguePack& pack) const { return m_folder / (pack.sha256 + ".pack"); }

// Compares the length only, so it is cheap enough to ask often. A missing file sets ec and gives
// false; a file with one changed byte still gives true, and read() or verify() finds that.
bool ContentCache::has(const CataloguePack& pack) const {
    std::error_code ec;
    const auto size = fs::file_size(packPath(pack), ec);
    return !ec && static_cast<int64_t>(size) == pack.size;
}

Result<void> ContentCache::writeAtomically(const fs::path& target, std::string_view bytes) const {
    static std::atomic<unsigned> counter{0};
    // The process id keeps two running programs apart and the counter two writes within one, for
    // example "x.pack.tmp-4711-0" and then "x.pack.tmp-4711-1". Staying in the target's folder
    // keeps the rename on one file system.
    const fs::path temp = target.string() + std::string(kTempMarker) + std::to_string(::getpid()) + "-" +
                          std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Brings out a write error while the stream can still be asked; the end of the block
        // closes the file before the rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Error{"content cache: cannot write " + temp.string() + " (disk full or no permission?)"};
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Error{"content cache: cannot move a download into " + target.string() + ": " + ec.message()};
    }
    return {};
}

Result<void> ContentCache::store(const CataloguePack& pack, std::string_view bytes) const {
    if (static_cast<int64_t>(bytes.size()) != pack.size)
        return Error{"pack \"" + pack.name + "\" arrived with " + std::to_string(bytes.size()) + " bytes instead of " +
                     std::to_string(pack.size) + " (cut short or replaced on the server)"};
    if (sha256Hex(bytes) != pack.sha256)
        return Error{"pack \"" + pack.name + "\" arrived damaged: its SHA-256 does not match the catalogue"};
    return writeAtomically(packPath(pack), bytes);
}

Result<std::string> ContentCache::read(const CataloguePack& pack) const {
    const fs::path path = packPath(pack);
    std::error_code ec;
    // A pack that is merely absent gets its own message and removes nothing.
    if (!fs::is_regular_file(path, ec))
        return Error{"pack \"" + pack.name + "\" is not in the content cache; download its label first"};
    // The size is checked before a byte is read: a file grown huge is never loaded.
    std::optional<std::string> bytes;
    if (has(pack)) bytes = readFile(path);
    // The size is compared again because the file may change between has() and the read. bytes is
    // empty when the size was wrong or the read failed, and the file is removed then too.
    if (!bytes || static_cast<int64_t>(bytes->size()) != pack.size || sha256Hex(*bytes) != pack.sha256) {
        remove(pack);
        return Error{"pack \"" + pack.name + "\" in the content cache was damaged and has been removed; download it again"};
    }
    return std::move(*bytes);
}

// Loads and hashes the whole pack, so it belongs on the worker. has() comes first and answers for
// a missing or wrong-sized file without reading it.
bool ContentCache::verify(const CataloguePack& pack) const { return has(pack) && read(pack).ok(); }

void ContentCache::remove(const CataloguePack& pack) const {
    std::error_code ec;
    fs::remove(packPath(pack), ec);
}

namespace {
fs::path partPath(const fs::path& folder, const CataloguePack& pack) { return folder / (pack.sha256 + ".part"); }
}  // namespace

std::string ContentCache::readPart(const CataloguePack& pack) const {
    const fs::path path = partPath(m_folder, pack);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    // A part must be shorter than its pack: for 1000 bytes the limit is 999, and a longer file is
    // removed. The test for size 0 keeps the subtraction from wrapping around to a huge limit.
    auto bytes = pack.size > 0 ? readRegularFile(path, static_cast<size_t>(pack.size) - 1, "partial download")
                               : Result<std::string>(Error{"empty pack"});
    if (!bytes) {
        removePart(pack);
        return {};
    }
    return std::move(*bytes);
}

Result<void> ContentCache::writePart(const CataloguePack& pack, std::string_view bytes) const {
    return writeAtomically(partPath(m_folder, pack), bytes);
}

void ContentCache::removePart(const CataloguePack& pack) const {
    std::error_code ec;
    // remove_all also clears a folder standing under that name, which remove would leave when it
    // is not empty.
    fs::remove_all(partPath(m_folder, pack), ec);
}

std::optional<std::string> ContentCache::readCatalogue() const {
    // Whatever stands there (a folder, a device, a huge file) is no catalogue: the
    // next update replaces it.
    auto text = readRegularFile(m_folder / "catalogue.json", kMaxCatalogueBytes, "content catalogue");
    if (!text) return std::nullopt;
    return std::move(*text);
}

Result<void> ContentCache::writeCatalogue(std::string_view text) const {
    return writeAtomically(m_folder / "catalogue.json", text);
}

}  // namespace sb
