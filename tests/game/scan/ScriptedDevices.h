#pragma once
// Scripted stand-ins for the device's camera and image tracker, for the scanner's
// tests: the test says which cards the next analyses recognise and whether the
// camera opens. Added to a test World as subsystems.

#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/device/DeviceCamera.h"
#include "engine/device/ImageTracker.h"
#include "game/scan/CardCatalogue.h"

namespace game::test {

// The tracker as a script: the test says which cards the next analysis recognises.
class ScriptedTracker final : public sb::ImageTracker {
public:
    sb::Result<void> addTrackable(const sb::TrackableImage& image) override {
        added.push_back(image);
        return {};
    }
    void clearTrackables() override { added.clear(); }
    std::size_t trackableCount() const override { return added.size(); }
    sb::Result<void> start() override {
        running = true;
        return {};
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    void setTrackingOption(sb::TrackingOption o) override { option = o; }
    sb::TrackingOption trackingOption() const override { return option; }
    const sb::TrackingState* update() override {
        if (!running) return nullptr;
        ++state.cameraFrame;
        return &state;
    }

    // The cards (by number) every following analysis recognises, in this order, each
    // `metres` in front of the camera.
    void see(std::vector<int> cards, float metres = 0.3f) {
        state.images.clear();
        for (int id : cards) {
            sb::TrackedImage image;
            image.name = game::trackableNameOf(id);
            image.id = id;
            image.pose = glm::translate(glm::mat4(1), glm::vec3(0.01f * static_cast<float>(state.images.size()), 0, -metres));
            state.images.push_back(image);
        }
    }

    std::vector<sb::TrackableImage> added;
    sb::TrackingState state;
    bool running = false;
    sb::TrackingOption option = sb::TrackingOption::Normal;
};

class ScriptedCamera final : public sb::DeviceCamera {
public:
    sb::Result<void> open() override {
        if (!openError.empty()) return sb::Error{openError};
        m_open = true;
        frame.width = 2;
        frame.height = 1;
        frame.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
        ++frame.number;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    const sb::CameraFrame& latestFrame() const override { return frame; }
    std::optional<sb::ZoomRange> zoomRange() const override { return std::nullopt; }
    void setZoom(float) override {}
    float zoom() const override { return 1; }

    std::string openError;  // not empty: open() fails with it
    sb::CameraFrame frame;

private:
    bool m_open = false;
};

}  // namespace game::test
