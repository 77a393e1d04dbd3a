// The content system downloading through a faulty link: a relay on 127.0.0.1 between
// the web client and a real HTTP server that, connection by connection, cuts,
// stalls, delays, flips bytes and truncates answers (seeded, many sessions). Whatever
// the link does, the cache holds a pack only with its exact bytes, the adopted
// catalogue is the served one, the retries end with every pack whole and every asset
// loads as authored. Sessions come in pairs on one cache, the first broken off early,
// so what a restart finds kept is part of the test too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/content/Sha256.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/FaultyRelay.h"
#include "tests/support/TestHttpServer.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using test::Fault;
using test::readFile;
using test::simplePrefab;
using test::TempDir;
using test::TestMarker;
using test::writeFile;

// SUNBUN_RELAY_SEED replays or explores other links; the default keeps runs alike.
uint32_t relaySeed() {
    const char* env = std::getenv("SUNBUN_RELAY_SEED");
    return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 20261225u;
}
constexpr int kSessionPairs = 8;
constexpr int kAttemptsPerSession = 60;        // a session that needs more has failed
constexpr double kStallSeconds = 0.2;          // the client gives up on a stalled link this soon
constexpr auto kSessionBudget = std::chrono::seconds(60);

struct RelayedSession {
    RelayedSession(const std::string& url, const fs::path& cache)
        : web(world.addSubsystem<WebClient>(WebClientConfig{.stallSeconds = kStallSeconds})),
          content(world.addSubsystem<ContentSystem>(world, web, ContentSettings{url, cache, kStallSeconds})) {}

    // Runs frames until the operation completes, calling `eachFrame` after each.
    template <class T>
    Result<T> wait(Async<T> a, const std::function<void()>& eachFrame = {}) {
        const auto until = std::chrono::steady_clock::now() + kSessionBudget;
        while (!a.done() && std::chrono::steady_clock::now() < until) {
            world.frame(1.0 / 60);
            if (eachFrame) eachFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!a.done()) return Error{"did not complete"};
        return a.result();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void waitFor(const AssetHandle& h) {
        const auto until = std::chrono::steady_clock::now() + kSessionBudget;
        while (!h.done() && std::chrono::steady_clock::now() < until) frames(1);
    }

    World world;
    WebClient& web;
    ContentSystem& content;
};

class RelayedDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // Three packs of a few dozen KiB, so answers span many reads and faults land
        // in headers, early bytes and late bytes alike.
        writeFile(src / "packs/characters/PLY_A.prefab", simplePrefab("PLY_A", 1));
        writeFile(src / "packs/characters/PLY_B.prefab", simplePrefab("PLY_B", 2));
        writeFile(src / "packs/characters/Filler.txt", test::distinctBytes(40000, 1));
        writeFile(src / "packs/world/FutureArea.prefab", simplePrefab("FutureArea", 3));
        writeFile(src / "packs/world/Filler.txt", test::distinctBytes(70000, 2));
        writeFile(src / "packs/effects/Sparkle.prefab", simplePrefab("Sparkle", 4));
        writeFile(src / "packs/effects/Filler.txt", test::distinctBytes(9000, 3));
        auto built = buildContent(src.path(), out.path());
        ASSERT_TRUE(built) << built.error().message;
        catalogue = built->catalogue;
        for (const auto& p : catalogue.packs) packBytes[p.sha256] = readFile(out / p.file);
        expectedIds = {{"PLY_A", 1}, {"PLY_B", 2}, {"FutureArea", 3}, {"Sparkle", 4}};

        http.server().Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const fs::path file = out / req.matches[1].str();
            if (!fs::is_regular_file(file)) return void(res.status = 404);
            res.set_content(readFile(file), "application/octet-stream");  // ranges are cut by the server library
        });
        http.start();
    }

    // Every pack file in the cache is a listed pack with exactly its bytes; returns
    // the hashes of the packs present.
    std::set<std::string> checkCache(const fs::path& cache, const std::string& when) {
        std::set<std::string> present;
        for (const auto& e : fs::directory_iterator(cache)) {
            const std::string name = e.path().filename().string();
            if (!name.ends_with(".pack")) continue;
            const std::string sha = name.substr(0, name.size() - 5);
            auto expected = packBytes.find(sha);
            if (expected == packBytes.end()) {
                ADD_FAILURE() << when << ": " << name << " is no listed pack";
                continue;
            }
            const std::string bytes = readFile(e.path());
            EXPECT_EQ(bytes.size(), expected->second.size()) << when << ": " << name << " installed with a wrong length";
            EXPECT_TRUE(bytes == expected->second && sha256Hex(bytes) == sha) << when << ": " << name << " installed damaged";
            present.insert(sha);
        }
        return present;
    }

    TempDir src, out;
    Catalogue catalogue;
    std::map<std::string, std::string> packBytes;  // by sha256
    std::map<std::string, int> expectedIds;        // prefab key -> its marker id
    test::TestHttpServer http;
};

TEST_F(RelayedDownload, PacksAreInstalledOnlyWholeAndEverySessionEndsWithEveryAssetLoaded) {
    const uint32_t seed = relaySeed();
    test::FaultyRelay relay(http.port(), seed);
    relay.setFaults({Fault::None, Fault::Cut, Fault::Stall, Fault::Delay, Fault::Flip, Fault::TruncateKeep,
                     Fault::TruncateLie, Fault::Busy});
    relay.setStallHold(std::chrono::milliseconds(1500));
    const std::string url = relay.url("/content");
    size_t catalogueRetries = 0, downloadRetries = 0, installs = 0, sessions = 0;

    for (int pair = 0; pair < kSessionPairs; ++pair) {
        TempDir cache;
        std::set<std::string> installed;
        // The first session of a pair stops after at most two download attempts, as
        // a player closing the game would; the second starts on what it left.
        for (int session = 0; session < 2; ++session) {
            ++sessions;
            const std::string where = "pair " + std::to_string(pair) + " session " + std::to_string(session);
            SCOPED_TRACE(where);
            RelayedSession d(url, cache.path());
            ASSERT_TRUE(d.wait(d.content.waitForCacheReady()));
            ASSERT_TRUE(d.wait(d.content.initialize()));
            bool adopted = false;
            for (int attempt = 0; attempt < kAttemptsPerSession && !adopted; ++attempt) {
                auto ids = d.wait(d.content.checkForCatalogueUpdates());
                if (!ids) {
                    ++catalogueRetries;
                    continue;
                }
                adopted = d.wait(d.content.updateCatalogues(*ids)).ok();
            }
            ASSERT_TRUE(adopted) << "no catalogue came through";
            ASSERT_NE(d.content.catalogue(), nullptr);
            ASSERT_EQ(d.content.catalogue()->toText(), catalogue.toText()) << "a damaged catalogue was adopted";

            const int attempts = session == 0 ? 2 : kAttemptsPerSession;
            bool whole = false;
            for (int attempt = 0; attempt < attempts && !whole; ++attempt) {
                auto size = d.wait(d.content.downloadSize("prefab"));
                ASSERT_TRUE(size) << size.error().message;
                if (*size == 0) {
                    whole = true;
                    break;
                }
                DownloadOperation op = d.content.downloadDependencies("prefab");
                // What the loading bar shows stays a fraction however the link behaves.
                auto done = d.wait(op.completion(), [&op] {
                    const float p = op.percentComplete();
                    EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << "progress " << p;
                    EXPECT_LE(op.downloadedBytes(), op.totalBytes());
                });
                // Let packs still in flight or on the worker land before looking.
                d.frames(20);
                if (!done) ++downloadRetries;
                d.content.release(op);
                for (const auto& sha : checkCache(cache.path(), where))
                    if (installed.insert(sha).second) ++installs;
            }
            if (session == 0) continue;
            ASSERT_TRUE(whole) << "the retries never brought every pack";

            for (const ContentLocation& location : catalogue.locations("prefab")) {
                AssetHandle h = d.content.loadAsset(location);
                d.waitFor(h);
                ASSERT_TRUE(h.succeeded()) << location.key << ": " << h.error();
                const auto* marker = h.asset()->getComponent<TestMarker>();
                ASSERT_NE(marker, nullptr) << location.key;
                EXPECT_EQ(marker->id, expectedIds.at(location.key)) << location.key;
                d.content.release(h);
            }
        }
        EXPECT_EQ(installed.size(), catalogue.packs.size());
    }

    std::printf("[relay] seed %u: %zu sessions over %zu connections; faults injected: %s; %zu catalogue retries, "
                "%zu download retries, %zu resumed requests, %zu installs\n",
                seed, sessions, relay.connections(), relay.summary().c_str(), catalogueRetries, downloadRetries,
                relay.rangeRequests(), installs);
    // The link must really have been faulty in every way, or the test proved little.
    for (Fault f : {Fault::Cut, Fault::Stall, Fault::Delay, Fault::Flip, Fault::TruncateKeep, Fault::TruncateLie,
                    Fault::Busy})
        EXPECT_GT(relay.injected(f), 0u) << test::faultName(f);
    EXPECT_GT(relay.rangeRequests(), 0u) << "no download was resumed";
}

// A busy answer (503, from the server or a gateway on the way) says nothing about
// what an earlier attempt kept: the next attempt still resumes there. Throwing the
// part away on any answer but 200/206 made a slow link behind a busy server start
// each pack over and over.
TEST_F(RelayedDownload, ABusyAnswerKeepsWhatABrokenOffDownloadGot) {
    test::FaultyRelay relay(http.port(), relaySeed());
    relay.setTarget("/world.pack");
    relay.script({{Fault::TruncateKeep, 20000}, {Fault::Busy}, {Fault::None}});
    TempDir cache;
    RelayedSession d(relay.url("/content"), cache.path());
    ASSERT_TRUE(d.wait(d.content.waitForCacheReady()));
    auto ids = d.wait(d.content.checkForCatalogueUpdates());
    ASSERT_TRUE(ids) << ids.error().message;
    ASSERT_TRUE(d.wait(d.content.updateCatalogues(*ids)));

    std::vector<std::string> errors;
    for (int attempt = 0; attempt < 3; ++attempt) {
        DownloadOperation op = d.content.downloadDependencies("prefab");
        if (!d.wait(op.completion())) errors.push_back(op.error());
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("bytes kept; the next download resumes there"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("HTTP 503"), std::string::npos) << errors[1];
    EXPECT_EQ(relay.targetedRanges(), (std::vector<std::string>{"", "bytes=20000-", "bytes=20000-"}));
    EXPECT_EQ(d.wait(d.content.downloadSize("prefab")).valueOr(-1), 0);
    checkCache(cache.path(), "after the resumed download");
}

// The catalogue kept in the cache with one byte changed (a key renamed, its version
// untouched): adopted, it matched the server's version, so no update ever replaced it.
TEST_F(RelayedDownload, ACatalogueDamagedInTheCacheIsRefusedAndReplacedByTheServersOne) {
    TempDir cache;
    std::string kept = catalogue.toText();
    const size_t at = kept.find("\"PLY_B\"");
    ASSERT_NE(at, std::string::npos);
    kept[at + 5] = 'C';
    writeFile(cache / "catalogue.json", kept);

    RelayedSession d(http.url("/content"), cache.path());
    ASSERT_TRUE(d.wait(d.content.waitForCacheReady()));
    ASSERT_TRUE(d.wait(d.content.initialize()));
    EXPECT_EQ(d.content.catalogue(), nullptr) << "the damaged catalogue was adopted";
    auto ids = d.wait(d.content.checkForCatalogueUpdates());
    ASSERT_TRUE(ids) << ids.error().message;
    EXPECT_EQ(ids->size(), 1u);
    ASSERT_TRUE(d.wait(d.content.updateCatalogues(*ids)));
    EXPECT_EQ(readFile(cache / "catalogue.json"), catalogue.toText());
    EXPECT_TRUE(d.content.isValidKey("PLY_B"));
}

}  // namespace
}  // namespace sb
