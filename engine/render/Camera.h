#pragma once
// A camera: projection and view for the drawing code, and screen-to-world queries
// for the game (touch rays). A component on a scene object; the object's position
// and rotation are the camera's, and it looks along its +z with +y up (scale ignored).
//
// Matrices: view = world to camera space (x right, y up, z forward); projection maps
// camera-space depth near..far to clip-space z -1..1 (OpenGL style) without
// mirroring, so screen x grows to the right and y upwards. Screen points are pixels
// with the origin at the bottom-left (as Input reports them); the pixel size is set
// by whoever shows the picture (the window, 1280 x 720 by default).
//
// The camera drawn first fills the picture before the world: with the sky of the
// World's RenderSettings (the default), or with its flat clear colour. Cameras drawn
// after it only clear depth, so they draw over the first one's picture.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ray.h"

namespace sb {

class World;

enum class CameraClearFlags { Sky = 0, SolidColor = 1 };

class Camera : public Component {
    SB_COMPONENT(Camera)
public:
    static void describe(TypeBuilder<Camera>& t) {
        t.field("orthographic", &Camera::m_orthographic)
            .field("fieldOfView", &Camera::m_fieldOfView)
            .field("orthographicSize", &Camera::m_orthographicSize)
            .field("nearClipPlane", &Camera::m_near)
            .field("farClipPlane", &Camera::m_far)
            .field("depth", &Camera::m_depth)
            .field("clearFlags", &Camera::m_clearFlags)
            .field("clearColor", &Camera::m_clearColor)
            .field("cullingMask", &Camera::m_cullingMask);
    }

    bool orthographic() const { return m_orthographic; }
    void setOrthographic(bool o) { m_orthographic = o; }
    float fieldOfView() const { return m_fieldOfView; }  // vertical, degrees
    void setFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float orthographicSize() const { return m_orthographicSize; }  // half the view height, units
    void setOrthographicSize(float s) { m_orthographicSize = s; }
    float nearClipPlane() const { return m_near; }
    float farClipPlane() const { return m_far; }
    void setClipPlanes(float nearPlane, float farPlane) { m_near = nearPlane; m_far = farPlane; }
    float depth() const { return m_depth; }  // drawing order among cameras (lower first)
    void setDepth(float d) { m_depth = d; }
    CameraClearFlags clearFlags() const { return m_clearFlags; }
    void setClearFlags(CameraClearFlags f) { m_clearFlags = f; }
    const glm::vec4& clearColor() const { return m_clearColor; }  // used with CameraClearFlags::SolidColor
    void setClearColor(const glm::vec4& c) { m_clearColor = c; }
    int cullingMask() const { return m_cullingMask; }  // bit per layer; -1 draws all
    void setCullingMask(int mask) { m_cullingMask = mask; }

    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    void setPixelSize(int width, int height);  // both at least 1
    float aspect() const { return float(m_pixelWidth) / float(m_pixelHeight); }

    glm::mat4 projectionMatrix() const;
    glm::mat4 viewMatrix() const;  // world to camera

    // A ray from the near plane through the pixel (bottom-left origin).
    Ray screenPointToRay(const glm::vec2& pixel) const;
    // Viewport coordinates: (0, 0) bottom-left, (1, 1) top-right.
    Ray viewportPointToRay(const glm::vec2& viewport) const;
    // Pixel x, y of a world point and its depth along the camera's forward axis.
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    // The world point at pixel (x, y) and depth z along the camera's forward axis.
    glm::vec3 screenToWorldPoint(const glm::vec3& screen) const;

    // The first active, enabled camera on an object tagged "MainCamera"; nullptr if none.
    static Camera* main(const World& world);

private:
    glm::mat4 cameraToWorld() const;
    // Camera-space points on the near and far planes at a viewport position.
    void viewportToCameraSpace(const glm::vec2& viewport, glm::vec3& nearPoint, glm::vec3& farPoint) const;

    bool m_orthographic = false;
    float m_fieldOfView = 60;
    float m_orthographicSize = 5;
    float m_near = 0.3f;
    float m_far = 1000;
    float m_depth = 0;
    CameraClearFlags m_clearFlags = CameraClearFlags::Sky;
    glm::vec4 m_clearColor{0.19f, 0.30f, 0.47f, 1};
    int m_cullingMask = -1;
    int m_pixelWidth = 1280;
    int m_pixelHeight = 720;
};

}  // namespace sb
