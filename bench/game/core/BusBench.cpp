// A post to 8 handlers on our bus beside boost::signals2 emitting to 8 slots.
#include <benchmark/benchmark.h>

#include <boost/signals2.hpp>

#include "game/core/ReNotificationCenter.h"

namespace {

struct Counter {
    long n = 0;
    void onMessage(const void*, const std::any& e) { n += *std::any_cast<int>(&e); }
    void onSignal(int v) { n += v; }
};

void BM_BusPost8(benchmark::State& state) {
    auto& bus = game::ReNotificationCenter::instance();
    Counter counters[8];
    for (auto& c : counters) bus.AddObserver(game::Handler::of(&c, &Counter::onMessage), "BENCH");
    const std::any payload = 1;
    int sender = 0;
    for (auto _ : state) bus.PostNotification("BENCH", &sender, payload);
    benchmark::DoNotOptimize(counters[7].n);
    for (auto& c : counters) bus.RemoveObserver(game::Handler::of(&c, &Counter::onMessage), "BENCH");
}
BENCHMARK(BM_BusPost8);

void BM_Signals2Emit8(benchmark::State& state) {
    boost::signals2::signal<void(int)> signal;
    Counter counters[8];
    for (auto& c : counters) signal.connect([&c](int v) { c.onSignal(v); });
    for (auto _ : state) signal(1);
    benchmark::DoNotOptimize(counters[7].n);
}
BENCHMARK(BM_Signals2Emit8);

}  // namespace

BENCHMARK_MAIN();
