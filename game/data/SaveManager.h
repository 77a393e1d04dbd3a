#pragma once
// The local save file: one progress record in the MS-NRBF binary object format,
// stored as "/dat.ys" under the persistent data folder given at construction.
// No flow of the game uses it (the server holds the progress of record); it is a
// facility for tools and callers that want an offline copy.
//
// The bytes come from the records' field lists (NrbfFields.h), with the class and
// member names a reader of the format expects.
// What is written is `PlayerData::shareListsOf(record)`: the lists and Collections,
// and no AchivementUser, so a loaded record has an empty AchivementUser that the
// caller must replace with a fresh PlayerData::Achivement before use. A list that
// was null when written reads back as a fresh list of its default length.
//
// Both operations finish before they return (the file is small) and hand back an
// already completed task; they run on the main thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Async.h"
#include "engine/core/Result.h"
#include "game/data/PlayerData.h"

namespace game {

class SaveManager {
public:
    explicit SaveManager(std::string persistentDataPath);

    // The persistent data folder followed by "/dat.ys".
    const std::string& filePath() const { return m_path; }

    // Writes the shared-lists copy of `playerData` through a temporary file that is
    // synced to the disk, renamed over the old one, and then the folder synced: a
    // failed write or a power loss leaves the old save or the new one, never half a
    // file. Fails with the error that stopped it; logs nothing.
    sb::Async<void> SaveData(const PlayerData& playerData);

    // The record in the file; none when the file holds something other than a
    // progress record. With no file: logs the error "Save File not Found. Create new
    // Default Data", writes the default progress and returns it. A damaged or
    // unreadable file fails the task with an error naming the file.
    sb::Async<std::optional<PlayerData>> LoadData();

    // The file's bytes for a record, written exactly as given (SaveData passes the
    // shared-lists copy).
    static std::string serialize(const PlayerData& record);
    // Reads bytes made by serialize (or by any writer of the format that produces the
    // same object graph). Damaged bytes are an error; another root class is none.
    static sb::Result<std::optional<PlayerData>> deserialize(std::string_view bytes);

    // Largest file LoadData will read; a real save is a few kilobytes.
    static constexpr size_t kMaxFileSize = 16u << 20;

private:
    std::string m_path;
};

}  // namespace game
