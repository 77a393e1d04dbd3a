// The card rules on their own: daily scan keys, model keys, the printed numbering,
// and what a day of scans does to the progress record and the day's list. Expected
// values are worked out by hand from the card table (tools/cards/README.md).
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/scan/CardCatalogue.h"
#include "game/scan/CardRules.h"

namespace {

using game::CardType;
using game::ScanVerdict;

// Two cards with the same daily key count as one scan for the day. From 122 on the gadget keys fit
// (id - 118) / 2, so 122 and 123 give 2 and 171 gives 26. Cards 120 and 121 have a key each,
// although both are WarpGate.
TEST(CardRules, DailyKeysOfGadgetAndSideCharacterCards) {
    struct Case {
        int id, key;
    };
    for (const Case c : {Case{120, 0}, Case{121, 1}, Case{122, 2}, Case{123, 2}, Case{124, 3}, Case{125, 3},
                         Case{169, 25}, Case{170, 26}, Case{171, 26}})
        EXPECT_EQ(game::toolsDailyKey(c.id), c.key) << c.id;
    // Side character keys go on from 27, right after the last gadget key 26, so both kinds can
    // share one day's list without clashing. Groups hold four or two cards, so no single division
    // gives the key: 172 and 175 share 27, 176 and 177 share 28. The numbers past 199 give 0,
    // which is also the key of gadget card 120.
    for (const Case c : {Case{172, 27}, Case{175, 27}, Case{176, 28}, Case{177, 28}, Case{178, 29}, Case{181, 29},
                         Case{182, 30}, Case{183, 30}, Case{184, 31}, Case{187, 31}, Case{188, 32}, Case{189, 32},
                         Case{190, 33}, Case{193, 33}, Case{194, 34}, Case{195, 34}, Case{196, 35}, Case{197, 35},
                         Case{198, 36}, Case{199, 36}, Case{200, 0}, Case{250, 0}})
        EXPECT_EQ(game::otherDailyKey(c.id), c.key) << c.id;
}

TEST(CardRules, CardsHaveThePrintedSetsKindNameAndModelKey) {
    struct Case {
        int id;
        CardType kind;
        const char* name;
        const char* model;
    };
    // Most rows sit at the edges of a number range, where an off-by-one would show: characters end
    // at 119, gadgets run from 120 to 171 and side characters from 172 to 199.
    const Case cases[] = {
        {0, CardType::Karakter, "Takumo", "M_TAKUMO"},   {19, CardType::Karakter, "Takumo", "M_TAKUMO"},
        {20, CardType::Karakter, "Koruma", "M_KORUMA"},  {119, CardType::Karakter, "Pirika", "M_PIRIKA"},
        {120, CardType::Tools, "WarpGate", "WarpGate"},  {121, CardType::Tools, "WarpGate", "WarpGate"},
        {122, CardType::Tools, "GrowBeam", "GrowBeam"},  {171, CardType::Tools, "MedPack", "MedPack"},
        {172, CardType::Other, "Lulabel", "M_LULABEL"},  {175, CardType::Other, "Lulabel", "M_LULABEL"},
        {176, CardType::Other, "MamaTakumo", "M_MAMATAKUMO"}, {199, CardType::Other, "Smartello", "M_SMARTELLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(game::cardKindOf(c.id), c.kind);
        EXPECT_EQ(game::cardNameOf(c.id), c.name);
        // The model key of a character or side character is "M_" and the name in capitals; a
        // gadget's key is its name unchanged.
        EXPECT_EQ(game::cardModelKey(c.kind, game::cardNameOf(c.id)), c.model);
    }
    EXPECT_EQ(game::trackableNameOf(7), "card_007");
    EXPECT_EQ(game::cardNameOf(200), "");
    EXPECT_EQ(game::characterCardNames().size(), 6u);
    // Fewer names than daily keys: the gadget keys run from 0 to 26, which is 27 values, because
    // the two WarpGate cards do not share one.
    EXPECT_EQ(game::toolCardNames().size(), 26u);
    EXPECT_EQ(game::otherCardNames().size(), 10u);
}

// One day of scans in order, each with what it must do.
struct Scan {
    int id;
    CardType kind;
    ScanVerdict verdict;
    // Left null, the scan's log output is not checked.
    const char* line = nullptr;  // a log line it must write
};

class CardDay : public ::testing::Test {
protected:
    // The player and the day carry over from scan to scan, and from one call to the next within a
    // test, so the order of the list matters. Without `withDay` the rules get a null day.
    void scanAll(CardType selected, const std::vector<Scan>& scans, bool withDay = true) {
        for (const Scan& s : scans) {
            SCOPED_TRACE(s.id);
            // Cleared before each scan, so that a line written by an earlier one cannot satisfy
            // this one's check.
            log.clear();
            const auto result = game::applyCardRules(player, withDay ? &today : nullptr, selected, s.id, s.kind);
            EXPECT_EQ(result.verdict, s.verdict);
            if (s.line) { EXPECT_TRUE(log.contains(s.line)) << s.line; }
        }
    }
    // Gadget slots count from card 120, so 122 is slot 2. A smaller number would wrap round to a
    // huge index.
    int gadget(int id) const { return player.Collections->Tools[static_cast<size_t>(id - 120)]; }
    int scannedOf(int character) const { return (*player.UserCharacter)[static_cast<size_t>(character)].TotalScanned; }

    sb::LogCapture log;
    game::PlayerData player;
    game::DailyTask::MissionDetail today;
};

TEST_F(CardDay, GadgetCardsCountOncePerDayByKey) {
    player.Collections->Tools[130 - 120] = 1;  // card 130 collected on an earlier day
    scanAll(CardType::Tools, {
                                 {120, CardType::Tools, ScanVerdict::NewCard},
                                 {121, CardType::Tools, ScanVerdict::NewCard},  // key 1, not 120's key 0
                                 {122, CardType::Tools, ScanVerdict::NewCard},
                                 {123, CardType::Tools, ScanVerdict::ScannedToday,
                                  "TOOLS ID 2 already scanned! Only 1 tools scan per day"},
                                 {130, CardType::Tools, ScanVerdict::KnownCard},  // collected before: its key still enters
                                 {131, CardType::Tools, ScanVerdict::ScannedToday},
                             });
    EXPECT_EQ(gadget(120) + gadget(121) + gadget(122), 3);
    EXPECT_EQ(gadget(123), 0) << "123 shares 122's key";
    EXPECT_EQ(gadget(131), 0);
    // The list holds keys in scan order. Card 130 brought nothing new but still entered its key 6,
    // and that is why 131, with the same key, was refused. Refused scans add nothing.
    EXPECT_EQ(today.scanDailyToolsnSide, (std::vector<int32_t>{0, 1, 2, 6}));
}

TEST_F(CardDay, SideCharacterCardsCountOncePerDayByKey) {
    scanAll(CardType::Other, {
                                 {172, CardType::Other, ScanVerdict::NewCard},
                                 {172, CardType::Other, ScanVerdict::ScannedToday,
                                  "OTHER ID 27 already scanned! Only 1 OTHERS scan per day"},
                                 {175, CardType::Other, ScanVerdict::ScannedToday},  // same group, same key
                                 {199, CardType::Other, ScanVerdict::NewCard},
                             });
    // Side character slots count from card 172: 175 is slot 3 and 199 is slot 27.
    EXPECT_EQ(player.Collections->Powerup[0], 1);
    EXPECT_EQ(player.Collections->Powerup[3], 0);
    EXPECT_EQ(player.Collections->Powerup[27], 1);
    EXPECT_EQ(today.scanDailyToolsnSide, (std::vector<int32_t>{27, 36}));
}

TEST_F(CardDay, CharacterCardsRaiseTheirCharacterOnceAndHaveNoDailyLimit) {
    scanAll(CardType::Karakter, {
                                    {0, CardType::Karakter, ScanVerdict::NewCard, "UPDATE DATA NEED TO UNLOCK MARKER!"},
                                    {19, CardType::Karakter, ScanVerdict::NewCard},
                                    {20, CardType::Karakter, ScanVerdict::NewCard},
                                    {119, CardType::Karakter, ScanVerdict::NewCard},
                                    {0, CardType::Karakter, ScanVerdict::KnownCard},
                                    {19, CardType::Karakter, ScanVerdict::KnownCard},
                                });
    // Cards 0 and 19 both belong to character 0 and count once each; scanning them again finds
    // their slots set and leaves the total at 2.
    EXPECT_EQ(scannedOf(0), 2);
    EXPECT_EQ(scannedOf(1), 1);
    EXPECT_EQ(scannedOf(5), 1);
    EXPECT_EQ(scannedOf(2) + scannedOf(3) + scannedOf(4), 0);
    EXPECT_EQ(player.Collections->Character[119], 1);
    EXPECT_TRUE(today.scanDailyToolsnSide.empty());
}

TEST_F(CardDay, ACardOfAnotherKindOrOutsideItsKindChangesNothing) {
    scanAll(CardType::Karakter, {
                                    {122, CardType::Tools, ScanVerdict::WrongKind, "NOT TYPE CARD!"},
                                    {150, CardType::Karakter, ScanVerdict::BadNumber},  // a gadget's number as a character card
                                });
    // Both numbers belong to other kinds, 5 to a character and 172 to a side character, so the
    // number is checked even when the kind given matches the selected one.
    scanAll(CardType::Tools, {{5, CardType::Tools, ScanVerdict::BadNumber}, {172, CardType::Tools, ScanVerdict::BadNumber}});
    EXPECT_EQ(gadget(122), 0);
    EXPECT_TRUE(today.scanDailyToolsnSide.empty());
    EXPECT_EQ(scannedOf(0) + scannedOf(1) + scannedOf(2) + scannedOf(3) + scannedOf(4) + scannedOf(5), 0);
}

TEST_F(CardDay, WithoutTheDaysRecordCardsAreCollectedWithoutTheLimit) {
    // Both cards have key 2, so with a day's record the second would be refused.
    scanAll(CardType::Tools, {{122, CardType::Tools, ScanVerdict::NewCard}, {123, CardType::Tools, ScanVerdict::NewCard}},
            /*withDay=*/false);
    EXPECT_EQ(gadget(123), 1);
    EXPECT_TRUE(today.scanDailyToolsnSide.empty());
}

}  // namespace
