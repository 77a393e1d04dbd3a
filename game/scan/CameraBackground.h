#pragma once
// The camera picture behind the scan scene: a flat picture filling the main camera's
// view far behind everything, redrawn from the device camera's newest picture.
// The camera's field of view is set to the pinhole the tracker assumes for that
// picture (its horizontal field of view), so models placed at tracked poses line up
// with the cards in the picture.
//
// A component on a child of the main camera (the scene builder adds it); it makes
// its own quad renderer at wake-up. The scanner calls draw() each frame it has a
// tracking state.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/device/DeviceCamera.h"
#include "engine/render/Texture.h"

namespace sb {
class MeshRenderer;
}

namespace game {

class CameraBackground : public sb::Component {
    SB_COMPONENT(CameraBackground)
public:
    static void describe(sb::TypeBuilder<CameraBackground>& t) {
        t.field("distance", &CameraBackground::distance).field("horizontalFovDegrees", &CameraBackground::horizontalFovDegrees);
    }

    float distance = 400;              // scene units in front of the camera, behind any model
    float horizontalFovDegrees = 60;   // as the tracker's pinhole (CardTracker's default)

    void awake() override;
    // Shows `frame` when it is a picture not shown yet; a frame without pixels changes nothing.
    void draw(const sb::CameraFrame& frame);
    // The picture shown (for the renderer; tests read its pixels).
    const std::shared_ptr<sb::Texture>& picture() const { return m_picture; }
    std::uint64_t shownFrame() const { return m_shownFrame; }

private:
    void fitToPicture(int width, int height);

    std::shared_ptr<sb::Texture> m_picture = std::make_shared<sb::Texture>();
    sb::Ref<sb::MeshRenderer> m_quad;
    std::uint64_t m_shownFrame = 0;
    int m_width = 0, m_height = 0;
};

}  // namespace game
