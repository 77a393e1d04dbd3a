#pragma once
// The online copies of the player's progress record (commands 70003 / 70002) and of
// the day's progress (20007 / 20008). Each record travels as Base64 of its JSON text
// in one form field. Same conventions as ApiData: every operation returns a routine
// the caller runs on the main thread; it calls back at most once and always ends,
// because every request is limited by ApiSettings::timeoutSeconds.
//
// Only a 403 or an empty record text means "the server holds no record". Creating
// the default record replaces the server's copy, so a failed load (any other code,
// no answer, an unreadable reply) is reported as Failed and must never be taken
// for a missing record. The day's progress is told apart the same way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "game/data/ApiRespons.h"
#include "game/data/DailyTask.h"
#include "game/data/PlayerData.h"
#include "game/net/ApiSettings.h"
#include "game/net/OnlineLookup.h"

namespace game {

// What CheckSaveFileOnline found (a failed request is Failed, never NoRecord).
using OnlineSaveLookup = OnlineLookup<PlayerData>;
// What LoadDataDailyOnline found: NoRecord when the server answered that it holds no
// day's progress yet (201 with empty data), Failed for anything else that brought
// no record.
using DailyLookup = OnlineLookup<DailyTask::MissionDetail>;

class NewSaveLoadData {
public:
    using LookupCallback = std::function<void(OnlineSaveLookup)>;
    using RecordCallback = std::function<void(std::optional<PlayerData>)>;
    using SavedCallback = std::function<void(PlayerData&)>;
    using IntCallback = std::function<void(std::int32_t)>;
    using DailyCallback = std::function<void(DailyLookup)>;

    // 70003. A record is read, then 0.5 s of game time later recounted (UpdateLevel,
    // UpdateTools) and handed over.
    static sb::Routine CheckSaveFileOnline(ApiConnection api, LookupCallback respon, std::string user_key,
                                           std::int32_t id);

    // 70002 with the default progress record of a new player. That record (not
    // recounted) once the server stored it, else none.
    static sb::Routine CreateNewDefaultSaveFile(ApiConnection api, RecordCallback saveData, std::string user_key,
                                                std::int32_t id);

    // 70002 with `saveData` as it is when the routine starts. Once the server stored
    // it, `saveData` itself is recounted and handed to the callback; no callback on
    // failure. `saveData` is the caller's live record (the hub's) and must outlive
    // the routine: several saves of one record may be in flight, and each recounts
    // that same record when it succeeds.
    static sb::Routine SaveFileOnline(ApiConnection api, PlayerData& saveData, std::string user_key,
                                      std::int32_t id, SavedCallback callback);

    // 20008 with the whole day's record. 1 once the server stored it (201), which
    // also leaves its Base64 under the stored setting "DailyMissionDetail" (in
    // api.stored, when the connection has stored settings); else 0.
    static sb::Routine SaveDailyDataOnline(ApiConnection api, DailyTask::MissionDetail dailymission,
                                           ApiRespons::DefaultParameters userLoginData, IntCallback callback);

    // 20007. The server's day's record; NoRecord when it has none for today yet;
    // Failed for any other code, no answer or an unreadable reply. A caller that
    // got Failed must not send a day's record made up in its place: 20008 replaces
    // the server's whole record, counters and the day's scans with it.
    static sb::Routine LoadDataDailyOnline(ApiConnection api, ApiRespons::DefaultParameters userLoginData,
                                           DailyCallback callback);
};

}  // namespace game
