#pragma once
// The real sunbun-server program as a child process of a test, with its output in
// a log file; killed with SIGKILL when the object goes.

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace server::test {

class ServerProcess {
public:
    ServerProcess(std::vector<std::string> args, const std::filesystem::path& logFile,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
        m_pid = fork();
        if (m_pid == 0) {
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            std::vector<char*> argv;
            static std::string bin = SUNBUN_SERVER_BIN;
            argv.push_back(bin.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // SIGKILL: no chance to finish anything.
    void killHard() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Waits for the program to end by itself; its exit status.
    int exitStatus() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Like exitStatus(), but a program still running after `limit` is killed and
    // reads as -2 (a test of a refusal fails instead of hanging when it serves).
    int exitStatusWithin(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                killHard();
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGTERM; the exit status.
    int terminate() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

inline bool waitUntilServing(int port) {
    for (int i = 0; i < 2500; ++i) {
        httplib::Client c("127.0.0.1", port);
        if (auto r = c.Get("/koruma/version.txt"); r && r->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace server::test
