#pragma once
// The colours the game's flat screens share, so the boot, the menu, the results and
// the run's HUD read as one sunny world: sky decorations and the snack's look.
#include <glm/vec4.hpp>

namespace game::palette {

inline constexpr glm::vec4 kSun{1.0f, 0.84f, 0.22f, 1};
inline constexpr glm::vec4 kCloud{1, 1, 1, 0.9f};
inline constexpr glm::vec4 kHill{0.42f, 0.80f, 0.34f, 1};
inline constexpr glm::vec4 kFarHill{0.30f, 0.68f, 0.30f, 1};
inline constexpr glm::vec4 kSnack{1.0f, 0.70f, 0.16f, 1};
inline constexpr glm::vec4 kSnackCrust{0.80f, 0.42f, 0.10f, 1};

}  // namespace game::palette
