/*
 * Opens the path once and runs the checks and reads on that descriptor, so the file examined is
 * the file read. After the open, a failure is recorded in a string rather than returned, which
 * skips the remaining work and still reaches the single close.
 */
#include "engine/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sb {

// A unit is used only when it divides the count exactly, so nothing is rounded: 65536 gives "64
// KiB", but 1536 stays "1536 bytes".
std::string byteCapText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what) {
    const std::string name = "the " + std::string(what) + " " + file.string();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return Error{name + " does not exist"};
        return Error{"cannot read " + name + ": " + std::strerror(errno)};
    }
    struct stat st {};
    std::string problem;
    // Opening a folder read-only succeeds, so it must be caught here. Size comes last because it
    // measures content only for regular files.
    if (::fstat(fd, &st) != 0)
        problem = "cannot read " + name + ": " + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = name + " is a folder, not a file";
    else if (!S_ISREG(st.st_mode))
        problem = name + " is not a regular file but a pipe, device or socket";
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        problem = name + " is larger than " + byteCapText(maxBytes);
    std::string text;
    // Reserving only after the checks keeps this allocation request within maxBytes.
    if (problem.empty()) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    while (problem.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = "cannot read " + name + ": " + std::strerror(errno);
        // Zero means end of file; a negative count leaves with the problem already set.
        if (n <= 0) break;
        // The file may grow while it is read: the cap holds whatever its size said.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            problem = name + " is larger than " + byteCapText(maxBytes);
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!problem.empty()) return Error{problem};
    return text;
}

}  // namespace sb
