/*
 * Builds the game's content into a temporary folder, serves it from a local server and steps a
 * world frame by frame until the run is going. start() works in an order where each step feeds the
 * next: the content, the server that serves it, the settings and subsystems that take its URL,
 * then the scenes. A step that fails leaves its message in m_error and ends start(). Afterwards
 * the caller steps the world itself, while running() and lastPiece() look at the run through the
 * game manager's global instance.
 */
#include "bench/run/RunSetup.h"

#include <chrono>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "game/run/NewGameManager.h"
#include "game/scenes/GameScenes.h"
#include "platform/signin/DesktopSignIn.h"

namespace bench {

namespace fs = std::filesystem;

namespace {
// serve() has no parameter for the folder, so start() leaves the path here before it makes the
// harness. The value is shared by the whole program, and a second start() overwrites it.
fs::path g_content;
void serve(server::ServerConfig& c) { c.contentDir = g_content.string(); }

// Picks the next gadget of its list every `every` seconds, as touching a pickup does.
class GadgetCycler : public sb::Component {
    SB_COMPONENT(GadgetCycler)
public:
    static void describe(sb::TypeBuilder<GadgetCycler>&) {}
    std::vector<game::ListToolsEnum> gadgets;
    double every = 2;

    // m_wait starts at 0, so the first update with a list posts at once. With three gadgets and
    // every = 2, each one comes round again after about 6 s.
    void update() override {
        if (gadgets.empty()) return;
        m_wait -= world().time().deltaTime;
        if (m_wait > 0) return;
        m_wait = every;
        game::ReNotificationExtensions::PostNotification(this, game::ReMessageCenter::EVENT_FROM_CHOICE,
                                                         gadgets[m_next++ % gadgets.size()]);
    }

private:
    double m_wait = 0;
    size_t m_next = 0;
};
}  // namespace

// Needs the world that start() creates. Each call adds another cycler beside any earlier one; it
// does not replace the list.
void RunSetup::keepGadgetsActing(std::vector<game::ListToolsEnum> gadgets, double every) {
    auto* cycler = m_world->createObject("GadgetCycler")->addComponent<GadgetCycler>();
    cycler->gadgets = std::move(gadgets);
    cycler->every = every;
}

RunSetup::RunSetup() : m_dir(server::test::makeTempDir("sunbun-run-bench")) {}

// The world and the server are shut down by hand because members are destroyed only after this
// body, and the folder they use has to outlive them. The error_code form keeps a failed delete
// from throwing out of the destructor.
RunSetup::~RunSetup() {
    m_world.reset();
    m_harness.reset();
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

// Null while there is no game manager.
const sb::GameObject* RunSetup::lastPiece() const {
    auto* m = game::NewGameManager::instance.get();
    return m ? m->lastPosition.get() : nullptr;
}

bool RunSetup::start(int era, int character, double runningSeconds) {
    g_content = m_dir / "content";
    if (auto built = sb::buildContent(SUNBUN_CONTENT_DIR, g_content); !built) {
        m_error = built.error().message;
        return false;
    }
    m_harness = std::make_unique<server::test::ServerHarness>(server::test::Backend::Sqlite, &serve);
    // Registered before the world exists, so that the account is there when the sign-in subsystem
    // below asks for it.
    m_harness->registerUser("Bench");
    const std::string url = "http://127.0.0.1:" + std::to_string(m_harness->port());

    auto loadout = game::startRunLoadout(std::to_string(era), std::to_string(character), "");
    if (!loadout) {
        m_error = loadout.error().message;
        return false;
    }
    m_world = std::make_unique<sb::World>();
    sb::World& w = *m_world;
    w.random().seed(5);
    w.setSettings(std::make_unique<sb::StoredSettings>(m_dir / "settings.json"));
    w.settings().setString(game::SettingsKeys::GameStartData, game::toJson(*loadout));
    w.settings().setString(game::SettingsKeys::PreloadScene, game::kRunSceneName);
    w.settings().setInt(game::SettingsKeys::TutorialOpen, 1);
    auto& web = w.addSubsystem<sb::WebClient>();
    w.addSubsystem<sb::ContentSystem>(w, web, sb::ContentSettings{url + "/content", m_dir / "cache"});
    w.addSubsystem<sb::platform::DesktopSignIn>(
        web, sb::platform::DesktopSignInSettings{url, "Bench@example.com", "password-123", 5});
    sb::UiSystem::install(w);
    game::GameContext context;
    context.api.baseUrl = url + "/koruma/API/";
    context.api.apiKey = server::test::ServerHarness::kApiKey;
    context.api.appVersion = "1.0.0";
    context.dataFolder = SUNBUN_CONTENT_DIR;
    game::registerScenes(w, context);
    if (!w.loadSceneNow(0)) {
        m_error = "the boot scene did not load";
        return false;
    }
    // The boot waits on the server: frames with a short sleep.
    while (w.activeScene().name() != game::kRunSceneName && w.time().time < 120) {
        // The limit counts game time: at kFrame a frame, 120 s are 7200 frames, and their sleeps
        // alone give the server at least 1.4 s of real time.
        w.frame(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The loop also ends on its time limit, so the scene has to be checked again.
    if (w.activeScene().name() != game::kRunSceneName) {
        m_error = "the boot did not reach the run (scene \"" + w.activeScene().name() + "\")";
        return false;
    }
    // Nobody steers: health enough to run for minutes through what stands on the track
    // (read by the run's start sequence a few frames from now).
    for (auto& c : *game::_Assetbundle::Instance->playerData.UserCharacter) c.HealthPoint = 1e9f;
    const double until = w.time().time + 20;
    while (!running() && w.time().time < until) w.frame(kFrame);
    if (!running()) {
        m_error = "the run did not start (scene \"" + w.activeScene().name() + "\")";
        return false;
    }
    const double end = w.time().time + runningSeconds;
    while (w.time().time < end) w.frame(kFrame);
    // The run can end during the stretch just played, and measuring it then would time some other
    // state.
    if (!running()) {
        m_error = "the run stopped running before the measurement";
        return false;
    }
    return true;
}

// False without a game manager too, so start() can poll it before the run has set one up.
bool RunSetup::running() const {
    auto* m = game::NewGameManager::instance.get();
    return m && m->currentState == game::MainGameState::GameStart;
}

}  // namespace bench
