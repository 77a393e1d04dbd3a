// Start to scene 1: a returning player (user and save on the server) boots against
// the real server on 127.0.0.1, with the content cache warm (nothing to download)
// or cold (every pack downloaded). Frames are 1/60 s of game time run flat out, so
// the figures are the wall-clock time of the boot's own work; the counters give the
// game time the boot took and the sum of its deliberate waits (0.12 s per asset),
// which a paced (real-time) run cannot go below.
//
//   build-boot/bench/boot/bench_boot
// Arg: number of prefabs beside those of content/ (0 = the game's content as it is).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/scenes/GameScenes.h"
#include "platform/signin/DesktopSignIn.h"
#include "tests/server/ServerHarness.h"

namespace {

namespace fs = std::filesystem;
fs::path g_content;
void serve(server::ServerConfig& c) { c.contentDir = g_content.string(); }

void BM_BootToMainMenu(benchmark::State& state, bool cold) {
    const int extra = static_cast<int>(state.range(0));
    fs::path dir = server::test::makeTempDir("sunbun-boot-bench");
    fs::path src = dir / "src";
    fs::copy(SUNBUN_SOURCE_DIR "/content", src, fs::copy_options::recursive);
    for (int i = 0; i < extra; ++i) {
        fs::path p = src / "packs" / ("bench" + std::to_string(i % 4)) / ("Item" + std::to_string(i) + ".prefab");
        fs::create_directories(p.parent_path());
        std::ofstream(p) << R"({"name": "Item)" << i << R"(", "children": [{"name": "Part"}, {"name": "Part2"}]})";
    }
    fs::create_directories(src / "packs");
    g_content = dir / "out";
    if (auto r = sb::buildContent(src, g_content); !r) {
        state.SkipWithError(r.error().message.c_str());
        return;
    }
    sb::Log::clearSinks();  // the boot's log lines are not what is measured
    server::test::ServerHarness harness(server::test::Backend::Sqlite, &serve);
    server::test::Login login = harness.registerUser("Bench");
    harness.api({{"cid", "70002"}, {"id", std::to_string(login.id)}, {"user_key", login.userKey},
                 {"api_key", server::test::ServerHarness::kApiKey}, {"save_data", harness.progressRecord(1)},
                 {"app_version", "1"}});
    const std::string url = "http://127.0.0.1:" + std::to_string(harness.port());

    double gameSeconds = 0, assets = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold || runs == 0) fs::remove_all(dir / "cache");
        state.ResumeTiming();
        auto boot = [&] {
            sb::World world;
            world.setSettings(std::make_unique<sb::StoredSettings>(dir / "settings.json"));
            auto& web = world.addSubsystem<sb::WebClient>();
            world.addSubsystem<sb::ContentSystem>(world, web, sb::ContentSettings{url + "/content", dir / "cache"});
            world.addSubsystem<sb::platform::DesktopSignIn>(
                web, sb::platform::DesktopSignInSettings{url, "Bench@example.com", "password-123", 5});
            sb::UiSystem::install(world);
            game::GameContext context;
            context.api.baseUrl = url + "/koruma/API/";
            context.api.apiKey = server::test::ServerHarness::kApiKey;
            context.api.appVersion = "1.0.0";
            context.dataFolder = SUNBUN_SOURCE_DIR "/content";
            game::registerScenes(world, context);
            (void)world.loadSceneNow(0);
            while (world.activeScene().name() != "MainMenu" && world.time().time < 120) {
                world.frame(1.0 / 60);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            gameSeconds = world.time().time;
            assets = static_cast<double>(game::_Assetbundle::Instance ? game::_Assetbundle::Instance->dummyObject.size() : 0);
        };
        if (!cold && runs == 0) {  // warm the cache with a boot outside the timing
            state.PauseTiming();
            boot();
            state.ResumeTiming();
        }
        boot();
        ++runs;
    }
    state.counters["game_s"] = gameSeconds;
    state.counters["assets"] = assets;
    state.counters["waits_s"] = 0.12 * assets;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BootToMainMenu, warm, false)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BootToMainMenu, cold, true)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
