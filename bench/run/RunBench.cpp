// One headless frame of a run: the character running on the full track after the
// intro (the era's pieces streaming, the bend gliding, the HUD counting), at the
// scene's frame time of 1/60 s. Reports the median and 99th percentile of the frame
// times and the simulation speed as game seconds per wall-clock second. Set-up (the
// content build, the server, the boot, the intro) is outside the timing.
//
//   taskset -c 2 build-scene/bench/run/bench_run
// Arg: the era (0 Prehistoric, 1 Future, 2 Now). Goal: p99 <= 0.5 ms on one core,
// at least 200x real time, also with three gadgets acting (BM_RunFrameGadgets).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/run/RunSetup.h"
#include "engine/core/Log.h"

namespace {

void measure(benchmark::State& state, bench::RunSetup& setup) {
    sb::World& w = setup.world();
    std::vector<double> frames;
    frames.reserve(static_cast<size_t>(state.max_iterations));
    size_t piecesLaid = 0;
    const sb::GameObject* last = setup.lastPiece();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.frame(bench::RunSetup::kFrame);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        frames.push_back(s);
        if (setup.lastPiece() != last) {
            last = setup.lastPiece();
            ++piecesLaid;
        }
    }
    if (frames.empty()) return;
    if (!setup.running()) state.SkipWithError("the run stopped during the measurement");
    double total = 0;
    for (double f : frames) total += f;
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[std::min(frames.size() - 1, static_cast<size_t>(q * double(frames.size())))]; };
    state.counters["median_ms"] = at(0.5) * 1e3;
    state.counters["p99_ms"] = at(0.99) * 1e3;
    state.counters["max_ms"] = frames.back() * 1e3;
    state.counters["x_realtime"] = double(frames.size()) * bench::RunSetup::kFrame / total;
    state.counters["pieces_laid"] = double(piecesLaid);
}

void BM_RunFrame(benchmark::State& state) {
    sb::Log::clearSinks();  // the boot's lines are not what is measured
    bench::RunSetup setup;
    if (!setup.start(static_cast<int>(state.range(0)), 0, 2.0)) {
        state.SkipWithError(setup.error().c_str());
        return;
    }
    measure(state, setup);
}

// The same with three gadgets acting the whole time: the character big and breaking
// what it touches, its magnet pulling snacks, snacks counting double, and the glow.
void BM_RunFrameGadgets(benchmark::State& state) {
    sb::Log::clearSinks();
    bench::RunSetup setup;
    if (!setup.start(static_cast<int>(state.range(0)), 0, 2.0)) {
        state.SkipWithError(setup.error().c_str());
        return;
    }
    using game::ListToolsEnum;
    setup.keepGadgetsActing({ListToolsEnum::GrowBeam, ListToolsEnum::HeliCap, ListToolsEnum::TwinDrop}, 2.0);
    for (int i = 0; i < 420; ++i) setup.world().frame(bench::RunSetup::kFrame);  // all three on, the glow made
    measure(state, setup);
}

}  // namespace

// 7200 frames: two minutes of running, some thirty pieces streamed.
BENCHMARK(BM_RunFrame)->DenseRange(0, 2)->Iterations(7200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFrameGadgets)->DenseRange(0, 2)->Iterations(7200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
