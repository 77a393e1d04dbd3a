#pragma once
// A test component for a scene of its own: when the scene starts it runs the
// sign-in's load-or-create sequence of the progress record by itself, optionally
// after a dummy sign-in from an address that serves a sign-in reply. The scene
// builder sets `settings` from the program's configuration (not serialised: it holds
// the API key); the World must have a WebClient.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/data/ApiRespons.h"
#include "game/data/PlayerData.h"
#include "game/net/ApiSettings.h"
#include "game/net/NewSaveLoadData.h"

namespace game {

class TestSaveAndLoadData : public sb::Component {
    SB_COMPONENT(TestSaveAndLoadData)
public:
    static void describe(sb::TypeBuilder<TestSaveAndLoadData>& t) {
        t.field("dummyMode", &TestSaveAndLoadData::dummyMode).field("dummyLink", &TestSaveAndLoadData::dummyLink);
    }

    void start() override;

    bool dummyMode = false;                            // sign in from dummyLink first
    std::string dummyLink;                             // an address that serves a sign-in reply
    ApiRespons::DefaultParameters userLoginParameter;  // set in the scene, or filled by the dummy sign-in
    std::optional<PlayerData> userData;                // the loaded or created record; empty until then
    ApiSettings settings;                              // the client's settings, from the configuration

    // Set once the sequence has ended, whatever its outcome (lets a harness stop waiting).
    bool finished() const { return m_finished; }

private:
    sb::Routine loadOrCreate();

    OnlineSaveLookup::Outcome m_lookup = OnlineSaveLookup::Outcome::Failed;  // stays Failed when no answer comes
    bool m_finished = false;
};

}  // namespace game
