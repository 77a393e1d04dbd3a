#pragma once
// The desktop's camera (sb::DeviceCamera) over OpenCV's video capture. Its source is
// a webcam index ("0", "1", ... ; empty means 0), a video file (played looping), or
// a folder of pictures played in name order, looping (tests, demos, `--camera PATH`).
//
// Owned by the World as a Subsystem (addTrackingDevices adds it). Pictures are read
// on a capture thread at the source's pace and handed over in pump() (frame step 4);
// a steady frame allocates nothing on the main thread: the two picture buffers swap.
// Zoom: the device's own (CAP_PROP_ZOOM) where a webcam offers one, else a digital
// zoom (a centred crop scaled back up) from 1 to kDigitalZoomMax.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/DeviceCamera.h"

namespace cv {
class VideoCapture;
class Mat;
}  // namespace cv

namespace sb::platform {

class OpenCvCamera final : public DeviceCamera {
public:
    static constexpr float kDigitalZoomMax = 4.0f;

    // `source` as above; nothing is opened until open().
    explicit OpenCvCamera(std::string source);
    ~OpenCvCamera() override;
    OpenCvCamera(const OpenCvCamera&) = delete;
    OpenCvCamera& operator=(const OpenCvCamera&) = delete;

    // True when the source names something that can be a camera: a webcam index with
    // a video device behind it, an existing file, or a folder. Opens nothing.
    static bool sourcePresent(const std::string& source);

    Result<void> open() override;
    void close() override;
    bool isOpen() const override;
    const CameraFrame& latestFrame() const override;
    std::optional<ZoomRange> zoomRange() const override;
    void setZoom(float factor) override;
    float zoom() const override;

    void pump() override;

    const std::string& source() const { return m_source; }

private:
    struct Reader;  // the capture source: a VideoCapture or a list of pictures

    void captureLoop();
    bool readOne(cv::Mat& bgr);  // capture thread: the next picture, looping at the end
    void stopCapture();

    std::string m_source;
    std::unique_ptr<Reader> m_reader;  // while open; used by the capture thread only
    std::thread m_thread;              // the capture thread, while open
    std::atomic<bool> m_stop{false};

    // Handed over from the capture thread: the newest picture, guarded by m_mutex.
    std::mutex m_mutex;
    CameraFrame m_back;         // written by the capture thread
    bool m_backFresh = false;   // m_back holds a picture not yet handed over
    float m_zoomWanted = 1;     // read by the capture thread for the digital zoom
    bool m_deviceZoom = false;  // the webcam zooms itself (CAP_PROP_ZOOM)
    ZoomRange m_range;          // the zoom this camera offers once open

    CameraFrame m_front;        // latestFrame(): changes only in pump()
    std::uint64_t m_count = 0;  // pictures handed over since open()
    bool m_open = false;
    float m_zoom = 1;
};

}  // namespace sb::platform
