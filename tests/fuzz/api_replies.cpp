// The game server client's handling of replies: each operation of ApiData and
// NewSaveLoadData runs for real against a server on 127.0.0.1 that answers with the
// fuzzed status and body. Input: the operation, the statuses of the first and second
// answer, then the first answer's body, a NUL byte, the second's (sign-in asks for
// the leaderboard after the login). Whatever comes back, the routine must end.

#include "tests/fuzz/FuzzCheck.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "tests/support/TestHttpServer.h"

namespace {

using game::ApiData;
using game::NewSaveLoadData;
using game::ApiRespons::DefaultParameters;

// Turns each input into two answers, serves them over HTTP and steps the world until the chosen
// operation's routine ends. One static Harness keeps the server, world and settings for the whole
// process, so each input must replace the answers and the live record before it starts a routine.
// The operations' callbacks ignore what they receive: the target checks that the routine finishes,
// not what it reports.
struct Answer {
    int status = 500;
    std::string body;
};

// The answers of the input under test, in the order the requests arrive.
class Answers {
public:
    // Rewinds the position too, so the number of requests the last input made does not shift this
    // one's answers. The lock is there because the server's handler calls next() from another
    // thread.
    void set(Answer first, Answer second) {
        std::lock_guard lock(m_mutex);
        m_answers[0] = std::move(first);
        m_answers[1] = std::move(second);
        m_next = 0;
    }
    Answer next() {
        std::lock_guard lock(m_mutex);
        // With m_next at 0, 1, 2, 3 the index is 0, 1, 1, 1: requests after the second get the
        // second answer again and never read past the array.
        const Answer a = m_answers[std::min<size_t>(m_next, 1)];
        ++m_next;
        return a;
    }

private:
    std::mutex m_mutex;
    Answer m_answers[2];
    size_t m_next = 0;
};

// Member order matters: destruction runs in reverse, so the world goes before the folder and the
// server, and answers outlives the server whose handler reads it.
struct Harness {
    Answers answers;
    sb::test::TestHttpServer http;
    sb::fuzz::ScratchFolder folder{"api"};
    std::unique_ptr<sb::World> world;
    game::ApiSettings settings;
    game::PlayerData liveRecord{0};

    Harness() {
        auto serve = [this](const httplib::Request&, httplib::Response& res) {
            const Answer a = answers.next();
            res.status = a.status;
            res.set_content(a.body, "application/json");
        };
        http.server().Post("/koruma/API/", serve);
        http.server().Get(".*", serve);
        http.start();
        world = std::make_unique<sb::World>();
        world->addSubsystem<sb::WebClient>();
        world->setSettings(std::make_unique<sb::StoredSettings>(folder.path() / "settings.json"));
        settings.baseUrl = http.url("/koruma/API/");
        settings.apiKey = "fuzz-api-key";
        settings.appVersion = "1.0.0";
        settings.timeoutSeconds = 5;
    }
};

DefaultParameters signedIn() {
    DefaultParameters p;
    p.name = "Budi";
    p.user_key = "uk-fuzz";
    p.access_token = "at-fuzz";
    p.id = 42;
    return p;
}

using Start = std::function<sb::Routine(const game::ApiConnection&, Harness&)>;
// The first input byte picks an entry modulo the table's length, 13, so byte 14 runs entry 1,
// Signup. Adding, removing or reordering entries changes what the kept inputs run.
const Start kOperations[] = {
    [](auto& api, auto&) { return ApiData::SignIn(api, "a@b.c", "token", [](auto) {}); },
    [](auto& api, auto&) { return ApiData::Signup(api, [](auto) {}, "a@b.c", "token", "Budi"); },
    [](auto& api, auto&) { return ApiData::CheckUsername(api, "Budi", [](bool) {}); },
    [](auto& api, auto&) { return ApiData::UnlockMarker(api, signedIn(), 17, [](bool) {}); },
    [](auto& api, auto&) {
        game::ResultDataGame run;
        run.areaid = 0;
        return ApiData::UploadScoreAfterRunning(api, run, signedIn(), {}, [](std::int32_t) {});
    },
    [](auto& api, auto&) {
        game::ResultDataGame run;
        run.areaid = 1;
        return ApiData::UploadScoreAfterRunning(api, run, signedIn(), {}, [](std::int32_t) {});
    },
    [](auto& api, auto&) { return ApiData::CheckVersion(api, [](bool) {}); },
    [](auto& api, auto& h) { return ApiData::SignInDummy(api, [](auto) {}, h.http.url("/dummy")); },
    [](auto& api, auto&) { return NewSaveLoadData::CheckSaveFileOnline(api, [](auto) {}, "uk-fuzz", 42); },
    [](auto& api, auto&) { return NewSaveLoadData::CreateNewDefaultSaveFile(api, [](auto) {}, "uk-fuzz", 42); },
    [](auto& api, auto& h) {
        return NewSaveLoadData::SaveFileOnline(api, h.liveRecord, "uk-fuzz", 42, [](game::PlayerData&) {});
    },
    [](auto& api, auto&) { return NewSaveLoadData::SaveDailyDataOnline(api, {}, signedIn(), [](std::int32_t) {}); },
    [](auto& api, auto&) { return NewSaveLoadData::LoadDataDailyOnline(api, signedIn(), [](auto) {}); },
};

constexpr int kStatuses[] = {200, 201, 403, 422, 500, 404, 204};

}  // namespace

// Bytes 1, 0, 5, then {}, a NUL and x run Signup and answer 200 with body {}, then 404 with body
// x. Without a NUL the first answer takes all the remaining bytes and the second body is empty.
// Inputs under three bytes are skipped.
SB_FUZZ_TARGET {
    static sb::LogCapture quiet;  // the client logs replies: keep the fuzzer's output readable
    static Harness harness;
    quiet.clear();
    if (size < 3) return 0;
    const std::string_view bodies = sb::fuzz::text(data + 3, size - 3);
    const size_t cut = bodies.find('\0');
    harness.answers.set(
        {kStatuses[data[1] % std::size(kStatuses)], std::string(bodies.substr(0, cut))},
        {kStatuses[data[2] % std::size(kStatuses)],
         cut == std::string_view::npos ? std::string() : std::string(bodies.substr(cut + 1))});

    harness.liveRecord = game::PlayerData(0);
    const game::ApiConnection api = game::ApiConnection::of(*harness.world, harness.settings);
    sb::World& world = *harness.world;
    const sb::RoutineHandle h =
        world.routines().start(kOperations[data[0] % std::size(kOperations)](api, harness), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world.routines().isRunning(h)) {
        // The limit is real time, not world time, and is tested before each frame, so a routine
        // that never ends aborts the run instead of looping forever.
        sb::fuzz::check(std::chrono::steady_clock::now() < deadline, "the operation's routine ends");
        world.frame(0.1);
    }
    return 0;
}
