/*
 * Turns each log call into an entry and hands it, on the caller's thread, to the registered sinks
 * in the order they were added. The sink list and its mutex live in one shared State that starts
 * with a stderr sink, so logging works before any setup. LogCapture registers a sink of its own,
 * owned by the log, and keeps a raw pointer to it for reading until its destructor removes it.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace sb {

std::string_view toString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only by a value cast from outside the enumerators.
    return "info";
}

namespace {
std::string formatLine(const LogEntry& e) {
    std::string line = "[";
    line += toString(e.level);
    line += "] ";
    line += e.text;
    line += '\n';
    return line;
}
}  // namespace

void StderrSink::write(const LogEntry& entry) {
    std::string line = formatLine(entry);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// A failed open leaves m_file null; write then drops entries silently, so callers have to ask
// isOpen.
FileSink::FileSink(const std::string& path) : m_file(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (m_file) std::fclose(m_file);
}

void FileSink::write(const LogEntry& entry) {
    if (!m_file) return;
    std::string line = formatLine(entry);
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

struct Log::State {
    std::recursive_mutex mutex;  // a sink may log while writing (recursion is tolerated)
    std::vector<std::unique_ptr<LogSink>> sinks;
    State() { sinks.push_back(std::make_unique<StderrSink>()); }
};

// Built on first use, so static initialisers elsewhere can log whatever order they run in.
Log::State& Log::state() {
    static State s;
    return s;
}

void Log::write(LogLevel level, std::string_view text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    LogEntry entry{level, std::string(text)};
    for (auto& sink : s.sinks) sink->write(entry);
}

LogSink* Log::addSink(std::unique_ptr<LogSink> sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
    return s.sinks.back().get();
}

void Log::removeSink(LogSink* sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Matches by address and destroys the sink, so the caller's pointer is dead afterwards; an
    // unknown pointer removes nothing.
    std::erase_if(s.sinks, [sink](const auto& p) { return p.get() == sink; });
}

void Log::clearSinks() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

class LogCapture::Sink final : public LogSink {
public:
    void write(const LogEntry& entry) override {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture() {
    auto sink = std::make_unique<Sink>();
    // Taken before the move, which leaves the unique_ptr null.
    m_sink = sink.get();
    Log::addSink(std::move(sink));
}

LogCapture::~LogCapture() { Log::removeSink(m_sink); }

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(m_sink->mutex);
    return m_sink->entries;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

size_t LogCapture::count(std::string_view text) const {
    auto all = entries();
    return std::count_if(all.begin(), all.end(), [&](const LogEntry& e) { return e.text == text; });
}

void LogCapture::clear() {
    std::lock_guard lock(m_sink->mutex);
    m_sink->entries.clear();
}

}  // namespace sb
