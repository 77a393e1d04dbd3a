// The hub's content step through a faulty link: a relay on 127.0.0.1 in front of a
// real content server damages pack answers (cut, stall, delay, flipped bytes,
// truncation with a true or a lying Content-Length, busy answers; seeded). Each
// player starts twice on one cache: the first start is closed somewhere in its
// content step, the second runs the loader from its first step over a link that
// damages the catalogue too. The hub's own retry (every 3 s) must end in the right
// bytes, and "LOAD DATA COMPLETED!" may come only with every asset of the label
// loaded and recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/content/Sha256.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "tests/support/FaultyRelay.h"
#include "tests/support/TestHttpServer.h"

namespace relayedloading {
namespace {

namespace fs = std::filesystem;
using game::_Assetbundle;
using sb::test::Fault;

constexpr int kSessionPairs = 6;
constexpr double kStallSeconds = 0.2;  // the client gives up on a stalled link this soon
constexpr auto kSessionBudget = std::chrono::seconds(90);
// SUNBUN_RELAY_SEED replays or explores other links; the default keeps runs alike.
uint32_t relaySeed() {
    const char* env = std::getenv("SUNBUN_RELAY_SEED");
    return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 7021u;
}
const char* kCompleted = "[SYSTEM CODE] LOAD DATA COMPLETED!";
const char* kRetry = "[SYSTEM CODE] Error when Downloading prefab ";

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void putFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// One start of the game up to the end of its content step, on its own cache.
struct HubSession {
    HubSession(const fs::path& root, const std::string& contentUrl) {
        world.setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        world.registerScene(0, "Boot", [](sb::World& w) {
            w.createObject("Hub")->addComponent<_Assetbundle>()->dataFolder = SUNBUN_CONTENT_DIR;
        });
        world.registerScene(1, "MainMenu", [](sb::World&) {});
        auto& web = world.addSubsystem<sb::WebClient>(sb::WebClientConfig{.stallSeconds = kStallSeconds});
        content = &world.addSubsystem<sb::ContentSystem>(world, web,
                                                          sb::ContentSettings{contentUrl, root / "cache", kStallSeconds});
        EXPECT_TRUE(world.loadSceneNow(0));
        hub = _Assetbundle::Instance.get();
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);  // the sign-in ends at once: no sign-in platform
    }
    // Frames until the content step has ended one way or the other (true), or until
    // the player closes the game after `frames` (false).
    bool runContentStep(sb::LogCapture& log, int frames = std::numeric_limits<int>::max()) {
        hub->startRoutine(hub->Init());
        const auto until = std::chrono::steady_clock::now() + kSessionBudget;
        for (int i = 0; i < frames && std::chrono::steady_clock::now() < until; ++i) {
            world.frame(1.0 / 60);
            for (const auto& t : log.texts())
                if (t == kCompleted || t.starts_with("[SYSTEM CODE] FAILED LOAD WITH")) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    sb::World world;
    sb::ContentSystem* content = nullptr;
    _Assetbundle* hub = nullptr;
};

TEST(RelayedLoading, ARestartOverAFaultyLinkCompletesOnlyWithEveryAssetLoadedFromTheRightBytes) {
    const fs::path root = fs::temp_directory_path() / ("sb-relayed-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct RemovedAtEnd {
        fs::path path;
        ~RemovedAtEnd() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removed{root};
    putFile(root / "src/packs/world/FutureArea.prefab", R"({"name": "FutureArea", "children": [{"name": "Ground"}]})");
    putFile(root / "src/packs/world/YellowCoin.prefab", R"({"name": "YellowCoin"})");
    putFile(root / "src/packs/world/Filler.txt", sb::test::distinctBytes(60000, 1));
    putFile(root / "src/packs/characters/PLY_Rara.prefab", R"({"name": "PLY_Rara"})");
    putFile(root / "src/packs/characters/PLY_Bobo.prefab", R"({"name": "PLY_Bobo"})");
    putFile(root / "src/packs/characters/Filler.txt", sb::test::distinctBytes(30000, 2));
    auto built = sb::buildContent(root / "src", root / "out");
    ASSERT_TRUE(built) << built.error().message;
    const sb::Catalogue& catalogue = built->catalogue;
    const auto locations = catalogue.locations("prefab");
    ASSERT_EQ(locations.size(), 4u);

    sb::test::TestHttpServer http;
    http.server().Get(R"(/content/(.+))", [&root](const httplib::Request& req, httplib::Response& res) {
        const fs::path file = root / "out" / req.matches[1].str();
        if (!fs::is_regular_file(file)) return void(res.status = 404);
        res.set_content(fileText(file), "application/octet-stream");  // ranges are cut by the server library
    });
    http.start();
    const uint32_t seed = relaySeed();
    sb::test::FaultyRelay relay(http.port(), seed);
    relay.setFaults({Fault::None, Fault::Cut, Fault::Stall, Fault::Delay, Fault::Flip, Fault::TruncateKeep,
                     Fault::TruncateLie, Fault::Busy});
    relay.setTarget(".pack");  // the loader does not retry a failed catalogue check; a first start then has none
    relay.setStallHold(std::chrono::milliseconds(1500));

    std::mt19937 stops(seed);
    size_t retries = 0, brokenOff = 0, completed = 0, failedWithoutCatalogue = 0;
    for (int pair = 0; pair < kSessionPairs; ++pair) {
        const fs::path dir = root / ("player" + std::to_string(pair));
        // The first start is closed by the player somewhere in its content step
        // (catalogue answers are left sound, so it keeps one); the second start on
        // the same cache meets a link that damages every answer, the catalogue's too.
        {
            SCOPED_TRACE("player " + std::to_string(pair) + " first start");
            relay.setTarget(".pack");
            sb::LogCapture log;
            HubSession s(dir, relay.url("/content"));
            ASSERT_NE(s.hub, nullptr);
            brokenOff += !s.runContentStep(log, static_cast<int>(20 + stops() % 400));
            for (const auto& t : log.texts()) retries += t.starts_with(kRetry);
        }
        SCOPED_TRACE("player " + std::to_string(pair) + " second start");
        relay.setTarget("");
        const bool catalogueKept = fs::exists(dir / "cache/catalogue.json");
        sb::LogCapture log;
        HubSession s(dir, relay.url("/content"));
        ASSERT_NE(s.hub, nullptr);
        ASSERT_TRUE(s.runContentStep(log)) << "the content step did not end";
        for (const auto& t : log.texts()) retries += t.starts_with(kRetry);
        if (!catalogueKept && !log.contains(kCompleted)) {  // without a kept catalogue a failed check ends the step
            ++failedWithoutCatalogue;
            continue;
        }
        ASSERT_TRUE(log.contains(kCompleted)) << "the content step failed";
        ++completed;
        ASSERT_NE(s.content->catalogue(), nullptr);
        EXPECT_EQ(s.content->catalogue()->toText(), catalogue.toText()) << "a damaged catalogue was adopted";

        // At the moment of completion every asset is loaded and recorded by its key.
        EXPECT_EQ(s.hub->dummyObject.size(), locations.size());
        for (const auto& handle : s.hub->dummyObject) EXPECT_TRUE(handle.succeeded()) << handle.location().key;
        for (const auto& l : locations) {
            auto found = s.hub->spawnAble.find(l.key);
            ASSERT_NE(found, s.hub->spawnAble.end()) << l.key << " missing after \"LOAD DATA COMPLETED!\"";
            EXPECT_EQ(found->second, l);
        }
        // And the cache holds each pack with exactly the served bytes.
        for (const auto& p : catalogue.packs) {
            const std::string cached = fileText(dir / "cache" / (p.sha256 + ".pack"));
            EXPECT_EQ(cached, fileText(root / "out" / p.file)) << p.name;
        }
    }
    std::printf("[relayed loading] seed %u: %d players, %zu first starts closed mid-step, %zu second starts completed, "
                "%zu failed without a kept catalogue; %zu connections; faults injected: %s; %zu hub retries, "
                "%zu resumed requests\n",
                seed, kSessionPairs, brokenOff, completed, failedWithoutCatalogue, relay.connections(),
                relay.summary().c_str(), retries, relay.rangeRequests());
    EXPECT_GT(completed, 0u);
    EXPECT_GT(retries, 0u) << "the link never failed a download: the retry went untested";
    EXPECT_GT(relay.rangeRequests(), 0u) << "no download was resumed";
}

}  // namespace
}  // namespace relayedloading
