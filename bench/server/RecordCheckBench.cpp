// The check of a posted progress record (70002's "save_data") by its parts: Base64,
// reading the record's JSON the tree way and in one pass, and the whole check as the
// server runs it. A default record as the game writes it (about 3.7 KB of Base64).

#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"
#include "server/Crypto.h"
#include "server/Validation.h"

#include <benchmark/benchmark.h>

namespace {

const std::string& recordText() {
    static const std::string text = game::toJson(game::PlayerData(0));
    return text;
}

const std::string& recordBase64() {
    static const std::string base64 = server::base64Encode(recordText());
    return base64;
}

void BM_Base64Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(server::base64Decode(recordBase64()));
}
BENCHMARK(BM_Base64Decode);

void BM_ReadRecordThroughTree(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(game::fromJson<game::PlayerData>(recordText(), "save_data"));
}
BENCHMARK(BM_ReadRecordThroughTree);

void BM_ReadRecordInOnePass(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(game::fromJsonStreamed<game::PlayerData>(recordText(), "save_data"));
}
BENCHMARK(BM_ReadRecordInOnePass);

void BM_CheckPostedRecord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(server::decodeProgressRecord(recordBase64()));
}
BENCHMARK(BM_CheckPostedRecord);

}  // namespace

BENCHMARK_MAIN();
