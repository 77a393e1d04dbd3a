// The JSON text forms of the game's records, as they arrive from the server and the
// stored settings. The first byte picks the record; the rest is its text. A text that
// reads must write back a text that reads again to the same text: reading may drop
// unknown keys and fill defaults, but never produce a record it cannot write.

#include "tests/fuzz/FuzzCheck.h"

#include "game/data/ApiRespons.h"
#include "game/data/CharacterHP.h"
#include "game/data/DailyTask.h"
#include "game/data/DatabaseDetailInformation.h"
#include "game/data/JsonFields.h"
#include "game/data/LoadingDataInfo.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerSelectionDetail.h"
#include "game/data/ResultDataGame.h"
#include "game/data/SunbunItem.h"

namespace {

template <class R>
void readAndWriteBack(std::string_view text) {
    auto first = game::fromJson<R>(text, "fuzzed");
    if (!first) {
        sb::fuzz::check(!first.error().message.empty(), "a refused text has a message");
        return;
    }
    const std::string written = game::toJson(*first);
    auto second = game::fromJson<R>(written, "rewritten");
    sb::fuzz::check(second.ok(), "a record's own text reads back", second ? std::string_view() : second.error().message);
    sb::fuzz::check(game::toJson(*second) == written, "reading a record's own text changes nothing", written);
}

using Reader = void (*)(std::string_view);
constexpr Reader kReaders[] = {
    readAndWriteBack<game::PlayerData>,
    readAndWriteBack<game::PlayerData::Achivement>,
    readAndWriteBack<game::PlayerData::CollectionsData>,
    readAndWriteBack<game::ApiRespons::DefaultParameters>,
    readAndWriteBack<game::ApiRespons::DefaultRespons>,
    readAndWriteBack<game::ApiRespons::SignInUpRespons>,
    readAndWriteBack<game::ApiRespons::LoginParameters>,
    readAndWriteBack<game::ApiRespons::LeaderboardData>,
    readAndWriteBack<game::DailyTask::MissionDetail>,
    readAndWriteBack<game::DailyTask::DailyMission>,
    readAndWriteBack<game::DatabaseDetailInformation>,
    readAndWriteBack<game::DatabaseInformation>,
    readAndWriteBack<game::CharacterHP>,
    readAndWriteBack<game::LoadingDataInfo>,
    readAndWriteBack<game::PlayerSelectionDetail>,
    readAndWriteBack<game::ResultDataGame>,
    readAndWriteBack<game::SunbunItem>,
};

}  // namespace

SB_FUZZ_TARGET {
    if (size == 0) return 0;
    kReaders[data[0] % std::size(kReaders)](sb::fuzz::text(data + 1, size - 1));
    return 0;
}
