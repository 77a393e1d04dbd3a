/*
 * Runs the main menu: switches panels behind a screen fade, marks what the player owns and keeps
 * the loadout for the next run. awake() restores a parked loadout, start() opens the last panel
 * and calls Initialize(), and later requests go through startFade() to FadeChange(), which covers
 * the screen, swaps the panels and clears it. FadeChange() and MoveScene() share
 * onchangeAnimation, which drops requests while a fade runs. The character, tool and era choices
 * write playerSelection, which is stored as JSON in the settings before a scene change.
 */
#include "game/menu/MainMenuManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/core/SoundManager.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/menu/MainMenuPanels.h"

namespace game {

namespace {

void setShown(const sb::Ref<sb::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

// Bounds-checked access: null for a missing list, a negative index or one past the end, so callers
// can treat absent progress as locked. The pointer refers into the vector and must not be kept
// across a change to it.
template <class T>
T* entry(const std::shared_ptr<std::vector<T>>& list, int index) {
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
    return &(*list)[static_cast<size_t>(index)];
}

template <class T>
const T* entry(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------------------------
// Wake-up and start

void MainMenuManager::awake() {
    if (!SoundManager::Instance) {
        // Opened without the start-up scene: the boot runs first and comes back here.
        if (world().hasSettings())
            world().settings().setString(SettingsKeys::PreloadScene, world().activeScene().name());
        (void)world().loadScene(0);
        return;
    }
    if (!_Assetbundle::RequireHub(world())) return;
    // Set only once the sound manager and the hub are known to exist. start() does nothing without
    // it, and relies on that when it dereferences SoundManager::Instance unchecked.
    m_awake = true;
    if (!world().hasSettings()) return;
    sb::StoredSettings& settings = world().settings();
    // The loadout parked during a card-scanner visit comes back.
    if (const std::string parked = settings.getString(SettingsKeys::UserSelection); !parked.empty()) {
        if (auto selection = fromJson<PlayerSelectionDetail>(parked, SettingsKeys::UserSelection))
            playerSelection = std::move(selection.value());
        else
            sb::Log::error(selection.error().message + "; the menu starts with a fresh loadout");
        // Deleted whether or not it parsed, so a parked loadout is used once and a damaged one
        // does not return at the next visit.
        settings.deleteKey(SettingsKeys::UserSelection);
    }
    // A run start left by an earlier run is cleared; choosing panel 77 writes a fresh one before
    // scene 2 loads.
    if (!settings.getString(SettingsKeys::GameStartData).empty()) settings.deleteKey(SettingsKeys::GameStartData);
}

void MainMenuManager::start() {
    if (!m_awake) return;
    int panel = 0;
    if (world().hasSettings()) {
        // Read once and deleted; FadeChange() writes the key again when a panel is up. A missing
        // key opens panel 0.
        panel = world().settings().getInt(SettingsKeys::LastOpenScene, 0);
        world().settings().deleteKey(SettingsKeys::LastOpenScene);
    }
    startFade(panel);

    SoundManager& sound = *SoundManager::Instance;
    if (sliders[0]) sliders[0]->setValue(sound.sfxVolume);
    if (sliders[1]) sliders[1]->setValue(sound.bgmVolume);

    Initialize();

    // The music restarts only if another track is set, so coming back with the menu track on does
    // not cut it. The clip() test keeps an empty source from matching an empty first entry.
    const bool menuMusicPlays = sound.bgmSource && !sound.clipsBgm.empty() && sound.bgmSource->clip() &&
                                sound.bgmSource->clip() == sound.clipsBgm[0];
    if (!menuMusicPlays) sound.StartBGM(0);
}

bool MainMenuManager::japanVersion() const {
    return _Assetbundle::Instance && _Assetbundle::Instance->userLoginParameter.japan_version;
}

// ---------------------------------------------------------------------------------
// What the player owns

void MainMenuManager::Initialize() {
    if (!_Assetbundle::Instance) return;
    PlayerData& player = _Assetbundle::Instance->playerData;
    sb::Log::info("Count " + std::to_string(characters.size()));

    // The locked look shared by characters, power-ups and tools: grey icon, no mark, dead button.
    // Tools pass false for disableToggle and keep their toggle as it is.
    const auto lock = [this](ChoiceButton& b, const std::string& grey, bool disableToggle) {
        if (b.icon) setMaterial(*b.icon, grey);
        setShown(b.mark, false);
        if (b.button) b.button->setIsEnabled(false);
        if (disableToggle && b.toggle) b.toggle->setIsEnabled(false);
    };
    for (size_t i = 0; i < characters.size(); ++i) {
        // A character without a record, or with one at level 0, counts as locked.
        const auto* c = entry(player.UserCharacter, static_cast<int>(i));
        if (c && c->Level != 0)
            setShown(characters[i].lockCover, false);
        else
            lock(characters[i], greyNormal, true);
    }
    for (size_t i = 0; i < powerUps.size(); ++i) {
        const auto* p = entry(player.UserPowerups, static_cast<int>(i));
        if (p && p->Unlocked)
            setShown(powerUps[i].lockCover, false);
        else
            lock(powerUps[i], greyClip, true);
    }
    const auto& chosen = playerSelection.selection_tools;
    for (size_t i = 0; i < tools.size(); ++i) {
        const auto* t = entry(player.UserTools, static_cast<int>(i));
        if (t && t->Unlocked) {
            setShown(tools[i].lockCover, false);
            // selection_tools holds gadget numbers counted from 1, while the buttons count from 0:
            // tools[0] is gadget 1. This brings back the marks of a restored loadout.
            if (std::find(chosen.begin(), chosen.end(), static_cast<std::int32_t>(i + 1)) != chosen.end())
                setShown(tools[i].mark, true);
        } else {
            lock(tools[i], greyClip, false);
        }
    }
    showToolCount();

    setShown(selectedEra, false);
    for (size_t i = 0; i < eras.size(); ++i) {
        // AreaUnlock holds numbers: zero or a missing entry leaves the era locked.
        const auto* open = entry(player.AreaUnlock, static_cast<int>(i));
        if (open && *open != 0) continue;
        if (eras[i].sprite) setMaterial(*eras[i].sprite, greyNormal);
        setShown(eras[i].lockIcon, true);
        if (eras[i].touch) eras[i].touch->setIsEnabled(false);
    }

    if (player.Collections) {
        const auto grey = [this](std::vector<sb::Ref<sb::UiSprite>>& images, const std::vector<std::int32_t>& owned) {
            // The owned lists may be shorter than the picture lists; pictures past their end count
            // as not owned. The greyClip material set here is also the sign
            // TurnoffObjectCollections() looks for later.
            for (size_t i = 0; i < images.size(); ++i)
                if (images[i] && (i >= owned.size() || owned[i] == 0)) setMaterial(*images[i], greyClip);
        };
        grey(characterSprites, player.Collections->Character);
        grey(powerupSprites, player.Collections->Powerup);
        grey(toolsSprites, player.Collections->Tools);
    }

    SelectedEra(0);
    UpdateLeaderboard();
}

// Rebuilds the table from the login reply: the rows of the previous call are destroyed first, so
// calling it again does not double them. m_rows holds only rows made here, not the template.
void MainMenuManager::UpdateLeaderboard() {
    if (!_Assetbundle::Instance || !leaderboard.grid || !leaderboard.rowTemplate) return;
    const ApiRespons::DefaultParameters& login = _Assetbundle::Instance->userLoginParameter;
    for (auto& row : m_rows)
        if (row) world().destroy(row.get());
    m_rows.clear();
    sb::GameObject* grid = &leaderboard.grid->gameObject();
    for (size_t i = 0; i < login.leaderboard.size(); ++i) {
        sb::GameObject* row = world().instantiate(*leaderboard.rowTemplate, grid);
        row->setName("Row" + std::to_string(i + 1));
        row->setActive(true);
        // The labels are filled in the order they are returned: place, name, game total. A
        // template with fewer than three gets only the first texts.
        const std::vector<sb::UiLabel*> labels = row->getComponentsInChildren<sb::UiLabel>(true);
        const std::string texts[3] = {std::to_string(i + 1), login.leaderboard[i].name,
                                      std::to_string(login.leaderboard[i].game_total)};
        for (size_t k = 0; k < 3 && k < labels.size(); ++k) labels[k]->setText(texts[k]);
        m_rows.emplace_back(row);
    }
    // The layout runs after the loop, when the new rows are all in the grid.
    leaderboard.grid->setEnabled(true);
    leaderboard.grid->reposition();
    // The player's own rank comes from self_ranks, not from the listed rows, so it does not depend
    // on the player being in the list.
    if (leaderboard.yourRank) leaderboard.yourRank->setText(std::to_string(login.self_ranks.ranks));
}

// For two chosen tools the text is "SELECTED  2 / 3".
std::string MainMenuManager::selectedText(size_t n) { return "SELECTED  " + std::to_string(n) + " / 3"; }

void MainMenuManager::showToolCount() {
    if (selectedText_ui) selectedText_ui->setText(selectedText(playerSelection.selection_tools.size()));
}

void MainMenuManager::setMaterial(sb::UiSprite& sprite, const std::string& material) {
    // The UI draws sprites by their colour; a grey look is also a grey colour, and
    // the sprite's own colour comes back with its own look.
    auto own = std::find_if(m_ownColours.begin(), m_ownColours.end(),
                            [&](const auto& entry) { return entry.first.get() == &sprite; });
    // The first call for a sprite records its colour before anything is changed. Tinting a sprite
    // elsewhere before that call would make the tint its own colour for good.
    if (own == m_ownColours.end()) {
        m_ownColours.emplace_back(&sprite, sprite.color);
        own = m_ownColours.end() - 1;
    }
    sprite.material = material;
    const glm::vec4 colour = own->second;
    if (material.empty()) {
        sprite.color = colour;
    } else {
        // The brightness is squeezed into a narrow band of greys: white gives 0.55, pure red 0.40
        // + 0.15 * 0.30 = 0.445, black 0.40. Alpha is kept, so a see-through sprite stays so.
        const float light = glm::dot(glm::vec3(colour), glm::vec3(0.30f, 0.59f, 0.11f));
        sprite.color = glm::vec4(glm::vec3(0.40f + 0.15f * light), colour.a);
    }
}

// ---------------------------------------------------------------------------------
// Panels

void MainMenuManager::ChangePanelMainMenu(int id) {
    // Three ids do more than fade. 8 opens the daily mission over the current panel with no fade,
    // 67 flags a move between areas and then goes to 66, and 77 stores the loadout before the fade
    // that leads to scene 2. Unlisted ids are ignored.
    switch (id) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 66: case 99:
            startFade(id);
            break;
        case 8:
            setShown(p_DailyMission, true);
            break;
        case 67:
            onMovingArea = true;
            startFade(66);
            break;
        case 77:
            storeSelection(SettingsKeys::GameStartData);
            startFade(77);
            break;
        default: break;
    }
}

// Passes the id straight on: the extra work ChangePanelMainMenu() does for 8, 67 and 77 does not
// happen here.
void MainMenuManager::SetPanel(int id) { startFade(id); }

// The Japanese version returns to the plain menu, panel 0; the other one returns to panel 66.
void MainMenuManager::kembalikeKamar() { startFade(japanVersion() ? 0 : 66); }

void MainMenuManager::kembalikeTaman() { startFade(japanVersion() ? 0 : 99); }

void MainMenuManager::startFade(int panel) {
    // Dropped here as well as in the routine: a dropped request must not start one.
    if (onchangeAnimation) return;
    startRoutine(FadeChange(panel));
}

void MainMenuManager::hideAllPanels() {
    for (auto& panel : p_MainGame) setShown(panel, false);
    // The choice panels share a parent, which is switched off too. Showing one of them again needs
    // the parent switched on as well, which showChoice in FadeChange() does.
    if (p_MainGame[0] && p_MainGame[0]->parent()) p_MainGame[0]->parent()->setActive(false);
    for (auto* panel : {&p_Settings, &p_MainMenu, &p_MainMenu_Velmo, &p_Collections, &p_Leaderboard, &Park, &joystick})
        setShown(*panel, false);
    showCharacterStage(false);
    // The room manager on this object puts the walking character back on its spot.
    gameObject().sendMessage("moveChartoSPot");
}

// The character camera and the backdrop exclude each other: exactly one of them is meant to be on.
void MainMenuManager::showCharacterStage(bool on) {
    if (cameraCharacter) cameraCharacter->setEnabled(on);
    setShown(menuBackdrop, !on);
}

// Starts the cover and returns how many seconds the caller must wait before changing what is on
// screen. It takes onchangeAnimation without testing it, so a caller tests the flag first and is
// responsible for what follows.
double MainMenuManager::coverScreen(bool fadeMusicOut) {
    onchangeAnimation = true;
    if (animationFade) animationFade->gameObject().setActive(true);
    if (fadeMusicOut && SoundManager::Instance) SoundManager::Instance->FadeoutBGM();
    // Go by the value, not the name: firstTime is false until the scene's first fade has begun and
    // true from then on.
    if (firstTime) {
        if (animationFade) animationFade->play("FadeIn");
        return kCoverSeconds;
    }
    // The scene's first fade only clears the screen: there is nothing to cover yet.
    firstTime = true;
    if (animationFade) animationFade->play("Fadeout");
    return 0;
}

sb::Routine MainMenuManager::FadeChange(int panel) {
    if (onchangeAnimation) co_return;
    // Only the way into a run, panel 77, fades the music out.
    if (const double cover = coverScreen(panel == 77); cover > 0) co_await sb::waitSeconds(cover);

    auto& bus = ReNotificationCenter::instance();
    // Swaps the two interface roots for the menu panels. Panel 66 is left out because its own case
    // decides, depending on whether the player is moving between areas.
    if (panel != 66) {
        setShown(uiParentMenu[0], false);
        setShown(uiParentMenu[1], true);
        bus.PostNotification(ReMessageCenter::ENABLE_AREA_AGAIN, this, true);
    }
    // markerForPanel() reads this later to tell which kind of card to scan.
    currentPanel = static_cast<PanelMainMenu>(panel);
    // Everything is hidden first, so each case below needs to switch on only what it shows.
    hideAllPanels();
    const auto showChoice = [this](size_t k) {
        if (p_MainGame[0] && p_MainGame[0]->parent()) p_MainGame[0]->parent()->setActive(true);
        setShown(p_MainGame[k], true);
    };
    switch (panel) {
        case 0:
            if (japanVersion()) {
                setShown(p_MainMenu, true);
            } else {
                sb::Log::info("MODE VELMO2");
                setShown(p_MainMenu_Velmo, true);
            }
            break;
        case 1:
            showChoice(0);
            showCharacterStage(true);
            // Selecting the current character again loads its model and refreshes the level from
            // the player's record.
            SelectedCharacter(playerSelection.character_Id);
            break;
        case 2: showChoice(1); break;
        case 3: showChoice(2); break;
        case 6: showChoice(3); break;
        case 4: setShown(p_Settings, true); break;
        case 5: setShown(p_Collections, true); break;
        case 7: setShown(p_Leaderboard, true); break;
        case 66:
            // onMovingArea is used up here, so it affects a single visit. In that case the
            // interface roots stay as they were and the joystick stays hidden; the listeners of
            // AREA_ONMOVING take over.
            if (onMovingArea) {
                onMovingArea = false;
                bus.PostNotification(ReMessageCenter::AREA_ONMOVING, this);
            } else {
                setShown(uiParentMenu[0], true);
                setShown(uiParentMenu[1], false);
                setShown(joystick, true);
                sb::Log::info("SET PPANEL MAINMENU");
                bus.PostNotification(ReMessageCenter::ENABLE_AREA_AGAIN, this, false);
            }
            break;
        case 77:
            // With the key gone, the next menu visit opens panel 0 instead of the panel the run
            // was started from.
            if (world().hasSettings()) world().settings().deleteKey(SettingsKeys::LastOpenScene);
            (void)world().loadScene(2);
            // onchangeAnimation stays true on this path, so later panel requests are dropped until
            // the scene is gone.
            co_return;  // the scene goes; the fade stays covering it
        case 99:
            // Panel 99 turns back the root swap made above, but keeps the ENABLE_AREA_AGAIN
            // message with true; panel 66 sends false.
            setShown(uiParentMenu[0], true);
            setShown(uiParentMenu[1], false);
            setShown(Park, true);
            setShown(joystick, true);
            break;
        default: break;
    }

    // Written for the panels that stay in this scene, so a trip to the card scanner comes back to
    // the same one.
    if (world().hasSettings()) world().settings().setInt(SettingsKeys::LastOpenScene, panel);
    if (animationFade) animationFade->play("FadeOut");
    co_await sb::waitSeconds(kClearSeconds);
    if (animationFade) animationFade->gameObject().setActive(false);
    co_await sb::endOfFrame();
    // Released last: a request made while the screen is still clearing is dropped, not queued.
    onchangeAnimation = false;
}

// ---------------------------------------------------------------------------------
// The loadout

int MainMenuManager::characterSlot(const std::string& key) {
    // The order matters: the position found here indexes jarak and tinggiSpecial, so a new
    // character needs an entry at the same place in all three.
    static const char* const keys[kCharacterCount] = {"M_TAKUMO", "M_KORUMA", "M_MERISA",
                                                      "M_BRONTO", "M_FIZZEL", "M_PIRIKA"};
    for (int i = 0; i < kCharacterCount; ++i)
        if (key == keys[i]) return i;
    return -1;
}

void MainMenuManager::SelectedCharacter(int c) {
    // An empty name means there is no such character; leaving here keeps the model, the texts and
    // the loadout as they were. Otherwise the name also forms the model key, so TAKUMO becomes
    // M_TAKUMO.
    const std::string name(characterDisplayName(static_cast<ListCharacterEnum>(c)));
    if (name.empty()) {
        sb::Log::warning("MainMenuManager: there is no character " + std::to_string(c) + " (0..5); nothing changes");
        return;
    }
    startRoutine(SpawnCharacterMainMenu("M_" + name));
    if (charUiSelection.CharacterName) charUiSelection.CharacterName->setText(name);
    if (const ChoiceButton* b = entry(characters, c); b && b->toggle) b->toggle->setValue(true);

    const PlayerData::KarakterUnlock* unlock =
        _Assetbundle::Instance ? entry(_Assetbundle::Instance->playerData.UserCharacter, c) : nullptr;
    playerSelection.character_Id = c;
    // A character without a record gets level 0, which also empties the health bar below, as that
    // shows the level as a share of kFullHealthLevel.
    playerSelection.character_Level = unlock ? unlock->Level : 0;
    if (charUiSelection.CharacterLevel) charUiSelection.CharacterLevel->setText(std::to_string(playerSelection.character_Level));
    if (charUiSelection.CharacterHealth)
        charUiSelection.CharacterHealth->setValue(static_cast<float>(playerSelection.character_Level) / kFullHealthLevel);
}

// The key is taken by value because the routine outlives the call that started it; a reference to
// the caller's temporary string would dangle after the wait.
sb::Routine MainMenuManager::SpawnCharacterMainMenu(std::string key) {
    // Only the newest request's model stays: a quicker older load is released.
    const std::uint64_t request = ++m_spawnRequest;
    // The old model goes before the new one is loaded, so the stage is empty during the load and
    // stays empty if it fails.
    if (charObject) {
        _Assetbundle::RemoveObject(charObject.get());
        charObject = nullptr;
    }
    const int slot = characterSlot(key);
    if (cameraCharacter) {
        const float size = slot >= 0 ? jarak[static_cast<size_t>(slot)] : 0;
        cameraCharacter->setOrthographicSize(size);
        glm::vec3 p = cameraCharacter->transform().localPosition();
        // An orthographic view shows more as its size grows. Shifting the camera by a share of
        // that size keeps the model at the same place on screen at each zoom.
        p.x = size * kModelLeftShift;
        p.y = slot >= 0 ? tinggiSpecial[static_cast<size_t>(slot)] : 0;
        cameraCharacter->transform().setLocalPosition(p);
    }
    sb::Log::info("SPAWN KEY = " + key);
    if (!_Assetbundle::Instance || !parentCharacterObject) co_return;
    const sb::Async<sb::GameObject*> made = _Assetbundle::Instance->Instantiate(key, parentCharacterObject->transform());
    const sb::Result<sb::GameObject*> model = co_await made;
    if (!model) {
        sb::Log::error("MainMenuManager: the character model \"" + key + "\" could not be made: " +
                       model.error().message);
        co_return;
    }
    // Other requests can run during the wait above. If request 1 finishes after request 2 was
    // made, 1 differs from the counter's 2 and its model is removed instead of replacing the newer
    // one.
    if (request != m_spawnRequest) {
        _Assetbundle::RemoveObject(model.value());
        co_return;
    }
    charObject = model.value();
}

void MainMenuManager::showInfo(InfoGroup& group, const std::string& name, const std::string& iconName,
                               const std::string& description, bool special, const ChoiceButton* from) {
    // The panel slides in only when it was closed; with it open, another choice just replaces its
    // contents. The start position is set before the panel is activated, and the target reuses the
    // same y and z.
    if (group.panel && !group.panel->activeSelf()) {
        sb::Transform& t = group.panel->transform();
        glm::vec3 p = t.localPosition();
        p.x = kInfoHiddenX;
        t.setLocalPosition(p);
        p.x = kInfoShownX;
        world().tweens().moveLocal(*group.panel, p, kInfoSlideSeconds).setEase(sb::Ease::OutCubic);
        group.panel->setActive(true);
    }
    if (group.name) {
        group.name->setText(name);
        fitLabel(*group.name, kInfoNameSize);
    }
    if (group.icon) {
        group.icon->setSpriteName(iconName);
        // A special item uses its special picture if it has one and the normal picture otherwise.
        // Without a button there is no picture, and the icon falls back to the sprite name set
        // above.
        const std::string* picture = from ? (special && !from->specialPicture.empty() ? &from->specialPicture
                                                                                      : &from->picture)
                                          : nullptr;
        // The panel's builder set the part of the card it shows.
        group.icon->image = picture ? *picture : std::string{};
        // White leaves a picture in its own colours; the plain sprite gets the group's icon
        // colour.
        group.icon->color = group.icon->image.empty() ? group.iconColour : glm::vec4(1);
    }
    if (group.description) {
        // The text is broken into lines first, because the fitting below has to work on the final
        // lines.
        group.description->setText(wrapText(description, kInfoLineLetters));
        fitLabel(*group.description, kInfoTextSize);
    }
    setShown(group.SpecialInfo, special);
    for (auto& label : group.FontsChange)
        if (label) label->color = special ? s_pupColor : n_pupColor;
}

// Only shows details: unlike the character, tool and era choices, it leaves playerSelection alone.
// p counts from 0.
void MainMenuManager::SelectedPowerup(int p) {
    if (!_Assetbundle::Instance) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    const PowerupDetail* detail = entry(hub.ListDatabase.databasePowerupCard, p);
    if (!detail) {
        sb::Log::warning("MainMenuManager: the language texts have no power-up " + std::to_string(p) +
                         "; its details stay as they were");
        return;
    }
    const auto* unlock = entry(hub.playerData.UserPowerups, p);
    // A missing record counts as normal, so the normal description is shown for it.
    const bool special = unlock && unlock->TypePower == 1;
    showInfo(powerupUiSelection, detail->Name, detail->Name, special ? detail->Special_Desc : detail->Normal_Desc,
             special, entry(powerUps, p));
}

void MainMenuManager::SelectedTools(int g, sb::UiButton* button) {
    if (g < 1 || g > kGadgetCount) {
        sb::Log::warning("MainMenuManager: there is no gadget " + std::to_string(g) + " (1..26); nothing changes");
        return;
    }
    auto& chosen = playerSelection.selection_tools;
    auto& specials = playerSelection.selectionTools_specials;
    // The button's own mark; a call without a button uses the gadget's.
    const ChoiceButton* owner = entry(tools, g - 1);
    // The pressed button decides which mark changes, even if it sits at another place in the list
    // than its gadget number suggests.
    if (button)
        for (const ChoiceButton& b : tools)
            if (b.button.get() == button) owner = &b;

    bool special = false;
    const auto at = std::find(chosen.begin(), chosen.end(), g);
    if (at != chosen.end()) {
        const auto index = at - chosen.begin();
        chosen.erase(at);
        // Both lists run in parallel: specials[i] belongs to chosen[i], so the same place is
        // removed from both. Taking 9 out of {4, 9, 12} erases index 1 in each. The test covers a
        // flag list shorter than the tool list.
        if (index < static_cast<std::ptrdiff_t>(specials.size())) specials.erase(specials.begin() + index);
        if (owner) setShown(owner->mark, false);
    } else if (chosen.size() >= static_cast<size_t>(kMaxTools)) {
        sb::Log::info("ALREADY FULL 3");
        // Leaves before the count and the info panel are touched, so a refused fourth tool changes
        // nothing on screen.
        return;
    } else {
        // Gadget numbers start at 1 and the stored lists at 0, hence g - 1 here and in the text
        // lookup below.
        const auto* unlock = _Assetbundle::Instance ? entry(_Assetbundle::Instance->playerData.UserTools, g - 1) : nullptr;
        special = unlock && unlock->TypeTool == 1;
        chosen.push_back(g);
        specials.push_back(special);
        if (owner) setShown(owner->mark, true);
    }
    showToolCount();

    if (!_Assetbundle::Instance) return;
    if (const ToolsDetail* detail = entry(_Assetbundle::Instance->ListDatabase.databaseTools, g - 1))
        showInfo(toolsUiSelection, detail->Name, detail->Code_id, special ? detail->Special_Desc : detail->Normal_Desc,
                 special, owner);
}

// All eras turn grey first and the chosen one gets its look back afterwards, so no earlier choice
// has to be remembered.
void MainMenuManager::SelectedEra(int a) {
    for (EraSprite& era : eras) {
        if (era.sprite) setMaterial(*era.sprite, greyNormal);
        if (era.label) era.label->color = glm::vec4(1);
    }
    const EraSprite* chosen = entry(eras, a);
    if (!chosen) {
        sb::Log::warning("MainMenuManager: there is no era " + std::to_string(a) + " (0..2); the choice stays");
        return;
    }
    if (selectedEra && chosen->sprite) {
        sb::Transform& frame = selectedEra->transform();
        // One frame serves all eras: it moves under the chosen sprite, and the resets below place
        // it at that sprite's origin at normal scale.
        frame.setParent(&chosen->sprite->transform(), false);
        frame.setLocalPosition({0, 0, 0});
        frame.setLocalScale({1, 1, 1});
        selectedEra->setActive(true);
    }
    // An empty material tells setMaterial() to restore the sprite's recorded colour.
    if (chosen->sprite) setMaterial(*chosen->sprite, "");
    if (chosen->label) chosen->label->color = kChosenEraColour;
    playerSelection.selectionArea = a;
}

// ---------------------------------------------------------------------------------
// Collection, scanner, volumes

void MainMenuManager::TurnoffObjectCollections(sb::UiToggle* toggle) {
    const bool ownedOnly = toggle && toggle->value;
    for (auto* images : {&characterSprites, &powerupSprites, &toolsSprites})
        for (auto& image : *images)
            if (image && image->material == greyClip) image->gameObject().setActive(!ownedOnly);
    // Posted after the switching, so listeners see the final set of active pictures.
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::RESET_POS_COLLECTION, this);
}

void MainMenuManager::storeSelection(std::string_view key) {
    if (world().hasSettings()) world().settings().setString(key, toJson(playerSelection));
}

// -1 means the current panel has no card kind of its own. Power-up cards are scanned as
// CardType::Other.
int MainMenuManager::markerForPanel() const {
    switch (currentPanel) {
        case PanelMainMenu::SelectCharacter: return static_cast<int>(CardType::Karakter);
        case PanelMainMenu::SelectPowerup: return static_cast<int>(CardType::Other);
        case PanelMainMenu::SelectTools: return static_cast<int>(CardType::Tools);
        default: return -1;
    }
}

void MainMenuManager::ChangeSceneMarker() {
    // Parked here and picked up by awake() when the menu is opened again.
    storeSelection(SettingsKeys::UserSelection);
    // With -1 the stored MarkerSelected keeps its earlier value.
    if (const int marker = markerForPanel(); marker >= 0 && world().hasSettings())
        world().settings().setInt(SettingsKeys::MarkerSelected, marker);
    startRoutine(MoveScene());
}

void MainMenuManager::ChangeSceneMarkerWithId(int kind) {
    storeSelection(SettingsKeys::UserSelection);
    if (world().hasSettings()) world().settings().setInt(SettingsKeys::MarkerSelected, kind);
    startRoutine(MoveScene());
}

// Leaves for scene 3 behind the cover, with the music playing on. It never clears the screen or
// onchangeAnimation, as this scene ends here, and it keeps LastOpenScene so the menu can reopen on
// the same panel.
sb::Routine MainMenuManager::MoveScene() {
    if (onchangeAnimation) co_return;
    if (const double cover = coverScreen(false); cover > 0) co_await sb::waitSeconds(cover);
    (void)world().loadScene(3);
}

void MainMenuManager::UpdateValueSFX(sb::UiSlider* slider) {
    if (!slider) return;
    const float value = slider->getValue();
    // The toggle follows the slider even without a sound manager; the volume is applied and stored
    // only with one. A value of 0 shows as off.
    if (sfxToggle) sfxToggle->setValue(value > 0);
    if (!SoundManager::Instance) return;
    SoundManager::Instance->sfxVolume = value;
    if (world().hasSettings()) world().settings().setFloat(SettingsKeys::SFXVolume, value);
}

void MainMenuManager::UpdateValueBGM(sb::UiSlider* slider) {
    if (!slider) return;
    const float value = slider->getValue();
    if (bgmToggle) bgmToggle->setValue(value > 0);
    if (!SoundManager::Instance) return;
    // The music volume goes through SetUpdateBGM(), whereas the effects volume above is written
    // straight to its field.
    SoundManager::Instance->SetUpdateBGM(value);
    if (world().hasSettings()) world().settings().setFloat(SettingsKeys::BGMVolume, value);
}

}  // namespace game
