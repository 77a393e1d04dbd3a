/*
 * Builds the main menu's whole screen tree in code and fills the MainMenuManager's references to
 * it. buildMainMenuPanels makes the canvas and two overlays, then calls one builder per panel; a
 * builder creates its boxes, stores what the manager later reads, and leaves its panel hidden, so
 * nothing shows until the manager picks a panel. Buttons reach the manager by operation name and
 * number, so these strings must match the names in MainMenuManager::describe. Child order, child
 * names such as "Label", and the order of push_back calls are part of the contract too. The
 * builders append to the manager's vectors, so a second build on the same manager would double the
 * entries.
 */
#include "game/menu/MainMenuPanels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiScrollView.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiToggle.h"
#include "game/data/GameEnums.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/Tabs.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/ToolNames.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;

// Bright, friendly colours; the creatures' own colours match their run models.
constexpr glm::vec4 kCream{1.0f, 0.97f, 0.88f, 1};
constexpr glm::vec4 kTile{1.0f, 1.0f, 1.0f, 1};
constexpr glm::vec4 kInk{0.13f, 0.17f, 0.36f, 1};
constexpr glm::vec4 kGold{1.0f, 0.80f, 0.10f, 1};
constexpr glm::vec4 kSpecialInk{0.86f, 0.36f, 0.02f, 1};
constexpr glm::vec4 kTick{0.24f, 0.72f, 0.29f, 1};
// Translucent, so a locked tile still shows dimly through its cover; the same colour draws the
// opening in the padlock's shackle.
constexpr glm::vec4 kLockCover{0.35f, 0.37f, 0.42f, 0.78f};
constexpr glm::vec4 kLockBody{0.97f, 0.97f, 1.0f, 1};
constexpr glm::vec4 kTitleBar{1.0f, 0.55f, 0.08f, 1};
// Indexed by character number. cardColour also indexes it with a card number divided by
// kCardsPerCharacter, so the order must follow the order of the hero cards.
constexpr glm::vec4 kCharacterColours[kCharacterCount] = {
    {1.0f, 0.62f, 0.20f, 1}, {0.55f, 0.40f, 0.85f, 1}, {0.95f, 0.40f, 0.62f, 1},
    {0.35f, 0.72f, 0.35f, 1}, {0.20f, 0.70f, 0.90f, 1}, {0.96f, 0.80f, 0.20f, 1}};
constexpr glm::vec4 kFriendColour{0.36f, 0.76f, 0.46f, 1};
constexpr glm::vec4 kGadgetColour{0.22f, 0.56f, 0.92f, 1};
constexpr glm::vec4 kSpecialGadgetColour{0.98f, 0.76f, 0.16f, 1};
constexpr glm::vec4 kEraColours[kAreaCount] = {{0.86f, 0.58f, 0.28f, 1}, {0.42f, 0.44f, 0.92f, 1},
                                               {0.30f, 0.74f, 0.56f, 1}};
constexpr const char* kEraNames[kAreaCount] = {"Prehistoric Era", "Future Era", "Now Era"};


// Fits a label and hands the node back, so the call can wrap a creation chain. The node must carry
// a UiLabel with its final text and width already set, because the fit is made once, here.
UiNode fitted(const UiNode& label, int size) {
    fitLabel(*label.get<sb::UiLabel>(), size);
    return label;
}

// A square of a card picture (centre and side in card pixels) in thumbnail pixels.
constexpr glm::vec4 thumbSquare(float centreX, float centreY, float side) {
    // Thumbnails are the cards scaled by 160 / 504, about 0.317, and 224 / 704 is nearly the same,
    // so one factor serves both axes. The result is left, top, width, height: kCreatureSquare
    // starts at card pixel (66.5, 145) with side 370, which gives about (21.1, 46.0) and side
    // 117.5.
    constexpr float s = 160.0f / 504.0f;
    return {(centreX - side / 2) * s, (centreY - side / 2) * s, side * s, side * s};
}

// The build's card thumbnails (thumbs/card_NNN.png, 160 x 224): the collection
// shows them whole, and the loadout buttons show the art window of the card that
// stands for each hero, friend and gadget, so a child who cannot read yet picks by
// picture. Without the folder every place keeps its drawn stand-in.
class CardPictures {
public:
    // An empty m_thumbs is the one sign for "no pictures": it stays empty for an empty folder name
    // and is cleared again when there is no "thumbs" directory. The error_code overload keeps a
    // missing or unreadable folder from throwing while the menu is built.
    explicit CardPictures(const std::string& cardsFolder) {
        if (cardsFolder.empty()) return;
        m_thumbs = std::filesystem::path(cardsFolder) / "thumbs";
        std::error_code ec;
        if (!std::filesystem::is_directory(m_thumbs, ec)) m_thumbs.clear();
    }
    // Card n's thumbnail file; empty when there is none.
    std::string thumbnail(int n) const {
        // Numbers outside the card range give an empty path, as a missing file does, so callers
        // only test for empty. Card 7 becomes "card_007.png". The file is checked for each card,
        // so a single missing picture falls back alone and the others still show.
        if (m_thumbs.empty() || n < 0 || n >= kCardCount) return {};
        char file[32];
        std::snprintf(file, sizeof file, "card_%03d.png", n);
        const std::filesystem::path picture = m_thumbs / file;
        std::error_code ec;
        return std::filesystem::is_regular_file(picture, ec) ? picture.string() : std::string{};
    }

    // The squares of a thumbnail a round icon shows: around the creature (heroes,
    // friends) or the gadget on its medallion, as the card art places them, so the
    // subject fills the icon and the number badge and kind symbol in the art
    // window's top corners fall outside the circle. (A card is 504 x 704 with the
    // art window (20, 20)-(483, 595); thumbnails are the same at 160 x 224.)
    static constexpr glm::vec4 kCreatureSquare = thumbSquare(251.5f, 330, 370);
    static constexpr glm::vec4 kGadgetSquare = thumbSquare(251.5f, 315, 310);

private:
    std::filesystem::path m_thumbs;
};

// The first card of each friend (ListPowerupEnum 1..10): they have 4 or 2 cards each,
// numbered on from kFirstOtherCard in order.
int firstFriendCard(int powerup) {
    // The parameter counts from 0 here, as the loop in powerupPanel does. Friend 0 starts at
    // kFirstOtherCard; friend 2 starts 4 + 2 = 6 cards later. The counts add up to 28, and the
    // loop's second bound stops a too large number from reading past the table.
    constexpr int kCards[kPowerupCount] = {4, 2, 4, 2, 4, 2, 4, 2, 2, 2};
    int n = kFirstOtherCard;
    for (int p = 0; p < powerup && p < kPowerupCount; ++p) n += kCards[p];
    return n;
}

// A rounded tile with a UiButton, no text of its own.
UiNode tileButton(const UiNode& parent, std::string name, glm::vec2 size, sb::UiPlace place, glm::vec4 colour) {
    // The corner radius is 22% of the shorter side, so wide and square tiles look alike: 170 x 180
    // gets 37.4. The click is left unbound; the caller adds it.
    UiNode b = parent.box(std::move(name), size, colour, place, std::min(size.x, size.y) * 0.22f);
    b.object()->addComponent<sb::UiButton>();
    return b;
}

// A kit button with its text fitted to it.
UiNode textButton(const UiNode& parent, std::string name, std::string text, glm::vec2 size, sb::UiPlace place,
                  UiTone tone) {
    // Corners of half the height turn the button into a pill. The text is fitted after the resize,
    // at 40 at most; a caller that wants larger letters has to fit the label again, as
    // bigPlayButton does.
    UiNode b = parent.button(std::move(name), std::move(text), place, tone).resize(size).corners(size.y / 2);
    fitLabel(*b.get<sb::UiButton>()->gameObject().find("Label")->getComponent<sb::UiLabel>(), 40);
    return b;
}

// The captions of a grid of choice buttons at one size, the smallest any of them needed.
void sameCaptionSize(const std::vector<MainMenuManager::ChoiceButton>& buttons) {
    // Run it after the whole grid is built and its captions are fitted. Sizes only go down here,
    // so a caption that fitted its width still fits; 1000 is just a start above the real sizes,
    // and an empty list changes nothing.
    std::vector<sb::UiLabel*> captions;
    for (const auto& b : buttons)
        if (sb::GameObject* l = b.button->gameObject().find("Label")) captions.push_back(l->getComponent<sb::UiLabel>());
    int size = 1000;
    for (auto* l : captions) size = std::min(size, l->fontSize);
    for (auto* l : captions) l->fontSize = size;
}

// The buttons of a row speak with one voice: every text at the size of the smallest.
void sameTextSize(const UiNode& row) {
    // The same levelling for a row of text buttons, reading whatever labels lie under the row, so
    // it must follow the last button added. Labels fitted at 40, 40 and 34 all end at 34.
    int size = 1000;
    const auto labels = row.object()->getComponentsInChildren<sb::UiLabel>(true);
    for (auto* l : labels) size = std::min(size, l->fontSize);
    for (auto* l : labels) l->fontSize = size;
}

// A padlock drawn from rounded boxes: the shackle's arch and the body below it.
void padlock(const UiNode& parent, float size) {
    // The measures are shares of size, so one drawing serves small tiles and the larger era lock.
    // At size 90 the shackle is a 50.4 circle hanging from the top and the body is 46.8 high from
    // the bottom, so they overlap by 7.2 and no gap shows. The hole ends at 42.3, just above the
    // body's top edge at 43.2.
    UiNode lock = parent.box("Padlock", {size, size}, glm::vec4(0), {});
    noTouch(lock);
    noTouch(lock.box("Shackle", {size * 0.56f, size * 0.56f}, kLockBody, {UiAnchor::Top, {0, 0}}, size * 0.28f));
    noTouch(lock.box("Hole", {size * 0.30f, size * 0.34f}, kLockCover, {UiAnchor::Top, {0, size * 0.13f}},
                     size * 0.15f));
    UiNode body = lock.box("Body", {size * 0.8f, size * 0.52f}, kLockBody, {UiAnchor::Bottom, {0, 0}}, size * 0.1f);
    noTouch(body);
    noTouch(body.box("Keyhole", {size * 0.12f, size * 0.2f}, kInk, {}, size * 0.06f));
}

// A white tick drawn from two rounded bars, for a badge of the given size.
void tickMark(const UiNode& badge, float size) {
    // Offsets are from the badge's centre with y upwards. The short bar falls to the right at -45
    // degrees and the long one rises at 50; both lower ends lie about 0.18 to 0.19 of the size
    // below the centre, where they cross and form the tick's corner. Changing one length or angle
    // means moving that bar's centre as well.
    const float t = size * 0.14f;
    UiNode shortBar = badge.box("TickShort", {size * 0.34f, t}, glm::vec4(1), {UiAnchor::Center, {-size * 0.14f, -size * 0.06f}}, t / 2);
    noTouch(shortBar);
    shortBar.object()->transform().setLocalEulerAngles({0, 0, -45});
    UiNode longBar = badge.box("TickLong", {size * 0.56f, t}, glm::vec4(1), {UiAnchor::Center, {size * 0.08f, size * 0.02f}}, t / 2);
    noTouch(longBar);
    longBar.object()->transform().setLocalEulerAngles({0, 0, 50});
}

// A gold frame of four bars around a rectangle, with a tick badge at its top-right corner.
UiNode goldFrame(const UiNode& parent, std::string name, glm::vec2 size, float thickness) {
    // The box itself is fully transparent, so what it surrounds stays visible, and the bars lie
    // inside its edges. The frame comes back showing; both callers hide it until something is
    // chosen.
    UiNode frame = parent.box(std::move(name), size, glm::vec4(0), {});
    noTouch(frame);
    const glm::vec2 across{size.x, thickness}, down{thickness, size.y};
    noTouch(frame.box("Top", across, kGold, {UiAnchor::Top, {0, 0}}, thickness / 2));
    noTouch(frame.box("Bottom", across, kGold, {UiAnchor::Bottom, {0, 0}}, thickness / 2));
    noTouch(frame.box("Left", down, kGold, {UiAnchor::Left, {0, 0}}, thickness / 2));
    noTouch(frame.box("Right", down, kGold, {UiAnchor::Right, {0, 0}}, thickness / 2));
    // Three times the bar thickness, but at least 36 so the tick stays readable: a thickness of 7
    // would give 21 and is raised to 36. The negative offset pushes a third of the badge, 12
    // units, out over the corner.
    const float badge = std::max(36.0f, thickness * 3);
    UiNode tick = frame.box("Tick", {badge, badge}, kTick, {UiAnchor::TopRight, {-badge / 3, -badge / 3}}, badge / 2);
    noTouch(tick);
    tickMark(tick, badge);
    return frame;
}

// A choice button of a loadout panel; children in the order the menu reads them:
// 0 caption, 1 selection mark (gold frame), 2 icon, 3 lock cover.
MainMenuManager::ChoiceButton choiceButton(const UiNode& parent, std::string name, glm::vec2 size,
                                           glm::vec4 iconColour, const std::string& iconText,
                                           const std::string& caption, bool withToggle, std::string picture,
                                           glm::vec4 pictureRect) {
    // Keep the order of creation: label, mark, icon, cover become children 0 to 3. The tile has no
    // place of its own here, so the caller positions it in its grid afterwards.
    UiNode b = tileButton(parent, std::move(name), size, {}, kTile);
    // The caption takes the bottom 24% and the icon what is left, limited by width. A 170 x 180
    // hero tile gets a caption band of 43.2, a wanted font size of 34 and an icon of 112.2; a 112
    // x 112 gadget tile gets 26.88, 21 and 73.12, there limited by the height.
    const float captionHeight = size.y * 0.24f;
    UiNode label = b.label("Label", caption, UiText::Small, {UiAnchor::Bottom, {0, 4}}, size.x - 10);
    label.colour(kInk);
    const int wanted = static_cast<int>(captionHeight * 0.8f);
    fitted(label, wanted);
    const float iconSize = std::min(size.x * 0.66f, size.y - captionHeight - 12);
    // A long name of two words reads better on two lines, in the room under the icon,
    // than in tiny letters on one.
    auto& text = *label.get<sb::UiLabel>();
    // Two lines are tried only when one line had to shrink below three quarters of the wanted
    // size, in whole numbers: wanted 30 gives 22, so a caption at 21 is tried and one at 22 is
    // left. The one-line size and height are kept to restore them if the attempt is no better.
    if (text.fontSize < wanted * 3 / 4 && caption.find(' ') != std::string::npos) {
        const int oneLine = text.fontSize;
        const float oneLineHeight = text.height;
        // What is left under the icon, with 8 units spare. Two lines need 2.6 times the font size,
        // so a 124 x 160 friend tile has 62.2 units and room for size 23. A gadget tile has 22.9,
        // which allows only 8; that is never above the one-line size, so gadget captions stay on
        // one line.
        const float room = size.y - (8 + iconSize) - 8;
        // Half the length, rounded up, as the line limit splits a two-word name at its space:
        // "Warp Gate" has 9 letters, the limit is 5, and both words together exceed it.
        text.text = wrapText(caption, (caption.size() + 1) / 2);
        // fitLabel only ever raises the height, so the one-line value is cleared first to let the
        // new height follow from the new size and line count.
        text.height = 0;
        fitLabel(text, std::min(wanted, static_cast<int>(room / 2.6f)));
        if (text.fontSize <= oneLine) {  // no room for two lines worth having
            text.text = caption;
            text.fontSize = oneLine;
            text.height = oneLineHeight;
        }
        label.get<sb::UiLayout>()->apply();  // its foot back 4 units above the tile's
    }
    const sb::UiPlace iconPlace{UiAnchor::Top, {0, 8}};
    UiNode mark = goldFrame(b, "Mark", {size.x, size.y}, 7);
    mark.hide();
    UiNode icon = b.box("Icon", {iconSize, iconSize}, iconColour, iconPlace, iconSize / 2);
    noTouch(icon);
    // With a picture, the icon box stays behind it and its colour shows as the ring: 5.6 units on
    // a 112.2 icon, and at least 3 on small ones. The picture's radius is again half its side, so
    // it stays a circle. Without a picture the initials stand on the plain coloured disc.
    if (!picture.empty()) {
        // The card's art in a ring of the kind's colour, so the picture stands out on the white tile.
        const float ring = std::max(3.0f, iconSize * 0.05f);
        UiNode art = icon.box("Picture", {iconSize - 2 * ring, iconSize - 2 * ring}, glm::vec4(1), {},
                              iconSize / 2 - ring);
        noTouch(art);
        art.get<sb::UiSprite>()->image = picture;
        art.get<sb::UiSprite>()->imageRect = pictureRect;
    } else {
        fitted(icon.label("Letter", iconText, UiText::Heading, {}, iconSize * 0.9f).colour(glm::vec4(1)),
               static_cast<int>(iconSize * 0.5f));
    }
    // The cover has the tile's size and corner radius so no edge sticks out. It is left showing,
    // unlike the mark, so a button looks locked until the manager uncovers it.
    UiNode cover = b.box("Lock", size, kLockCover, {}, std::min(size.x, size.y) * 0.22f);
    noTouch(cover);
    padlock(cover, std::min(size.x, size.y) * 0.42f);

    MainMenuManager::ChoiceButton out;
    // Kept beside the sprite because the info card shows the same picture. specialPicture stays
    // empty here; gadgetPanel fills it, since gadgets have two editions.
    out.picture = picture;
    out.button = b.get<sb::UiButton>();
    out.mark = mark.object();
    out.icon = icon.get<sb::UiSprite>();
    out.lockCover = cover.object();
    // Asked for by the hero buttons only. The toggle's checkmark is the same object as the mark,
    // so the gold frame has two handles and toggling the button switches what the manager also
    // reaches through mark.
    if (withToggle) {
        auto* toggle = b.object()->addComponent<sb::UiToggle>();
        toggle->group = 1;
        toggle->checkmark = mark.object();
        out.toggle = toggle;
    }
    return out;
}

// The panel title on an orange pill at the top, and the back button beside it.
void titleBar(const UiNode& panel, const std::string& text, sb::GameObject& menu) {
    // Shared by the choice, settings, collection and leaderboard panels, so their BACK buttons all
    // call the same operation, which takes no number. The title is fitted to 600 of the pill's 640
    // units, which keeps long titles off the round ends.
    UiNode bar = panel.box("Title", {640, 92}, kTitleBar, {UiAnchor::Top, {0, 14}}, 46);
    noTouch(bar);
    fitted(bar.label("Label", text, UiText::Heading, {}, 600), 48);
    textButton(panel, "Back", "BACK", {190, 92}, {UiAnchor::TopLeft, {24, 14}}, UiTone::Danger)
        .onClick(menu, "kembalikeKamar");
}

// An info card (a power-up's or gadget's): name, icon, description, "SPECIAL" badge;
// it slides in from the left the first time something is touched.
MainMenuManager::InfoGroup infoCard(const UiNode& panel, const char* nameObject, glm::vec2 slot,
                                    glm::vec4 pictureRect) {
    // A point without size that carries the card. The manager's slide uses fixed local x values,
    // -700 to -200, and the slot shifts them per panel without touching those constants. With the
    // slot at -220 the 360 wide card rests from -600 to -240 and starts with its right edge at
    // -740, beyond the panel's left edge at -640.
    UiNode anchor = panel.box("InfoSlot", {0, 0}, glm::vec4(0), {UiAnchor::Center, slot});
    noTouch(anchor);
    UiNode card = anchor.panel("Info", {360, 440}, {}, 2);
    card.object()->transform().setLocalPosition({MainMenuManager::kInfoShownX, 0, 0});
    UiNode name = card.label(nameObject, "", UiText::Heading, {UiAnchor::Top, {0, 20}}, 320);
    UiNode icon = card.box("Icon", {140, 140}, kGadgetColour, {UiAnchor::Top, {0, 90}}, 70);
    noTouch(icon);
    icon.get<sb::UiSprite>()->imageRect = pictureRect;  // for the card picture the menu puts there
    UiNode description = card.label("Description", "", UiText::Body, {UiAnchor::Top, {0, 256}}, 320);
    // The text is empty at this point, so there is nothing to fit and the size is set directly.
    description.get<sb::UiLabel>()->fontSize = 24;
    UiNode special = card.box("SpecialInfo", {150, 44}, kGold, {UiAnchor::TopRight, {8, 196}}, 22);
    noTouch(special);
    special.object()->transform().setLocalEulerAngles({0, 0, -12});
    fitted(special.label("Label", "SPECIAL", UiText::Heading, {}, 130).colour(kInk), 28);
    special.hide();
    card.hide();

    MainMenuManager::InfoGroup group;
    group.panel = card.object();
    group.name = name.get<sb::UiLabel>();
    group.description = description.get<sb::UiLabel>();
    group.icon = icon.get<sb::UiSprite>();
    group.iconColour = kGadgetColour;
    group.SpecialInfo = special.object();
    // Only the name is listed, so the edition's colour falls on the name and the description keeps
    // its own.
    group.FontsChange = {name.get<sb::UiLabel>()};
    return group;
}

// A UiGrid under a scroll view of the given size; returns {view, grid}.
std::pair<UiNode, UiNode> scrollGrid(const UiNode& parent, std::string name, glm::vec2 size, sb::UiPlace place,
                                     glm::vec2 cell, int perLine) {
    // The view is the window and "Content" is the part that carries the cells. The box built for
    // it has no size: its position alone matters, as the centre of the first cell.
    UiNode view = parent.box(std::move(name), size, glm::vec4(1, 1, 1, 0.35f), place, 24);
    view.object()->addComponent<sb::UiScrollView>()->movement = sb::UiScrollMovement::Vertical;
    UiNode content = view.box("Content", {0, 0}, glm::vec4(0), {});
    noTouch(content);
    // Moves the origin to the top-left cell's centre with a margin of 10. For the card view, 1160
    // x 440 with cells of 104 x 140, that is (-518, 140). Eleven columns then take 1144 units plus
    // the margin, 1154 of 1160, so a wider cell means fewer columns.
    content.object()->transform().setLocalPosition(
        {-size.x / 2 + cell.x / 2 + 10, size.y / 2 - cell.y / 2 - 10, 0});
    auto* grid = content.object()->addComponent<sb::UiGrid>();
    grid->cellWidth = cell.x;
    grid->cellHeight = cell.y;
    grid->maxPerLine = perLine;
    return {view, content};
}

// The tests rely on the number ranges following each other: heroes, gadgets, then friends. Among
// gadgets an odd number is the special edition; that agrees with gadgetPanel, which takes the
// special card one after the normal one, as long as kFirstGadgetCard is even.
glm::vec4 cardColour(int n) {
    if (n < kFirstGadgetCard) return kCharacterColours[n / kCardsPerCharacter];
    if (n < kFirstOtherCard) return (n % 2) ? kSpecialGadgetColour : kGadgetColour;
    return kFriendColour;
}

// Makes one cell of the collection and returns its sprite, which the caller stores so the manager
// can change its look later. With a picture the colour is set to white so the kind's colour does
// not tint it; without one the coloured cell stays and carries the card number, such as "007", on
// a badge.
sb::UiSprite* cardCell(const UiNode& grid, int n, const CardPictures& pictures) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    UiNode cell = grid.box("Card" + std::string(number), {92, 128}, cardColour(n), {}, 12);
    noTouch(cell);
    auto* sprite = cell.get<sb::UiSprite>();
    if (std::string picture = pictures.thumbnail(n); !picture.empty()) {
        sprite->image = std::move(picture);
        sprite->color = glm::vec4(1);
    } else {
        UiNode badge = cell.box("Badge", {70, 44}, kCream, {UiAnchor::Top, {0, 10}}, 22);
        noTouch(badge);
        fitted(badge.label("Number", number, UiText::Body, {}, 66).colour(kInk), 30);
    }
    return sprite;
}

// Changes a to z only. Bytes of accented UTF-8 letters fall outside that range and pass through
// untouched, so such a name is not broken.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Two letters that stand for a name on its icon ("Warp Gate" -> "WG").
std::string initials(const std::string& name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        if (c == ' ') {
            start = true;
        } else if (start) {
            out += c;
            start = false;
        }
        if (out.size() == 2) break;
    }
    // A single word gives only one initial, so its first two letters are used instead: "Bomb"
    // becomes "BO". A one-letter name stays one letter, and an empty one gives an empty text.
    if (out.size() < 2 && name.size() >= 2) out = name.substr(0, 2);
    return upper(out);
}

// --- the panels ---

// The game's name in sun yellow over a navy shadow, as on the start-up screen.
void gameTitle(const UiNode& home) {
    // The shadow comes first and lies 5 units left of and 5 below the gold title. Text, width and
    // size must stay equal in both lines, or the shadow no longer follows the letters.
    fitted(home.label("TitleShadow", "SUNBUN", UiText::Title, {UiAnchor::Top, {-5, 35}}, 900).colour(kInk), 120);
    fitted(home.label("Title", "SUNBUN", UiText::Title, {UiAnchor::Top, {0, 30}}, 900).colour(kGold), 120);
}

// The one thing to press on the home screen.
void bigPlayButton(const UiNode& home, sb::GameObject& menu) {
    UiNode play = textButton(home, "Play", "PLAY", {440, 150}, {UiAnchor::Center, {0, 60}}, UiTone::Primary);
    // textButton has already limited the text to 40; this second fit raises the limit to 80 for
    // the large button. fitLabel starts from the size it is given, not from the current one, so it
    // can enlarge too.
    fitLabel(*play.object()->find("Label")->getComponent<sb::UiLabel>(), 80);
    play.onClick(menu, "ChangePanelMainMenu", 1);
}

// Builds both home screens side by side in the tree and leaves both hidden; the manager decides
// which one to show. They share the title, the play button and the scan button, and differ in the
// row: the variant adds the room and the park. Play opens panel 1, the hero choice.
void homeScreens(const UiNode& overlay, sb::GameObject& menu, MainMenuManager& m) {
    // The flat home screen.
    UiNode home = overlay.box("Home", {1280, 720}, glm::vec4(0), {});
    noTouch(home);
    gameTitle(home);
    bigPlayButton(home, menu);
    UiNode row = home.row("Choices", {UiAnchor::Bottom, {0, 150}}, 20);
    // The last member is the number handed to ChangePanelMainMenu. It is mostly a PanelMainMenu
    // value, but 8 has no panel of that enum and opens the daily missions.
    struct Entry {
        const char* name;
        const char* text;
        int panel;
    };
    // Each way out in a colour of its own, deep enough for white text on the blue sky,
    // so a child finds "the pink one" again without reading it.
    const auto paint = [](const UiNode& button, int panel) {
        switch (panel) {
            case 2: button.colour({0.10f, 0.58f, 0.40f, 1}); break;   // friends
            case 5: button.colour({0.16f, 0.34f, 0.80f, 1}); break;   // cards
            case 8: button.colour({0.88f, 0.30f, 0.56f, 1}); break;   // missions
            case 7: button.colour({0.52f, 0.34f, 0.84f, 1}); break;   // scores
            case 4: button.colour({0.33f, 0.40f, 0.56f, 1}); break;   // settings
            default: break;                                           // the room and the park keep their green
        }
    };
    // Five buttons of 210 with gaps of 20 take 1130 of the 1280 units. The variant's six need 198
    // and gaps of 12, which makes 1248, so neither row has room for another button at this size.
    const Entry homeButtons[] = {{"Friends", "FRIENDS", 2}, {"Cards", "CARDS", 5}, {"Missions", "MISSIONS", 8},
                                 {"Scores", "SCORES", 7}, {"Settings", "SETTINGS", 4}};
    for (const Entry& e : homeButtons)
        paint(textButton(row, e.name, e.text, {210, 96}, {}, UiTone::Secondary)
                  .onClick(menu, "ChangePanelMainMenu", e.panel),
              e.panel);
    // Waits for the loop to finish, because each button was fitted on its own and the smallest
    // size is known only now.
    sameTextSize(row);
    // The home screen belongs to no card kind, so the kind is passed along here. The Scan buttons
    // on the other panels use ChangeSceneMarker without a number.
    textButton(home, "Scan", "SCAN CARDS", {300, 96}, {UiAnchor::Bottom, {0, 30}}, UiTone::Positive)
        .onClick(menu, "ChangeSceneMarkerWithId", static_cast<int>(CardType::Karakter));
    home.hide();
    m.p_MainMenu = home.object();

    // The variant home screen: the way into the room and the park.
    UiNode velmo = overlay.box("Velmo", {1280, 720}, glm::vec4(0), {});
    noTouch(velmo);
    gameTitle(velmo);
    bigPlayButton(velmo, menu);
    UiNode places = velmo.row("Places", {UiAnchor::Bottom, {0, 150}}, 12);
    const Entry velmoButtons[] = {{"Room", "MY ROOM", 66}, {"Park", "PARK", 99},      {"Cards", "CARDS", 5},
                                  {"Missions", "MISSIONS", 8}, {"Scores", "SCORES", 7}, {"Settings", "SETTINGS", 4}};
    for (const Entry& e : velmoButtons)
        paint(textButton(places, e.name, e.text, {198, 100}, {},
                         e.panel == 66 || e.panel == 99 ? UiTone::Positive : UiTone::Secondary)
                  .onClick(menu, "ChangePanelMainMenu", e.panel),
              e.panel);
    sameTextSize(places);
    textButton(velmo, "Scan", "SCAN CARDS", {300, 96}, {UiAnchor::Bottom, {0, 30}}, UiTone::Positive)
        .onClick(menu, "ChangeSceneMarkerWithId", static_cast<int>(CardType::Karakter));
    velmo.hide();
    m.p_MainMenu_Velmo = velmo.object();
}

// Fills slot 0 of p_MainGame. A button's index in m.characters, its number in the click and its
// colour are all c, so the loop order must not change. The panel leaves its left side to the
// character camera's picture.
void characterPanel(const UiNode& loadout, sb::GameObject& menu, MainMenuManager& m,
                    const DatabaseDetailInformation& texts, const CardPictures& pictures) {
    UiNode panel = loadout.box("Characters", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "CHOOSE YOUR HERO", menu);
    UiNode grid = panel.panel("Grid", {600, 420}, {UiAnchor::Right, {40, 10}});
    grid.object()->getComponent<sb::UiSprite>()->color = kCream;
    for (int c = 0; c < kCharacterCount; ++c) {
        // The built-in name is the fallback. It is replaced, in capitals, only if the database has
        // an entry at this index and that entry's name is not empty, so a short table or a blank
        // name still gives a readable button.
        std::string name(characterDisplayName(static_cast<ListCharacterEnum>(c)));
        if (const auto* k = c < static_cast<int>(texts.databaseKarakter.size()) ? &texts.databaseKarakter[c] : nullptr;
            k && !k->Name.empty())
            name = upper(k->Name);
        // The picture is the first card of hero c, at c times kCardsPerCharacter. The name's first
        // letter is used on the icon if that thumbnail is missing.
        auto b = choiceButton(grid, "Character" + std::to_string(c), {170, 180}, kCharacterColours[c],
                              name.substr(0, 1), name, true, pictures.thumbnail(c * kCardsPerCharacter),
                              CardPictures::kCreatureSquare);
        // Three columns and two rows around the grid's centre: hero 4 lands at (0, -98). The steps
        // of 190 and 196 leave gaps of 20 and 16 between tiles of 170 x 180.
        b.button->gameObject().transform().setLocalPosition(
            {-190.0f + 190.0f * static_cast<float>(c % 3), c < 3 ? 98.0f : -98.0f, 0});
        b.button->onClick.add(menu, "SelectedCharacter", c);
        m.characters.push_back(b);
    }
    // Beside the hero on show (the character camera draws it left of the centre).
    UiNode info = panel.panel("About", {300, 250}, {UiAnchor::Left, {24, 10}});
    UiNode name = info.label("CharacterName", "", UiText::Heading, {UiAnchor::Top, {0, 20}}, 270);
    // The name is still empty, so the fit simply sets size 48 and makes the label at least 62.4
    // high.
    fitted(name, 48);
    info.label("LevelCaption", "CARDS", UiText::Body, {UiAnchor::Left, {24, 10}}, 130);
    UiNode level = info.label("CharacterLevel", "0", UiText::Heading, {UiAnchor::Right, {24, 10}}, 110);
    UiNode health = info.bar("CharacterHealth", {UiAnchor::Bottom, {0, 30}}, UiTone::Positive).resize({250, 40});
    m.charUiSelection.CharacterName = name.get<sb::UiLabel>();
    m.charUiSelection.CharacterLevel = level.get<sb::UiLabel>();
    m.charUiSelection.CharacterHealth = health.get<sb::UiProgressBar>();
    textButton(panel, "Scan", "SCAN", {200, 96}, {UiAnchor::BottomLeft, {40, 30}}, UiTone::Secondary)
        .onClick(menu, "ChangeSceneMarker");
    // Goes to the gadgets, panel 3. The friends, panel 2, are not on this path: they open from the
    // home screen's FRIENDS button. From the gadgets the way leads on to the era choice and then
    // to the run.
    textButton(panel, "Next", "NEXT", {260, 110}, {UiAnchor::BottomRight, {40, 24}}, UiTone::Positive)
        .onClick(menu, "ChangePanelMainMenu", 3);
    panel.hide();
    m.p_MainGame[0] = panel.object();
}

void powerupPanel(const UiNode& loadout, sb::GameObject& menu, MainMenuManager& m,
                  const DatabaseDetailInformation& texts, const CardPictures& pictures) {
    UiNode panel = loadout.box("Powerups", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "YOUR FRIENDS", menu);
    UiNode grid = panel.panel("Grid", {700, 380}, {UiAnchor::Right, {40, 10}});
    for (int p = 0; p < kPowerupCount; ++p) {
        // Here the fallback depends only on the table's length: an entry that exists is used as it
        // stands, and beyond the end the first missing one would read "Friend 1" for p = 0.
        std::string name = p < static_cast<int>(texts.databasePowerupCard.size())
                               ? texts.databasePowerupCard[static_cast<size_t>(p)].Name
                               : "Friend " + std::to_string(p + 1);
        auto b = choiceButton(grid, "Powerup" + std::to_string(p), {124, 160}, kFriendColour, initials(name), name,
                              false, pictures.thumbnail(firstFriendCard(p)), CardPictures::kCreatureSquare);
        // Five columns and two rows: friend 7 lands at (0, -86). With tiles of 124 x 160 the gaps
        // are 10 across and 12 down.
        b.button->gameObject().transform().setLocalPosition(
            {-268.0f + 134.0f * static_cast<float>(p % 5), p < 5 ? 86.0f : -86.0f, 0});
        b.button->onClick.add(menu, "SelectedPowerup", p);
        m.powerUps.push_back(b);
    }
    // After the loop, since names may have been fitted on one or two lines at different sizes.
    sameCaptionSize(m.powerUps);
    m.powerupUiSelection = infoCard(panel, "PowerupName", {-220, 0}, CardPictures::kCreatureSquare);
    textButton(panel, "Scan", "SCAN", {200, 96}, {UiAnchor::BottomRight, {320, 30}}, UiTone::Secondary)
        .onClick(menu, "ChangeSceneMarker");
    textButton(panel, "Next", "NEXT", {260, 110}, {UiAnchor::BottomRight, {40, 24}}, UiTone::Positive)
        .onClick(menu, "ChangePanelMainMenu", 3);
    panel.hide();
    m.p_MainGame[1] = panel.object();
}

// Fills slot 2 of p_MainGame. Two countings meet here: g runs from 1 and is the gadget id sent
// with the click, while i = g - 1 indexes the texts, the place in the grid and m.tools.
void gadgetPanel(const UiNode& loadout, sb::GameObject& menu, MainMenuManager& m,
                 const DatabaseDetailInformation& texts, const CardPictures& pictures) {
    UiNode panel = loadout.box("Gadgets", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "PICK 3 GADGETS", menu);
    UiNode grid = panel.panel("Grid", {844, 500}, {UiAnchor::Right, {16, 0}});
    for (int g = 1; g <= kGadgetCount; ++g) {
        const size_t i = static_cast<size_t>(g - 1);
        std::string name = i < texts.databaseTools.size() ? texts.databaseTools[i].Name
                                                           : toolName(static_cast<ListToolsEnum>(g));
        // Each gadget owns two neighbouring cards, normal then special. Gadget 3 has
        // kFirstGadgetCard + 4 and + 5. The button shows the normal one, and the special one is
        // only remembered, in the next statement.
        auto b = choiceButton(grid, "Gadget" + std::to_string(g), {112, 112}, kGadgetColour, initials(name), name,
                              false, pictures.thumbnail(kFirstGadgetCard + 2 * (g - 1)), CardPictures::kGadgetSquare);
        b.specialPicture = pictures.thumbnail(kFirstGadgetCard + 2 * (g - 1) + 1);
        const int col = static_cast<int>(i % 7), line = static_cast<int>(i / 7);
        b.button->gameObject().transform().setLocalPosition(
            {-354.0f + 118.0f * static_cast<float>(col), 180.0f - 120.0f * static_cast<float>(line), 0});
        // The name "SelectedTools" is registered for SelectedToolsById, the form that takes just
        // the id.
        b.button->onClick.add(menu, "SelectedTools", g);
        m.tools.push_back(b);
    }
    UiNode count = panel.box("Count", {300, 80}, kGold, {UiAnchor::Bottom, {60, 28}}, 40);
    noTouch(count);
    // Starts with the text for zero gadgets from the manager's own function, so the label is
    // fitted to the wording it will carry as the count changes.
    UiNode countLabel = count.label("Label", MainMenuManager::selectedText(0), UiText::Heading, {}, 280).colour(kInk);
    fitted(countLabel, 36);
    m.selectedText_ui = countLabel.get<sb::UiLabel>();
    m.toolsUiSelection = infoCard(panel, "ToolsName", {-220, 0}, CardPictures::kGadgetSquare);
    textButton(panel, "Scan", "SCAN", {200, 96}, {UiAnchor::BottomLeft, {40, 24}}, UiTone::Secondary)
        .onClick(menu, "ChangeSceneMarker");
    textButton(panel, "Next", "NEXT", {260, 110}, {UiAnchor::BottomRight, {40, 18}}, UiTone::Positive)
        .onClick(menu, "ChangePanelMainMenu", 6);
    panel.hide();
    m.p_MainGame[2] = panel.object();
}

// Fills slot 3 of p_MainGame, the last step before the run. Keep lock then label as an era's
// children 0 and 1. The locks start hidden here, the reverse of the choice buttons, so an era
// looks open until the manager locks it.
void eraPanel(const UiNode& loadout, sb::GameObject& menu, MainMenuManager& m) {
    UiNode panel = loadout.box("Eras", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "PICK A WORLD", menu);
    for (int a = 0; a < kAreaCount; ++a) {
        // The centres are 380 apart, so tiles of 340 leave gaps of 40: era 0 at -380, era 1 at 0,
        // era 2 at 380.
        UiNode era = tileButton(panel, "Era" + std::to_string(a), {340, 300},
                                {UiAnchor::Center, {-380.0f + 380.0f * static_cast<float>(a), 20}}, kEraColours[a]);
        UiNode lock = era.box("Lock", {130, 130}, kLockCover, {UiAnchor::Top, {0, 30}}, 30);
        noTouch(lock);
        padlock(lock, 90);
        lock.hide();
        UiNode label = era.label("Label", kEraNames[a], UiText::Heading, {UiAnchor::Bottom, {0, 20}}, 310);
        fitted(label, 44);
        label.colour(glm::vec4(1));
        era.get<sb::UiButton>()->onClick.add(menu, "SelectedEra", a);
        m.eras.push_back({era.get<sb::UiSprite>(), lock.object(), label.get<sb::UiLabel>(), era.get<sb::UiButton>()});
    }
    // One frame serves all eras, so it is a child of the panel and not of a tile. Its size must
    // equal the tiles' 340 x 300 to sit on their edges when the manager lays it over the chosen
    // one.
    UiNode frame = goldFrame(panel, "SelectedEra", {340, 300}, 12);
    frame.hide();
    m.selectedEra = frame.object();
    textButton(panel, "Go", "GO!", {340, 120}, {UiAnchor::Bottom, {0, 30}}, UiTone::Primary)
        .onClick(menu, "ChangePanelMainMenu", 77);
    panel.hide();
    m.p_MainGame[3] = panel.object();
}

// Builds two equal rows, effects first and music second. The row index picks the caption, the
// operation, the entry in m.sliders and the toggle, so the small tables must keep the same order.
// No slider value is set here.
void settingsPanel(const UiNode& overlay, sb::GameObject& menu, MainMenuManager& m) {
    UiNode panel = overlay.box("Settings", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "SETTINGS", menu);
    UiNode card = panel.panel("Card", {900, 420}, {UiAnchor::Center, {0, -40}});
    const char* names[2] = {"Sounds", "Music"};
    const char* captions[2] = {"SOUNDS", "MUSIC"};
    const char* operations[2] = {"UpdateValueSFX", "UpdateValueBGM"};
    for (int i = 0; i < 2; ++i) {
        // The rows start 40 and 220 below the card's top. The second ends at 370, inside the
        // card's 420.
        UiNode row = card.box(names[i], {820, 150}, glm::vec4(0), {UiAnchor::Top, {0, 40.0f + 180.0f * i}});
        noTouch(row);
        fitted(row.label("Caption", captions[i], UiText::Heading, {UiAnchor::Left, {0, 0}}, 200), 44);
        // The slider: a fat track the finger drags along, a fill and a round thumb.
        UiNode track = row.box("Slider", {440, 88}, glm::vec4(0), {UiAnchor::Center, {40, 0}});
        UiNode rail = track.box("Rail", {440, 36}, glm::vec4(0.84f, 0.82f, 0.76f, 1), {}, 18);
        noTouch(rail);
        UiNode fill = rail.box("Fill", {440, 36}, glm::vec4(0.24f, 0.72f, 0.29f, 1), {}, 18);
        noTouch(fill);
        UiNode thumb = track.box("Thumb", {88, 88}, kGold, {}, 44);
        noTouch(thumb);
        auto* slider = track.object()->addComponent<sb::UiSlider>();
        slider->foreground = fill.get<sb::UiSprite>();
        slider->thumb = thumb.object();
        // No number is passed: the operation receives the slider itself and reads the value from
        // it.
        slider->onChange.add(menu, operations[i]);
        m.sliders[static_cast<size_t>(i)] = slider;
        // The on/off look: a speaker that shows a green light while the volume is above 0.
        UiNode look = row.box("Toggle", {96, 96}, glm::vec4(0.16f, 0.66f, 0.86f, 1), {UiAnchor::Right, {0, 0}}, 48);
        noTouch(look);
        UiNode on = look.box("On", {40, 40}, kTick, {}, 20);
        noTouch(on);
        auto* toggle = look.object()->addComponent<sb::UiToggle>();
        toggle->checkmark = on.object();
        toggle->isEnabled = false;  // it shows the slider's state; the slider is what the child moves
        toggle->value = true;
        (i == 0 ? m.sfxToggle : m.bgmToggle) = toggle;
    }
    panel.hide();
    m.p_Settings = panel.object();
}

// Builds the three card lists and the tab bar over them, and returns the Tabs component for the
// caller's result. Tabs, views, grids and card kinds all use the same left-to-right order, heroes,
// gadgets, friends; only the number a tab sends when touched differs from its position.
Tabs* collectionsPanel(const UiNode& overlay, sb::GameObject& menu, MainMenuManager& m, const CardPictures& pictures) {
    UiNode panel = overlay.box("Collections", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "MY CARDS", menu);
    UiNode bar = panel.box("TabBar", {0, 0}, glm::vec4(0), {UiAnchor::Top, {-200, 150}});
    noTouch(bar);
    bar.object()->transform().setLocalScale({1.3f, 1.3f, 1});
    auto* tabs = bar.object()->addComponent<Tabs>();
    // Left to right: heroes, gadgets, friends (card-number order). The bar's ids: 0 left, 2 centre, 1 right.
    const char* tabNames[3] = {"HEROES", "GADGETS", "FRIENDS"};
    const int tabIds[3] = {0, 2, 1};
    const glm::vec4 tabColours[3] = {kCharacterColours[0], kGadgetColour, kFriendColour};
    for (int i = 0; i < 3; ++i) {
        UiNode tab = tileButton(bar, std::string("Tab") + std::to_string(i), {Tabs::kTabWidth, 72}, {}, tabColours[i]);
        tab.get<sb::UiSprite>()->cornerRadius = 30;
        // The outer tabs grow outwards from their place, so the three sit side by side
        // whichever is the wide one, and every name stays readable.
        const float pivot[3] = {1.0f, 0.5f, 0.0f};
        tab.get<sb::UiSprite>()->pivot = {pivot[i], 0.5f};
        fitted(tab.label("Label", tabNames[i], UiText::Heading, {}, 180).colour(glm::vec4(1)), 32);
        // The click goes to the bar's own object, where Tabs sits, and not to the menu. The middle
        // tab sends 2 and the right one 1, while the tabs array below is filled by position.
        tab.get<sb::UiButton>()->onClick.add(*bar.object(), "TouchBar", tabIds[i]);
        tabs->tabs[static_cast<size_t>(i)] = tab.object();
    }
    auto* marker = bar.object()->addComponent<ForTagoOnly>();
    // Starts at 0, the number of the left tab, the heroes.
    marker->id = 0;
    tabs->selectedToolsMarker = marker;

    // A range of card numbers and the manager's list that takes their sprites. Because the cards
    // are added in number order, entry i of a list is card first + i: toolsSprites[3] is card
    // kFirstGadgetCard + 3.
    struct Kind {
        int first, count;
        std::vector<sb::Ref<sb::UiSprite>>* sprites;
    };
    const Kind kinds[3] = {{0, kCharacterCardCount, &m.characterSprites},
                           {kFirstGadgetCard, kGadgetCardCount, &m.toolsSprites},
                           {kFirstOtherCard, kOtherCardCount, &m.powerupSprites}};
    for (int k = 0; k < 3; ++k) {
        // The three views lie in exactly the same place and none is hidden here; they are handed
        // to Tabs as panels, with their grids at the same index.
        auto [view, grid] = scrollGrid(panel, std::string("Cards") + std::to_string(k), {1160, 440},
                                       {UiAnchor::Bottom, {0, 30}}, {104, 140}, 11);
        for (int n = kinds[k].first; n < kinds[k].first + kinds[k].count; ++n)
            kinds[k].sprites->emplace_back(cardCell(grid, n, pictures));
        tabs->panels[static_cast<size_t>(k)] = view.get<sb::UiScrollView>();
        tabs->grids[static_cast<size_t>(k)] = grid.get<sb::UiGrid>();
    }

    // Owned-only: a big switch with its caption.
    // On a cream pill of its own: the sky's clouds drift behind this corner.
    noTouch(panel.box("OwnedOnlyBack", {400, 112}, kCream, {UiAnchor::TopRight, {24, 116}}, 56));
    // The switch lies 8 units inside the pill's top and bottom. It is the part that takes the
    // touch, so it is not passed to noTouch as the pill and its green inner disc are.
    UiNode owned = panel.box("OwnedOnly", {96, 96}, glm::vec4(0.16f, 0.66f, 0.86f, 1), {UiAnchor::TopRight, {310, 124}}, 48);
    UiNode on = owned.box("On", {60, 60}, kTick, {}, 30);
    noTouch(on);
    tickMark(on, 60);
    auto* toggle = owned.object()->addComponent<sb::UiToggle>();
    toggle->checkmark = on.object();
    toggle->onChange.add(menu, "TurnoffObjectCollections");
    fitted(panel.label("OwnedOnlyLabel", "ONLY MINE", UiText::Heading, {UiAnchor::TopRight, {50, 140}}, 250).colour(kInk),
           40);
    textButton(panel, "Scan", "SCAN", {200, 92}, {UiAnchor::TopRight, {24, 14}}, UiTone::Positive)
        .onClick(menu, "ChangeSceneMarker");
    panel.hide();
    m.p_Collections = panel.object();
    return tabs;
}

// Builds the list with one hidden template row; the manager copies that row per entry. The order
// in which the row's labels are made, rank, name, total, is how they are found again in a copy, so
// a new label belongs after them.
void leaderboardPanel(const UiNode& overlay, sb::GameObject& menu, MainMenuManager& m) {
    UiNode panel = overlay.box("Leaderboard", {1280, 720}, glm::vec4(0), {});
    noTouch(panel);
    titleBar(panel, "TOP RUNNERS", menu);
    auto [view, grid] = scrollGrid(panel, "Rows", {920, 460}, {UiAnchor::Center, {0, -10}}, {0, 84}, 1);
    // scrollGrid starts a line at the left edge, and with a cell width of 0 that would put the
    // centre of each row at -450. The rows are 880 wide and centred, so x is set back to 0; y is
    // the same value scrollGrid computed, 178.
    grid.object()->transform().setLocalPosition({0, 460.0f / 2 - 84.0f / 2 - 10, 0});

    // The row template: rank disc, name, total; copied once per entry.
    UiNode row = grid.box("RowTemplate", {880, 76}, kCream, {}, 38);
    noTouch(row);
    UiNode rank = row.box("Rank", {64, 64}, kGold, {UiAnchor::Left, {8, 0}}, 32);
    noTouch(rank);
    UiNode rankLabel = rank.label("Label", "", UiText::Heading, {}, 60).colour(kInk);
    // The template's texts are empty, so the sizes are set by hand instead of fitted, here and for
    // the name and total below.
    rankLabel.get<sb::UiLabel>()->fontSize = 32;
    UiNode name = row.label("Name", "", UiText::Heading, {UiAnchor::Left, {90, 0}}, 520).colour(kInk);
    name.get<sb::UiLabel>()->alignment = sb::UiAlignment::Left;
    name.get<sb::UiLabel>()->fontSize = 36;
    UiNode total = row.label("Total", "", UiText::Heading, {UiAnchor::Right, {24, 0}}, 220).colour(kInk);
    total.get<sb::UiLabel>()->alignment = sb::UiAlignment::Right;
    total.get<sb::UiLabel>()->fontSize = 36;
    row.hide();

    UiNode mine = panel.box("YourRank", {420, 92}, kTitleBar, {UiAnchor::Bottom, {0, 24}}, 46);
    noTouch(mine);
    fitted(mine.label("Caption", "YOUR RANK", UiText::Heading, {UiAnchor::Left, {30, 0}}, 240), 40);
    UiNode mineValue = mine.label("Value", "0", UiText::Heading, {UiAnchor::Right, {30, 0}}, 120);
    m.leaderboard.grid = grid.get<sb::UiGrid>();
    m.leaderboard.rowTemplate = row.object();
    m.leaderboard.yourRank = mineValue.get<sb::UiLabel>();
    panel.hide();
    m.p_Leaderboard = panel.object();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Text fitting

float estimatedTextWidth(std::string_view text, int fontSize) {
    // Adds up rough letter widths as shares of the font size, without asking the font. "MY CARDS"
    // comes to 5.9 shares, so 236 units at size 40. The estimate grows in proportion to the size,
    // which lets fitLabel search downwards. An empty text has width 0.
    float widest = 0, line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: counted with its first byte
        float em = 0.64f;
        if (c == ' ') em = 0.34f;
        else if (c == 'M' || c == 'W' || c == 'm' || c == 'w') em = 1.0f;
        else if (c == 'I' || c == 'J') em = 0.42f;
        else if (c >= 'A' && c <= 'Z') em = 0.76f;
        else if (c == '.' || c == ',' || c == '\'' || c == ':' || c == 'i' || c == 'l' || c == '!') em = 0.36f;
        else if (c >= 0x80) em = 1.0f;
        line += em * static_cast<float>(fontSize);
    }
    // The last line has no line break after it, so it is compared here; a text without breaks gets
    // its only result this way.
    return std::max(widest, line);
}

// Steps down one size at a time until the widest line fits the label's width. "MY CARDS" in 250
// units, asked for at 48, ends at 42 with an estimated 247.8. The search stops at 12 even if the
// text is still too wide, and a request of 12 or less is taken as it is.
void fitLabel(sb::UiLabel& label, int fontSize) {
    int size = fontSize;
    while (size > 12 && estimatedTextWidth(label.text, size) > label.width) --size;
    label.fontSize = size;
    const auto lines = static_cast<float>(1 + std::count(label.text.begin(), label.text.end(), '\n'));
    // Allows 1.3 times the size per line and only ever raises the height, so a taller label keeps
    // its room. A caller that wants it to shrink must clear the height first, as choiceButton
    // does.
    label.height = std::max(label.height, static_cast<float>(size) * 1.3f * lines);
}

// Fills lines word by word and breaks only at spaces. Lengths are counted in bytes, a word longer
// than maxChars gets a line to itself uncut, and repeated spaces shrink to one. "Warp Gate" with a
// limit of 5 becomes two lines, since 4 + 1 + 4 is 9.
std::string wrapText(std::string_view text, size_t maxChars) {
    std::string out, line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            if (!line.empty() && line.size() + 1 + word.size() > maxChars) {
                out += (out.empty() ? "" : "\n") + line;
                line.clear();
            }
            line += (line.empty() ? "" : " ") + std::string(word);
        }
        // Steps over the space. After the last word this makes start larger than the text's size,
        // which ends the loop; a start equal to the size gives an empty word and adds nothing.
        start = end + 1;
    }
    // The loop writes a line out only when the next word does not fit, so the last line is still
    // waiting here.
    if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// ---------------------------------------------------------------------------------

MainMenuPanels buildMainMenuPanels(sb::UiKit& kit, MainMenuManager& manager, const DatabaseDetailInformation& texts,
                                   const std::string& cardsFolder) {
    // The buttons are bound to this object, so the manager must already sit on it.
    sb::GameObject& menu = manager.gameObject();
    MainMenuPanels out;
    // The info panels' text: ink for the normal edition, deep orange for the special one.
    manager.n_pupColor = kInk;
    // Set here because both belong to this palette: they have to stay readable on the info cards
    // built below.
    manager.s_pupColor = kSpecialInk;
    out.canvas = kit.canvas("MenuCanvas");
    // Both overlays are points without size at the canvas's centre; the 1280 x 720 panels are laid
    // around them.
    out.roomOverlay = out.canvas.box("RoomOverlay", {0, 0}, glm::vec4(0), {});
    noTouch(out.roomOverlay);
    out.menuOverlay = out.canvas.box("MenuOverlay", {0, 0}, glm::vec4(0), {});
    noTouch(out.menuOverlay);
    // The manager tells them apart by position: the room and park overlay first, the menu overlay
    // second.
    manager.uiParentMenu = {out.roomOverlay.object(), out.menuOverlay.object()};

    homeScreens(out.menuOverlay, menu, manager);
    // A common parent for the four choice panels, hidden as a whole after they are built. A choice
    // panel therefore needs two switches to appear, this parent and the panel itself.
    UiNode loadout = out.menuOverlay.box("Loadout", {0, 0}, glm::vec4(0), {});
    noTouch(loadout);
    // Needed only while building: the panels take over the file paths as strings, so nothing
    // refers to this object afterwards.
    const CardPictures pictures(cardsFolder);
    characterPanel(loadout, menu, manager, texts, pictures);
    powerupPanel(loadout, menu, manager, texts, pictures);
    gadgetPanel(loadout, menu, manager, texts, pictures);
    eraPanel(loadout, menu, manager);
    loadout.hide();
    settingsPanel(out.menuOverlay, menu, manager);
    out.collectionTabs = collectionsPanel(out.menuOverlay, menu, manager, pictures);
    leaderboardPanel(out.menuOverlay, menu, manager);
    return out;
}

}  // namespace game
