#pragma once
// The device's camera as the game sees it: opened and closed by the scene that
// shows the camera picture, the latest picture as RGBA pixels with its size and a
// frame number, and a zoom where the device's camera has one.
//
// Owned by the World as a Subsystem; the program adds the device's implementation
// (platform/tracking implements it over OpenCV's video capture) and a scene finds it
// with world.subsystem<DeviceCamera>(). A device without a camera has none.
//
// Threading: every call is main-thread only. An implementation may capture on a
// worker thread; it hands the newest picture over in pump() (frame step 4), so the
// picture read in a frame stays the same for the rest of that frame. A steady frame
// allocates nothing: the picture's buffer is reused.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"

namespace sb {

// One camera picture.
struct CameraFrame {
    int width = 0, height = 0;           // pixels; 0 before the first picture
    std::vector<std::uint8_t> rgba;      // width * height * 4 bytes, RGBA8, rows from the bottom up
                                         // (as sb::Texture holds them, so it uploads unchanged)
    std::uint64_t number = 0;            // 1 for the first picture since open(), then one more per
                                         // new picture; 0: no picture yet
};

// The zoom factors a camera offers: 1 is the widest view.
struct ZoomRange {
    float min = 1;
    float max = 1;
};

class DeviceCamera : public Subsystem {
public:
    ~DeviceCamera() override = default;

    // Starts the camera. An error names the camera and what to do (connect one,
    // allow its use); opening an open camera does nothing. Pictures follow in later
    // frames.
    virtual Result<void> open() = 0;
    // Stops the camera and releases it for other programs; the last picture stays
    // readable until the next open(). Closing a closed camera does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The newest picture handed over by pump(); number 0 while there is none.
    // The reference stays valid as long as this subsystem; its contents change
    // only in pump().
    virtual const CameraFrame& latestFrame() const = 0;

    // The zoom this camera supports; none when it has no zoom of its own.
    virtual std::optional<ZoomRange> zoomRange() const = 0;
    // Clamped to zoomRange(); without a zoom it does nothing and zoom() stays 1.
    virtual void setZoom(float factor) = 0;
    virtual float zoom() const = 0;
};

}  // namespace sb
