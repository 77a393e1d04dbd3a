// Per-frame cost of the runtime's main loops: 10,000 updating components,
// 10,000 routines waiting a frame, 10,000 delayed calls by name.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {

constexpr int kCount = 10000;

class Ticker : public sb::Component {
    SB_COMPONENT(Ticker)
public:
    static void describe(sb::TypeBuilder<Ticker>& t) { t.operation("Tick", &Ticker::tick); }
    void update() override { value += 1; }
    void tick() { value += 1; }
    sb::Routine loop() {
        for (;;) {
            co_await sb::nextFrame();
            value += 1;
        }
    }
    long value = 0;
};

// A component with no per-frame hook: the loop must not pay for it.
class Idle : public sb::Component {
    SB_COMPONENT(Idle)
};

void BM_UpdateComponents(benchmark::State& state) {
    sb::World world;
    world.time().fixedDeltaTime = 0;  // no fixed steps: measure updates only
    for (int i = 0; i < kCount; ++i) {
        auto* o = world.createObject("o");
        o->addComponent<Ticker>();
        o->addComponent<Idle>();
    }
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UpdateComponents)->Unit(benchmark::kMicrosecond);

void BM_ResumeRoutines(benchmark::State& state) {
    sb::World world;
    world.time().fixedDeltaTime = 0;
    auto* host = world.createObject("host")->addComponent<Idle>();
    std::vector<Ticker*> tickers;
    for (int i = 0; i < kCount; ++i) {
        auto* t = world.createObject("t")->addComponent<Ticker>();
        t->setEnabled(false);  // no update: routines only
        host->startRoutine(t->loop());
    }
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResumeRoutines)->Unit(benchmark::kMicrosecond);

void BM_DelayedCalls(benchmark::State& state) {
    sb::World world;
    world.time().fixedDeltaTime = 0;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < kCount; ++i) {
        auto* t = world.createObject("t")->addComponent<Ticker>();
        t->setEnabled(false);
        tickers.push_back(t);
    }
    world.frame(1.0 / 60);
    for (auto _ : state) {
        // Schedule 10,000 calls due next frame, then run the frame that makes them.
        for (Ticker* t : tickers) t->invoke("Tick", 0.001);
        world.frame(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DelayedCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
