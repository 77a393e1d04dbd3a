#pragma once
// Wiring of the desktop's scanning devices: the program calls addTrackingDevices
// once, before the first scene, to give the World a camera (OpenCvCamera over
// `cameraSource`: a webcam index, a video file or a folder of pictures) and the card
// tracker (CardTracker) that analyses its pictures.

#include <string>

#include "engine/core/World.h"

namespace sb::platform {

class OpenCvCamera;
class CardTracker;

struct TrackingDevices {
    OpenCvCamera& camera;
    CardTracker& tracker;
};

// Adds the camera, then the tracker (in that order, so the tracker sees each new
// picture in the same frame's pump()). Nothing is opened yet.
TrackingDevices addTrackingDevices(World& world, const std::string& cameraSource);

}  // namespace sb::platform
