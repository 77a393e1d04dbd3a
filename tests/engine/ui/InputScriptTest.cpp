// Input scripts: parsing (and refusing bad lines by number) and playing them into
// a World: keys, tilt, swipes, clicks and typing by path, dumps and quit.
#include "UiFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/ui/InputScript.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiTextInput.h"

using namespace sbtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = sb::ScriptCommand::Kind;

namespace {

TEST(InputScriptParse, ReadsEveryCommandInTimeOrder) {
    auto s = sb::InputScript::parse(
        "# a run\n"
        "\n"
        "at 9 quit\n"
        "at 2.5 key space\r\n"
        "  at 3 hold key left shift 1.5\n"
        "at 4 tilt 0.4\n"
        "at 4 tilt -0.2 0.1 -0.9\n"
        "at 5 swipe up\n"
        "at 6 click Canvas/Panel Name/ConfirmButton\n"
        "at 7 type Canvas/Name \"Bun \\\"the\\\" 2\"\n"
        "at 8 dump\n"
        "at 0 key a\n",
        "run.txt");
    ASSERT_TRUE(s) << s.error().message;
    const auto& c = s->commands();
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(s->source(), "run.txt");

    EXPECT_EQ(c[0].kind, Kind::Key);
    EXPECT_EQ(c[0].key, sb::Key::A);
    // Sorting must not renumber: a command keeps the 1-based line it was written on, with blank
    // and comment lines counted, so that messages point into the script.
    EXPECT_EQ(c[0].line, 12);
    EXPECT_EQ(c[1].kind, Kind::Key);
    EXPECT_EQ(c[1].key, sb::Key::Space);
    EXPECT_DOUBLE_EQ(c[1].at, 2.5);
    EXPECT_EQ(c[2].kind, Kind::HoldKey);
    EXPECT_EQ(c[2].key, sb::Key::LeftShift);
    EXPECT_DOUBLE_EQ(c[2].seconds, 1.5);
    // With X alone, Y falls back to 0 and Z to -1; the next tilt gives all three.
    EXPECT_EQ(c[3].tilt, glm::vec3(0.4f, 0, -1));  // equal times keep line order
    EXPECT_EQ(c[4].tilt, glm::vec3(-0.2f, 0.1f, -0.9f));
    EXPECT_EQ(c[5].kind, Kind::Swipe);
    EXPECT_EQ(c[5].swipe, sb::ScriptSwipe::Up);
    EXPECT_EQ(c[6].kind, Kind::Click);
    // The path may hold spaces, so it is not cut at the first blank after "click".
    EXPECT_EQ(c[6].path, "Canvas/Panel Name/ConfirmButton");
    EXPECT_EQ(c[7].kind, Kind::Type);
    EXPECT_EQ(c[7].path, "Canvas/Name");
    // The escaped quotes inside the text belong to it and do not end it.
    EXPECT_EQ(c[7].text, "Bun \"the\" 2");
    EXPECT_EQ(c[8].kind, Kind::Dump);
    EXPECT_EQ(c[9].kind, Kind::Quit);
    EXPECT_EQ(c[9].line, 3);
}

// One refused script: the text, the 1-based number of the offending line, and a piece of the
// message that must explain it.
struct BadLine {
    const char* script;
    int line;
    const char* says;
};

class InputScriptRefuses : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptRefuses, ABadLineWithItsNumber) {
    const BadLine& b = GetParam();
    auto s = sb::InputScript::parse(b.script, "play.txt");
    ASSERT_FALSE(s) << b.script;
    EXPECT_THAT(s.error().message, HasSubstr("play.txt line " + std::to_string(b.line) + ": "));
    EXPECT_THAT(s.error().message, HasSubstr(b.says));
}

// Most scripts have a single line; the two longer ones show that good, blank and comment lines
// before the bad one are counted. The edges of the number ranges are here too: 1e999 is too large
// for a double and is refused, and a hold of 0 seconds is refused although a start time of 0 is
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptRefuses,
    ::testing::Values(BadLine{"at 1 key space\nat soon key a\n", 2, "must be a number of seconds"},
                      BadLine{"at -1 quit", 1, "0 or more"},
                      BadLine{"at 1e999 quit", 1, "must be a number"},
                      BadLine{"press space", 1, "expected \"at SECONDS COMMAND\""},
                      BadLine{"# fine\n\nat 1 jump", 3, "unknown command \"jump\""},
                      BadLine{"at 1", 1, "a command must follow"},
                      BadLine{"at 1 key banana", 1, "unknown key name \"banana\""},
                      BadLine{"at 1 key", 1, "missing key name"},
                      BadLine{"at 1 hold key d", 1, "hold key NAME SECONDS"},
                      BadLine{"at 1 hold key d 0", 1, "above 0"},
                      BadLine{"at 1 tilt left", 1, "is not a number"},
                      BadLine{"at 1 tilt 1 2 3 4", 1, "tilt X [Y [Z]]"},
                      BadLine{"at 1 swipe sideways", 1, "swipe up"},
                      BadLine{"at 1 click   ", 1, "click PATH"},
                      BadLine{"at 1 type Canvas/Name hello", 1, "type PATH \"text\""},
                      BadLine{"at 1 type \"hello\"", 1, "the path is missing"},
                      BadLine{"at 1 type Canvas/Name \"open", 1, "no closing quote"},
                      BadLine{"at 1 type Canvas/Name \"a\" b", 1, "nothing may follow"},
                      BadLine{"at 1 dump now", 1, "takes nothing after it"}));

TEST(InputScriptLoad, AMissingFileIsAnErrorNamingIt) {
    sb::World world;
    std::ostringstream out;
    auto r = sb::installScript(world, "/nonexistent/play.txt", out);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr("/nonexistent/play.txt"));
    // A failed load must leave the world as it was, with no player added.
    EXPECT_EQ(world.subsystem<sb::ScriptPlayer>(), nullptr);
}

class ScriptPlaying : public UiFixture {
protected:
    // Plays `text` until it quits (or 20 s pass); `each` runs after every frame.
    void play(const std::string& text, const std::function<void()>& each = {}) {
        auto script = sb::InputScript::parse(text);
        // ASSERT_TRUE in a helper returns from play() only, so after a parse error the calling
        // test goes on to its own checks.
        ASSERT_TRUE(script) << script.error().message;
        auto& player = world.addSubsystem<sb::ScriptPlayer>(world, out);
        player.add(*script);
        // Unscaled time keeps the 20 s limit working when a test sets timeScale to 0; scaled time
        // would stand still and a script without a quit would loop forever.
        while (!world.quitRequested() && world.time().unscaledTime < 20) {
            frames();
            // An empty function tests false, so callers that need no per-frame check can leave it
            // out.
            if (each) each();
        }
    }
    std::ostringstream out;
};

TEST_F(ScriptPlaying, ClicksAButtonByPathAndTheBoundOperationRuns) {
    sb::GameObject* panel = world.createObject("Panel", canvasObject);
    sb::UiButton* ok = button("ConfirmButton", 200, 0, 5, panel);
    double clickedAt = -1;
    ok->onClick.listen([&] { clickedAt = world.time().unscaledTime; });
    button("Cover", 200, 0, 9, panel);  // lies on top: a script click still names the button

    play("at 0.5 click Canvas/Panel/ConfirmButton\nat 1 quit\n");
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 5"));
    EXPECT_NEAR(clickedAt, 0.5, kDt);
    // The loop ends with the frame that carries out the quit, at most one step late; the 1e-9
    // absorbs rounding from adding up 1/60 steps.
    EXPECT_NEAR(world.time().unscaledTime, 1.0, kDt + 1e-9);
}

TEST_F(ScriptPlaying, FollowsTheClockEvenWhenTheGameIsPaused) {
    button("Go", 0, 0, 1);
    // Scaled time now stands still, so a player timed by it would never reach 0.25.
    world.time().timeScale = 0;
    play("at 0.25 click Canvas/Go\nat 0.5 quit");
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 1"));
}

TEST_F(ScriptPlaying, DisabledButtonsStayDisabledForScriptsToo) {
    button("Locked", 0, 0, 1)->isEnabled = false;
    play("at 0 click Canvas/Locked\nat 0.1 quit");
    EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(ScriptPlaying, KeysAreTappedAndHeld) {
    std::vector<double> spaceDown;
    int dFrames = 0;
    double dFrom = -1, dTo = -1;
    play("at 0.1 key space\nat 0.2 hold key d 0.5\nat 1 quit", [&] {
        const sb::Input& in = world.input();
        const double t = world.time().unscaledTime;
        // Each frame with getKeyDown adds an entry, so the single entry checked below shows that a
        // tap goes down once and does not repeat.
        if (in.getKeyDown(sb::Key::Space)) spaceDown.push_back(t);
        if (in.getKey(sb::Key::D)) {
            if (dFrom < 0) dFrom = t;
            dTo = t;
            ++dFrames;
        }
    });
    ASSERT_EQ(spaceDown.size(), 1u);
    EXPECT_NEAR(spaceDown[0], 0.1 + kDt, kDt);  // seen the frame after its time
    EXPECT_NEAR(dFrom, 0.2 + kDt, kDt);
    // A hold of 0.5 s at 60 frames a second is about 30 frames. First to last of 30 frames is 29
    // steps, or 0.483 s, hence a tolerance wider than one step.
    EXPECT_NEAR(dTo - dFrom, 0.5, kDt * 1.5);
    EXPECT_NEAR(dFrames, 30, 1);
    EXPECT_FALSE(world.input().getKey(sb::Key::D));
}

TEST_F(ScriptPlaying, TiltSetsTheAcceleration) {
    play("at 0 tilt 0.4\nat 0.1 quit");
    EXPECT_EQ(world.input().acceleration(), glm::vec3(0.4f, 0, -1));
}

TEST_F(ScriptPlaying, SwipeIsATouchDragFromTheCentre) {
    std::vector<sb::TouchPhase> phases;
    std::vector<glm::vec2> positions;
    play("at 0 swipe up\nat 0.5 quit", [&] {
        // Sampled after every frame, so the list also shows that no touch remains after Ended; a
        // leftover one would add a fifth entry.
        for (int i = 0; i < world.input().touchCount(); ++i) {
            phases.push_back(world.input().getTouch(i).phase);
            positions.push_back(world.input().getTouch(i).position);
        }
    });
    using P = sb::TouchPhase;
    ASSERT_THAT(phases, ElementsAre(P::Began, P::Moved, P::Moved, P::Ended));
    EXPECT_EQ(positions.front(), glm::vec2(640, 360));
    EXPECT_EQ(positions.back(), glm::vec2(640, 360 + 180));  // a quarter of 720 up
}

TEST_F(ScriptPlaying, TypesIntoATextFieldByPath) {
    auto* name = widget("Name", 0, 0, 300, 40)->gameObject().addComponent<sb::UiTextInput>();
    play("at 0 type Canvas/Name \"Bun\"\nat 0.1 type Canvas/Name \"ny\"\nat 0.2 quit");
    // The second command adds to the text already there: "Bun" and then "ny".
    EXPECT_EQ(name->text, "Bunny");
    EXPECT_TRUE(name->selected());
}

TEST_F(ScriptPlaying, DumpsAndReportsPathsThatNameNothing) {
    widget<sb::UiLabel>("Title", 0, 0)->text = "HELLO";
    // The capture has to exist before play(), as the messages are logged while the script runs.
    sb::LogCapture log;
    play("at 0 dump\nat 0.1 click Canvas/Nope\nat 0.2 type Canvas/Title \"x\"\nat 0.3 quit");
    EXPECT_THAT(out.str(), HasSubstr("Title [UiLabel \"HELLO\"]"));
    auto* player = world.subsystem<sb::ScriptPlayer>();
    // The bad click and the bad type count as one failure each and do not stop the script, which
    // still goes on to its quit.
    EXPECT_EQ(player->failures(), 2);
    EXPECT_TRUE(player->finished());
    EXPECT_TRUE(log.contains("script line 2: click: no active object at \"Canvas/Nope\""));
    EXPECT_TRUE(log.contains("script line 3: type: \"Canvas/Title\" has no text field (UiTextInput)"));
}

TEST_F(ScriptPlaying, ProgramHooksInstallAScriptFileAndATimedDump) {
    // The process id keeps test processes running side by side from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("sunbun-ui-script-" + std::to_string(::getpid()) + ".txt");
    {
        // The inner scope closes the stream, so the text is on disk before installScript reads it.
        std::ofstream f(file);
        f << "at 0.3 click Canvas/Go\nat 0.5 dump\nat 0.6 quit\n";
    }
    button("Go", 0, 0, 4);
    std::ostringstream dumpOut;
    sb::scheduleDump(world, 0.4, dumpOut);
    ASSERT_TRUE(sb::installScript(world, file, out));
    // Removed before the first frame: the script must have been read whole at installation, since
    // playing it can no longer open the file.
    std::filesystem::remove(file);
    while (!world.quitRequested() && world.time().unscaledTime < 5) frames();

    EXPECT_THAT(receiver->calls, ElementsAre("Hit 4"));
    EXPECT_NEAR(world.time().unscaledTime, 0.6, kDt + 1e-9);
    // One dump each, into the stream each was given.
    EXPECT_EQ(dumpOut.str().find("Go [UiWidget"), dumpOut.str().rfind("Go [UiWidget"));
    // The find and rfind comparison above also holds when the text is absent, as both then give
    // npos; this check rules that out.
    EXPECT_THAT(dumpOut.str(), HasSubstr("Go [UiWidget"));
    EXPECT_THAT(out.str(), HasSubstr("Go [UiWidget"));
    EXPECT_EQ(out.str().find("scene"), out.str().rfind("scene"));
}

}  // namespace
