#pragma once
// The engine's log: info, warning and error entries with exact texts.
// One process-wide log (the game's diagnostics all go to it); sinks decide where
// entries end up: stderr, a file, or a capture that tests read.
// Main-thread use is the norm; writing is guarded, so worker threads may log too.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

enum class LogLevel { Info, Warning, Error };

std::string_view toString(LogLevel level);  // "info", "warning", "error"

struct LogEntry {
    LogLevel level;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

// Writes "[info] TEXT" lines to stderr.
class StderrSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;
};

// Appends "[info] TEXT" lines to a file, flushed per entry so a crash keeps them.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool isOpen() const { return m_file != nullptr; }
    void write(const LogEntry& entry) override;

private:
    std::FILE* m_file = nullptr;
};

class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Sinks are owned by the log; the returned pointer stays valid until removed.
    static LogSink* addSink(std::unique_ptr<LogSink> sink);
    static void removeSink(LogSink* sink);
    // Drops every sink (start of a program that sets its own).
    static void clearSinks();

private:
    struct State;
    static State& state();
};

// Captures entries while it lives (tests). Not copyable; nest freely.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> texts() const;  // texts only, in order
    bool contains(std::string_view text) const;  // an entry with exactly this text
    size_t count(std::string_view text) const;
    void clear();

private:
    class Sink;
    Sink* m_sink;
};

}  // namespace sb
