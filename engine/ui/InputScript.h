#pragma once
// Scripted input for headless runs and tests ("sunbun --script FILE"): timed lines
//
//   # comment
//   at 2.5 key space               tap a key (down, then up the frame after)
//   at 3 hold key d 1.5            hold a key for 1.5 s
//   at 4 tilt 0.4                  device acceleration x (optional y and z; default 0, -1)
//   at 5 swipe up                  a touch drag from the screen centre (up/down/left/right)
//   at 6 click Canvas/Panel/OK     tap the object at that path (press, release, click)
//   at 7 type Canvas/Name "text"   select the text field there and type the text
//   at 8 dump                      print the state dump (StateDump.h)
//   at 9 quit                      end the program
//
// Times are seconds of frames since the start (unscaled: a paused game still
// follows the script). Lines may come in any order; equal times run in line order.
// Paths name active objects from a scene root, as GameObject::path() writes them.
// A click is delivered to the named object (or its nearest ancestor with a pointer
// handler) directly, so it reaches 3D objects too and is not stopped by what covers
// it; a disabled button still ignores it. A swipe drags a quarter of the screen's
// shorter side from the screen centre over three frames.
// A bad line is refused at parse time with its line number; a path that names
// nothing when its time comes is logged as an error and counted (failures()).
//
// The player (ScriptPlayer) is a World subsystem; its pump (frame step 4) queues
// the input, which the game reads from the next frame on.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Input.h"
#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"

namespace sb {

class World;

enum class ScriptSwipe { Up, Down, Left, Right };

struct ScriptCommand {
    enum class Kind { Key, HoldKey, Tilt, Swipe, Click, Type, Dump, Quit };
    int line = 0;          // 1-based line in the script
    double at = 0;         // seconds since the start
    Kind kind = Kind::Dump;
    Key key = Key::Space;  // Key, HoldKey
    double seconds = 0;    // HoldKey: how long
    glm::vec3 tilt{0.0f, 0.0f, -1.0f};
    ScriptSwipe swipe = ScriptSwipe::Up;
    std::string path;      // Click, Type
    std::string text;      // Type
    std::ostream* out = nullptr;  // Dump: where to (the player's stream when null)
};

class InputScript {
public:
    // `source` names the script in error messages (usually its file name).
    static Result<InputScript> parse(std::string_view text, std::string source = "script");
    static Result<InputScript> load(const std::filesystem::path& file);

    const std::vector<ScriptCommand>& commands() const { return m_commands; }  // by time, then line
    const std::string& source() const { return m_source; }

private:
    std::string m_source;
    std::vector<ScriptCommand> m_commands;
};

class ScriptPlayer final : public Subsystem {
public:
    ScriptPlayer(World& world, std::ostream& out);

    // Adds the script's commands to those waiting.
    void add(const InputScript& script);
    void addDump(double at, std::ostream& out);
    // Where the script's own dumps go.
    void setOutput(std::ostream& out) { m_out = &out; }
    bool finished() const;   // every command has run and nothing is held
    int failures() const { return m_failures; }

    void pump() override;

private:
    struct Pending {  // follow-up input of a command that has run
        enum class Kind { ReleaseKey, PointerMove, PointerUp } kind;
        double dueTime;     // for ReleaseKey
        uint64_t dueFrame;  // for pointer steps
        Key key;
        int pointer;
        glm::vec2 position;
    };
    void run(const ScriptCommand& c);
    void fail(const ScriptCommand& c, const std::string& what);

    World& m_world;
    std::ostream* m_out;
    std::string m_source = "script";
    std::vector<ScriptCommand> m_commands;  // by time, then order added
    size_t m_next = 0;
    std::vector<Pending> m_pending;
    int m_nextPointer = 100;  // pointer ids of scripted touches
    int m_failures = 0;
};

// For the program: loads FILE (a bad line or an unreadable file is an error naming
// it) and plays it in `world`; dumps go to `out`. Also installs the UiSystem.
Result<void> installScript(World& world, const std::filesystem::path& file, std::ostream& out);
// For "--dump-at T": a state dump into `out` once T seconds have run.
void scheduleDump(World& world, double at, std::ostream& out);

}  // namespace sb
