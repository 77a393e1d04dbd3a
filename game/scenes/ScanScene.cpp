// The card scanner (build index 3): the camera picture behind everything, a model
// standing on the card in view, and over it the guide text, the back button, the
// warning pop-up shown at start, the notification and the loading overlay. The
// ImageTrackerSample on "Scanner" does the rest; the 200 card objects (trackable,
// marker, face-the-viewer turn) are grouped by kind, and the scanner keeps only the
// group of the kind the menu chose.
//
// Paths the tests and scripts use: "ARCamera" (the main camera, PinchZoom) with
// "ARCamera/CameraBackground"; "Characters", "Gadgets", "Others" with "card_NNN";
// "Scanner"; "Canvas/GuideBar/GuideText", "Canvas/BackButton", "Canvas/Notification"
// (its first child the label), "Canvas/WarningPopUp" with "OkButton";
// "LoadingCanvas/LoadingOverlay"; "FadeCanvas".
#include <array>
#include <cstring>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"
#include "game/menu/LookAtCamera.h"
#include "game/menu/PinchZoom.h"
#include "game/scan/CameraBackground.h"
#include "game/scan/CardCatalogue.h"
#include "game/scan/CardTrackable.h"
#include "game/scan/ImageTrackerSample.h"
#include "game/scan/MarkerDetector.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/ScreenFade.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;

// Scene units per metre of the tracker's poses: a printed card (63 mm) is half a unit
// wide, so the models, scaled by the scanner to 0.21, stand about as tall as the card is wide.
constexpr float kUnitsPerMetre = 8;
constexpr const char* kTrackerDataFile = "cards.trk";
constexpr glm::vec4 kGuideBar{1, 1, 1, 0.85f};
constexpr glm::vec4 kOverlay{0.12f, 0.45f, 0.85f, 1};  // deep enough for white words to read well
constexpr glm::vec4 kSunny{1.0f, 0.84f, 0.22f, 1};


sb::GameObject* buildCamera(sb::World& w, const std::string& dataFolder) {
    sb::GameObject* eye = w.createObject("ARCamera");
    eye->setTag("MainCamera");
    auto* camera = eye->addComponent<sb::Camera>();
    camera->setClearFlags(sb::CameraClearFlags::SolidColor);
    camera->setClearColor({0.05f, 0.05f, 0.08f, 1});
    camera->setClipPlanes(0.05f, 1000);
    eye->addComponent<PinchZoom>();
    w.createObject("CameraBackground", eye)->addComponent<CameraBackground>();

    // The card models' materials and meshes are named from the data folder.
    sb::renderResources(w).setRoot(dataFolder);
    // The camera picture is far behind the models: no fog may fade it.
    sb::RenderSettings& look = sb::renderSettings(w);
    look.fogStart = look.fogEnd = 0;

    sb::GameObject* light = w.createObject("Sun");
    light->transform().setEulerAngles({40, -30, 0});
    auto* sun = light->addComponent<sb::Light>();
    sun->setColor({1.0f, 0.97f, 0.90f, 1});
    sun->setIntensity(1.1f);
    return eye;
}

// The three groups of cards, by CardType; every card names the one tracker data file.
std::array<sb::Ref<sb::GameObject>, 3> buildCards(sb::World& w, const std::string& dataFile, ImageTrackerSample& scanner) {
    const char* groupNames[] = {"Characters", "Gadgets", "Others"};
    std::array<sb::Ref<sb::GameObject>, 3> groups;
    for (int kind = 0; kind < 3; ++kind) groups[static_cast<size_t>(kind)] = w.createObject(groupNames[kind]);
    for (int id = 0; id < kCardCount; ++id) {
        const CardType kind = cardKindOf(id);
        sb::GameObject* card = w.createObject(trackableNameOf(id), groups[static_cast<size_t>(kind)].get());
        auto* trackable = card->addComponent<CardTrackable>();
        trackable->trackableName = trackableNameOf(id);
        trackable->trackerDataFileName = dataFile;
        trackable->storageType = TrackerStorage::Absolute;
        trackable->unitsPerMetre = kUnitsPerMetre;
        auto* marker = card->addComponent<MarkerDetector>();
        marker->id = id;
        marker->nameData = cardNameOf(id);
        marker->typeCard = kind;
        auto* look = card->addComponent<LookAtCamera>();
        look->typeCard = kind;
        look->id = id;
        look->forLookTarget = card;
        look->selectedMarker = [s = sb::Ref<ImageTrackerSample>(&scanner)]() -> const sb::GameObject* {
            return s ? s->selectedMarker.get() : nullptr;
        };
    }
    return groups;
}

// The overlay over everything while the tracker data loads: words that punch in turn
// on a sunny blue card, closed by its default clip (it shrinks away). The card takes
// the window's shape at the start, so the sun sits in the window's corner on a phone
// or a tablet too; its first child, far larger than any window, is the blue behind
// the words, so no shape of window (nor a later resize) shows the scene around it
// or lets a touch through to it. Closing, the backdrop takes the card's size, so the
// whole card is seen to shrink.
void buildLoadingOverlay(sb::UiKit& kit, ImageTrackerSample& scanner) {
    UiNode canvas = kit.canvas("LoadingCanvas", {1280, 720}, 5);
    const glm::vec2 window = canvas.get<sb::UiCanvas>()->sizeFor(sb::screenOf(kit.world()));
    UiNode overlay = canvas.box("LoadingOverlay", window, kOverlay);
    constexpr float kBackdrop = 8000;
    overlay.box("Backdrop", {kBackdrop, kBackdrop}, kOverlay);
    noTouch(overlay.box("Sun", {220, 220}, kSunny, {UiAnchor::TopRight, {-40, -40}}, 110));
    UiNode words = overlay.row("Words", {UiAnchor::Center, {0, 20}}, 28);
    // Labels do not size themselves: each word gets the width its letters need.
    for (const char* word : {"GETTING", "THE", "CAMERA", "READY"})
        scanner.textLoading.emplace_back(
            words.label(word, word, UiText::Title, {}, 46.0f * static_cast<float>(std::strlen(word))).textSize(64).object());
    overlay.label("Hint", "Have your cards at hand!", UiText::Heading, {UiAnchor::Bottom, {0, 120}}, 900);
    auto* player = overlay.object()->addComponent<sb::AnimationPlayer>();
    player->setPlayAutomatically(false);
    player->addClip(sb::AnimationClip{"Close", 0.8f, false,
                                      {sb::AnimationCurve{"", "localScale.x", {{0, 1}, {0.8f, 0}}},
                                       sb::AnimationCurve{"", "localScale.y", {{0, 1}, {0.8f, 0}}},
                                       sb::AnimationCurve{"Backdrop", "localScale.x", {{0, window.x / kBackdrop}}},
                                       sb::AnimationCurve{"Backdrop", "localScale.y", {{0, window.y / kBackdrop}}}},
                                      {}});
    player->setDefaultClip("Close");
    overlay.hide();
    scanner.loadingFade = player;
}

}  // namespace

void buildScanScene(sb::World& w, const GameContext& context) {
    buildCamera(w, context.dataFolder);
    sb::GameObject* scannerObject = w.createObject("Scanner");
    auto* scanner = scannerObject->addComponent<ImageTrackerSample>();

    std::string dataFile;
    if (context.cardsFolder.empty())
        sb::Log::warning("Scanner: no cards folder is configured, so no card can be recognised; the build makes one "
                         "(cards/ in the build folder) and the program names it");
    else
        dataFile = (std::filesystem::path(context.cardsFolder) / kTrackerDataFile).string();
    scanner->parentMarker = buildCards(w, dataFile, *scanner);
    scanner->characterNames = characterCardNames();
    scanner->toolNames = toolCardNames();
    scanner->otherNames = otherCardNames();

    sb::UiKit kit(w);
    UiNode canvas = kit.canvas("Canvas");
    UiNode guideBar = canvas.box("GuideBar", {640, 84}, kGuideBar, {UiAnchor::Top, {0, 20}}, 42);
    noTouch(guideBar);
    UiNode guide = guideBar.label("GuideText", "", UiText::Heading, {}, 600).textColour({0.10f, 0.16f, 0.35f, 1});
    scanner->guideText = guide.get<sb::UiLabel>();
    canvas.button("BackButton", "BACK", {UiAnchor::TopLeft, {20, 20}}, UiTone::Danger)
        .resize({180, 84})
        .corners(42)
        .onClick(*scannerObject, "MoveMainMenu");

    // The notification: its first child is the label the scanner writes.
    UiNode notification = canvas.panel("Notification", {980, 130}, {UiAnchor::Bottom, {0, 30}}, 2);
    notification.label("Label", "", UiText::Heading, {}, 940);
    notification.hide();
    scanner->unlockedMarker = notification.object();

    UiNode warning = canvas.panel("WarningPopUp", {820, 400}, {}, 3);
    warning.label("Title", "SHOW ME A CARD!", UiText::Title, {UiAnchor::Top, {0, 26}}, 760).textSize(64);
    warning.label("Text", "Hold the card flat, in good light,\nand keep it still in front of the camera.",
                  UiText::Body, {UiAnchor::Center, {0, 10}}, 780);
    warning.button("OkButton", "OK", {UiAnchor::Bottom, {0, 30}}, UiTone::Positive)
        .resize({260, 90})
        .onClick(*scannerObject, "CloseWarning");
    warning.hide();
    scanner->warningPopUp = warning.object();

    buildLoadingOverlay(kit, *scanner);
    sb::AnimationPlayer* fade = buildScreenFade(kit, 0.6f, 0.6f);
    fade->gameObject().setActive(false);
    scanner->fadeTrasition = &fade->gameObject();
}

}  // namespace game
