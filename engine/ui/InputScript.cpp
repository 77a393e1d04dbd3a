/*
 * Turns script text into a time-ordered command list and plays it into a World. The line parsers
 * work on views into the text and hand errors up as Results, to which parse adds the source and
 * line number. The player treats the commands from m_next on as waiting, and pump runs those whose
 * time has come. Input that must be spread over later frames goes into m_pending, which pump
 * serves before it runs commands, so a step queued by run is looked at no earlier than the next
 * pump.
 */
#include "engine/ui/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/StateDump.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"

namespace sb {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits off the first whitespace-separated word.
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    std::string_view word = s.substr(0, end);
    // The remainder is left trimmed, so callers can test it for empty to learn that no words are
    // left. Empty input gives an empty word.
    s = trim(s.substr(end));
    return word;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    while (!(s = trim(s)).empty()) out.push_back(nextWord(s));
    return out;
}

// from_chars takes no leading plus, so one is dropped first. The end check refuses trailing
// characters, as in "1.5s", and isfinite refuses "inf" and "nan", which from_chars would accept.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Joins the words in [from, to) with single spaces, so a key name of several words is looked up
// the same way however it was spaced in the script.
std::string joined(const std::vector<std::string_view>& w, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) {
        if (!s.empty()) s += ' ';
        s += w[i];
    }
    return s;
}

// A double-quoted text with \" \\ \n \t escapes; nothing may follow it.
Result<std::string> parseQuoted(std::string_view s) {
    if (s.empty() || s.front() != '"') return Error{"expected the text in double quotes"};
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            if (!trim(s.substr(i + 1)).empty()) return Error{"nothing may follow the closing quote"};
            return out;
        }
        if (c == '\\') {
            // A backslash at the very end has nothing to escape; leaving the loop reports it as a
            // missing closing quote.
            if (++i >= s.size()) break;
            switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: return Error{std::string("unknown escape \\") + s[i] + " (use \\\" \\\\ \\n or \\t)"};
            }
            continue;
        }
        out += c;
    }
    return Error{"the text has no closing quote"};
}

Result<Key> parseKey(const std::string& name) {
    if (name.empty()) return Error{"missing key name (e.g. space, a, left shift)"};
    if (auto k = keyFromName(name)) return *k;
    return Error{"unknown key name \"" + name + "\" (e.g. space, return, a, 1, left, left shift, f1)"};
}

// Parses what follows the time. It sets only the fields its kind uses and leaves `line` and `at`
// to the caller.
Result<ScriptCommand> parseCommand(std::string_view rest) {
    ScriptCommand c;
    std::string_view word = nextWord(rest);
    if (word == "key") {
        c.kind = ScriptCommand::Kind::Key;
        auto k = parseKey(joined(words(rest), 0, words(rest).size()));
        if (!k) return k.error();
        c.key = *k;
    } else if (word == "hold") {
        auto w = words(rest);
        if (w.size() < 3 || w[0] != "key") return Error{"expected \"hold key NAME SECONDS\""};
        c.kind = ScriptCommand::Kind::HoldKey;
        // The last word is the time and everything between "key" and it is the name: "hold key
        // left shift 1.5" gives four words here, of which 1 and 2 join to "left shift".
        auto k = parseKey(joined(w, 1, w.size() - 1));
        if (!k) return k.error();
        c.key = *k;
        if (!parseNumber(w.back(), c.seconds) || c.seconds <= 0)
            return Error{"the hold time \"" + std::string(w.back()) + "\" must be a number of seconds above 0"};
    } else if (word == "tilt") {
        auto w = words(rest);
        if (w.empty() || w.size() > 3) return Error{"expected \"tilt X [Y [Z]]\" (acceleration in g)"};
        // Axes that are not given keep the command's defaults, so "tilt 0.4" yields (0.4, 0, -1).
        for (size_t i = 0; i < w.size(); ++i) {
            double v;
            if (!parseNumber(w[i], v)) return Error{"tilt value \"" + std::string(w[i]) + "\" is not a number"};
            c.tilt[int(i)] = float(v);
        }
        c.kind = ScriptCommand::Kind::Tilt;
    } else if (word == "swipe") {
        auto w = words(rest);
        c.kind = ScriptCommand::Kind::Swipe;
        if (w.size() == 1 && w[0] == "up") c.swipe = ScriptSwipe::Up;
        else if (w.size() == 1 && w[0] == "down") c.swipe = ScriptSwipe::Down;
        else if (w.size() == 1 && w[0] == "left") c.swipe = ScriptSwipe::Left;
        else if (w.size() == 1 && w[0] == "right") c.swipe = ScriptSwipe::Right;
        else return Error{"expected \"swipe up\", \"swipe down\", \"swipe left\" or \"swipe right\""};
    } else if (word == "click") {
        c.kind = ScriptCommand::Kind::Click;
        c.path = std::string(trim(rest));
        if (c.path.empty()) return Error{"expected \"click PATH\" (e.g. Canvas/Panel/ConfirmButton)"};
    } else if (word == "type") {
        c.kind = ScriptCommand::Kind::Type;
        // The first quote separates path from text, so a path may contain spaces but no double
        // quote.
        const size_t quote = rest.find('"');
        if (quote == std::string_view::npos) return Error{"expected type PATH \"text\""};
        c.path = std::string(trim(rest.substr(0, quote)));
        if (c.path.empty()) return Error{"expected type PATH \"text\" (the path is missing)"};
        auto text = parseQuoted(rest.substr(quote));
        if (!text) return text.error();
        c.text = *text;
    } else if (word == "dump" || word == "quit") {
        if (!trim(rest).empty()) return Error{"\"" + std::string(word) + "\" takes nothing after it"};
        c.kind = word == "dump" ? ScriptCommand::Kind::Dump : ScriptCommand::Kind::Quit;
    } else if (word.empty()) {
        return Error{"a command must follow the time (key, hold, tilt, swipe, click, type, dump or quit)"};
    } else {
        return Error{"unknown command \"" + std::string(word) + "\" (key, hold, tilt, swipe, click, type, dump or quit)"};
    }
    return c;
}

}  // namespace

Result<InputScript> InputScript::parse(std::string_view text, std::string source) {
    InputScript script;
    script.m_source = std::move(source);
    int lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        // Without a further newline `nl` is npos and substr takes the whole remainder; `text` then
        // becomes empty, which ends the loop after this line.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        // Trimming also removes the carriage return of a CRLF line, which load passes through
        // because it reads in binary.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& what) {
            return Error{script.m_source + " line " + std::to_string(lineNo) + ": " + what};
        };
        std::string_view rest = line;
        if (nextWord(rest) != "at") return fail("expected \"at SECONDS COMMAND\", e.g. \"at 2.5 key space\"");
        const std::string_view when = nextWord(rest);
        double at;
        if (!parseNumber(when, at) || at < 0)
            return fail("the time \"" + std::string(when) + "\" must be a number of seconds, 0 or more");
        auto command = parseCommand(rest);
        if (!command) return fail(command.error().message);
        command->line = lineNo;
        command->at = at;
        script.m_commands.push_back(std::move(*command));
    }
    // The sort must be stable: commands were appended in line order, and that order decides
    // between equal times.
    std::stable_sort(script.m_commands.begin(), script.m_commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    return script;
}

Result<InputScript> InputScript::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{"cannot read the input script " + file.string() + "; check the path given to --script"};
    std::stringstream text;
    text << in.rdbuf();
    // The temporary string lives until parse returns, and the commands own copies of their paths
    // and texts, so no view outlasts it.
    return parse(text.str(), file.string());
}

// ---------------------------------------------------------------- player

ScriptPlayer::ScriptPlayer(World& world, std::ostream& out) : m_world(world), m_out(&out) {}

// Discards the commands that have already run, appends the new ones and sorts again. The stable
// sort puts new commands behind waiting ones of the same time. Times are not shifted to the moment
// of adding, so a command whose time has passed runs at the next pump.
void ScriptPlayer::add(const InputScript& script) {
    m_source = script.source();
    std::vector<ScriptCommand> waiting(m_commands.begin() + std::ptrdiff_t(m_next), m_commands.end());
    waiting.insert(waiting.end(), script.commands().begin(), script.commands().end());
    std::stable_sort(waiting.begin(), waiting.end(), [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    m_commands = std::move(waiting);
    m_next = 0;
}

void ScriptPlayer::addDump(double at, std::ostream& out) {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Dump;
    c.at = at;
    // Only the address is kept, so the stream must stay alive until the dump has run.
    c.out = &out;
    std::vector<ScriptCommand> waiting(m_commands.begin() + std::ptrdiff_t(m_next), m_commands.end());
    // upper_bound finds the place behind commands of equal time: with 1, 2, 2, 3 waiting, a dump
    // at 2 goes in before the 3 and shows the state after both commands at 2 were run.
    auto pos = std::upper_bound(waiting.begin(), waiting.end(), at,
                                [](double t, const ScriptCommand& x) { return t < x.at; });
    waiting.insert(pos, c);
    m_commands = std::move(waiting);
    m_next = 0;
}

bool ScriptPlayer::finished() const { return m_next >= m_commands.size() && m_pending.empty(); }

// Counts and logs a command that could not be carried out; playback goes on with the next one.
// Being void, it lets run leave with "return fail(...)".
void ScriptPlayer::fail(const ScriptCommand& c, const std::string& what) {
    ++m_failures;
    Log::error(m_source + " line " + std::to_string(c.line) + ": " + what);
}

void ScriptPlayer::run(const ScriptCommand& c) {
    Input& in = m_world.input();
    const double now = m_world.time().unscaledTime;
    const uint64_t frame = m_world.time().frameCount;
    switch (c.kind) {
    case ScriptCommand::Kind::Key:
        in.pressKey(c.key);
        in.releaseKey(c.key);  // the input applies it the frame after the press
        break;
    case ScriptCommand::Kind::HoldKey:
        in.pressKey(c.key);
        // The release is due by time, not by frame: a hold of 1.5 s started at 3 s ends in the
        // first pump at or after 4.5 s.
        m_pending.push_back({Pending::Kind::ReleaseKey, now + c.seconds, 0, c.key, 0, {}});
        break;
    case ScriptCommand::Kind::Tilt:
        in.setAcceleration(c.tilt);
        break;
    case ScriptCommand::Kind::Swipe: {
        // A drag over a quarter of the screen's shorter side, in three frames.
        const Screen s = screenOf(m_world);
        // On a 1280 x 720 screen the drag starts at (640, 360) and is 180 pixels long. Swiping up
        // moves to (640, 450) one frame later and to (640, 540) after two, then lifts there in the
        // third.
        const glm::vec2 from(0.5f * float(s.width), 0.5f * float(s.height));
        const float len = 0.25f * float(std::min(s.width, s.height));
        glm::vec2 dir(0, 1);
        if (c.swipe == ScriptSwipe::Down) dir = {0, -1};
        if (c.swipe == ScriptSwipe::Left) dir = {-1, 0};
        if (c.swipe == ScriptSwipe::Right) dir = {1, 0};
        // Each swipe takes a fresh pointer id, so a second one that starts before the first has
        // lifted is a separate touch.
        const int id = m_nextPointer++;
        in.pointerDown(id, from);
        m_pending.push_back({Pending::Kind::PointerMove, 0, frame + 1, Key::Space, id, from + dir * (0.5f * len)});
        m_pending.push_back({Pending::Kind::PointerMove, 0, frame + 2, Key::Space, id, from + dir * len});
        m_pending.push_back({Pending::Kind::PointerUp, 0, frame + 3, Key::Space, id, from + dir * len});
        break;
    }
    case ScriptCommand::Kind::Click: {
        GameObject* o = m_world.find(c.path);
        if (!o) return fail(c, "click: no active object at \"" + c.path + "\"");
        UiSystem* ui = UiSystem::find(m_world);
        if (!ui) return fail(c, "click: the UI is not installed (UiSystem::install)");
        // Checked before the tap so that a path leading to no click target is logged and counted
        // as a failure.
        if (!pointerTargetFrom(o, false)) return fail(c, "click: nothing at \"" + c.path + "\" takes clicks");
        ui->tap(*o);
        break;
    }
    case ScriptCommand::Kind::Type: {
        GameObject* o = m_world.find(c.path);
        if (!o) return fail(c, "type: no active object at \"" + c.path + "\"");
        auto* field = o->getComponent<UiTextInput>();
        if (!field) return fail(c, "type: \"" + c.path + "\" has no text field (UiTextInput)");
        field->setSelected(true);
        field->typeText(c.text);
        break;
    }
    case ScriptCommand::Kind::Dump: {
        // A dump from addDump brings its own stream; one from a script has none and uses the
        // player's.
        std::ostream& out = c.out ? *c.out : *m_out;
        out << dumpScene(m_world) << std::flush;
        break;
    }
    case ScriptCommand::Kind::Quit:
        m_world.requestQuit();
        break;
    }
}

void ScriptPlayer::pump() {
    // Frame times add up with rounding error: ten steps of 0.1 sum to slightly less than 1, and
    // without this margin a command at 1 would slip to the following frame.
    const double now = m_world.time().unscaledTime + 1e-9;
    const uint64_t frame = m_world.time().frameCount;
    Input& in = m_world.input();
    // Follow-ups first, in the order they were queued; new ones wait for a later pump.
    const size_t n = m_pending.size();
    for (size_t i = 0; i < n; ++i) {
        Pending& p = m_pending[i];
        // Key releases compare the time and pointer steps the frame number; the other field is
        // just a filler in each.
        const bool due = p.kind == Pending::Kind::ReleaseKey ? p.dueTime <= now : p.dueFrame <= frame;
        if (!due) continue;
        if (p.kind == Pending::Kind::ReleaseKey) in.releaseKey(p.key);
        else if (p.kind == Pending::Kind::PointerMove) in.pointerMove(p.pointer, p.position);
        else in.pointerUp(p.pointer, p.position);
        p.dueFrame = UINT64_MAX;  // marks it done
        p.dueTime = -1;
        p.kind = Pending::Kind::PointerMove;
    }
    // Finished entries are marked in the loop and removed only here, so the indices hold while it
    // runs. A waiting key release has dueFrame 0 and is not mistaken for a finished one, and the
    // remaining entries keep their order.
    std::erase_if(m_pending, [](const Pending& p) { return p.dueFrame == UINT64_MAX; });
    // One long frame can make several commands due; they all run in this pump, in list order.
    while (m_next < m_commands.size() && m_commands[m_next].at <= now) {
        const ScriptCommand c = m_commands[m_next++];  // a copy: run may add commands
        run(c);
    }
    // Once nothing is waiting or held the list is emptied, and add or addDump can start it anew.
    if (finished()) {
        m_commands.clear();
        m_next = 0;
    }
}

Result<void> installScript(World& world, const std::filesystem::path& file, std::ostream& out) {
    // The script is loaded before the world is touched, so an unreadable file or a bad line leaves
    // the world as it was.
    auto script = InputScript::load(file);
    if (!script) return script.error();
    UiSystem::install(world);
    ScriptPlayer& player = world.ensureSubsystem<ScriptPlayer>(world, out);
    // A player already in the world may hold another stream, for instance one made by
    // scheduleDump, so the output is set in either case.
    player.setOutput(out);
    player.add(*script);
    return {};
}

// The stream travels with the dump itself, so scheduling one does not redirect the dumps of a
// script playing in the same world.
void scheduleDump(World& world, double at, std::ostream& out) {
    world.ensureSubsystem<ScriptPlayer>(world, out).addDump(at, out);
}

}  // namespace sb
