/*
 * Plays the game unattended, run after run, and writes one summary line for each finished run.
 * Every scene load drops the current pilot and, for the scenes it knows, makes the one that
 * operates that scene; pump then steps the pilot and passes its input events on to the world. A
 * run's record is begun when the run scene loads, updated by watchRun while it is played,
 * completed from the stored result when the results scene loads, and closed when the next scene
 * replaces that one. m_inRun and m_resultSeen carry this order between the calls.
 */
#include "game/autoplay/Autoplay.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/autoplay/BootPilot.h"
#include "game/autoplay/MenuPilot.h"
#include "game/autoplay/ResultsPilot.h"
#include "game/autoplay/RunnerPilot.h"
#include "game/autoplay/ScanPilot.h"
#include "game/data/ResultDataGame.h"
#include "game/data/SettingsKeys.h"
#include "game/run/NewGameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/world/PlayerMove.h"

namespace game {

// The server's area answer, as the result screen logs what it does with it: already
// open (2), not earned (0), or neither before the day's update (1: opened).
class Autoplay::AnswerSink final : public sb::LogSink {
public:
    // The match is on the exact log text, so rewording those lines elsewhere would silently leave
    // the answer at -1. The exchange succeeds only from -1: a "total sunbun: " line after "AREA
    // ALREADY UNLOCKED !" leaves the 2 in place, while one logged before it sets 1, which the 2
    // then replaces.
    void write(const sb::LogEntry& entry) override {
        const std::string_view text = entry.text;
        if (text == "AREA ALREADY UNLOCKED !") answer = 2;
        else if (text == "SORRY YOU CANT UNLOCK NEW AREA, NO REQUIREMENT COMPLETED") answer = 0;
        else if (text.starts_with("total sunbun: ")) {
            int none = -1;
            answer.compare_exchange_strong(none, 1);
        }
    }
    std::atomic<int> answer{-1};
};

std::string autoplayLine(const AutoplayRun& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    return "autoplay run=" + std::to_string(r.run) + " era=" + std::to_string(r.era) +
           " character=" + std::to_string(r.character) + " distance=" + r.distance +
           " snacks=" + std::to_string(r.snacks) + " golden=" + std::to_string(r.golden) +
           " gadgets=" + std::to_string(r.gadgets) + " hits=" + std::to_string(r.hits) +
           " score=" + std::to_string(r.score) + " new_area=" + std::to_string(r.newArea) + " seconds=" + seconds;
}

int ownedGadgets(const PlayerData& player) {
    int owned = 0;
    if (player.UserTools)
        for (const auto& tool : *player.UserTools) owned += tool.Unlocked ? 1 : 0;
    return owned;
}

// Draws only from what the player owns. Where a list is absent or nothing in it is unlocked, the
// field keeps the default of PlayerSelectionDetail. Entries beyond the game's own counts are
// ignored.
PlayerSelectionDetail chooseLoadout(const PlayerData& player, PilotDice& dice) {
    std::vector<int> characters, areas, gadgets;
    if (player.UserCharacter)
        for (int i = 0; i < int(player.UserCharacter->size()) && i < kCharacterCount; ++i)
            if ((*player.UserCharacter)[size_t(i)].Level > 0) characters.push_back(i);
    if (player.AreaUnlock)
        for (int i = 0; i < int(player.AreaUnlock->size()) && i < kAreaCount; ++i)
            if ((*player.AreaUnlock)[size_t(i)] == 1) areas.push_back(i);
    // Gadget numbers start at 1 while the list starts at 0, hence the + 1 here and the - 1 when
    // the tool is looked up below.
    if (player.UserTools)
        for (int i = 0; i < int(player.UserTools->size()) && i < kGadgetCount; ++i)
            if ((*player.UserTools)[size_t(i)].Unlocked) gadgets.push_back(i + 1);
    PlayerSelectionDetail d;
    if (!characters.empty()) {
        d.character_Id = characters[size_t(dice.below(int(characters.size())))];
        d.character_Level = (*player.UserCharacter)[size_t(d.character_Id)].Level;
    }
    if (!areas.empty()) d.selectionArea = areas[size_t(dice.below(int(areas.size())))];
    // The draw is capped by what is unlocked: a 3 with two gadgets owned gives 2.
    const int count = std::min<int>(dice.below(4), int(gadgets.size()));
    for (int i = 0; i < count; ++i) {
        const size_t pick = size_t(dice.below(int(gadgets.size())));
        const int tool = gadgets[pick];
        // Taking the pick out keeps a gadget from being chosen twice. With {1, 3, 5} and pick 1,
        // tool 3 is taken, {1, 5} remain, and its type is read from UserTools[2].
        gadgets.erase(gadgets.begin() + long(pick));
        d.selection_tools.push_back(tool);
        d.selectionTools_specials.push_back((*player.UserTools)[size_t(tool - 1)].TypeTool == 1);
    }
    return d;
}

Autoplay::Autoplay(sb::World& world, AutoplaySettings settings)
    : m_world(world), m_settings(settings), m_dice(settings.seed) {
    m_sceneSince = wallSeconds();
    std::error_code ec;
    if (!m_settings.camera.empty() && std::filesystem::is_directory(m_settings.camera, ec))
        for (const auto& entry : std::filesystem::directory_iterator(m_settings.camera, ec))
            m_cameraPictures += entry.is_regular_file(ec) ? 1 : 0;
    m_listener = world.addSceneLoadedListener([this](sb::Scene& s) { sceneLoaded(s); });
    // The log owns the sink; m_answers is a plain pointer to it, valid until the destructor
    // removes the sink.
    m_answers = static_cast<AnswerSink*>(sb::Log::addSink(std::make_unique<AnswerSink>()));
}

Autoplay::~Autoplay() {
    // The listener captured this, so it must be gone before the object is.
    m_world.removeSceneLoadedListener(m_listener);
    sb::Log::removeSink(m_answers);
}

void Autoplay::sceneLoaded(sb::Scene& scene) {
    const std::string& name = scene.name();
    // Drawn on every load, even for scenes whose pilot takes no seed, so each load uses up this
    // draw whatever the scene.
    const uint64_t pilotSeed = m_dice.next();
    // Closing the run on leaving the results scene gives the sink that scene's whole stay to catch
    // the answer. It must come before the branches below, since it may set m_quitting, which the
    // menu branch checks.
    if (m_inRun && m_resultSeen && name != kResultsSceneName) finishRun();
    m_sceneName = name;
    m_sceneSince = wallSeconds();
    m_pilot.reset();
    if (name == "Boot") {
        m_pilot = std::make_unique<BootPilot>(pilotSeed);
    } else if (name == "MainMenu") {
        if (m_quitting) return;
        const _Assetbundle* hub = _Assetbundle::Instance.get();
        static const PlayerData kNobody;
        const PlayerData& player = hub ? hub->playerData : kNobody;
        // Once a session: a scan that unlocked nothing is not tried again and again.
        const bool scan = !m_settings.camera.empty() && m_scans == 0 && ownedGadgets(player) < kScanBelowGadgets;
        m_pilot = std::make_unique<MenuPilot>(chooseLoadout(player, m_dice), scan);
    } else if (name == kScanSceneName) {
        ++m_scans;
        m_pilot = std::make_unique<ScanPilot>(m_cameraPictures);
    } else if (name == kRunSceneName) {
        m_pilot = std::make_unique<RunnerPilot>(pilotSeed);
        m_inRun = true;
        m_resultSeen = false;
        m_run = AutoplayRun{};
        // Counted from finished runs: a run left without reaching the results is not recorded, and
        // the next one takes its number.
        m_run.run = int(m_finished.size()) + 1;
        if (auto loadout = fromJson<PlayerSelectionDetail>(m_world.settings().getString(SettingsKeys::GameStartData))) {
            m_run.era = loadout->selectionArea;
            m_run.character = loadout->character_Id;
        }
        // -1 marks "not started" and "no health read yet", so nothing carries over from the
        // previous run.
        m_runningSince = -1;
        m_lastHealth = -1;
    } else if (name == kResultsSceneName) {
        m_pilot = std::make_unique<ResultsPilot>();
        if (m_inRun) {
            m_resultSeen = true;
            // Forgets the previous run's answer; if no known line follows, the summary shows
            // new_area=-1.
            m_answers->answer = -1;
            if (auto result = fromJson<ResultDataGame>(m_world.settings().getString(SettingsKeys::ResultGame))) {
                m_run.snacks = result->totalSunbun;
                m_run.golden = result->totalGoldSunbun;
                m_run.gadgets = result->usedGadget;
                m_run.score = result->totalScore;
            }
        }
    }
}

void Autoplay::watchRun() {
    NewGameManager* gm = NewGameManager::instance.get();
    if (!gm) return;
    const double now = m_world.time().time;
    const MainGameState state = gm->currentState;
    if (m_runningSince < 0 && state == MainGameState::GameStart) m_runningSince = now;
    // Recomputed on each call until GameEnd, which freezes the last value: started at 12.0 and
    // last seen at 95.5 gives 83.5.
    if (m_runningSince >= 0 && state != MainGameState::GameEnd) m_run.seconds = now - m_runningSince;
    if (PlayerMove* player = gm->player.get()) {
        const float health = player->detailHp.currentHp;
        // Counts drops between two calls, whatever their size. Health read as 100, 80, 90, 70
        // makes 2 hits; the first reading only sets the base.
        if (m_lastHealth >= 0 && health < m_lastHealth) ++m_run.hits;
        m_lastHealth = health;
    }
    if (const sb::GameObject* label = m_world.find("Hud/ScoreCard/Distance"))
        if (const sb::UiLabel* l = label->getComponent<sb::UiLabel>()) {
            // Works on a copy, so the label keeps its unit: "120 M" is stored as "120".
            std::string shown = l->text;
            if (shown.ends_with(" M")) shown.resize(shown.size() - 2);
            m_run.distance = shown;
        }
}

void Autoplay::finishRun() {
    m_run.newArea = m_answers->answer;
    m_inRun = m_resultSeen = false;
    m_finished.push_back(m_run);
    if (m_settings.out) *m_settings.out << autoplayLine(m_run) << std::endl;
    // A limit of 0 or less means the runs go on without end.
    if (m_settings.runs > 0 && int(m_finished.size()) >= m_settings.runs) {
        m_quitting = true;
        m_world.requestQuit();
    }
}

void Autoplay::pump() {
    if (m_quitting) return;
    // The time limit does not apply while a run is being played, however long it lasts. Elsewhere
    // it is measured in wall time from the last scene load, so only a new scene resets it.
    if (m_inRun && m_sceneName == kRunSceneName) watchRun();
    else if (wallSeconds() - m_sceneSince > m_settings.stuckSeconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", m_settings.stuckSeconds);
        sb::Log::error("autoplay: nothing moved on in the scene \"" + m_sceneName + "\" for " + seconds +
                       " s; giving up (is the server there?)");
        m_failed = m_quitting = true;
        m_world.requestQuit();
        return;
    }
    if (m_pilot) {
        m_pilot->step(m_world, m_input);
        // The events are handed over before the clear; without the clear, the next step's batch
        // would contain them again.
        m_feeder.add(m_input.events());
        m_input.clear();
    }
    m_feeder.deliver(m_world);
    // Flat out, a frame that only waits would spin: for the network, or, outside the
    // run, for a screen's few seconds or a panel nobody can pass. Give the core back;
    // the run itself goes as fast as the machine allows.
    const sb::WebClient* web = m_world.subsystem<sb::WebClient>();
    if ((web && web->inFlight() > 0) || m_sceneName != kRunSceneName)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace game
