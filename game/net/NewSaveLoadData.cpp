/*
 * Moves the player's record and the day's progress to and from the game server. Saving turns a
 * record into JSON and then Base64 for one form field; loading undoes those steps in reverse and
 * stops at the first that fails. Both loads keep "nothing stored" apart from "could not be read",
 * so that a caller does not take a fault for a new player. Levels and tools are recounted after a
 * record is loaded or saved, before the callback gets it.
 */
#include "game/net/NewSaveLoadData.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/net/ApiData.h"
#include "game/net/SecretMask.h"

namespace game {

using ApiRespons::DefaultParameters;
using ApiRespons::DefaultRespons;
using ApiRespons::SignInUpRespons;
using Outcome = OnlineSaveLookup::Outcome;

namespace {
constexpr double kRecountDelaySeconds = 0.5;  // a loaded record is recounted after this wait
}

sb::Routine NewSaveLoadData::CheckSaveFileOnline(ApiConnection api, LookupCallback respon, std::string user_key,
                                                 std::int32_t id) {
    // The callback is captured by reference, which holds because it is a parameter kept in the
    // routine's own frame. Each exit reports once and then ends.
    auto report = [&respon](Outcome outcome, std::optional<PlayerData> record = std::nullopt) {
        if (respon) respon(OnlineSaveLookup{outcome, std::move(record)});
    };
    sb::Log::info("GET SAVE FILE ID " + std::to_string(id));
    const sb::FormFields form = commandForm(
        ApiCommand::LoadRecord, {{"id", std::to_string(id)}, {"user_key", user_key}, {"api_key", api.settings.apiKey}},
        api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    const long status = statusOf(reply);
    // Together with the empty text further down, this is the only way to NoRecord. Any other code
    // but 200, including 0 for no answer, is a failure.
    if (status == 403) {
        sb::Log::info("NO SAVE FILE AVAILABLE!");
        report(Outcome::NoRecord);
        co_return;
    }
    if (status != 200) {
        sb::Log::error("ERROR WITH API PLEASE CHECK SERVER!");
        report(Outcome::Failed);
        co_return;
    }
    sb::Log::info("SUCCES GET LOAD FILE");
    // An answer that cannot be read says nothing about whether a record exists:
    // it is a failed load, never "no record".
    auto answer = fromJson<DefaultRespons>(reply->body, "DefaultRespons");
    if (!answer) {
        report(Outcome::Failed);
        co_return;
    }
    auto text = EncodeData::DecodeBase64(answer->data.save_data);
    if (!text) {
        report(Outcome::Failed);
        co_return;
    }
    sb::Log::info("SAVE FILE = " + recordSummary(*text));
    // This test must come before the parse: empty text is not valid JSON and would otherwise be
    // reported as a failure instead of as no record.
    if (text->empty()) {
        report(Outcome::NoRecord);
        co_return;
    }
    auto record = fromJson<PlayerData>(*text, "PlayerData");
    if (!record) {
        report(Outcome::Failed);
        co_return;
    }
    PlayerData data = std::move(*record);
    // The callback therefore comes at least half a second after the reply, with levels and tools
    // already recounted.
    co_await sb::waitSeconds(kRecountDelaySeconds);
    PlayerData::UpdateLevel(data);
    PlayerData::UpdateTools(data);
    report(Outcome::Record, std::move(data));
}

sb::Routine NewSaveLoadData::CreateNewDefaultSaveFile(ApiConnection api, RecordCallback saveData,
                                                      std::string user_key, std::int32_t id) {
    // The same object is encoded for the server and later handed to the caller, so both start from
    // the same record. The caller gets it only after a 200.
    PlayerData fresh(0);
    const std::string base64 = EncodeData::EncodeBase64(toJson(fresh));
    const sb::FormFields form = commandForm(ApiCommand::SaveRecord,
                                            {{"id", std::to_string(id)},
                                             {"user_key", user_key},
                                             {"save_data", base64},
                                             {"api_key", api.settings.apiKey}},
                                            api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    if (statusOf(reply) == 200) {
        sb::Log::info("SUCCESS CREATE SAVE FILE!");
        if (saveData) saveData(std::move(fresh));
    } else {
        sb::Log::error("PROBLEM WITH API SERVER! PLEASE CHECK!");
        if (saveData) saveData(std::nullopt);
    }
}

// The record is taken by reference and used again after the wait, so the caller must keep it alive
// until the routine has ended.
sb::Routine NewSaveLoadData::SaveFileOnline(ApiConnection api, PlayerData& saveData, std::string user_key,
                                            std::int32_t id, SavedCallback callback) {
    // The JSON is fixed before the request goes out; changes made to the record during the wait
    // are not part of this upload.
    const std::string json = toJson(saveData);
    sb::Log::info("json hasil save " + recordSummary(json));
    const sb::FormFields form = commandForm(ApiCommand::SaveRecord,
                                            {{"id", std::to_string(id)},
                                             {"user_key", user_key},
                                             {"save_data", EncodeData::EncodeBase64(json)},
                                             {"api_key", api.settings.apiKey}},
                                            api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    // A failed save ends without a callback and leaves the record as it is, so the caller learns
    // of it only from the routine's end.
    if (statusOf(reply) != 200) {
        sb::Log::error("PROBLEM WITH API SERVER! PLEASE CHECK!");
        co_return;
    }
    sb::Log::info("SUCCESS UPDATE SAVE FILE ONLINE");
    // The recount works on the caller's own object, as it stands when the reply arrives, and the
    // callback then sees the new values.
    PlayerData::UpdateLevel(saveData);
    PlayerData::UpdateTools(saveData);
    if (callback) callback(saveData);
}

sb::Routine NewSaveLoadData::SaveDailyDataOnline(ApiConnection api, DailyTask::MissionDetail dailymission,
                                                 DefaultParameters userLoginData, IntCallback callback) {
    const std::string base64 = EncodeData::EncodeBase64(toJson(dailymission));
    sb::Log::info("STRING JSON TO SAVE " + recordSummary(base64));
    const sb::FormFields form = commandForm(
        ApiCommand::SaveDaily,
        {{"tokens", userLoginData.access_token}, {"user_key", userLoginData.user_key}, {"data", base64}},
        api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    // The daily commands answer 201 on success, for loading as well as saving; the record commands
    // answer 200.
    if (statusOf(reply) != 201) {
        if (callback) callback(0);
        co_return;
    }
    // The local copy is written only after the server has accepted the data, and holds the same
    // Base64 text that was sent. Without stored settings the copy is skipped and the save still
    // counts as done.
    if (api.stored) api.stored->setString(SettingsKeys::DailyMissionDetail, base64);
    if (callback) callback(1);
}

sb::Routine NewSaveLoadData::LoadDataDailyOnline(ApiConnection api, DefaultParameters userLoginData,
                                                 DailyCallback callback) {
    auto report = [&callback](DailyLookup found) {
        if (callback) callback(std::move(found));
    };
    const sb::FormFields form = commandForm(
        ApiCommand::LoadDaily, {{"tokens", userLoginData.access_token}, {"user_key", userLoginData.user_key}},
        api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    // No code is singled out here as "no record", unlike the 403 in CheckSaveFileOnline: a 403 is
    // a failure like the rest.
    if (statusOf(reply) != 201) {
        report(DailyLookup::failed());
        co_return;
    }
    sb::Log::info("SUCCES GET DATA " + recordSummary(reply->body));
    // An answer that cannot be read says nothing about the server's record: a failure.
    auto envelope = fromJson<SignInUpRespons>(reply->body, "SignInUpRespons");
    if (!envelope) {
        report(DailyLookup::failed());
        co_return;
    }
    // A readable 201 with an empty data field is the server's way of saying that nothing is
    // stored. It is tested before decoding so that it cannot be mistaken for damaged data.
    if (envelope->data.empty()) {
        report(DailyLookup::none());
        co_return;
    }
    auto text = EncodeData::DecodeBase64(envelope->data);
    if (!text) {
        report(DailyLookup::failed());
        co_return;
    }
    sb::Log::info("LOADED DECODE DAILY = " + recordSummary(*text));
    auto record = fromJson<DailyTask::MissionDetail>(*text, "MissionDetail");
    if (!record) {
        report(DailyLookup::failed());
        co_return;
    }
    // Reached only when envelope, Base64 and inner JSON were all readable. The record is passed on
    // as loaded, with no wait or recount.
    report(DailyLookup::found(std::move(*record)));
}

}  // namespace game
