// A post to 8 handlers on our bus beside boost::signals2 emitting to 8 slots, with
// the heap allocations per post or emit counted across the timed loop.
// The goal: our post at most 0.3x the signals2 emit, and 0 allocations per post.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/signals2.hpp>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/ReNotificationCenter.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Every allocation of this program passes here, so the timed loops can be counted.
// The pair is malloc/free on purpose; g++ cannot see that once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr game::Message<int> kBench{"BENCH"};

struct Counter {
    long n = 0;
    void onMessage(const void*, const int& v) { n += v; }
    void onSignal(int v) { n += v; }
};
// A receiver the bus holds weakly, as it holds every component.
struct TrackedCounter : sb::Trackable {
    long n = 0;
    void onMessage(const void*, const int& v) { n += v; }
};

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                         benchmark::Counter::kAvgIterations);
}

// The game registers about 30 names; the bench's name is looked up among as many.
void registerOtherNames(Counter& c) {
    static std::vector<std::string> texts;
    for (int i = texts.size(); i < 32; ++i) texts.push_back("OTHER_MESSAGE_" + std::to_string(i));
    for (const std::string& t : texts) game::ReNotificationCenter::instance().AddObserver(
        game::Handler::of(&c, &Counter::onMessage), game::Message<int>{t});
}

template <class C>
void postTo8(benchmark::State& state) {
    auto& bus = game::ReNotificationCenter::instance();
    static Counter other;
    registerOtherNames(other);
    C counters[8];
    for (auto& c : counters) bus.AddObserver(game::Handler::of(&c, &C::onMessage), kBench);
    int sender = 0;
    const long before = g_allocations.load();
    for (auto _ : state) bus.PostNotification(kBench, &sender, 1);
    reportAllocations(state, before);
    benchmark::DoNotOptimize(counters[7].n);
    for (auto& c : counters) bus.RemoveObserver(game::Handler::of(&c, &C::onMessage), kBench);
}

void BM_BusPost8(benchmark::State& state) { postTo8<Counter>(state); }
BENCHMARK(BM_BusPost8);

void BM_BusPost8Tracked(benchmark::State& state) { postTo8<TrackedCounter>(state); }
BENCHMARK(BM_BusPost8Tracked);

void BM_Signals2Emit8(benchmark::State& state) {
    boost::signals2::signal<void(int)> signal;
    Counter counters[8];
    for (auto& c : counters) signal.connect([&c](int v) { c.onSignal(v); });
    const long before = g_allocations.load();
    for (auto _ : state) signal(1);
    reportAllocations(state, before);
    benchmark::DoNotOptimize(counters[7].n);
}
BENCHMARK(BM_Signals2Emit8);

}  // namespace

BENCHMARK_MAIN();
