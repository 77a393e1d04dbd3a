// The loadout that `sunbun --start-run` hands to the run: what each flag takes, the
// record it becomes (as the menu would store it), and the refusals naming the flag.
#include <gtest/gtest.h>

#include "game/data/JsonFields.h"
#include "game/scenes/GameScenes.h"

namespace {

TEST(RunSceneLoadout, GoodFlagsBecomeTheMenusRecord) {
    struct Case {
        const char *era, *character, *gadgets;
        int area, who;
        std::vector<int> tools;
    };
    // An empty gadget text is a valid choice of none, while "1,26,13" must keep its typed order,
    // since whole vectors are compared. 1 and 26 are the lowest and highest gadget numbers
    // accepted; 0 and 27 are refused below.
    const Case cases[] = {
        {"0", "0", "", 0, 0, {}},
        {"2", "5", "8", 2, 5, {8}},
        {"1", "3", "1,26,13", 1, 3, {1, 26, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.era) + " " + c.character + " " + c.gadgets);
        auto d = game::startRunLoadout(c.era, c.character, c.gadgets);
        // ASSERT ends the test here, because the checks below dereference the result.
        ASSERT_TRUE(d) << d.error().message;
        EXPECT_EQ(d->selectionArea, c.area);
        EXPECT_EQ(d->character_Id, c.who);
        EXPECT_EQ(d->selection_tools, c.tools);
        EXPECT_EQ(d->selectionTools_specials.size(), c.tools.size()) << "the two gadget lists run in parallel";
    }
    // The text the run reads back is the record's own JSON form.
    auto d = game::startRunLoadout("1", "2", "8,3");
    ASSERT_TRUE(d);
    // Compared as exact text, so renaming, adding or reordering a field fails here. The two
    // gadgets 8 and 3 give two false entries in the parallel list.
    EXPECT_EQ(game::toJson(*d), R"({"character_Id":2,"character_Level":0,"selection_tools":[8,3],)"
                                R"("selectionTools_specials":[false,false],"selectionArea":1})");
}

TEST(RunSceneLoadout, BadValuesAreRefusedNamingTheFlag) {
    struct Case {
        const char *era, *character, *gadgets, *says;
    };
    // Era 3 and character 6 sit one past the highest values accepted above, 2 and 5. "1.0" and "1
    // ,2" show that a leading number is not enough: the whole text must fit.
    const Case cases[] = {
        {"3", "0", "", "--era"},          {"-1", "0", "", "--era"},         {"x", "0", "", "--era"},
        {"", "0", "", "--era"},           {"1.0", "0", "", "--era"},        {"0", "6", "", "--character"},
        {"0", "Takumo", "", "--character"}, {"0", "0", "0", "--gadgets"},  {"0", "0", "27", "--gadgets"},
        {"0", "0", "1,,2", "--gadgets"},  {"0", "0", "1,2,", "--gadgets"},  {"0", "0", "4,4", "twice"},
        {"0", "0", "1,2,3,4", "at most three"}, {"0", "0", "1 ,2", "--gadgets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.era) + "|" + c.character + "|" + c.gadgets);
        auto d = game::startRunLoadout(c.era, c.character, c.gadgets);
        ASSERT_FALSE(d);
        // Only a fragment is matched, so the rest of the message may be reworded freely.
        EXPECT_NE(d.error().message.find(c.says), std::string::npos) << d.error().message;
    }
}

}  // namespace
