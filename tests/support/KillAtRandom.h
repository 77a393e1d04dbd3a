#pragma once
// For crash tests of file writers: a forked child writes numbered versions of a file
// one after another (1, 2, 3 ... after the version the file holds) until the parent
// kills it with SIGKILL after a chosen delay; the parent learns which version the
// child had last finished and which one it had started. After the kill the file must
// hold one of those two, complete: the last finished one, or the one in flight when
// its rename had already happened. The writer runs in the child only; whatever it
// leaves in memory dies with it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

namespace sb::test {

struct KilledWriter {
    std::int64_t finished = 0;  // the last version whose write returned (the `from` given when none did)
    std::int64_t started = 0;   // the last version whose write began (== finished when none was under way)
    bool killed = false;        // false: the child ended by itself (its writer failed or it could not start)
};

// The number of kills a test makes: the environment variable `variable` when it holds
// a positive number, else `fallback`.
inline int killCount(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : fallback;
}

// Forks; the child calls write(v) for v = from + 1, from + 2, ... and reports each
// start and end through a pipe; a write that returns false ends the child. The parent
// waits until the child has finished `firstFinish` versions, then `delay` more, kills
// it, reaps it and reads the reports. Waiting for finished versions guarantees that
// the file moves on, whatever the machine's speed.
inline KilledWriter writeUntilKilled(std::int64_t from, const std::function<bool(std::int64_t)>& write,
                                     std::chrono::microseconds delay, std::int64_t firstFinish = 0) {
    int reports[2];
    if (::pipe(reports) != 0) return {from, from, false};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(reports[0]);
        for (std::int64_t v = from + 1;; ++v) {
            const std::int64_t begin = -v;  // a start is sent negated, an end as is
            if (::write(reports[1], &begin, sizeof begin) != sizeof begin) ::_exit(2);
            if (!write(v)) ::_exit(3);
            if (::write(reports[1], &v, sizeof v) != sizeof v) ::_exit(2);
        }
    }
    ::close(reports[1]);
    KilledWriter out{from, from, false};
    if (child < 0) {
        ::close(reports[0]);
        return out;
    }
    std::int64_t report = 0;
    const auto take = [&] {
        if (report < 0)
            out.started = -report;
        else
            out.finished = report;
    };
    while (out.finished < from + firstFinish && ::read(reports[0], &report, sizeof report) == sizeof report) take();
    std::this_thread::sleep_for(delay);
    int status = 0;
    out.killed = ::waitpid(child, &status, WNOHANG) == 0;
    if (out.killed) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // Each report is 8 bytes, below the pipe's atomic size: whole or not at all.
    while (::read(reports[0], &report, sizeof report) == sizeof report) take();
    ::close(reports[0]);
    if (out.started < out.finished) out.started = out.finished;
    return out;
}

}  // namespace sb::test
