#pragma once
// The names of every message on the event bus, each with the type of its payload:
// Message<T> carries T, Message<void> carries nothing. Posters and observers always
// use these constants, so a post or a handler with another payload type does not
// compile; only the text travels. Three constants are spelled unlike their texts
// (AA_SETMAXDOWNLOAD, AA_SETACCUIREDOWNLOAD, LOADINGPERCETAGE): keep both.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/data/CharacterHP.h"
#include "game/data/GameEnums.h"
#include "game/data/LoadingDataInfo.h"
#include "game/data/SunbunItem.h"

namespace game {

// FNV-1a of a message's text: worked out where a constant is made, so a post never
// hashes the text again.
constexpr std::uint64_t messageHash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// A message name bound to the type of its payload (void: no payload).
template <class T>
struct Message {
    static_assert(!std::is_reference_v<T> && !std::is_const_v<T>, "name the payload's plain type");
    using Payload = T;
    constexpr explicit Message(std::string_view t) : text(t), hash(messageHash(t)) {}
    std::string_view text;  // what travels; must outlive the Message
    std::uint64_t hash;     // messageHash(text)
};

struct ReMessageCenter {
    static constexpr Message<void> STEP_1_PREPARE{"STEP_1_PREPARE"};                                 // unused
    static constexpr Message<void> STEP_2_PREPARE{"STEP_2_PREPARE"};                                 // unused
    static constexpr Message<bool> ENABLE_AREA_AGAIN{"ENABLE_AREA_AGAIN"};                           // true hides the park
    static constexpr Message<void> AREA_ONMOVING{"AREA_ONMOVING"};
    static constexpr Message<void> START_LOADING_SCENE{"START_LOADING_SCENE"};                       // unused
    static constexpr Message<bool> START_NEXT_CONDITION{"START_NEXT_CONDITION"};                     // true: unknown user
    static constexpr Message<std::string> START_REGISTER_WITHNAME{"START_REGISTER_WITHNAME"};        // chosen user name
    static constexpr Message<ListToolsEnum> EVENT_FROM_CHOICE{"EVENT_FROM_CHOICE"};
    static constexpr Message<LoadingDataInfo> AA_SETMAXDOWNLOAD{"AA_MAXDOWNLOAD"};                   // progress
    static constexpr Message<void> AA_SETACCUIREDOWNLOAD{"AA_ACCUIREDOWNLOAD"};                      // unused
    static constexpr Message<std::int64_t> AA_DOWNLOADSIZE{"AA_DOWNLOADSIZE"};                       // bytes to download
    static constexpr Message<std::string> AA_UPDATETEXTDEBUG{"AA_UPDATETEXTDEBUG"};                  // status text
    static constexpr Message<int> AA_INITIALIZEEND{"AA_INITIALIZEEND"};                              // 1 loaded, 2 failed
    static constexpr Message<float> LOADINGPERCETAGE{"LOADING_PERCENTAGE"};                          // 0..1
    static constexpr Message<void> TUTORIAL_OPEN{"TUTORIAL_OPEN"};
    static constexpr Message<void> PANEL_CENTER_V3{"PANEL_CENTER_V3"};                               // unused
    static constexpr Message<MainGameState> MG_CHANGEGAMESTATE{"MG_CHANGEGAMESTATE"};
    static constexpr Message<void> MG_DESTROYANDSPAWN{"MG_DESTROYANDSPAWN"};
    static constexpr Message<int> PLAYER_ANIMTRIGGER{"PLAYER_ANIMTRIGGER"};                          // 1 = take off
    static constexpr Message<SunbunItem> TRIGGER_COIN{"TRIGGER_COIN"};
    static constexpr Message<ListToolsEnum> EVENT_TOOLS{"EVENT_TOOLS"};                              // None: gadget ended
    static constexpr Message<bool> PLAYER_HEAL{"PLAYER_HEAL"};
    static constexpr Message<void> ONCLICK_TAB{"ONCLICK_TAB"};                                       // unused
    static constexpr Message<float> START_BAZOOKA{"START_BAZOOKA"};                                  // debug only
    static constexpr Message<void> CHANGE_TO_SUNBUN{"CHANGE_TO_SUNBUN"};
    static constexpr Message<std::vector<int>> THREETOOLS_RANDOM{"THREETOOLS_RANDOM"};               // 3 gadget indexes
    static constexpr Message<void> SPAWN_TOOLS{"SPAWN_TOOLS"};                                       // unused
    static constexpr Message<CharacterHP> UPDATE_HP{"UPDATE_HP"};
    static constexpr Message<void> TRIGGER_BUTTONCHOICE{"TRIGGER_BUTTONCHOICE"};                     // unused
    static constexpr Message<int> SELECTED_ID_ROOM{"SELECTED_ID_ROOM"};                              // park object id or 0
    static constexpr Message<void> SFX_VALUE_UPDATE{"SFX_VALUE_UPDATE"};                             // unused
    static constexpr Message<void> BGM_VALUE_UPDATE{"BGM_VALUE_UPDATE"};                             // unused
    static constexpr Message<void> RESET_POS_COLLECTION{"RESET_POS_COLLECTION"};
};

// The start-up flow's error pop-up, which has no constant in the catalogue and is
// posted by its literal name: 404 game services missing, 505 sign-in or server failed.
inline constexpr Message<int> SHOW_POPUP_STARTUP{"SHOW_POPUP_STARTUP"};

}  // namespace game
