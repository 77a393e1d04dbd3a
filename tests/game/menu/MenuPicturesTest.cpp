// The loadout buttons, their info cards and the collection show the build's card
// thumbnails: each hero, friend and gadget the picture of its own card, cropped to
// the art; a card whose thumbnail is missing, or a build without the cards, keeps
// the drawn stand-in (letters, numbered placeholders).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSprite.h"
#include "game/data/GameEnums.h"
#include "tests/game/menu/MenuFixture.h"

namespace menutest {
namespace {

using game::MainMenuManager;

// The picture shown on a choice button's icon, or nullptr when it shows letters.
const sb::UiSprite* picture(const MainMenuManager::ChoiceButton& b) {
    const sb::GameObject* p = b.icon->gameObject().find("Picture");
    return p ? p->getComponent<sb::UiSprite>() : nullptr;
}

class MenuPictures : public MenuFixture {
protected:
    // Thumbnails for only some cards, so both the pictures and the fallbacks show.
    void writeThumbs(std::initializer_list<int> cards) {
        const auto thumbs = root / "cards" / "thumbs";
        std::filesystem::create_directories(thumbs);
        for (int n : cards) {
            char file[32];
            std::snprintf(file, sizeof file, "card_%03d.png", n);
            std::ofstream(thumbs / file) << "png";  // only its presence matters to the menu
        }
        cardsFolder = (root / "cards").string();
    }
    std::string thumb(int n) const {
        char file[32];
        std::snprintf(file, sizeof file, "card_%03d.png", n);
        return (root / "cards" / "thumbs" / file).string();
    }
};

TEST_F(MenuPictures, EachChoiceShowsItsOwnCardsArt) {
    // Heroes: Takumo 0, Koruma 20, Bronto 60 (Merisa's 40 missing). Friends: the
    // first card of Lulabel (172) and MamaTakumo (176, after Lulabel's four).
    // Gadgets: 1 normal 120; 17 normal 152, special 153.
    writeThumbs({0, 5, 20, 60, 120, 152, 153, 172, 176});
    prepareHub = [](game::_Assetbundle& hub) {
        for (auto& t : *hub.playerData.UserTools) t.Unlocked = true;
        (*hub.playerData.UserTools)[16].TypeTool = 1;  // gadget 17 in its special edition
    };
    openMenu();
    ASSERT_NE(menu, nullptr);

    struct Case {
        const char* what;
        const MainMenuManager::ChoiceButton& button;
        int card;  // -1: no thumbnail, letters stay
    };
    const Case cases[] = {
        {"Takumo", menu->characters[0], 0},     {"Koruma", menu->characters[1], 20},
        {"Merisa", menu->characters[2], -1},    {"Bronto (locked)", menu->characters[3], 60},
        {"Lulabel", menu->powerUps[0], 172},    {"MamaTakumo", menu->powerUps[1], 176},
        {"PapaTakumo", menu->powerUps[2], -1},  {"gadget 1", menu->tools[0], 120},
        {"gadget 2", menu->tools[1], -1},       {"gadget 17", menu->tools[16], 152},
    };
    constexpr float s = 160.0f / 504.0f;  // thumbnail pixels per card pixel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sb::UiSprite* art = picture(c.button);
        const sb::GameObject* letter = c.button.icon->gameObject().find("Letter");
        if (c.card < 0) {
            EXPECT_EQ(art, nullptr);
            ASSERT_NE(letter, nullptr);
            EXPECT_FALSE(letter->getComponent<sb::UiLabel>()->text.empty());
            EXPECT_TRUE(c.button.picture.empty());
            continue;
        }
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(letter, nullptr) << "no letters over the picture";
        EXPECT_EQ(art->image, thumb(c.card));
        EXPECT_EQ(c.button.picture, thumb(c.card));
        // A square of the art window (20, 20)-(483, 595): no frame, banner or badge edge.
        const glm::vec4 r = art->imageRect;
        EXPECT_FLOAT_EQ(r.z, r.w);
        EXPECT_GE(r.x, 20 * s - 0.01f);
        EXPECT_GE(r.y, 20 * s - 0.01f);
        EXPECT_LE(r.x + r.z, 484 * s + 0.01f);
        EXPECT_LE(r.y + r.w, 596 * s + 0.01f);
        EXPECT_GT(r.z, 250 * s) << "the subject shows, not a sliver of it";
    }
    EXPECT_EQ(menu->tools[16].specialPicture, thumb(153));
    EXPECT_TRUE(menu->tools[0].specialPicture.empty());  // card 121 has no thumbnail here
    EXPECT_TRUE(menu->characters[3].lockCover->activeSelf()) << "a locked hero stays covered over its picture";

    // The info card shows the card of the edition the player holds.
    menu->ChangePanelMainMenu(3);
    settle();
    const sb::UiSprite& info = *menu->toolsUiSelection.icon;
    click("Loadout/Gadgets/Grid/Gadget17");
    EXPECT_EQ(info.image, thumb(153));
    EXPECT_EQ(info.imageRect, picture(menu->tools[16])->imageRect);
    click("Loadout/Gadgets/Grid/Gadget1");
    EXPECT_EQ(info.image, thumb(120));
    click("Loadout/Gadgets/Grid/Gadget2");  // no picture: the last one is not left standing for it
    EXPECT_TRUE(info.image.empty());

    // The collection: whole thumbnails, numbered placeholders where one is missing.
    EXPECT_EQ(menu->characterSprites[0]->image, thumb(0));
    EXPECT_EQ(menu->characterSprites[5]->image, thumb(5));
    EXPECT_TRUE(menu->characterSprites[1]->image.empty());
    EXPECT_NE(menu->characterSprites[1]->gameObject().find("Badge"), nullptr);
    EXPECT_EQ(menu->toolsSprites[33]->image, thumb(153));
}

TEST_F(MenuPictures, WithoutTheCardsFolderEveryChoiceKeepsItsLetters) {
    cardsFolder = (root / "no-cards").string();
    openMenu();
    ASSERT_NE(menu, nullptr);
    for (const auto* list : {&menu->characters, &menu->powerUps, &menu->tools})
        for (const auto& b : *list) {
            SCOPED_TRACE(b.button->gameObject().name());
            EXPECT_EQ(picture(b), nullptr);
            EXPECT_NE(b.icon->gameObject().find("Letter"), nullptr);
        }
    for (const auto& card : menu->characterSprites) EXPECT_TRUE(card->image.empty());
    EXPECT_NE(menu->powerupSprites[0]->gameObject().find("Badge"), nullptr);
}

}  // namespace
}  // namespace menutest
