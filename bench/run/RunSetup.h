#pragma once
// A run ready to be measured: the game's real content served by the reference server
// on 127.0.0.1, a returning player booted headless as `sunbun --start-run` would
// (tutorial seen), through the intro until the character is running on the full
// track. Shared by the headless benchmark and the window driver; one per program.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/data/GameEnums.h"
#include "tests/server/ServerHarness.h"

namespace bench {

class RunSetup {
public:
    RunSetup();
    ~RunSetup();

    // Boots, waits for the run and runs `runningSeconds` after GameStart (at 1/60 s a
    // frame). False with `error()` set when the run could not be reached.
    bool start(int era, int character, double runningSeconds);
    sb::World& world() { return *m_world; }
    const std::string& error() const { return m_error; }
    // The piece laid last (it changes with every piece laid).
    const sb::GameObject* lastPiece() const;
    // The run is in GameStart (running, not paused, ended or flying).
    bool running() const;
    // Keeps `gadgets` acting together: the first is picked on the next frame, each
    // next one `every` seconds later, round and round, as pickups would start them
    // (a gadget taken while others act keeps theirs going, and none of them ends
    // while the next pick comes within 7 s).
    void keepGadgetsActing(std::vector<game::ListToolsEnum> gadgets, double every);

    static constexpr double kFrame = 1.0 / 60;

private:
    std::filesystem::path m_dir;
    std::unique_ptr<server::test::ServerHarness> m_harness;
    std::unique_ptr<sb::World> m_world;
    std::string m_error;
};

}  // namespace bench
