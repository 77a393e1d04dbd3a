#pragma once
// The names of every message on the event bus. Posters and observers always use
// these constants; only the text travels. Three constants are spelled unlike their
// texts (AA_SETMAXDOWNLOAD, AA_SETACCUIREDOWNLOAD, LOADINGPERCETAGE): keep both.
// Payload of each message is noted beside it (none = no payload).

#include <string_view>

namespace game {

struct ReMessageCenter {
    static constexpr std::string_view STEP_1_PREPARE = "STEP_1_PREPARE";                    // none, unused
    static constexpr std::string_view STEP_2_PREPARE = "STEP_2_PREPARE";                    // none, unused
    static constexpr std::string_view ENABLE_AREA_AGAIN = "ENABLE_AREA_AGAIN";              // bool
    static constexpr std::string_view AREA_ONMOVING = "AREA_ONMOVING";                      // none
    static constexpr std::string_view START_LOADING_SCENE = "START_LOADING_SCENE";          // none, unused
    static constexpr std::string_view START_NEXT_CONDITION = "START_NEXT_CONDITION";        // bool
    static constexpr std::string_view START_REGISTER_WITHNAME = "START_REGISTER_WITHNAME";  // std::string
    static constexpr std::string_view EVENT_FROM_CHOICE = "EVENT_FROM_CHOICE";              // ListToolsEnum
    static constexpr std::string_view AA_SETMAXDOWNLOAD = "AA_MAXDOWNLOAD";                 // LoadingDataInfo
    static constexpr std::string_view AA_SETACCUIREDOWNLOAD = "AA_ACCUIREDOWNLOAD";         // none, unused
    static constexpr std::string_view AA_DOWNLOADSIZE = "AA_DOWNLOADSIZE";                  // int64_t bytes
    static constexpr std::string_view AA_UPDATETEXTDEBUG = "AA_UPDATETEXTDEBUG";            // std::string
    static constexpr std::string_view AA_INITIALIZEEND = "AA_INITIALIZEEND";                // int: 1 loaded, 2 failed
    static constexpr std::string_view LOADINGPERCETAGE = "LOADING_PERCENTAGE";              // float 0..1
    static constexpr std::string_view TUTORIAL_OPEN = "TUTORIAL_OPEN";                      // none
    static constexpr std::string_view PANEL_CENTER_V3 = "PANEL_CENTER_V3";                  // none, unused
    static constexpr std::string_view MG_CHANGEGAMESTATE = "MG_CHANGEGAMESTATE";            // MainGameState
    static constexpr std::string_view MG_DESTROYANDSPAWN = "MG_DESTROYANDSPAWN";            // none
    static constexpr std::string_view PLAYER_ANIMTRIGGER = "PLAYER_ANIMTRIGGER";            // int, 1 = take off
    static constexpr std::string_view TRIGGER_COIN = "TRIGGER_COIN";                        // SunbunItem
    static constexpr std::string_view EVENT_TOOLS = "EVENT_TOOLS";                          // ListToolsEnum
    static constexpr std::string_view PLAYER_HEAL = "PLAYER_HEAL";                          // bool
    static constexpr std::string_view ONCLICK_TAB = "ONCLICK_TAB";                          // none, unused
    static constexpr std::string_view START_BAZOOKA = "START_BAZOOKA";                      // float, debug only
    static constexpr std::string_view CHANGE_TO_SUNBUN = "CHANGE_TO_SUNBUN";                // none
    static constexpr std::string_view THREETOOLS_RANDOM = "THREETOOLS_RANDOM";              // std::vector<int> of 3
    static constexpr std::string_view SPAWN_TOOLS = "SPAWN_TOOLS";                          // none, unused
    static constexpr std::string_view UPDATE_HP = "UPDATE_HP";                              // CharacterHP
    static constexpr std::string_view TRIGGER_BUTTONCHOICE = "TRIGGER_BUTTONCHOICE";        // none, unused
    static constexpr std::string_view SELECTED_ID_ROOM = "SELECTED_ID_ROOM";                // int
    static constexpr std::string_view SFX_VALUE_UPDATE = "SFX_VALUE_UPDATE";                // none, unused
    static constexpr std::string_view BGM_VALUE_UPDATE = "BGM_VALUE_UPDATE";                // none, unused
    static constexpr std::string_view RESET_POS_COLLECTION = "RESET_POS_COLLECTION";        // none
};

// The start-up flow's error pop-up; posted by its literal name (int: 404 or 505).
inline constexpr std::string_view SHOW_POPUP_STARTUP = "SHOW_POPUP_STARTUP";

}  // namespace game
