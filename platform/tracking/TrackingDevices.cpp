/*
 * Constructs both devices as subsystems of the World and returns plain references, so the returned
 * struct owns neither device.
 */
#include "platform/tracking/TrackingDevices.h"

#include "platform/tracking/CardTracker.h"
#include "platform/tracking/OpenCvCamera.h"

namespace sb::platform {

TrackingDevices addTrackingDevices(World& world, const std::string& cameraSource) {
    auto& camera = world.addSubsystem<OpenCvCamera>(cameraSource);
    auto& tracker = world.addSubsystem<CardTracker>(world);
    return {camera, tracker};
}

}  // namespace sb::platform
