// The content system against a real HTTP server on 127.0.0.1 serving a built
// content folder: catalogue updates, download sizes, downloads into the cache with
// damaged answers, loading, tracked instances and asset references with holds.

#include "engine/content/ContentSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/content/ContentBuilder.h"
#include "engine/content/Sha256.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test::readFile;
using test::simplePrefab;
using test::TempDir;
using test::TestMarker;
using test::TestMover;
using test::TextAsset;
using test::writeFile;

// How the server's link behaves: each answer goes out `chunk` bytes at a time,
// `gap` apart; after `cutAfter` bytes of one answer the link stalls and then drops.
struct Link {
    size_t chunk = 128;
    std::chrono::milliseconds gap{10};
    size_t cutAfter = SIZE_MAX;
};

// Serves files by name under /content/ (HTTP ranges included); a test can replace a
// file's bytes, or send every answer over a slow or breaking link.
class ContentServer {
public:
    ContentServer() {
        m_http.server().Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            const std::string name = req.matches[1];
            ++m_hits[name];
            m_ranges[name].push_back(req.get_header_value("Range"));
            auto it = m_files.find(name);
            if (it == m_files.end()) {
                res.status = 404;
                return;
            }
            if (!m_link) return res.set_content(it->second, "application/octet-stream");
            // The server library cuts the range; the provider sees offsets in the file.
            res.set_content_provider(it->second.size(), "application/octet-stream",
                                     [this, name, bytes = it->second, link = *m_link, sent = size_t(0)](
                                         size_t offset, size_t length, httplib::DataSink& sink) mutable {
                                         if (sent >= link.cutAfter) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                             return false;  // drops the connection
                                         }
                                         const size_t n = std::min({link.chunk, length, link.cutAfter - sent});
                                         std::this_thread::sleep_for(link.gap);
                                         if (!sink.write(bytes.data() + offset, n)) return false;
                                         sent += n;
                                         std::lock_guard lock(m_mutex);
                                         m_sent[name] += n;
                                         return true;
                                     });
        });
        m_http.start();
    }
    void setLink(std::optional<Link> link) {
        std::lock_guard lock(m_mutex);
        m_link = link;
    }
    // The Range header of every request of the file, in order ("" for none).
    std::vector<std::string> ranges(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_ranges[name];
    }
    // Body bytes of the file sent over the link.
    size_t sent(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_sent[name];
    }
    void serveFolder(const fs::path& dir) {
        for (const auto& e : fs::directory_iterator(dir)) set(e.path().filename().string(), readFile(e.path()));
    }
    void set(const std::string& name, std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_files[name] = std::move(bytes);
    }
    void remove(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_files.erase(name);
    }
    int hits(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_hits[name];
    }
    std::string url() const { return m_http.url("/content"); }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::map<std::string, int> m_hits;
    std::map<std::string, std::vector<std::string>> m_ranges;
    std::map<std::string, size_t> m_sent;
    std::optional<Link> m_link;
    test::TestHttpServer m_http;  // last: stops before the maps go
};

// One player's device: a World with a web client and a content system.
struct Device {
    Device(const std::string& serverUrl, const fs::path& cache, WebClientConfig webConfig = {}, double stallSeconds = 15)
        : web(world.addSubsystem<WebClient>(webConfig)),
          content(world.addSubsystem<ContentSystem>(world, web, ContentSettings{serverUrl, cache, stallSeconds})) {
        content.registerAssetKind<TextAsset>([](std::string_view bytes, const std::string&) -> Result<std::shared_ptr<const TextAsset>> {
            return std::make_shared<const TextAsset>(TextAsset{std::string(bytes)});
        });
    }

    void frame() {
        world.frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs frames until the operation completes (at most about ten seconds).
    template <class T>
    Result<T> wait(Async<T> a) {
        for (int i = 0; i < 5000 && !a.done(); ++i) frame();
        if (!a.done()) return Error{"did not complete"};
        return a.result();
    }
    void waitFor(const AssetHandle& h) {
        for (int i = 0; i < 5000 && !h.done(); ++i) frame();
    }
    // The loader's first steps: cache, initialise, catalogue check and update.
    void prepare() {
        ASSERT_TRUE(wait(content.waitForCacheReady()));
        ASSERT_TRUE(wait(content.initialize()));
        auto ids = wait(content.checkForCatalogueUpdates());
        ASSERT_TRUE(ids) << ids.error().message;
        ASSERT_TRUE(wait(content.updateCatalogues(ids.value())));
    }
    void download(const std::string& label) {
        auto r = wait(content.downloadDependencies(label).completion());
        ASSERT_TRUE(r) << r.error().message;
    }
    int64_t size(const std::string& label) {
        auto r = wait(content.downloadSize(label));
        EXPECT_TRUE(r) << r.error().message;
        return r.valueOr(-1);
    }

    World world;
    WebClient& web;
    ContentSystem& content;
};

class ContentSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(src / "packs/characters/PLY_A.prefab", R"({"name": "PLY_A",
            "components": [{"type": "TestMover", "fields": {"speed": 4, "target": {"path": "Body"}, "greeting": {"asset": "Hello"}}}],
            "children": [{"name": "Body", "transform": {"position": [0, 1, 0]}}]})");
        writeFile(src / "packs/characters/PLY_B.prefab", simplePrefab("PLY_B", 2));
        writeFile(src / "packs/characters/Hello.txt", "hello");
        writeFile(src / "packs/world/FutureArea.prefab", simplePrefab("FutureArea", 3));
        writeFile(src / "packs/world/Twin.prefab", simplePrefab("PLY_A", 4));  // a second asset named PLY_A
        writeFile(src / "packs/zbroken/pack.json", R"({"labels": ["broken"]})");
        writeFile(src / "packs/zbroken/Bad.prefab", R"({"name": "Bad", "children": [{"name": "Arm", "components": [{"type": "NoSuchType"}]}]})");
        auto built = buildContent(src.path(), out.path());
        ASSERT_TRUE(built) << built.error().message;
        catalogue = built->catalogue;
        server.serveFolder(out.path());
    }
    int64_t packSize(const std::string& name) const { return catalogue.pack(name)->size; }
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cache.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir src, out, cache;
    Catalogue catalogue;
    ContentServer server;
};

TEST_F(ContentSystemTest, OperationsBeforeACatalogueFail) {
    Device d(server.url(), cache.path());
    EXPECT_FALSE(d.wait(d.content.downloadSize("prefab")));
    EXPECT_FALSE(d.wait(d.content.loadLocations("prefab")));
    EXPECT_TRUE(d.content.downloadDependencies("prefab").failed());
    EXPECT_FALSE(d.content.isValidKey("PLY_A"));
}

TEST_F(ContentSystemTest, UpdatesDownloadsLoadsAndReleases) {
    Device d(server.url(), cache.path());
    d.prepare();
    EXPECT_EQ(d.size("prefab"), packSize("characters") + packSize("world"));

    DownloadOperation op = d.content.downloadDependencies("prefab");
    auto done = d.wait(op.completion());
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_TRUE(op.done());
    EXPECT_FALSE(op.failed());
    EXPECT_FLOAT_EQ(op.percentComplete(), 1.0f);
    EXPECT_EQ(op.downloadedBytes(), packSize("characters") + packSize("world"));
    d.content.release(op);
    EXPECT_FALSE(op.valid());

    // Once the cache holds the packs nothing is left to download, and nothing is fetched again.
    EXPECT_EQ(d.size("prefab"), 0);
    ASSERT_TRUE(d.wait(d.content.downloadDependencies("prefab").completion()));
    EXPECT_EQ(server.hits("characters.pack"), 1);
    auto again = d.wait(d.content.checkForCatalogueUpdates());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());

    auto locations = d.wait(d.content.loadLocations("prefab"));
    ASSERT_TRUE(locations);
    std::vector<std::string> listed;
    for (const auto& l : locations.value()) listed.push_back(l.key + "@" + l.pack);
    EXPECT_THAT(listed, ElementsAre("PLY_A@characters", "PLY_B@characters", "FutureArea@world", "PLY_A@world"));
    // The key index keeps the first asset of a name.
    EXPECT_EQ(d.content.locate("PLY_A")->pack, "characters");

    GameObject* parent = d.world.createObject("Holder");
    parent->transform().setPosition({10, 0, 0});
    auto made = d.wait(d.content.instantiate(*d.content.locate("PLY_A"), parent));
    ASSERT_TRUE(made) << made.error().message;
    Ref<GameObject> copy = made.value();
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->name(), "PLY_A(Clone)");
    auto* mover = copy->getComponent<TestMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->speed, 4);
    EXPECT_EQ(mover->target.get(), copy->find("Body"));
    ASSERT_TRUE(mover->greeting);
    EXPECT_EQ(mover->greeting->text, "hello");
    EXPECT_EQ(copy->find("Body")->transform().position(), glm::vec3(10, 1, 0));
    EXPECT_EQ(d.content.loadedAssetCount(), 1u);
    EXPECT_EQ(d.content.loadedPackCount(), 1u);

    EXPECT_TRUE(d.content.releaseInstance(copy.get()));
    EXPECT_FALSE(d.content.releaseInstance(copy.get()));
    EXPECT_FALSE(d.content.releaseInstance(parent));  // not made by the content system
    d.frame();
    EXPECT_FALSE(copy);
    EXPECT_TRUE(parent);
    EXPECT_EQ(d.content.loadedAssetCount(), 0u);
    EXPECT_EQ(d.content.loadedPackCount(), 0u);
}

struct BadAnswer {
    const char* what;
    std::function<void(ContentServer&, const std::string& good)> serve;
    std::string expected;  // part of the download's error
};
void PrintTo(const BadAnswer& c, std::ostream* os) { *os << c.what; }


class DamagedDownload : public ContentSystemTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(DamagedDownload, FailsLeavesNoCacheEntryThenSucceedsWithTheRightBytes) {
    const std::string good = readFile(out / "characters.pack");
    GetParam().serve(server, good);
    Device d(server.url(), cache.path());
    d.prepare();

    DownloadOperation op = d.content.downloadDependencies("prefab");
    auto failed = d.wait(op.completion());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(op.failed());
    EXPECT_THAT(op.error(), HasSubstr(GetParam().expected));
    EXPECT_THAT(op.error(), HasSubstr("\"characters\""));
    // Let the other pack finish, then look: only good packs, the catalogue and (for a
    // pack cut short) the part to resume from are there.
    for (int i = 0; i < 200; ++i) d.frame();
    for (const auto& f : cacheFiles()) {
        EXPECT_NE(f, catalogue.pack("characters")->sha256 + ".pack");
        EXPECT_THAT(f, Not(HasSubstr(".tmp-"))) << f;
    }
    EXPECT_EQ(d.size("prefab"), packSize("characters"));
    EXPECT_FALSE(d.wait(d.content.instantiate(*d.content.locate("PLY_B"))));

    server.set("characters.pack", good);
    d.download("prefab");
    EXPECT_EQ(d.size("prefab"), 0);
    EXPECT_TRUE(fs::exists(cache / (catalogue.pack("characters")->sha256 + ".pack")));
    EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("PLY_B"))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedDownload,
    ::testing::Values(
        BadAnswer{"corrupted",
                  [](ContentServer& s, const std::string& good) {
                      std::string bad = good;
                      bad[bad.size() / 2] ^= 0x5a;
                      s.set("characters.pack", bad);
                  },
                  "SHA-256 does not match"},
        BadAnswer{"truncated",
                  [](ContentServer& s, const std::string& good) { s.set("characters.pack", good.substr(0, good.size() / 2)); },
                  "cut short"},
        BadAnswer{"missing", [](ContentServer& s, const std::string&) { s.remove("characters.pack"); }, "HTTP 404"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ContentSystemTest, AssetReferenceStaysLoadedUntilItsLastHoldGoes) {
    Device d(server.url(), cache.path());
    d.prepare();
    d.download("prefab");
    const AssetReference ref{"PLY_B"};
    ASSERT_TRUE(d.content.isValidKey(ref.key));

    AssetHandle handle = d.content.loadAsset(ref);
    EXPECT_TRUE(handle.valid());
    d.waitFor(handle);
    ASSERT_TRUE(handle.succeeded()) << handle.error();
    EXPECT_EQ(handle.asset()->getComponent<TestMarker>()->id, 2);

    auto a = d.wait(d.content.instantiate(ref, {0, 0, 5}, glm::quat(1, 0, 0, 0)));
    auto b = d.wait(d.content.instantiate(ref, {0, 0, 10}, glm::quat(1, 0, 0, 0)));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b.value()->transform().position(), glm::vec3(0, 0, 10));
    EXPECT_EQ(d.content.loadedAssetCount(), 1u);

    // The handle goes first: the live pieces keep the asset.
    d.content.release(handle);
    EXPECT_FALSE(handle.valid());
    EXPECT_EQ(handle.asset(), nullptr);
    EXPECT_TRUE(d.content.releaseInstance(a.value()));
    EXPECT_EQ(d.content.loadedAssetCount(), 1u);
    // Destroyed without releaseInstance: its hold goes in the next pump.
    d.world.destroy(b.value());
    d.frame();
    d.frame();
    EXPECT_EQ(d.content.trackedInstanceCount(), 0u);
    EXPECT_EQ(d.content.loadedAssetCount(), 0u);

    // Now the other order: instances go first, the handle releases the asset.
    AssetHandle second = d.content.loadAsset(ref);
    auto c = d.wait(d.content.instantiate(ref, {0, 0, 0}, glm::quat(1, 0, 0, 0)));
    ASSERT_TRUE(c);
    EXPECT_TRUE(d.content.releaseInstance(c.value()));
    EXPECT_EQ(d.content.loadedAssetCount(), 1u);
    d.content.release(second);
    EXPECT_EQ(d.content.loadedAssetCount(), 0u);
    EXPECT_EQ(d.content.loadedPackCount(), 0u);

    AssetHandle unknown = d.content.loadAsset(AssetReference{"Nope"});
    EXPECT_FALSE(unknown.valid());
    EXPECT_TRUE(unknown.done());
    EXPECT_THAT(unknown.error(), HasSubstr("no asset \"Nope\""));
    EXPECT_FALSE(d.wait(d.content.instantiate(AssetReference{"Nope"}, {}, glm::quat(1, 0, 0, 0))));
}

TEST_F(ContentSystemTest, ABadPrefabFailsToLoadWithItsLocation) {
    Device d(server.url(), cache.path());
    d.prepare();
    d.download("broken");
    LogCapture log;
    AssetHandle h = d.content.loadAsset(*d.content.locate("Bad"));
    d.waitFor(h);
    ASSERT_TRUE(h.done());
    EXPECT_FALSE(h.succeeded());
    EXPECT_THAT(h.error(), HasSubstr("zbroken:Bad.prefab: Bad/Arm: unknown component type \"NoSuchType\""));
    EXPECT_TRUE(log.contains(h.error()));
    EXPECT_EQ(d.content.loadedAssetCount(), 0u);
}

TEST_F(ContentSystemTest, APackDamagedInTheCacheFailsAndIsDownloadedAgain) {
    Device d(server.url(), cache.path());
    d.prepare();
    d.download("prefab");
    const fs::path cached = cache / (catalogue.pack("world")->sha256 + ".pack");
    std::string bytes = readFile(cached);
    bytes[10] ^= 1;
    writeFile(cached, bytes);

    AssetHandle h = d.content.loadAsset(*d.content.locate("FutureArea"));
    d.waitFor(h);
    EXPECT_FALSE(h.succeeded());
    EXPECT_THAT(h.error(), HasSubstr("damaged"));
    EXPECT_FALSE(fs::exists(cached));
    EXPECT_EQ(d.size("prefab"), packSize("world"));
    d.download("prefab");
    EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("FutureArea"))));
}

TEST_F(ContentSystemTest, AnOfflineStartUsesTheCachedCatalogueAndPacks) {
    {
        Device online(server.url(), cache.path());
        online.prepare();
        online.download("prefab");
    }
    Device offline("http://127.0.0.1:1/content", cache.path());  // nothing listens there
    ASSERT_TRUE(offline.wait(offline.content.waitForCacheReady()));
    ASSERT_TRUE(offline.wait(offline.content.initialize()));
    auto check = offline.wait(offline.content.checkForCatalogueUpdates());
    ASSERT_FALSE(check);
    EXPECT_THAT(check.error().message, HasSubstr("cannot fetch the content catalogue"));
    EXPECT_EQ(offline.size("prefab"), 0);
    EXPECT_TRUE(offline.wait(offline.content.instantiate(*offline.content.locate("PLY_B"))));
}

// A folder where the kept catalogue belongs is no catalogue (reading it threw): the
// start goes on as a first start and the update puts the catalogue in its place.
TEST_F(ContentSystemTest, AFolderInPlaceOfTheKeptCatalogueIsReplacedByTheUpdate) {
    fs::create_directories(cache / "catalogue.json/inside");
    Device d(server.url(), cache.path());
    d.prepare();
    EXPECT_TRUE(fs::is_regular_file(cache / "catalogue.json"));
    d.download("prefab");
    EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("PLY_B"))));
}

TEST_F(ContentSystemTest, ANewCatalogueOnTheServerIsFoundAndAdopted) {
    Device d(server.url(), cache.path());
    d.prepare();
    d.download("prefab");
    writeFile(src / "packs/world/FutureArea.prefab", simplePrefab("FutureArea", 30));
    ASSERT_TRUE(buildContent(src.path(), out.path()));
    server.serveFolder(out.path());

    auto ids = d.wait(d.content.checkForCatalogueUpdates());
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 1u);
    ASSERT_TRUE(d.wait(d.content.updateCatalogues(ids.value())));
    const int64_t worldSize = static_cast<int64_t>(readFile(out / "world.pack").size());
    EXPECT_EQ(d.size("prefab"), worldSize);  // only the changed pack
    d.download("prefab");
    auto made = d.wait(d.content.instantiate(*d.content.locate("FutureArea")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made.value()->getComponent<TestMarker>()->id, 30);
}

// A cached pack of the right size with one byte changed: the size check of the next
// start finds it (it was found only when it loaded, and the session went on without
// its assets), so the download that follows replaces it.
TEST_F(ContentSystemTest, ACachedPackDamagedInPlaceIsCountedAndDownloadedAgain) {
    {
        Device first(server.url(), cache.path());
        first.prepare();
        first.download("prefab");
    }
    const fs::path cached = cache / (catalogue.pack("world")->sha256 + ".pack");
    std::string bytes = readFile(cached);
    bytes[bytes.size() / 3] ^= 1;
    writeFile(cached, bytes);

    Device d(server.url(), cache.path());
    d.prepare();
    LogCapture log;
    EXPECT_EQ(d.size("prefab"), packSize("world"));
    EXPECT_TRUE(log.contains("pack \"world\" in the content cache was damaged and has been removed; it is downloaded again"));
    d.download("prefab");
    EXPECT_EQ(server.hits("world.pack"), 2);
    EXPECT_EQ(server.hits("characters.pack"), 1);  // the sound one stays
    auto made = d.wait(d.content.instantiate(*d.content.locate("FutureArea")));
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made.value()->getComponent<TestMarker>()->id, 3);
    EXPECT_EQ(d.size("prefab"), 0);  // checked once a session: a sound pack is not hashed again
}

// A pack whose archive header claims a 1 TiB entry, listed under its true hash: the
// load fails with the reason, the pack leaves the cache, and nothing tries to hold
// a terabyte (which aborted the game at this and every later start).
TEST_F(ContentSystemTest, APackThatCannotBeReadIsDroppedFromTheCacheAndReported) {
    const std::string hostile = test::packClaiming(uint64_t(1) << 40);
    Catalogue served = catalogue;
    for (auto& p : served.packs)
        if (p.name == "characters") {
            p.size = static_cast<int64_t>(hostile.size());
            p.sha256 = sha256Hex(hostile);
        }
    served.version = served.computeVersion();
    server.set("catalogue.json", served.toText());
    server.set("characters.pack", hostile);

    Device d(server.url(), cache.path());
    d.prepare();
    d.download("prefab");
    const fs::path cached = cache / (served.pack("characters")->sha256 + ".pack");
    ASSERT_TRUE(fs::exists(cached));
    LogCapture log;
    AssetHandle h = d.content.loadAsset(*d.content.locate("PLY_B"));
    d.waitFor(h);
    ASSERT_TRUE(h.done());
    EXPECT_FALSE(h.succeeded());
    EXPECT_THAT(h.error(), HasSubstr("pack \"characters\": \"a.prefab\" claims 1099511627776 bytes"));
    EXPECT_THAT(h.error(), HasSubstr("removed from the content cache"));
    EXPECT_TRUE(log.contains(h.error()));
    EXPECT_FALSE(fs::exists(cached));
    EXPECT_EQ(d.size("prefab"), static_cast<int64_t>(hostile.size()));
    // The other pack is untouched and loads.
    EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("FutureArea"))));
}

// A slow link is no failure: a download that takes longer than the web client's
// whole-request limit arrives. A link that breaks off after every 1.5 KiB is resumed
// where it stopped, so every byte crosses it once and the pack arrives whole.
TEST_F(ContentSystemTest, PacksArriveOverASlowLinkAndResumeWhereABrokenOneStopped) {
    const WebClientConfig impatient{.timeoutSeconds = 0.3};  // a pack takes about 0.5 s below
    server.setLink(Link{.chunk = 128, .gap = std::chrono::milliseconds(10)});
    {
        Device d(server.url(), cache.path(), impatient, 0.2);
        d.prepare();
        auto r = d.wait(d.content.downloadDependencies("prefab").completion());
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("PLY_B"))));
    }

    TempDir fresh;
    const size_t requestsBefore = server.ranges("characters.pack").size();
    const size_t sentBefore = server.sent("characters.pack");
    server.setLink(Link{.chunk = 128, .gap = std::chrono::milliseconds(2), .cutAfter = 1536});
    Device d(server.url(), fresh.path(), impatient, 0.2);
    d.prepare();
    std::vector<std::string> errors;
    for (int attempt = 0; attempt < 10; ++attempt) {
        DownloadOperation op = d.content.downloadDependencies("prefab");
        auto r = d.wait(op.completion());
        if (r) break;
        errors.push_back(op.error());
    }
    ASSERT_EQ(d.size("prefab"), 0) << "never arrived";
    const size_t characters = static_cast<size_t>(packSize("characters"));
    ASSERT_GT(characters, 3072u) << "the pack must need three answers";
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors[0], HasSubstr("timed out: nothing arrived for 0.2 s"));
    EXPECT_THAT(errors[0], HasSubstr("bytes kept; the next download resumes there"));
    const auto ranges = server.ranges("characters.pack");
    EXPECT_THAT(std::vector<std::string>(ranges.begin() + static_cast<std::ptrdiff_t>(requestsBefore), ranges.end()),
                ElementsAre("", "bytes=1536-", "bytes=3072-"));
    EXPECT_EQ(server.sent("characters.pack") - sentBefore, characters) << "bytes crossed the link twice";
    EXPECT_EQ(readFile(fresh / (catalogue.pack("characters")->sha256 + ".pack")), readFile(out / "characters.pack"));
    EXPECT_TRUE(d.wait(d.content.instantiate(*d.content.locate("PLY_B"))));
}

// A retry that starts while the last attempt's transfer of a pack still runs (the
// hub retries 3 s after any pack failed) joins that transfer: two transfers writing
// one kept part gave a damaged pack, over and over on a slow link.
TEST_F(ContentSystemTest, ADownloadStartedWhileAPackIsOnItsWayJoinsItsTransfer) {
    server.setLink(Link{.chunk = 128, .gap = std::chrono::milliseconds(5)});
    Device d(server.url(), cache.path(), {}, 0.5);
    d.prepare();
    DownloadOperation first = d.content.downloadDependencies("prefab");
    for (int i = 0; i < 500 && first.downloadedBytes() == 0; ++i) d.frame();
    ASSERT_GT(first.downloadedBytes(), 0);
    ASSERT_FALSE(first.done());
    DownloadOperation second = d.content.downloadDependencies("prefab");
    auto a = d.wait(first.completion());
    auto b = d.wait(second.completion());
    ASSERT_TRUE(a) << a.error().message;
    ASSERT_TRUE(b) << b.error().message;
    EXPECT_FLOAT_EQ(second.percentComplete(), 1.0f);
    EXPECT_EQ(server.hits("characters.pack"), 1);
    EXPECT_EQ(server.hits("world.pack"), 1);
    EXPECT_EQ(d.size("prefab"), 0);
}

// What a broken-off download got waits in the cache: the next start resumes there,
// and once the pack is whole nothing of it is left over.
TEST_F(ContentSystemTest, ADownloadBrokenOffResumesAfterARestart) {
    server.setLink(Link{.chunk = 128, .gap = std::chrono::milliseconds(2), .cutAfter = 1536});
    {
        Device before(server.url(), cache.path(), {}, 0.2);
        before.prepare();
        ASSERT_EQ(before.size("prefab"), packSize("characters") + packSize("world"));
        EXPECT_FALSE(before.wait(before.content.downloadDependencies("prefab").completion()));
        for (int i = 0; i < 100; ++i) before.frame();  // the part is written on the worker
    }
    server.setLink(std::nullopt);
    Device after(server.url(), cache.path(), {}, 0.2);
    after.prepare();
    EXPECT_EQ(after.size("prefab"), packSize("characters") + packSize("world"));
    after.download("prefab");
    EXPECT_THAT(server.ranges("characters.pack"), ElementsAre("", "bytes=1536-"));
    EXPECT_EQ(readFile(cache / (catalogue.pack("characters")->sha256 + ".pack")), readFile(out / "characters.pack"));
    for (int i = 0; i < 50; ++i) after.frame();
    for (const auto& f : cacheFiles()) EXPECT_THAT(f, Not(HasSubstr(".part"))) << f;
    EXPECT_TRUE(after.wait(after.content.instantiate(*after.content.locate("PLY_B"))));
}

}  // namespace
}  // namespace sb
