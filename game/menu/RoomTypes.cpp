/*
 * Hands the type descriptions of six room components to the reflection registry in one pass; a
 * further component that room content names in its prefabs needs its own entry in this list.
 */
#include "game/menu/RoomTypes.h"

#include "engine/core/Reflection.h"
#include "game/menu/CameraControl.h"
#include "game/menu/LookAtCamera.h"
#include "game/menu/OnTriggerObjects.h"
#include "game/menu/PinchZoom.h"
#include "game/menu/TamanCharacterMessage.h"
#include "game/menu/tamanScript.h"

namespace game {

void registerRoomTypes() {
    for (const sb::TypeInfo* type : {&sb::typeOf<OnTriggerObjects>(), &sb::typeOf<tamanScript>(),
                                     &sb::typeOf<TamanCharacterMessage>(), &sb::typeOf<CameraControl>(),
                                     &sb::typeOf<PinchZoom>(), &sb::typeOf<LookAtCamera>()})
        sb::TypeRegistry::add(*type);
}

}  // namespace game
