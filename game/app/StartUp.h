#pragma once
// The boot scene's screen controller: shows the panels of the start-up flow (name
// entry, loading, error pop-up), checks a typed user name with the server, and moves
// on to the main menu, or back to the scene that sent the player here, once the
// content is loaded. One per boot scene; destroyed with it. It also makes sure the
// game's one back key handler exists.
//
// A typed name is checked against the shared name rule (game/data/UserName.h)
// before the server is asked, so the notice says what is allowed rather than
// "taken". The error pop-up offers TRY AGAIN when the hub can start the sign-in
// anew (a server that failed to answer), and only QUIT otherwise.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiTextInput.h"

namespace game {

class StartUp : public sb::Component {
    SB_COMPONENT(StartUp)
public:
    static void describe(sb::TypeBuilder<StartUp>& t) {
        t.field("panels", &StartUp::panels).field("alreadyUsed", &StartUp::alreadyUsed).field("tryAgain", &StartUp::tryAgain);
        t.operation("CheckUsernameButton", &StartUp::CheckUsernameButton)
            .operation("ExitGame", &StartUp::ExitGame)
            .operation("TryAgain", &StartUp::TryAgain);
    }

    std::vector<sb::Ref<sb::GameObject>> panels;  // configured: 0 name entry, 1 loading, 2 error pop-up
    sb::Ref<sb::GameObject> alreadyUsed;          // configured: "name already taken" notice on panel 0 (a label)
    sb::Ref<sb::GameObject> tryAgain;             // configured: the pop-up's TRY AGAIN control
    std::string preload_Scene;                    // scene to return to after boot; empty for a normal start

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // The name-entry panel's confirm control, with its text input. A name the rule
    // refuses shows the notice with what is allowed, and the server is not asked.
    void CheckUsernameButton(sb::UiTextInput* input);
    void ExitGame();
    // The pop-up's TRY AGAIN: hides the pop-up and has the hub sign in anew.
    void TryAgain();
    // "START_NEXT_CONDITION": true shows the name entry, false the loading panel.
    void OpenUiSceneStartUp(const void* sender, const bool& data);
    // "SHOW_POPUP_STARTUP": the error pop-up with the text of the code (404, 505).
    void PopupUpErrorNotif(const void* sender, const int& data);
    // "AA_INITIALIZEEND": 1 moves on, anything else stays on the loading panel.
    void CompletedInitialied(const void* sender, const int& data);

private:
    sb::Routine checkUsername(std::string name);
    void hidePanels();
    // The notice on the name panel with `text`.
    void showNotice(const std::string& text);

    std::string m_takenText;  // the notice's configured text, for a taken name
};

}  // namespace game
