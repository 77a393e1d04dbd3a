/*
 * Packs named byte strings into one tar archive in memory and unpacks such an archive into a map
 * from path to bytes, using libarchive and no disk access. The two directions share no state, so
 * calls do not affect each other. The archive objects sit in unique_ptrs with matching deleters,
 * so an early error return frees them too.
 */
#include "engine/content/Pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace sb {

namespace {
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
}  // namespace

Result<std::string> writePack(std::vector<PackEntry> entries) {
    // Makes the result independent of the caller's order and puts equal paths side by side, so
    // comparing neighbours finds every duplicate.
    std::sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) { return a.path < b.path; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].path == entries[i - 1].path) return Error{"pack: the path \"" + entries[i].path + "\" appears twice"};

    size_t capacity = 4096;
    for (const auto& e : entries) capacity += e.bytes.size() + e.path.size() + 2048;
    std::string out(capacity, '\0');
    size_t used = 0;

    // Declared after `out` and `used` so that it is destroyed before them: on an early return,
    // freeing the writer also closes it, which can still write to both.
    std::unique_ptr<archive, WriteDeleter> a(archive_write_new());
    archive_write_set_format_pax_restricted(a.get());
    archive_write_set_bytes_in_last_block(a.get(), 1);  // no padding to 10 KiB blocks
    // The writer keeps this pointer and size, so `out` must not be resized until the close; a full
    // buffer is an error, it does not grow.
    if (archive_write_open_memory(a.get(), out.data(), out.size(), &used) != ARCHIVE_OK)
        return Error{std::string("pack: cannot open the archive writer: ") + archive_error_string(a.get())};
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), e.path.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.bytes.size()));
        archive_entry_set_mtime(entry.get(), 0, 0);
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return Error{"pack: cannot write \"" + e.path + "\": " + archive_error_string(a.get())};
        if (!e.bytes.empty() &&
            archive_write_data(a.get(), e.bytes.data(), e.bytes.size()) != static_cast<la_ssize_t>(e.bytes.size()))
            return Error{"pack: cannot write the data of \"" + e.path + "\": " + archive_error_string(a.get())};
    }
    // Writes the end of the archive, so `used` is final only after this call.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return Error{std::string("pack: cannot finish the archive: ") + archive_error_string(a.get())};
    out.resize(used);
    return out;
}

Result<std::map<std::string, std::string>> readPack(std::string_view bytes, const std::string& source) {
    std::unique_ptr<archive, ReadDeleter> a(archive_read_new());
    // No compression filter is enabled, which the size check below relies on: compressed content
    // could rightly be larger than `bytes`.
    archive_read_support_format_tar(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return Error{source + ": not a content pack (" + archive_error_string(a.get()) + ")"};
    std::map<std::string, std::string> files;
    // Owned by the reader and reused for the next header, so it is not freed here and its path is
    // copied.
    archive_entry* entry = nullptr;
    size_t entries = 0;
    // A tar archive stores its files as they are: together they can never be larger
    // than the archive. A header claiming more (a huge or sparse entry) is refused
    // before anything is allocated for it.
    uint64_t unpacked = 0;
    for (;;) {
        int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK)
            return Error{source + ": damaged content pack (" + archive_error_string(a.get()) + ")"};
        // Counted before the type check, so directories and links use up the limit too.
        if (++entries > kMaxPackEntries)
            return Error{source + ": more than " + std::to_string(kMaxPackEntries) + " entries; rebuild it with sunbun-content"};
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* name = archive_entry_pathname(entry);
        if (!name) return Error{source + ": an entry without a path; rebuild it with sunbun-content"};
        std::string path = name;
        const la_int64_t claimed = archive_entry_size(entry);
        // With 10000 bytes of archive and 6000 already unpacked, a claim of 4000 passes and 4001
        // is refused. Negative sizes are tested first because the cast would turn them into huge
        // ones.
        if (claimed < 0 || static_cast<uint64_t>(claimed) > bytes.size() - std::min<uint64_t>(unpacked, bytes.size()))
            return Error{source + ": \"" + path + "\" claims " + std::to_string(claimed) +
                         " bytes, more than the pack holds; rebuild it with sunbun-content"};
        unpacked += static_cast<uint64_t>(claimed);
        std::string data;
        data.resize(static_cast<size_t>(claimed));
        size_t got = 0;
        // One read may return less than asked, so this repeats until the claimed size is filled;
        // an empty file skips the loop.
        while (got < data.size()) {
            la_ssize_t n = archive_read_data(a.get(), data.data() + got, data.size() - got);
            if (n < 0) return Error{source + ": damaged content pack at \"" + path + "\" (" + archive_error_string(a.get()) + ")"};
            if (n == 0) return Error{source + ": content pack cut short at \"" + path + "\""};
            got += static_cast<size_t>(n);
        }
        // If a path occurs twice, emplace keeps the first entry's bytes.
        files.emplace(std::move(path), std::move(data));
    }
    return files;
}

}  // namespace sb
