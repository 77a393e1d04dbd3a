/*
 * Converts points between world, camera, viewport and pixel space, and builds picking rays. Going
 * out to the screen applies the view and then the projection matrix; coming back unprojects a
 * viewport point onto the near and far planes, then moves it to the world with cameraToWorld. Both
 * directions share the same matrices and pixel size, so they undo each other.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace sb {

void Camera::setPixelSize(int width, int height) {
    // At least 1, because the screen conversions divide by these sizes.
    m_pixelWidth = std::max(1, width);
    m_pixelHeight = std::max(1, height);
}

glm::mat4 Camera::projectionMatrix() const {
    if (m_orthographic) {
        // The size is half the view's height: size 5 at aspect 2 shows 20 by 10 units.
        const float h = m_orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, m_near, m_far);
    }
    return glm::perspectiveLH_NO(glm::radians(m_fieldOfView), aspect(), m_near, m_far);
}

glm::mat4 Camera::cameraToWorld() const {
    const Transform& t = transform();
    // Scale is left out, so camera-space depth stays in world units.
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 Camera::viewMatrix() const {
    return glm::inverse(cameraToWorld());
}

void Camera::viewportToCameraSpace(const glm::vec2& viewport, glm::vec3& nearPoint, glm::vec3& farPoint) const {
    const glm::mat4 inv = glm::inverse(projectionMatrix());
    const glm::vec2 ndc = viewport * 2.0f - 1.0f;
    const glm::vec4 n = inv * glm::vec4(ndc, -1, 1);
    const glm::vec4 f = inv * glm::vec4(ndc, 1, 1);
    // Dividing by w undoes the perspective; the inverse matrix alone leaves homogeneous
    // coordinates.
    nearPoint = glm::vec3(n) / n.w;
    farPoint = glm::vec3(f) / f.w;
}

Ray Camera::viewportPointToRay(const glm::vec2& viewport) const {
    glm::vec3 n, f;
    viewportToCameraSpace(viewport, n, f);
    const glm::mat4 toWorld = cameraToWorld();
    const glm::vec3 wn = glm::vec3(toWorld * glm::vec4(n, 1));
    const glm::vec3 wf = glm::vec3(toWorld * glm::vec4(f, 1));
    // The ray starts on the near plane, not at the camera's position.
    return {wn, glm::normalize(wf - wn)};
}

Ray Camera::screenPointToRay(const glm::vec2& pixel) const {
    return viewportPointToRay(pixel / glm::vec2(m_pixelWidth, m_pixelHeight));
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 camSpace = viewMatrix() * glm::vec4(world, 1);
    const glm::vec4 clip = projectionMatrix() * camSpace;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const glm::vec2 px = (ndc + 1.0f) * 0.5f * glm::vec2(m_pixelWidth, m_pixelHeight);
    // z is the distance along the camera's forward axis, not clip depth, and is negative behind
    // the camera.
    return {px, camSpace.z};
}

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& screen) const {
    glm::vec3 n, f;
    viewportToCameraSpace(glm::vec2(screen) / glm::vec2(m_pixelWidth, m_pixelHeight), n, f);
    // Depth is linear along the near-far line: with planes at 1 and 101, depth 26 gives t = 0.25.
    const float t = (screen.z - n.z) / (f.z - n.z);
    const glm::vec3 camPoint = n + (f - n) * t;
    return glm::vec3(cameraToWorld() * glm::vec4(camPoint, 1));
}

Camera* Camera::main(const World& world) {
    for (GameObject* o : world.findGameObjectsWithTag("MainCamera"))
        if (auto* c = o->getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace sb
