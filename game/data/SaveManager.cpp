/*
 * Keeps the player's progress in one local binary file. Saving turns the record into bytes, writes
 * them to a temporary file beside the real one, syncs it, renames it over the old save and then
 * syncs the folder; that order keeps the previous save intact until a complete new one can replace
 * it. Loading reads the file up to a size limit and decodes it, or creates and saves default
 * progress when no file exists. Both do their work before returning, so the results they hand back
 * are already complete.
 */
#include "game/data/SaveManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "game/data/NrbfFields.h"

namespace game {

namespace {

// The assembly that a reader of the format looks the record classes up in.
constexpr std::string_view kLibrary = "Sunbun, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

sb::Error fileError(const std::string& path, const std::string& what, const std::string& fix) {
    return sb::Error{"save file " + path + ": " + what + "; " + fix};
}

// Writes all of `bytes` to `path` and syncs them to the disk before closing, so the
// rename that follows can only ever publish a complete file.
sb::Result<void> writeSynced(const std::string& path, std::string_view bytes, const std::string& fix) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fileError(path, std::strerror(errno), fix);
    const char* at = bytes.data();
    size_t left = bytes.size();
    // write may accept only part of the data: if 50 of 70 bytes are taken, the next pass offers
    // the remaining 20. An interrupted call is repeated with the position unchanged.
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The error text is taken before close, which may overwrite errno.
            const std::string what = n < 0 ? std::strerror(errno) : "nothing was written";
            ::close(fd);
            return fileError(path, "writing failed (" + what + ")", fix);
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const std::string what = std::strerror(errno);
        ::close(fd);
        return fileError(path, "syncing failed (" + what + ")", fix);
    }
    // Some file systems report a delayed write error only at close, so a failure here also stops
    // the rename.
    if (::close(fd) != 0) return fileError(path, "closing failed (" + std::string(std::strerror(errno)) + ")", fix);
    return {};
}

// Syncs the folder, so the rename itself survives a power loss. A file system that
// cannot sync folders says so with EINVAL; there the rename is as durable as it gets.
sb::Result<void> syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fileError(folder, std::strerror(errno), "check that the persistent data folder can be read");
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL)
        return fileError(folder, std::string("syncing the folder failed (") + std::strerror(err) + ")",
                         "the new save is in place but may not survive a power loss; save again");
    return {};
}

}  // namespace

SaveManager::SaveManager(std::string persistentDataPath) : m_path(std::move(persistentDataPath) + "/dat.ys") {}

std::string SaveManager::serialize(const PlayerData& record) { return toNrbf(record, kLibrary); }

sb::Result<std::optional<PlayerData>> SaveManager::deserialize(std::string_view bytes) {
    return fromNrbf<PlayerData>(bytes);
}

sb::Async<void> SaveManager::SaveData(const PlayerData& playerData) {
    // The shared record avoids cloning the lists and leaves AchivementUser empty, so the lifetime
    // records are not part of the local file.
    const std::string bytes = serialize(PlayerData::shareListsOf(playerData));
    const std::string temp = m_path + ".tmp";
    const std::string retry = "check that the persistent data folder exists and can be written";
    if (auto written = writeSynced(temp, bytes, retry); !written) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return sb::Async<void>::ready(written.error());
    }
    std::error_code ec;
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old save in a single step.
    std::filesystem::rename(temp, m_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return sb::Async<void>::ready(fileError(m_path, ec.message(), retry));
    }
    // An error from here does not undo the save: the new file already has its final name.
    return sb::Async<void>::ready(syncFolder(std::filesystem::path(m_path).parent_path().string()));
}

sb::Async<std::optional<PlayerData>> SaveManager::LoadData() {
    using Task = sb::Async<std::optional<PlayerData>>;
    std::error_code ec;
    const bool exists = std::filesystem::exists(m_path, ec);
    // A missing file does not set ec. Without this check, a path that could not be examined would
    // pass for a missing save and lead to writing the defaults.
    if (ec) return Task::ready(fileError(m_path, ec.message(), "check the persistent data folder"));
    if (!exists) {
        sb::Log::error("Save File not Found. Create new Default Data");
        PlayerData fresh(0);
        sb::Async<void> saved = SaveData(fresh);
        // The result can be read at once because SaveData returns a finished task. If the defaults
        // cannot be stored, the caller gets the error and no record.
        if (!saved.result()) return Task::ready(saved.result().error());
        return Task::ready(std::optional<PlayerData>(std::move(fresh)));
    }

    const std::string remove = "delete it to start again from the default progress";
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return Task::ready(fileError(m_path, std::strerror(errno), "check that it can be read"));
    std::string bytes;
    char buffer[64 * 1024];
    // The last, short read fails but still delivers bytes, which gcount reveals. A file of 100000
    // bytes arrives as 65536 and then 34464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxFileSize) return Task::ready(fileError(m_path, "too large for a save", remove));
    }
    // Reaching the end of the file is the normal way out of the loop; only bad() marks a real read
    // error.
    if (in.bad()) return Task::ready(fileError(m_path, "reading failed", "check that it can be read"));

    auto record = deserialize(bytes);
    if (!record) return Task::ready(fileError(m_path, "damaged (" + record.error().message + ")", remove));
    return Task::ready(std::move(record).value());
}

}  // namespace game
