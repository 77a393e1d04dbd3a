#pragma once
// Recognising printed card images in the camera picture: a set of trackable images
// (each with a name, an id and its tracker data file), started and stopped with the
// scene that scans, and per frame the trackables recognised in the latest analysed
// picture, each with its name, id, pose and tracking status.
//
// Owned by the World as a Subsystem; the program adds the device's implementation
// (platform/tracking implements it over OpenCV's features and homographies, on the
// pictures of the World's DeviceCamera) and the scanning scene finds it with
// world.subsystem<ImageTracker>(). A device without one cannot scan.
//
// Threading: every call is main-thread only. An implementation may analyse pictures
// on a worker thread; update() hands the newest finished analysis over. A steady
// frame allocates nothing: the state's buffers are reused.
//
// Pose convention: camera space, right-handed, metres. The camera looks down -z with
// +y up in the picture; a pose maps the image's own frame (origin at the image's
// centre, +x to its right, +y to its top, +z out of its printed side) into camera
// space, so pose[3] is the image centre's position.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"

namespace sb {

// One image the tracker may recognise.
struct TrackableImage {
    std::string name;                // unique within the set; results carry it
    int id = 0;                      // the caller's number for it; results carry it
    std::filesystem::path dataFile;  // its tracker data (absolute, or resolved by the caller)
};

// How far tracking follows an image (values as the scanner's controls name them).
enum class TrackingOption {
    Normal = 1,    // an image is reported while it is seen
    Extended = 2,  // an image that leaves the view keeps being reported, its pose carried on
    Multi = 4,     // tuned to follow several images in view at once
};

enum class TrackingStatus {
    Tracked,   // seen in the analysed picture
    Extended,  // out of sight; pose carried on by extended tracking
};

struct TrackedImage {
    std::string name;    // TrackableImage::name
    int id = 0;          // TrackableImage::id
    glm::mat4 pose{1};   // image frame -> camera space (see the pose convention above)
    TrackingStatus status = TrackingStatus::Tracked;
};

// The result of analysing one camera picture.
struct TrackingState {
    std::uint64_t cameraFrame = 0;      // CameraFrame::number of the analysed picture
    std::vector<TrackedImage> images;   // recognised images, in the order they were added
                                        // to the set; empty when none is recognised
};

class ImageTracker : public Subsystem {
public:
    ~ImageTracker() override = default;

    // Adds an image to the set and loads its tracker data now. An error names the
    // data file (missing, unreadable, not tracker data) or the duplicate name and the
    // fix; the set is unchanged then. Adding while running takes effect from the
    // next analysed picture.
    virtual Result<void> addTrackable(const TrackableImage& image) = 0;
    // Empties the set; the next state recognises nothing.
    virtual void clearTrackables() = 0;
    virtual std::size_t trackableCount() const = 0;

    // Starts analysing camera pictures. An error names what is missing (no camera
    // subsystem, a camera that is not open). Starting a running tracker does nothing.
    virtual Result<void> start() = 0;
    // Stops analysing and forgets the last state; the set stays.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    virtual void setTrackingOption(TrackingOption option) = 0;
    virtual TrackingOption trackingOption() const = 0;

    // Once a frame: takes the newest finished analysis and returns it; null while
    // stopped or before the first picture has been analysed. The state stays valid
    // until the next update(), stop() or clearTrackables().
    virtual const TrackingState* update() = 0;
};

}  // namespace sb
