#include "platform/tracking/OpenCvCamera.h"

#include <algorithm>
#include <chrono>
#include <cctype>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "engine/core/Log.h"

namespace sb::platform {

namespace {

constexpr double kStillsPerSecond = 30;  // a folder of pictures plays at this pace

bool isWebcamIndex(const std::string& source) {
    return source.empty() || std::all_of(source.begin(), source.end(), [](unsigned char c) { return std::isdigit(c); });
}

int webcamIndex(const std::string& source) { return source.empty() ? 0 : std::stoi(source.substr(0, 6)); }

bool isPicture(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

}  // namespace

struct OpenCvCamera::Reader {
    cv::VideoCapture capture;                  // a webcam or a video file
    std::vector<std::filesystem::path> stills; // or a folder of pictures, in name order
    std::size_t next = 0;
    bool webcam = false;
    double perSecond = kStillsPerSecond;       // pace of a file or a folder (a webcam keeps its own)
    double deviceZoomBase = 0;                 // the webcam's zoom value at factor 1
    float zoomApplied = 1;
    cv::Mat zoomed;
};

OpenCvCamera::OpenCvCamera(std::string source) : m_source(std::move(source)) {}

OpenCvCamera::~OpenCvCamera() { stopCapture(); }

bool OpenCvCamera::sourcePresent(const std::string& source) {
    std::error_code ec;
    if (isWebcamIndex(source)) return std::filesystem::exists("/dev/video" + std::to_string(webcamIndex(source)), ec);
    return std::filesystem::exists(source, ec);
}

Result<void> OpenCvCamera::open() {
    if (m_open) return {};
    auto reader = std::make_unique<Reader>();
    std::error_code ec;
    if (isWebcamIndex(m_source)) {
        reader->webcam = true;
        // No video device: say so without asking every capture backend to look for one.
        if (!sourcePresent(m_source) || !reader->capture.open(webcamIndex(m_source)))
            return makeError("camera " + (m_source.empty() ? std::string("0") : m_source) +
                             " cannot be opened; connect a camera, allow its use, or give a video file or a folder of "
                             "pictures with --camera PATH");
        // A webcam that zooms itself reports its zoom; that value is its factor 1.
        const double zoom = reader->capture.get(cv::CAP_PROP_ZOOM);
        if (zoom > 0 && reader->capture.set(cv::CAP_PROP_ZOOM, zoom)) reader->deviceZoomBase = zoom;
    } else if (std::filesystem::is_directory(m_source, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(m_source, ec))
            if (entry.is_regular_file() && isPicture(entry.path())) reader->stills.push_back(entry.path());
        std::sort(reader->stills.begin(), reader->stills.end());
        if (reader->stills.empty())
            return makeError("camera folder " + m_source + " holds no pictures (.png, .jpg, .bmp); give a folder with some");
    } else {
        if (!std::filesystem::exists(m_source, ec))
            return makeError("camera " + m_source + " does not exist; give a webcam number, a video file or a folder of pictures");
        // FFmpeg reads the usual files; asking every backend in turn would also wake
        // the ones that look for cameras on the USB bus.
        if (!reader->capture.open(m_source, cv::CAP_FFMPEG) && !reader->capture.open(m_source, cv::CAP_OPENCV_MJPEG))
            return makeError("camera " + m_source + " cannot be played as a video; give a video file OpenCV reads (e.g. AVI, MP4)");
        const double fps = reader->capture.get(cv::CAP_PROP_FPS);
        if (fps > 0 && fps < 1000) reader->perSecond = fps;
    }
    m_deviceZoom = reader->deviceZoomBase > 0;
    m_range = ZoomRange{1, kDigitalZoomMax};
    m_reader = std::move(reader);
    m_front = CameraFrame{};
    m_count = 0;
    m_zoom = 1;
    {
        std::lock_guard lock(m_mutex);
        m_backFresh = false;
        m_zoomWanted = 1;
    }
    m_stop = false;
    m_open = true;
    m_thread = std::thread([this] { captureLoop(); });
    Log::info("camera " + m_source + " open" + (m_deviceZoom ? " (its own zoom)" : ""));
    return {};
}

void OpenCvCamera::stopCapture() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_reader.reset();
}

void OpenCvCamera::close() {
    if (!m_open) return;
    stopCapture();
    m_open = false;
}

bool OpenCvCamera::isOpen() const { return m_open; }

const CameraFrame& OpenCvCamera::latestFrame() const { return m_front; }

std::optional<ZoomRange> OpenCvCamera::zoomRange() const { return ZoomRange{1, kDigitalZoomMax}; }

void OpenCvCamera::setZoom(float factor) {
    m_zoom = std::clamp(factor, 1.0f, kDigitalZoomMax);
    std::lock_guard lock(m_mutex);
    m_zoomWanted = m_zoom;
}

float OpenCvCamera::zoom() const { return m_zoom; }

void OpenCvCamera::pump() {
    std::lock_guard lock(m_mutex);
    if (!m_backFresh) return;
    std::swap(m_front.rgba, m_back.rgba);  // both keep their buffers: nothing allocated
    m_front.width = m_back.width;
    m_front.height = m_back.height;
    m_front.number = ++m_count;
    m_backFresh = false;
}

bool OpenCvCamera::readOne(cv::Mat& bgr) {
    Reader& r = *m_reader;
    if (!r.stills.empty()) {
        for (std::size_t tries = 0; tries < r.stills.size(); ++tries) {
            const auto& path = r.stills[r.next];
            r.next = (r.next + 1) % r.stills.size();
            bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
            if (!bgr.empty()) return true;
        }
        return false;
    }
    if (r.capture.read(bgr) && !bgr.empty()) return true;
    if (r.webcam) return false;
    // The end of a video file: from the start again.
    r.capture.set(cv::CAP_PROP_POS_FRAMES, 0);
    return r.capture.read(bgr) && !bgr.empty();
}

void OpenCvCamera::captureLoop() {
    using Clock = std::chrono::steady_clock;
    Reader& r = *m_reader;
    cv::Mat bgr, rgba;
    auto due = Clock::now();
    int failures = 0;
    while (!m_stop) {
        float zoom;
        {
            std::lock_guard lock(m_mutex);
            zoom = m_zoomWanted;
        }
        if (m_deviceZoom && zoom != r.zoomApplied) {
            r.capture.set(cv::CAP_PROP_ZOOM, r.deviceZoomBase * zoom);
            r.zoomApplied = zoom;
        }
        bool read = false;
        try {
            read = readOne(bgr);
        } catch (const cv::Exception& e) {
            Log::error("camera " + m_source + ": " + e.what());  // nothing may escape the capture thread
        }
        if (!read) {
            if (++failures == 30) Log::warning("camera " + m_source + " gives no pictures");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        failures = 0;
        const cv::Mat* shown = &bgr;
        if (!m_deviceZoom && zoom > 1.0f) {
            // Digital zoom: the centre 1/zoom of the picture, scaled back to its size.
            const int w = std::max(1, int(bgr.cols / zoom)), h = std::max(1, int(bgr.rows / zoom));
            cv::resize(bgr(cv::Rect((bgr.cols - w) / 2, (bgr.rows - h) / 2, w, h)), r.zoomed, bgr.size(), 0, 0, cv::INTER_LINEAR);
            shown = &r.zoomed;
        }
        cv::cvtColor(*shown, rgba, cv::COLOR_BGR2RGBA);
        cv::flip(rgba, rgba, 0);  // rows bottom up, as textures hold them
        {
            std::lock_guard lock(m_mutex);
            m_back.width = rgba.cols;
            m_back.height = rgba.rows;
            m_back.rgba.assign(rgba.datastart, rgba.dataend);
            m_backFresh = true;
        }
        if (!r.webcam) {
            // Files play at their own pace, not as fast as they decode.
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / r.perSecond));
            const auto now = Clock::now();
            if (due < now) due = now;
            while (!m_stop && Clock::now() < due) std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(5)));
        }
    }
}

}  // namespace sb::platform
