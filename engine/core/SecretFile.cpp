/*
 * Reads and writes small files that hold one secret. Reading opens the file first and then judges
 * the open descriptor, collecting the first problem in a string so that the descriptor is closed
 * on a single path. Writing fills a temporary file beside the target and renames it over the
 * target only after the data is synced.
 */
#include "engine/core/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sb {

Result<std::string> readSecretFile(const std::filesystem::path& file, std::string_view what) {
    const std::string name = "the " + std::string(what) + " " + file.string();
    // The mode is checked on the opened file, so it is the file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hang us
    if (fd < 0) return Error{"cannot read " + name + ": " + std::strerror(errno)};
    struct stat st {};
    std::string problem;
    // When fstat fails, st is still zeroed, so the message falls back to "not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problem = name + (S_ISDIR(st.st_mode) ? " is a folder, not a regular file" : " is not a regular file") + "; name the file that holds it";
    else if ((st.st_mode & 077) != 0)
        problem = name + " may be read by others; run chmod 600 on it";
    std::string text;
    char buffer[4096];
    while (problem.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = "cannot read " + name + ": " + std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so an oversized file is abandoned early; exactly 64 KiB still
        // passes.
        if (text.size() > kMaxSecretFileBytes)
            problem = name + " is longer than 64 KiB, far more than a secret; name the file that holds it";
    }
    ::close(fd);
    if (!problem.empty()) return Error{problem};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Also reached by a file of nothing but line ends.
    if (text.empty()) return Error{name + " is empty; write the secret into it"};
    return text;
}

Result<void> writeSecretFile(const std::filesystem::path& file, const std::string& secret) {
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the open below fails.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL with mode 0600: the file is the owner's alone from the moment it exists,
    // whatever the process's umask.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Error{"cannot write the secret file " + file.string() + ": " + std::strerror(errno)};
    const std::string text = secret + "\n";
    // A short write counts as a failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return Error{"cannot write the secret file " + file.string()};
    }
    return {};
}

}  // namespace sb
