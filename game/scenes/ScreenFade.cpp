/*
 * Builds a canvas, one box under it and a player on the canvas; a playing clip calls SetAlpha on
 * the box, which writes the sprite's alpha.
 */
#include "game/scenes/ScreenFade.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiSprite.h"

namespace game {

namespace {

// Lets an animation clip set a sprite's alpha (clips call operations by name).
class ScreenFadeAlpha : public sb::Component {
    SB_COMPONENT(ScreenFadeAlpha)
public:
    static void describe(sb::TypeBuilder<ScreenFadeAlpha>& t) { t.operation("SetAlpha", &ScreenFadeAlpha::setAlpha); }
    void setAlpha(float alpha) {
        if (auto* sprite = getComponent<sb::UiSprite>()) sprite->color.a = alpha;
    }
};

// One curve with two keys: 2 seconds from 0 to 1 gives alpha 0 at time 0 and alpha 1 at time 2.
// "Fade" and "SetAlpha" must match the box's name and the operation described above.
sb::AnimationClip alphaClip(const char* name, float seconds, float from, float to) {
    return sb::AnimationClip{name, seconds, false, {sb::AnimationCurve{"Fade", "SetAlpha", {{0, from}, {seconds, to}}}}, {}};
}

}  // namespace

sb::AnimationPlayer* buildScreenFade(sb::UiKit& kit, float fadeInSeconds, float fadeOutSeconds) {
    sb::UiNode canvas = kit.canvas("FadeCanvas", {1280, 720}, 10);
    // Larger than any window, so every aspect ratio is covered.
    sb::UiNode box = canvas.box("Fade", {8000, 8000}, {kScreenFadeColour.r, kScreenFadeColour.g, kScreenFadeColour.b, 0});
    // The box covers the screen even at alpha 0, so it must not take the pointer from what lies
    // below.
    box.get<sb::UiSprite>()->raycastTarget = false;
    box.object()->addComponent<ScreenFadeAlpha>();
    auto* fade = canvas.object()->addComponent<sb::AnimationPlayer>();
    fade->setPlayAutomatically(false);
    fade->addClip(alphaClip("FadeIn", fadeInSeconds, 0, 1));
    fade->addClip(alphaClip("Fadeout", fadeOutSeconds, 1, 0));
    return fade;
}

}  // namespace game
