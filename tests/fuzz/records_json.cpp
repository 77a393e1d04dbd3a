// The JSON text forms of the game's records, as they arrive from the server and the
// stored settings. The first byte picks the record; the rest is its text. A text that
// reads must write back a text that reads again to the same text: reading may drop
// unknown keys and fill defaults, but never produce a record it cannot write. The
// one-pass reader the server uses must give the same record or the same error as
// the tree reader, for every text that does not nest too deep for the tree.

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
void sameAsTree(std::string_view text, const sb::Result<R>& tree) {
    auto streamed = game::fromJsonStreamed<R>(text, "fuzzed");
    if (game::json_detail::nestingDepth(text) > game::kMaxJsonNesting) {
        sb::fuzz::check(!streamed.ok(), "text nesting too deep is refused");
        return;
    }
    sb::fuzz::check(streamed.ok() == tree.ok(), "both readers take a text or both refuse it",
                    streamed ? std::string_view("the one-pass reader took it") : streamed.error().message);
    if (tree)
        sb::fuzz::check(game::toJson(*streamed) == game::toJson(*tree), "both readers give the same record",
                        game::toJson(*tree));
    else
        sb::fuzz::check(streamed.error().message == tree.error().message, "both readers give the same error",
                        streamed.error().message + "\n" + tree.error().message);
}

template <class R>
void readAndWriteBack(std::string_view text) {
    auto first = game::fromJson<R>(text, "fuzzed");
    sameAsTree<R>(text, first);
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
