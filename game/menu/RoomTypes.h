#pragma once
// The component types the menu's room content is made of (the zones, the park's
// spawner and the menu characters' greeting name them in their prefabs). A type is
// known only once registered, and the boot reads every content pack before the menu
// opens: whoever reads content (the program before its first scene, tests) calls this
// first. Registering again is harmless.

namespace game {

void registerRoomTypes();

}  // namespace game
