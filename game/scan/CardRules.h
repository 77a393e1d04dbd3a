#pragma once
// What scanning one card changes in the progress record and in the day's record:
// a new card is collected (a character card also counts for its character), and
// gadget and side-character cards count once a day through their daily scan keys.
// Pure functions; the scanner (ImageTrackerSample) calls applyCardRules once each
// time a card comes into view and reports a newly collected card to the server.

#include <string>

#include "game/data/DailyTask.h"
#include "game/data/GameEnums.h"
#include "game/data/PlayerData.h"

namespace game {

// The daily scan key of gadget card `id` (120..171): 0 for card 120, else the count
// of even numbers from 120 up to `id`, (id - 120) / 2 + 1, so 121 -> 1, 122 and 123 -> 2.
int toolsDailyKey(int id);
// The daily scan key of side-character card `id` (172..199): 27 .. 36 by its group
// of cards; 0 for 200 and above.
int otherDailyKey(int id);

// The content key of a card's model: "M_" and the name in capitals for character and
// side-character cards, the name unchanged for gadget cards.
std::string cardModelKey(CardType kind, const std::string& nameData);

enum class ScanVerdict {
    WrongKind,      // not the kind being scanned: "NOT TYPE CARD!", nothing changes
    ScannedToday,   // its daily key is already in today's list: not collected again
    NewCard,        // collected now: report it to the server
    KnownCard,      // collected before: nothing to report, no notification
    BadNumber,      // the number is outside its kind's cards: logged, nothing changes
};

struct CardRulesResult {
    ScanVerdict verdict = ScanVerdict::KnownCard;
    int dailyKey = -1;  // gadget and side-character cards; -1 for character cards
};

// Applies the rules of the scanned card (`id`, `kind`) while cards of `selected` are
// scanned, changing `player` and `today` in place and logging the fixed lines.
// `today` is null when the day's record could not be loaded: the daily limit is then
// neither checked nor recorded (logged), and the card is collected all the same.
CardRulesResult applyCardRules(PlayerData& player, DailyTask::MissionDetail* today, CardType selected, int id,
                               CardType kind);

}  // namespace game
