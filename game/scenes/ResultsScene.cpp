// The result screen ("Results"): a sunny card with the score counting up, the
// new-best badge, the snacks, golden snacks and distance of the run, one big
// continue button, the counting sound and the fade to the menu. The ResultManager
// on "Results" reads the run's result and does the rest.
//
// Paths the tests and scripts use: "Results" (ResultManager, the counting sound),
// "Canvas/Card/Score", "Canvas/Card/NewBest", "Canvas/Card/Snacks/Count",
// "Canvas/Card/Golden/Count", "Canvas/Card/Distance", "Canvas/ContinueButton",
// "FadeCanvas" (the fade player, hidden until the continue button shows it).
#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSprite.h"
#include "game/core/SoundManager.h"
#include "game/run/ResultManager.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/Palette.h"
#include "game/scenes/ScreenFade.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;
using palette::kSun;
using palette::kHill;
using palette::kFarHill;
using palette::kSnack;
using palette::kSnackCrust;

constexpr glm::vec4 kScoreCaption{0.95f, 0.55f, 0.10f, 1};
constexpr glm::vec4 kBadge{0.93f, 0.26f, 0.42f, 1};
constexpr glm::vec4 kGold{1.0f, 0.86f, 0.18f, 1};
constexpr glm::vec4 kGoldRim{0.86f, 0.62f, 0.05f, 1};
constexpr glm::vec4 kShine{1.0f, 0.96f, 0.75f, 1};
constexpr float kFadeSeconds = 1.2f;
constexpr const char* kCountingSound = "Sounds/Count";  // a short tick, repeated while the score counts


// Scenery behind the card: a sun and two round hills.
void resultsScenery(const UiNode& canvas) {
    noTouch(canvas.box("Sun", {260, 260}, kSun, {UiAnchor::TopRight, {-60, -60}}, 130));
    noTouch(canvas.box("FarHill", {1100, 1100}, kFarHill, {UiAnchor::Bottom, {-460, -920}}, 550));
    noTouch(canvas.box("Hill", {1500, 1500}, kHill, {UiAnchor::Bottom, {420, -1340}}, 750));
}

// A round snack (crust, filling, shine) in the given colours.
void snack(const UiNode& parent, glm::vec4 rim, glm::vec4 fill, sb::UiPlace place) {
    constexpr float size = 64;
    UiNode icon = parent.box("Icon", {size, size}, rim, place, size / 2);
    noTouch(icon);
    noTouch(icon.box("Filling", {size * 0.8f, size * 0.8f}, fill, {}, size * 0.4f));
    noTouch(icon.box("Shine", {size * 0.3f, size * 0.2f}, kShine, {UiAnchor::TopLeft, {size * 0.2f, size * 0.2f}},
                     size * 0.1f));
}

// An icon and its count side by side; returns the count's label.
sb::UiLabel* counter(const UiNode& card, const char* name, glm::vec4 rim, glm::vec4 fill, float x) {
    UiNode box = card.box(name, {220, 80}, glm::vec4(0), {UiAnchor::Bottom, {x, 100}});
    noTouch(box);
    snack(box, rim, fill, {UiAnchor::Left, {0, 0}});
    UiNode count = box.label("Count", "x0", UiText::Heading, {UiAnchor::Right, {0, 0}}, 140).textSize(52);
    count.get<sb::UiLabel>()->alignment = sb::UiAlignment::Left;
    return count.get<sb::UiLabel>();
}

}  // namespace

void buildResultsScene(sb::World& w) {
    sb::UiKit kit(w);
    UiNode canvas = kit.canvas("Canvas");
    canvas.backdrop("Background");
    resultsScenery(canvas);

    UiNode card = canvas.panel("Card", {820, 560}, {UiAnchor::Top, {0, 20}});
    card.label("Title", "GREAT RUN!", UiText::Title, {UiAnchor::Top, {0, 14}}, 760).textSize(84);
    card.label("ScoreCaption", "SCORE", UiText::Heading, {UiAnchor::Top, {0, 134}}, 400).colour(kScoreCaption);
    UiNode score = card.label("Score", "0", UiText::Title, {UiAnchor::Top, {0, 186}}, 700).textSize(116);
    UiNode badge = card.box("NewBest", {250, 86}, kBadge, {UiAnchor::TopRight, {-30, 170}}, 43);
    noTouch(badge);
    badge.label("Label", "NEW BEST!", UiText::Heading, {}, 240).textSize(40);
    badge.object()->transform().setLocalEulerAngles({0, 0, -12});
    badge.hide();
    sb::UiLabel* snacks = counter(card, "Snacks", kSnackCrust, kSnack, -170);
    sb::UiLabel* golden = counter(card, "Golden", kGoldRim, kGold, 170);
    UiNode distance = card.label("Distance", "0.0 M", UiText::Heading, {UiAnchor::Bottom, {0, 34}}, 600);

    // Wide and tall: the one thing to press on this screen.
    UiNode resume = canvas.button("ContinueButton", "CONTINUE", {UiAnchor::Bottom, {0, 14}}, UiTone::Positive)
                        .resize({460, 110})
                        .corners(55)
                        .textSize(56);

    // The fade over everything: shown and played by the continue button.
    sb::AnimationPlayer* fade = buildScreenFade(kit, kFadeSeconds, kFadeSeconds);
    fade->gameObject().setActive(false);

    sb::GameObject* results = w.createObject("Results");
    auto* sound = results->addComponent<sb::AudioSource>();
    sound->setPlayOnAwake(false);
    sound->setLoop(true);
    // An effect like the others: as loud as the sound manager's effect volume.
    if (const SoundManager* sounds = SoundManager::Instance.get()) sound->setVolume(sounds->sfxVolume);
    if (auto clip = sb::audioResources(w).loadClip(kCountingSound))
        sound->setClip(clip.value());
    else
        sb::Log::warning("Results: " + clip.error().message + "; the score counts up silently");

    auto* manager = results->addComponent<ResultManager>();
    manager->t_TotalScore = score.get<sb::UiLabel>();
    manager->o_NewHighscore = badge.object();
    manager->panelTransisiton = fade;
    manager->sfx_Source = sound;
    manager->t_Sunbun = snacks;
    manager->t_GoldSunbun = golden;
    manager->t_Distance = distance.get<sb::UiLabel>();
    resume.onClick(*results, "MoveMainMenu");
}

}  // namespace game
