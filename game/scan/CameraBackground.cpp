/*
 * Copies each new device picture into one texture shown on a quad in front of the parent camera.
 * The quad's size and the camera's field of view are recomputed together whenever the picture's
 * dimensions change.
 */
#include "game/scan/CameraBackground.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"

namespace game {

void CameraBackground::awake() {
    sb::MeshRenderer* quad = gameObject().getComponent<sb::MeshRenderer>();
    if (!quad) quad = gameObject().addComponent<sb::MeshRenderer>();
    quad->setMesh(sb::Mesh::primitive(sb::PrimitiveType::Quad));
    auto material = std::make_shared<sb::Material>(sb::renderResources(world()).findShader("Unlit/Texture"), "CameraPicture");
    // The material keeps this one texture object; draw() only refills its pixels, so the material
    // needs no later update.
    material->setTexture(m_picture);
    quad->setSharedMaterial(std::move(material));
    quad->setEnabled(false);  // an untextured quad would show white until the first picture
    m_quad = quad;
    transform().setLocalPose({0, 0, distance}, glm::quat(1, 0, 0, 0));
}

void CameraBackground::draw(const sb::CameraFrame& frame) {
    // Number 0 counts as no picture. The buffer must hold exactly four bytes per pixel, 1,228,800
    // for 640x480.
    if (frame.number == 0 || frame.number == m_shownFrame || frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4)
        return;
    m_picture->setPixels(frame.width, frame.height, frame.rgba);
    m_shownFrame = frame.number;
    // Later changes to distance or horizontalFovDegrees take effect only when a picture of another
    // size arrives.
    if (frame.width != m_width || frame.height != m_height) fitToPicture(frame.width, frame.height);
    if (m_quad && !m_quad->enabled()) m_quad->setEnabled(true);
}

void CameraBackground::fitToPicture(int width, int height) {
    m_width = width;
    m_height = height;
    // The tracker's pinhole: the focal length follows from the picture's width and the
    // horizontal field of view, the vertical field of view from that and its height.
    const float halfH = glm::radians(horizontalFovDegrees) / 2;
    // For 60 degrees and 640x480: 0.577 * 480 / 640 = 0.433, a vertical field of about 46.8
    // degrees.
    const float tanV = std::tan(halfH) * static_cast<float>(height) / static_cast<float>(width);
    if (sb::Camera* camera = gameObject().parent() ? gameObject().parent()->getComponent<sb::Camera>() : nullptr)
        camera->setFieldOfView(glm::degrees(2 * std::atan(tanV)));
    transform().setLocalPosition({0, 0, distance});
    // At distance 400 that example gives a scale of about 462 by 346.
    transform().setLocalScale({2 * distance * std::tan(halfH), 2 * distance * tanV, 1});
}

}  // namespace game
