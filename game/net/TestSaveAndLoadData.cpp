/*
 * Runs one load-or-create pass when the scene starts: an optional dummy sign-in fills the user key
 * and id, a look-up asks for the progress record, and a definite "none" leads to creating the
 * default one. Each step is a child routine awaited before the next, because later steps read what
 * the earlier callbacks stored in the component.
 */
#include "game/net/TestSaveAndLoadData.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"

namespace game {

void TestSaveAndLoadData::start() { startRoutine(loadOrCreate()); }

sb::Routine TestSaveAndLoadData::loadOrCreate() {
    const ApiConnection api = ApiConnection::of(world(), settings);
    if (dummyMode) {
        const sb::RoutineHandle signIn = startRoutine(ApiData::SignInDummy(
            api, [this](std::optional<ApiRespons::DefaultParameters> login) {
                if (login) userLoginParameter = std::move(*login);
            },
            dummyLink));
        // The look-up takes the key and id by value when it is created, so the sign-in must have
        // ended by then. After a failed sign-in the scene's own values are used.
        co_await signIn;
    }

    // The callbacks write into this component, which outlives its routines.
    const sb::RoutineHandle lookup = startRoutine(NewSaveLoadData::CheckSaveFileOnline(
        api,
        [this](OnlineSaveLookup found) {
            m_lookup = found.outcome;
            if (found.record) userData = std::move(found.record);
        },
        userLoginParameter.user_key, userLoginParameter.id));
    co_await lookup;
    if (m_lookup != OnlineSaveLookup::Outcome::NoRecord) {  // a record, or a failed request: create nothing
        m_finished = true;
        co_return;
    }

    sb::Log::info("NO SAVE DATA FOUND.. CREATE NEW SAVE FILE!");
    const sb::RoutineHandle create = startRoutine(NewSaveLoadData::CreateNewDefaultSaveFile(
        api,
        [this](std::optional<PlayerData> record) {
            if (record)
                userData = std::move(record);
            else
                sb::Log::error("PROBLEM ERROR WITH CREATE DEFAULT SAVE DATA! APPS WILL PAUSE!");
        },
        userLoginParameter.user_key, userLoginParameter.id));
    co_await create;
    m_finished = true;
}

}  // namespace game
