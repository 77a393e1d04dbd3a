// The shipped language files: each parses as the texts record with one entry per
// character, power-up and gadget, in enumeration order, and no text left empty.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/data/DatabaseDetailInformation.h"
#include "game/data/GameEnums.h"
#include "game/data/JsonFields.h"

namespace {

// A file that can't be opened comes back as an empty string, not as an error, so callers have to
// check for empty text themselves.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LanguageFile : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageFile, HoldsEveryItemInOrderWithTexts) {
    const std::string path = std::string(SUNBUN_CONTENT_DIR) + "/Localization/" + GetParam();
    const std::string text = readFile(path);
    // This catches a missing or misnamed file, and it must come before the parse so that the
    // failure shows the path.
    ASSERT_FALSE(text.empty()) << path;
    auto db = game::fromJson<game::DatabaseDetailInformation>(text, GetParam());
    ASSERT_TRUE(db) << db.error().message;
    ASSERT_EQ(db->databaseKarakter.size(), 6u);
    ASSERT_EQ(db->databasePowerupCard.size(), 10u);
    ASSERT_EQ(db->databaseTools.size(), 26u);
    const char* characters[] = {"TAKUMO", "KORUMA", "MERISA", "BRONTO", "FIZZEL", "PIRIKA"};
    // Indexing up to 5 is in range because the size of 6 was asserted first. The names are
    // compared by position, so two swapped characters fail twice.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(db->databaseKarakter[i].Name, characters[i]);
    for (size_t i = 0; i < db->databasePowerupCard.size(); ++i) {
        const auto& p = db->databasePowerupCard[i];
        EXPECT_FALSE(p.Name.empty() || p.Normal_Desc.empty() || p.Special_Desc.empty()) << "power-up " << i;
    }
    for (size_t i = 0; i < db->databaseTools.size(); ++i) {
        const auto& t = db->databaseTools[i];
        // Entry 0 must carry ToolId 1 and entry 25 ToolId 26.
        EXPECT_EQ(t.ToolId, static_cast<int>(i + 1)) << "entry gadget id - 1 describes that gadget";
        EXPECT_FALSE(t.Name.empty() || t.Code_id.empty() || t.Normal_Desc.empty() || t.Special_Desc.empty())
            << "gadget " << i + 1;
    }
}

// A language file is checked only if it is named here.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageFile, ::testing::Values("LANG_ID.txt", "LANG_EN.txt", "LANG_MALAY.txt"));

}  // namespace
