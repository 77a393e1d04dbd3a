#pragma once
// The full-screen fade the run and the result screen play between scenes: a canvas
// above everything with one clear, untouchable box, and an AnimationPlayer on the
// canvas with the clips "FadeIn" (clear to covered) and "Fadeout" (covered to clear)
// that drive the box's alpha. The scene owns the objects; whoever holds the player
// plays the clips by name.

#include <glm/glm.hpp>

namespace sb {
class AnimationPlayer;
class UiKit;
}  // namespace sb

namespace game {

inline constexpr glm::vec4 kScreenFadeColour{1.0f, 0.98f, 0.92f, 1};  // a warm white

// Builds "FadeCanvas" with its box "Fade"; returns the canvas's player.
sb::AnimationPlayer* buildScreenFade(sb::UiKit& kit, float fadeInSeconds, float fadeOutSeconds);

}  // namespace game
