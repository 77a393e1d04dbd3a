#include "game/data/SaveManager.h"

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

}  // namespace

SaveManager::SaveManager(std::string persistentDataPath) : m_path(std::move(persistentDataPath) + "/dat.ys") {}

std::string SaveManager::serialize(const PlayerData& record) { return toNrbf(record, kLibrary); }

sb::Result<std::optional<PlayerData>> SaveManager::deserialize(std::string_view bytes) {
    return fromNrbf<PlayerData>(bytes);
}

sb::Async<void> SaveManager::SaveData(const PlayerData& playerData) {
    const std::string bytes = serialize(PlayerData::shareListsOf(playerData));
    const std::string temp = m_path + ".tmp";
    const std::string retry = "check that the persistent data folder exists and can be written";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return sb::Async<void>::ready(fileError(temp, std::strerror(errno), retry));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return sb::Async<void>::ready(fileError(temp, "writing failed", retry));
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, m_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return sb::Async<void>::ready(fileError(m_path, ec.message(), retry));
    }
    return sb::Async<void>::ready(sb::Result<void>{});
}

sb::Async<std::optional<PlayerData>> SaveManager::LoadData() {
    using Task = sb::Async<std::optional<PlayerData>>;
    std::error_code ec;
    const bool exists = std::filesystem::exists(m_path, ec);
    if (ec) return Task::ready(fileError(m_path, ec.message(), "check the persistent data folder"));
    if (!exists) {
        sb::Log::error("Save File not Found. Create new Default Data");
        PlayerData fresh(0);
        sb::Async<void> saved = SaveData(fresh);
        if (!saved.result()) return Task::ready(saved.result().error());
        return Task::ready(std::optional<PlayerData>(std::move(fresh)));
    }

    const std::string remove = "delete it to start again from the default progress";
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return Task::ready(fileError(m_path, std::strerror(errno), "check that it can be read"));
    std::string bytes;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxFileSize) return Task::ready(fileError(m_path, "too large for a save", remove));
    }
    if (in.bad()) return Task::ready(fileError(m_path, "reading failed", "check that it can be read"));

    auto record = deserialize(bytes);
    if (!record) return Task::ready(fileError(m_path, "damaged (" + record.error().message + ")", remove));
    return Task::ready(std::move(record).value());
}

}  // namespace game
