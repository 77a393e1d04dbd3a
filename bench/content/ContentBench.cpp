// Loading and instantiating a pack of 50 prefabs from the content cache, beside a
// plain read of the same pack bytes from disk, then the phases of that load one by
// one (unpack, build templates by either route, instantiate and destroy). Heap
// allocations (operator new) are counted per prefab in one more run after each
// timed loop, so that counting costs the timed loops nothing.
//
//     ninja -C build-content sb_content_bench && build-content/bench/content/sb_content_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <unistd.h>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/content/Pack.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sha256.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// Every allocation of this program passes here, so a run can be counted.
// The pair is malloc/free on purpose; g++ cannot see that once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

constexpr int kPrefabs = 50;

// After the timed loop of `once`: time per prefab, and the allocations per prefab of
// one more run of it.
template <class F>
void reportPerPrefab(benchmark::State& state, F&& once) {
    g_allocations = 0;
    g_counting = true;
    once();
    g_counting = false;
    state.counters["allocs_per_prefab"] = static_cast<double>(g_allocations.load()) / kPrefabs;
    state.counters["time_per_prefab"] =
        benchmark::Counter(kPrefabs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPrefabs);
}

class BenchMover : public sb::Component {
    SB_COMPONENT(BenchMover)
public:
    static void describe(sb::TypeBuilder<BenchMover>& t) {
        t.field("speed", &BenchMover::speed).field("label", &BenchMover::label).field("lanes", &BenchMover::lanes);
        t.field("offset", &BenchMover::offset).field("target", &BenchMover::target);
    }
    float speed = 0;
    std::string label;
    std::vector<float> lanes;
    glm::vec3 offset{0};
    sb::Ref<sb::GameObject> target;
};

class BenchMarker : public sb::Component {
    SB_COMPONENT(BenchMarker)
public:
    static void describe(sb::TypeBuilder<BenchMarker>& t) { t.field("id", &BenchMarker::id).field("tag", &BenchMarker::tag); }
    int id = 0;
    std::string tag;
};

// One sized read, as the cache does.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes(fs::file_size(p), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A piece of track: a root with a mover and ten children with markers.
std::string prefabText(int n) {
    sb::Json j;
    j["name"] = "Piece" + std::to_string(n);
    j["components"] = sb::Json::array({sb::Json{{"type", "BenchMover"},
                                                {"fields",
                                                 {{"speed", 1.5 * n},
                                                  {"label", "piece number " + std::to_string(n)},
                                                  {"lanes", {-2, -1, 0, 1, 2, 3, 4, 5}},
                                                  {"offset", {0, 1, 2}},
                                                  {"target", {{"path", "Child5/Leaf"}}}}}}});
    sb::Json children = sb::Json::array();
    for (int c = 0; c < 10; ++c) {
        children.push_back({{"name", "Child" + std::to_string(c)},
                            {"transform", {{"position", {c, 0, c * 2}}, {"rotation", {0, 15 * c, 0}}}},
                            {"components", sb::Json::array({sb::Json{{"type", "BenchMarker"}, {"fields", {{"id", c}, {"tag", "obstacle"}}}}})},
                            {"children", sb::Json::array({sb::Json{{"name", "Leaf"}}})}});
    }
    j["children"] = children;
    return j.dump(2);
}

// A cache folder holding one pack of 50 prefabs and its catalogue.
struct Fixture {
    fs::path root;
    fs::path cacheDir;
    fs::path packFile;
    Fixture() {
        root = fs::temp_directory_path() / ("sb-content-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "src/packs/track");
        for (int i = 0; i < kPrefabs; ++i)
            std::ofstream(root / "src/packs/track" / ("Piece" + std::to_string(i) + ".prefab")) << prefabText(i);
        auto built = sb::buildContent(root / "src", root / "out");
        if (!built) throw std::runtime_error(built.error().message);
        cacheDir = root / "cache";
        sb::ContentCache cache(cacheDir);
        (void)cache.prepare();
        const auto& pack = built->catalogue.packs.at(0);
        if (!cache.store(pack, readAll(root / "out" / pack.file))) throw std::runtime_error("cannot fill the cache");
        (void)cache.writeCatalogue(built->catalogue.toText());
        packFile = cache.packPath(pack);
    }
    ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PlainReadOfThePack(benchmark::State& state) {
    const fs::path file = fixture().packFile;
    for (auto _ : state) {
        std::string bytes = readAll(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_PlainReadOfThePack)->Unit(benchmark::kMicrosecond);

void BM_PlainReadAndHashOfThePack(benchmark::State& state) {
    const fs::path file = fixture().packFile;
    for (auto _ : state) {
        std::string digest = sb::sha256Hex(readAll(file));
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_PlainReadAndHashOfThePack)->Unit(benchmark::kMicrosecond);

// Read, hash check, unpack, parse and build the 50 templates, instantiate each once,
// then release every instance (which frees the templates and the pack again).
void BM_LoadAndInstantiate50PrefabsFromCache(benchmark::State& state) {
    sb::World world;
    auto& web = world.addSubsystem<sb::WebClient>();
    auto& content = world.addSubsystem<sb::ContentSystem>(world, web, sb::ContentSettings{"http://127.0.0.1:1", fixture().cacheDir});
    (void)content.waitForCacheReady();
    (void)content.initialize();
    const std::vector<sb::ContentLocation> locations = content.loadLocations("prefab").result().value();
    if (locations.size() != kPrefabs) state.SkipWithError("expected 50 prefabs");
    auto once = [&] {
        std::vector<sb::Async<sb::GameObject*>> made;
        made.reserve(locations.size());
        for (const auto& l : locations) made.push_back(content.instantiate(l));
        while (!made.back().done()) world.frame(0);
        for (auto& m : made) {
            if (!m.result()) state.SkipWithError(m.result().error().message.c_str());
            else content.releaseInstance(m.result().value());
        }
        world.frame(0);  // destroys the instances
    };
    for (auto _ : state) once();
    reportPerPrefab(state, once);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(fixture().packFile)));
}
// The main thread runs frames while the content worker reads, hashes and unpacks the
// pack, so its CPU time (and time_per_prefab) includes that wait; the first column is
// the wall clock, which on a loaded machine also holds the waits for a free core.
BENCHMARK(BM_LoadAndInstantiate50PrefabsFromCache)->Unit(benchmark::kMillisecond);

// The phases of the load above, one by one, on the pack's bytes already in memory,
// so a change shows where it pays.
const std::map<std::string, std::string>& packFiles() {
    static const std::map<std::string, std::string> files = sb::readPack(readAll(fixture().packFile), "bench").value();
    return files;
}

void BM_PhaseUnpack(benchmark::State& state) {
    const std::string bytes = readAll(fixture().packFile);
    auto once = [&] {
        auto files = sb::readPack(bytes, "bench");
        benchmark::DoNotOptimize(files);
    };
    for (auto _ : state) once();
    reportPerPrefab(state, once);
}
BENCHMARK(BM_PhaseUnpack)->Unit(benchmark::kMicrosecond);

// The compact form decoded into a JSON tree first, then built: how prefabs were read before.
void BM_PhaseBuildTemplatesThroughAJsonTree(benchmark::State& state) {
    auto once = [&] {
        for (const auto& [path, bytes] : packFiles()) {
            std::string_view packed(bytes);
            packed.remove_prefix(sb::kCompactPrefabMagic.size());
            auto root = sb::readPrefabJson(sb::Json::from_msgpack(packed.begin(), packed.end()), path);
            benchmark::DoNotOptimize(root);
        }
    };
    for (auto _ : state) once();
    reportPerPrefab(state, once);
}
BENCHMARK(BM_PhaseBuildTemplatesThroughAJsonTree)->Unit(benchmark::kMicrosecond);

// The compact form read in place, as the content system does.
void BM_PhaseBuildTemplatesInPlace(benchmark::State& state) {
    auto once = [&] {
        for (const auto& [path, bytes] : packFiles()) {
            auto root = sb::readPrefab(bytes, path);
            benchmark::DoNotOptimize(root);
        }
    };
    for (auto _ : state) once();
    reportPerPrefab(state, once);
}
BENCHMARK(BM_PhaseBuildTemplatesInPlace)->Unit(benchmark::kMicrosecond);

void BM_PhaseInstantiateAndDestroy(benchmark::State& state) {
    std::vector<std::unique_ptr<sb::GameObject>> templates;
    for (const auto& [path, bytes] : packFiles()) templates.push_back(std::move(sb::readPrefab(bytes, path).value()));
    sb::World world;
    auto once = [&] {
        for (const auto& t : templates) world.destroy(world.instantiate(*t));
        world.frame(0);
    };
    for (auto _ : state) once();
    reportPerPrefab(state, once);
}
BENCHMARK(BM_PhaseInstantiateAndDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
