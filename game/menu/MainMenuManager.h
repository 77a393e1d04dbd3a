#pragma once
// The main menu's controller: one per "MainMenu" scene, on the object the menu's
// buttons, sliders and toggles call by name (the room's RoomManager sits on the same
// object). It switches the menu's panels behind a full-screen fade, shows what the
// player owns (the hub's playerData), builds the next run's loadout, fills the
// leaderboard from the login reply, sets the volumes, and leaves for the run or the
// card scanner, handing the loadout over through the stored settings.
//
// One fade (or scene move) at a time: a request that arrives while one runs is
// dropped, never queued. The fade and the slide-ins are routines and tweens of this
// component, so they end with the scene.
//
// Every reference below is set by the scene builder (game/scenes/MainMenuScene.cpp);
// an empty one is skipped, so tests may build only the parts they look at.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiToggle.h"
#include "game/data/GameEnums.h"
#include "game/data/PlayerSelectionDetail.h"

namespace game {

// Panel ids of the menu; also what "LastOpenScene" stores.
enum class PanelMainMenu : std::int32_t {
    Opening = 0,          // the home screen (flat menu, or the variant without japan_version)
    SelectCharacter = 1,
    SelectPowerup = 2,
    SelectTools = 3,
    Settings = 4,
    Collections = 5,
    Era = 6,
    Leaderboard = 7,
    MainMenuArea = 66,    // the 3D room with its joystick
    MovingMenuArea = 67,  // the room, moving on to the park room chosen there
    StartGameMove = 77,   // leaves for the run
    Taman = 99,           // the park
};

class MainMenuManager : public sb::Component {
    SB_COMPONENT(MainMenuManager)
public:
    static void describe(sb::TypeBuilder<MainMenuManager>& t) {
        t.field("firstTime", &MainMenuManager::firstTime)
            .field("onchangeAnimation", &MainMenuManager::onchangeAnimation)
            .field("onMovingArea", &MainMenuManager::onMovingArea);
        t.operation("ChangePanelMainMenu", &MainMenuManager::ChangePanelMainMenu)
            .operation("SetPanel", &MainMenuManager::SetPanel)
            .operation("kembalikeKamar", &MainMenuManager::kembalikeKamar)
            .operation("kembalikeTaman", &MainMenuManager::kembalikeTaman)
            .operation("SelectedCharacter", &MainMenuManager::SelectedCharacter)
            .operation("SelectedPowerup", &MainMenuManager::SelectedPowerup)
            .operation("SelectedTools", &MainMenuManager::SelectedToolsById)
            .operation("SelectedEra", &MainMenuManager::SelectedEra)
            .operation("TurnoffObjectCollections", &MainMenuManager::TurnoffObjectCollections)
            .operation("ChangeSceneMarker", &MainMenuManager::ChangeSceneMarker)
            .operation("ChangeSceneMarkerWithId", &MainMenuManager::ChangeSceneMarkerWithId)
            .operation("UpdateValueSFX", &MainMenuManager::UpdateValueSFX)
            .operation("UpdateValueBGM", &MainMenuManager::UpdateValueBGM);
    }

    // Timings of the fade: "FadeIn" covers the screen, "FadeOut" clears it again.
    static constexpr double kCoverSeconds = 1.2;
    static constexpr double kClearSeconds = 1.0;
    static constexpr float kInfoHiddenX = -700;   // info panels slide in from here ...
    static constexpr float kInfoShownX = -200;    // ... to here
    static constexpr float kInfoSlideSeconds = 0.5f;
    static constexpr int kInfoNameSize = 44;       // the info panels' name and text, at most
    static constexpr int kInfoTextSize = 26;
    static constexpr size_t kInfoLineLetters = 24;  // letters per line of a description
    static constexpr int kMaxTools = 3;
    static constexpr float kFullHealthLevel = 20;  // the health bar is full at 20 cards
    inline static const glm::vec4 kChosenEraColour{255 / 255.0f, 216 / 255.0f, 0, 1};
    inline static const std::string kGreyNormal = "greyNormal";  // default names of the grey looks
    inline static const std::string kGreyClip = "greyClip";

    // A choice button of the loadout panels: the button and its children by role.
    struct ChoiceButton {
        sb::Ref<sb::UiButton> button;
        sb::Ref<sb::UiToggle> toggle;       // may be empty (gadgets have none)
        sb::Ref<sb::GameObject> mark;       // child 1: the selection mark
        sb::Ref<sb::UiSprite> icon;         // child 2: the icon
        sb::Ref<sb::GameObject> lockCover;  // child 3: the lock cover
        // The card pictures that stand for it (the normal and the special edition's),
        // shown on the info card too; empty when the build's cards are missing.
        std::string picture, specialPicture;
    };
    // An era's picture: child 0 its lock icon, child 1 its label; touched through its collider.
    struct EraSprite {
        sb::Ref<sb::UiSprite> sprite;
        sb::Ref<sb::GameObject> lockIcon;
        sb::Ref<sb::UiLabel> label;
        sb::Ref<sb::UiButton> touch;  // the touch area (the collider of the era)
    };
    // The info panel of a power-up or gadget.
    struct InfoGroup {
        sb::Ref<sb::GameObject> panel;       // slides in the first time it is shown
        sb::Ref<sb::UiLabel> name;           // PowerupName / ToolsName
        sb::Ref<sb::UiLabel> description;
        sb::Ref<sb::UiSprite> icon;
        sb::Ref<sb::GameObject> SpecialInfo;
        std::vector<sb::Ref<sb::UiLabel>> FontsChange;  // coloured by edition
        glm::vec4 iconColour{1};  // the icon's flat colour while no card picture shows on it
    };
    struct CharacterGroup {
        sb::Ref<sb::UiLabel> CharacterName;
        sb::Ref<sb::UiLabel> CharacterLevel;
        sb::Ref<sb::UiProgressBar> CharacterHealth;
    };
    // The leaderboard: rows are copies of the template (labels 0..2: rank, name, total).
    struct LeaderboardView {
        sb::Ref<sb::UiGrid> grid;
        sb::Ref<sb::GameObject> rowTemplate;  // inactive; never shown itself
        sb::Ref<sb::UiLabel> yourRank;
    };

    // --- state ---
    PanelMainMenu currentPanel = PanelMainMenu::Opening;
    PlayerSelectionDetail playerSelection;
    bool firstTime = false;          // false until the first fade has played
    bool onchangeAnimation = false;  // a fade (or scene move) runs
    bool onMovingArea = false;       // a move to a park room is pending
    sb::Ref<sb::GameObject> charObject;  // the character model on show

    // --- set in the scene ---
    sb::Ref<sb::GameObject> p_MainMenu, p_MainMenu_Velmo, p_Settings, p_Collections, p_Leaderboard, p_DailyMission;
    std::array<sb::Ref<sb::GameObject>, 4> p_MainGame;  // character, power-up, gadget, era choice
    std::array<sb::Ref<sb::GameObject>, 2> uiParentMenu;  // [0] room and park overlay, [1] menu overlay
    sb::Ref<sb::GameObject> Park, joystick;
    sb::Ref<sb::AnimationPlayer> animationFade;  // clips "FadeIn", "Fadeout", "FadeOut"
    std::vector<ChoiceButton> characters;  // 6
    std::vector<ChoiceButton> powerUps;    // 10
    std::vector<ChoiceButton> tools;       // 26, by gadget id - 1
    std::vector<EraSprite> eras;           // 3
    sb::Ref<sb::GameObject> selectedEra;   // the frame laid over the chosen era
    // The collection view in card-id order: characters (120), others (28), gadgets (52).
    std::vector<sb::Ref<sb::UiSprite>> characterSprites, powerupSprites, toolsSprites;
    std::string greyNormal = kGreyNormal, greyClip = kGreyClip;
    glm::vec4 n_pupColor{1, 1, 1, 1};
    glm::vec4 s_pupColor{1, 0.85f, 0.2f, 1};
    sb::Ref<sb::UiLabel> selectedText_ui;  // "SELECTED  n / 3"
    CharacterGroup charUiSelection;
    InfoGroup powerupUiSelection, toolsUiSelection;
    std::array<sb::Ref<sb::UiSlider>, 2> sliders;  // [0] effects, [1] music
    sb::Ref<sb::UiToggle> sfxToggle, bgmToggle;
    LeaderboardView leaderboard;
    sb::Ref<sb::GameObject> parentCharacterObject;  // where the model stands
    sb::Ref<sb::Camera> cameraCharacter;            // orthographic camera on the model
    std::array<float, kCharacterCount> jarak{};          // per character: the camera's orthographic size
    std::array<float, kCharacterCount> tinggiSpecial{};  // per character: the camera's local height
    // The flat panels' scenery: hidden while the character camera shows the hero on
    // the character panel (the camera's picture is the panel's background then).
    sb::Ref<sb::GameObject> menuBackdrop;
    // The hero stands left of the screen's centre, clear of the character buttons:
    // the camera moves right by this share of its orthographic size.
    static constexpr float kModelLeftShift = 0.45f;

    // --- operations bound to the menu's controls ---
    // 0..7, 66, 99: fade to that panel; 8: the daily missions at once; 67: a pending
    // park move, then 66; 77: store "GameStartData", then leave for the run.
    void ChangePanelMainMenu(int id);
    void SetPanel(int id);  // fade to exactly that panel
    void kembalikeKamar();  // back to the room (0 with japan_version)
    void kembalikeTaman();  // back to the park (0 with japan_version)
    void SelectedCharacter(int c);
    void SelectedPowerup(int p);
    // Adds or removes gadget g (1..26); a fourth is refused ("ALREADY FULL 3").
    void SelectedTools(int g, sb::UiButton* button);
    void SelectedToolsById(int g) { SelectedTools(g, nullptr); }
    void SelectedEra(int a);
    void TurnoffObjectCollections(sb::UiToggle* toggle);
    void ChangeSceneMarker();
    void ChangeSceneMarkerWithId(int kind);
    void UpdateValueSFX(sb::UiSlider* slider);
    void UpdateValueBGM(sb::UiSlider* slider);

    // Locks, greys, marks and labels from the hub's playerData; then era 0 and the leaderboard.
    void Initialize();
    void UpdateLeaderboard();
    // The panel fade; steps up to the first wait run at once.
    sb::Routine FadeChange(int panel);
    sb::Routine SpawnCharacterMainMenu(std::string key);
    sb::Routine MoveScene();

    // The count label's text for n chosen gadgets.
    static std::string selectedText(size_t n);
    // The orthographic size and height slot of a model key ("M_TAKUMO" 0 ... "M_PIRIKA" 5), -1 for others.
    static int characterSlot(const std::string& key);

    void awake() override;
    void start() override;

private:
    bool japanVersion() const;
    void startFade(int panel);
    // The first steps of a fade or scene move: marks it running, shows the fade and
    // plays its first clip; returns the seconds to wait while it covers the screen.
    double coverScreen(bool fadeMusicOut);
    void hideAllPanels();
    // The character camera and its hero on (character panel) or off (every other panel).
    void showCharacterStage(bool on);
    void showPanel(PanelMainMenu panel);
    void storeSelection(std::string_view key);
    // Slides an info panel in when hidden, then fills it for the given edition; its
    // icon shows that edition's card picture of `from` when there is one.
    void showInfo(InfoGroup& group, const std::string& name, const std::string& iconName,
                  const std::string& description, bool special, const ChoiceButton* from);
    void showToolCount();
    int markerForPanel() const;
    // Sets a sprite's look by name: a grey look also greys its colour; none gives its own colour back.
    void setMaterial(sb::UiSprite& sprite, const std::string& material);

    bool m_awake = false;  // the wake-up found the hub and sound manager
    std::uint64_t m_spawnRequest = 0;  // counts model requests: only the newest one's model stays
    std::vector<sb::Ref<sb::GameObject>> m_rows;  // leaderboard rows made from the template
    std::vector<std::pair<sb::Ref<sb::UiSprite>, glm::vec4>> m_ownColours;  // sprites' colours before a grey look
};

}  // namespace game
