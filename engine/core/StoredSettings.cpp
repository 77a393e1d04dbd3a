/*
 * Keeps typed key-value settings in memory and mirrors them to a JSON file. The constructor loads
 * the file, accepting it as a whole or moving it aside and starting empty. Getters read only the
 * entries in memory. Each change goes through save(), which rewrites the complete file by way of a
 * temporary file and a rename. shapeProblem() and save() must agree on the format, since a file
 * that fails the check is not loaded at all.
 */
#include "engine/core/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace sb {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string errnoText(int err) { return std::generic_category().message(err); }

// Appends to the whole name, so "settings.json" becomes "settings.json.tmp" in the same folder;
// the path's / operator would make a child path instead.
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// Writes `text` to `file` so that the file holds either its old content or all of
// the new one, also across a crash: temp file in the same folder, data synced,
// renamed over the target, then the folder synced so the rename itself lasts.
Result<void> writeFileAtomically(const fs::path& file, std::string_view text) {
    // A bare file name has no parent path, and an empty folder name could be neither created nor
    // opened for the sync below.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return makeError("cannot create folder '" + folder.string() + "': " + ec.message());

    // load() looks for this same suffix to clear what an interrupted write left behind.
    const fs::path tmp = withSuffix(file, ".tmp");
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) return makeError("cannot create '" + tmp.string() + "': " + errnoText(errno));

    // Holds the first failure, and the steps after it are skipped. Flushing must come before
    // fsync, which covers only data that has already left the stdio buffer.
    std::string failure;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
        failure = "cannot write '" + tmp.string() + "': " + errnoText(errno);
    else if (std::fflush(out) != 0)
        failure = "cannot write '" + tmp.string() + "': " + errnoText(errno);
    else if (::fsync(::fileno(out)) != 0)
        failure = "cannot sync '" + tmp.string() + "': " + errnoText(errno);
    // The stream is closed after a failure too, but a close error does not replace the earlier
    // message.
    if (std::fclose(out) != 0 && failure.empty())
        failure = "cannot close '" + tmp.string() + "': " + errnoText(errno);
    // Until the rename the target has not been touched, so dropping the temporary file leaves the
    // old settings in force.
    if (!failure.empty()) {
        fs::remove(tmp, ec);
        return makeError(failure);
    }

    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        failure = "cannot rename '" + tmp.string() + "' to '" + file.string() + "': " + errnoText(errno);
        fs::remove(tmp, ec);
        return makeError(failure);
    }

    // The new content is in place; syncing the folder makes the rename survive a
    // power loss. Some file systems refuse to sync a folder, which costs nothing here.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Why a parsed file is not a settings file, or empty when it is one.
std::string shapeProblem(const Json& root) {
    // A valid file looks like {"lives": {"int": 3}, "volume": {"float": 0.5}}. load() converts the
    // values without checking again, so whatever it relies on has to be refused here.
    if (!root.is_object()) return "the top level is not a JSON object";
    for (const auto& [key, entry] : root.items()) {
        if (!entry.is_object() || entry.size() != 1)
            return "key \"" + key + "\" is not an object with one of \"int\", \"float\", \"string\"";
        const std::string& type = entry.begin().key();
        const Json& value = entry.begin().value();
        if (type == "int") {
            // Unsigned values are compared as unsigned, because a huge one read as int64_t could
            // turn negative and seem to fit. 2147483647 passes, 2147483648 does not, and 3.0 is
            // refused because it is not stored as an integer.
            bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(INT_MAX)
                      : value.is_number_integer()  ? value.get<int64_t>() >= INT_MIN && value.get<int64_t>() <= INT_MAX
                                                   : false;
            if (!fits) return "key \"" + key + "\" has an \"int\" that is not a 32-bit integer";
        } else if (type == "float") {
            // A whole number such as 1 is accepted as a float. 1e39 is a finite double but lies
            // beyond the float range, so it is refused before load() narrows it.
            if (!value.is_number() || !std::isfinite(value.get<double>()) ||
                std::fabs(value.get<double>()) > double(std::numeric_limits<float>::max()))
                return "key \"" + key + "\" has a \"float\" that is not a finite 32-bit number";
        } else if (type == "string") {
            if (!value.is_string()) return "key \"" + key + "\" has a \"string\" that is not a JSON string";
        } else {
            return "key \"" + key + "\" has the unknown type \"" + type + "\"";
        }
    }
    return {};
}

// First free name of the form "<file>.damaged", "<file>.damaged.1", ...
fs::path asideName(const fs::path& file) {
    fs::path candidate = withSuffix(file, ".damaged");
    std::error_code ec;
    // Earlier damaged files are kept, as the number rises until a name is free. An error from
    // exists() also ends the search, because it then returns false.
    for (int n = 1; fs::exists(candidate, ec); ++n)
        candidate = withSuffix(file, ".damaged." + std::to_string(n));
    return candidate;
}

}  // namespace

// A missing or damaged file does not make construction fail; the object just starts without
// entries.
StoredSettings::StoredSettings(fs::path file) : m_file(std::move(file)) { load(); }

void StoredSettings::load() {
    std::error_code ec;
    const fs::path tmp = withSuffix(m_file, ".tmp");
    if (fs::exists(tmp, ec)) {
        // Left by a write that stopped before its rename: the real file still holds
        // the last completed save, which is what a crash promises to keep.
        fs::remove(tmp, ec);
        Log::info("Stored settings: discarded the unfinished write '" + tmp.string() + "'");
    }

    // The link itself is examined, not its target, so a link that points nowhere is not mistaken
    // for a first start without a file.
    if (!fs::exists(fs::symlink_status(m_file, ec))) return;

    std::string problem;
    Json root;
    auto text = readRegularFile(m_file, kMaxFileBytes, "stored settings file");
    if (!text) {
        problem = text.error().message;
    } else {
        // With exceptions turned off, a syntax error yields a discarded value, which must be
        // tested before the shape is looked at.
        root = Json::parse(*text, nullptr, false);
        problem = root.is_discarded() ? "it is not valid JSON" : shapeProblem(root);
    }

    if (problem.empty()) {
        // The whole file has passed the check by now, so entries are never taken from a file that
        // is then rejected. Ordered JSON keeps the file's order, and the next save writes it back
        // the same way.
        for (const auto& [key, entry] : root.items()) {
            const std::string& type = entry.begin().key();
            const Json& value = entry.begin().value();
            if (type == "int")
                m_entries.push_back({key, Value(std::in_place_type<int>, int(value.get<int64_t>()))});
            else if (type == "float")
                m_entries.push_back({key, Value(std::in_place_type<float>, float(value.get<double>()))});
            else
                m_entries.push_back({key, Value(value.get<std::string>())});
        }
        return;
    }

    // Moved away before any save can happen, since a save would rename new content over the
    // damaged file and lose it.
    const fs::path aside = asideName(m_file);
    std::string message = "Stored settings file '" + m_file.string() + "' is damaged (" + problem + ")";
    if (std::rename(m_file.c_str(), aside.c_str()) == 0)
        message += "; it was moved aside to '" + aside.string() + "' and the settings start empty";
    else
        message += "; it could not be moved aside to '" + aside.string() + "' (" + errnoText(errno) +
                   "), the settings start empty and the next save replaces it";
    Log::error(message);
    // Kept apart from m_saveError, so a later successful save does not erase the report of what
    // happened at load.
    m_loadError = Error{message};
}

void StoredSettings::save() {
    Json root = Json::object();
    // The type name stored with each value lets load() restore the same alternative; a float of 2
    // comes back as a float, not an int.
    for (const Entry& e : m_entries) {
        Json entry = Json::object();
        if (auto* i = std::get_if<int>(&e.value))
            entry["int"] = *i;
        else if (auto* f = std::get_if<float>(&e.value))
            entry["float"] = double(*f);  // exact: a float converts to double without loss
        else
            entry["string"] = std::get<std::string>(e.value);
        root[e.key] = std::move(entry);
    }
    // Strings are stored as given; invalid UTF-8 is replaced rather than thrown on.
    std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    // A file the next start would refuse to read is not written at all.
    Result<void> written = text.size() > kMaxFileBytes
                               ? makeError("the settings would take " + std::to_string(text.size()) +
                                           " bytes, more than the " + byteCapText(kMaxFileBytes) + " a settings file may hold")
                               : writeFileAtomically(m_file, text);
    // Clearing the error lets set() skip unchanged values again, and makes a later failure log
    // even if its text is the same as before.
    if (written) {
        m_saveError.reset();
        return;
    }
    std::string message = "Stored settings could not be saved to '" + m_file.string() + "': " +
                          written.error().message + "; check that the persistent data folder is writable";
    // Logs only when the message differs from the last failure, so a setting changed every frame
    // on a full disk does not flood the log.
    if (!m_saveError || m_saveError->message != message) Log::error(message);
    m_saveError = Error{message};
}

// Reflects the latest save attempt only, and is a success when none has been made yet.
Result<void> StoredSettings::lastSaveResult() const {
    if (m_saveError) return *m_saveError;
    return {};
}

// A linear search; the returned pointer should not be kept across adding or removing entries.
StoredSettings::Entry* StoredSettings::find(std::string_view key) {
    for (Entry& e : m_entries)
        if (e.key == key) return &e;
    return nullptr;
}

const StoredSettings::Entry* StoredSettings::find(std::string_view key) const {
    // Casting const away is sound here because the other overload modifies nothing.
    return const_cast<StoredSettings*>(this)->find(key);
}

void StoredSettings::set(std::string_view key, Value value) {
    // Values of different types compare unequal, so storing the float 1 over the int 1 counts as a
    // change and replaces the type.
    if (Entry* e = find(key)) {
        // A slider that reports the same value each frame costs no disk write; after
        // a failed save every change retries.
        if (e->value == value && !m_saveError) return;
        e->value = std::move(value);
    } else
        m_entries.push_back({std::string(key), std::move(value)});
    // Writes before returning to the caller. If that fails, the new value still stands in memory
    // and lastSaveResult() carries the error.
    save();
}

// No conversion between types: if the key holds a float, getInt() gives the fallback just as for a
// missing key. The other getters follow the same rule.
int StoredSettings::getInt(std::string_view key, int fallback) const {
    const Entry* e = find(key);
    const int* v = e ? std::get_if<int>(&e->value) : nullptr;
    return v ? *v : fallback;
}

float StoredSettings::getFloat(std::string_view key, float fallback) const {
    const Entry* e = find(key);
    const float* v = e ? std::get_if<float>(&e->value) : nullptr;
    return v ? *v : fallback;
}

std::string StoredSettings::getString(std::string_view key, std::string_view fallback) const {
    const Entry* e = find(key);
    const std::string* v = e ? std::get_if<std::string>(&e->value) : nullptr;
    return v ? *v : std::string(fallback);
}

void StoredSettings::setInt(std::string_view key, int value) { set(key, Value(std::in_place_type<int>, value)); }

void StoredSettings::setFloat(std::string_view key, float value) {
    // JSON has no form for NaN or infinity; the library would write null, and shapeProblem() would
    // then reject the entire file at the next start. The key's previous value stays.
    if (!std::isfinite(value)) {
        Log::error("Stored settings: the float for key \"" + std::string(key) +
                   "\" is not a finite number and was not stored; pass a finite value");
        return;
    }
    set(key, Value(std::in_place_type<float>, value));
}

void StoredSettings::setString(std::string_view key, std::string_view value) {
    set(key, Value(std::in_place_type<std::string>, value));
}

bool StoredSettings::hasKey(std::string_view key) const { return find(key) != nullptr; }

void StoredSettings::deleteKey(std::string_view key) {
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const Entry& e) { return e.key == key; });
    // Deleting an unknown key writes nothing, not even to retry a failed save.
    if (m_entries.size() != before) save();
}

// Saves even when there was nothing to clear; the file stays in place and holds an empty object.
void StoredSettings::deleteAll() {
    m_entries.clear();
    save();
}

}  // namespace sb
