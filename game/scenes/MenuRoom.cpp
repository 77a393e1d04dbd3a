// The main menu's 3D room and park (see MenuRoom.h).
#include "game/scenes/MenuRoom.h"

#include "engine/core/World.h"

namespace game {

// Not built yet: the room, park, character and RoomManager follow.
void buildMenuRoom(sb::World&, MenuRoomParts&) {}

}  // namespace game
