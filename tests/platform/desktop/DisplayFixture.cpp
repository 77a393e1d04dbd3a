/*
 * Gives the window tests an X display and the means to measure what was drawn. ensureDisplay takes
 * the display named by the environment or has startXvfb launch a private server, whose process id
 * is kept so that stopXvfb can end it at exit. Images from PNG files and from the framebuffer are
 * both brought to RGBA with the top row first, so findPixels can measure either in the same
 * coordinates.
 */
#include "DisplayFixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>

namespace sb::desktop::testing {

namespace {

// -1 means there is no server to stop.
pid_t g_xvfb = -1;

// Resetting the id makes a second call do nothing, which happens when a failed start stops the
// server and the exit handler runs later. waitpid reaps the child so no zombie stays behind.
void stopXvfb() {
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = -1;
    }
}

// Returns an empty string on success, else the reason. With -displayfd the server picks a free
// display number and writes it to the pipe once it is ready, so reading the number also waits for
// the start.
std::string startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    const pid_t pid = fork();
    if (pid < 0) return "cannot fork for Xvfb";
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only if execlp failed. _exit skips the exit handlers and stdio buffers that the
        // child copied from the test process.
        _exit(127);
    }
    // The parent must drop its write end, or the read below would never see end of file when the
    // server dies early.
    close(fds[1]);
    g_xvfb = pid;
    std::atexit(stopXvfb);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 10 s limit applies to each wait for a byte, not to the whole loop. Output of "99" and a
    // newline gives number "99" and DISPLAY ":99".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stopXvfb();
        return "no X server: DISPLAY is not set and Xvfb did not start (install xvfb)";
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return {};
}

}  // namespace

bool ensureDisplay(std::string& why) {
    // The first result is kept for the whole process, so a failed start is not tried again and
    // later tests skip at once with the same reason.
    static std::optional<std::string> failure;
    if (!failure) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card on test machines
        // Keep the GL libraries loaded for the whole process, so what they keep
        // allocated still has a name when the leak checker reports at exit.
        for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        const char* display = std::getenv("DISPLAY");
        // A DISPLAY that is set but empty counts as not set.
        failure = (display && *display) ? std::string() : startXvfb();
    }
    why = *failure;
    return failure->empty();
}

std::optional<Image> readPng(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    // This flag is global state in stb_image, so it is set before the load to be sure of top-down
    // rows.
    stbi_set_flip_vertically_on_load(0);
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count
    // and is not used.
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) return std::nullopt;
    Image image{w, h, std::vector<uint8_t>(data, data + size_t(w) * size_t(h) * 4)};
    stbi_image_free(data);
    return image;
}

// Rows must be tightly packed at width * 4 bytes. With height 3, rows 0, 1, 2 are copied from rows
// 2, 1, 0.
Image fromFramebuffer(int width, int height, const std::vector<uint8_t>& bottomUp) {
    Image image{width, height, std::vector<uint8_t>(bottomUp.size())};
    const size_t stride = size_t(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(image.rgba.data() + size_t(row) * stride, bottomUp.data() + size_t(height - 1 - row) * stride, stride);
    return image;
}

Blob findPixels(const Image& image, PixelTest test, glm::ivec4 area) {
    if (area.z < 0) area = {0, 0, image.width, image.height};
    Blob b;
    // The bounds start inside out so that the first hit sets both. With no hit they stay that way
    // and centre stays 0, so check count first.
    b.min = {image.width, image.height};
    b.max = {-1, -1};
    glm::vec2 sum(0);
    for (int row = std::max(area.y, 0); row < std::min(area.w, image.height); ++row)
        for (int x = std::max(area.x, 0); x < std::min(area.z, image.width); ++x)
            if (test(image.at(x, row))) {
                ++b.count;
                sum += glm::vec2(float(x), float(row));
                b.min = glm::min(b.min, glm::ivec2(x, row));
                b.max = glm::max(b.max, glm::ivec2(x, row));
            }
    if (b.count) b.centre = sum / float(b.count);
    return b;
}

}  // namespace sb::desktop::testing

// Leak reports from the system's display stack, not from this code: D-Bus's
// per-process state, and what the GL driver keeps allocated.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n";
}
