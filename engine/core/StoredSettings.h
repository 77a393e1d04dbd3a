#pragma once
// Stored settings: small typed values (int, float, string) by key that survive a
// restart. Owned by the World; main thread only. Every change is written to disk at
// once, atomically: a temporary file beside the real one is written, flushed and
// synced, then renamed over it, so a crash leaves either the old or the new file,
// never a half-written one.
//
// File form (JSON, key order kept): {"KEY": {"int": 3}, "KEY2": {"float": 0.6},
// "KEY3": {"string": "text"}}. A file that is not valid JSON or not of that shape is
// damaged: it is logged once, renamed to "<file>.damaged" (or "<file>.damaged.N"),
// and the settings start empty; the next change writes a fresh file. So is a file
// larger than kMaxFileBytes and anything at that path that is not a regular file (a
// folder, a FIFO, a device): it is never read, so it can neither hang nor flood us.

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sb {

class StoredSettings {
public:
    // The largest settings file read or written; a save that would be larger fails.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Loads `file` at once (a missing file is simply empty settings). A stale
    // "<file>.tmp" left by a write that never finished is discarded.
    explicit StoredSettings(std::filesystem::path file);

    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    const std::filesystem::path& file() const { return m_file; }
    // Set when the file could not be read or was damaged (and set aside).
    const std::optional<Error>& loadError() const { return m_loadError; }

    // A missing key, or a key that holds another type, gives the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;

    // Each setter replaces the key's value (whatever its type) and saves at once
    // (setting the value a key already holds writes nothing).
    // A float that is not finite cannot be stored: it is refused and logged, and
    // the key keeps its old value.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);  // saves when the key existed
    void deleteAll();                      // saves

    // Outcome of the most recent save. The values stay in memory when a save
    // fails, and the next successful save writes them all. A failure is logged
    // once as an error; the same failure repeated is not logged again.
    Result<void> lastSaveResult() const;

private:
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };

    Entry* find(std::string_view key);
    const Entry* find(std::string_view key) const;
    void set(std::string_view key, Value value);
    void load();
    void save();

    std::filesystem::path m_file;       // the settings file
    std::vector<Entry> m_entries;       // in the order keys were first set
    std::optional<Error> m_loadError;   // damaged or unreadable file at load
    std::optional<Error> m_saveError;   // last save's failure, if it failed
};

}  // namespace sb
