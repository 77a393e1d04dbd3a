#pragma once
// A light for the drawing code: directional (along the object's +z), point or spot.
// A component; plain data, the game only switches it on and off.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace sb {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light : public Component {
    SB_COMPONENT(Light)
public:
    static void describe(TypeBuilder<Light>& t) {
        t.field("type", &Light::m_type)
            .field("color", &Light::m_color)
            .field("intensity", &Light::m_intensity)
            .field("range", &Light::m_range)
            .field("spotAngle", &Light::m_spotAngle)
            .field("shadows", &Light::m_shadows);
    }

    LightType type() const { return m_type; }
    void setType(LightType t) { m_type = t; }
    const glm::vec4& color() const { return m_color; }
    void setColor(const glm::vec4& c) { m_color = c; }
    float intensity() const { return m_intensity; }
    void setIntensity(float i) { m_intensity = i; }
    float range() const { return m_range; }  // point and spot lights, units
    void setRange(float r) { m_range = r; }
    float spotAngle() const { return m_spotAngle; }  // full cone angle, degrees
    void setSpotAngle(float degrees) { m_spotAngle = degrees; }
    bool shadows() const { return m_shadows; }
    void setShadows(bool on) { m_shadows = on; }

    glm::vec3 direction() const;  // world direction the light shines along

private:
    LightType m_type = LightType::Directional;
    glm::vec4 m_color{1.0f};
    float m_intensity = 1;
    float m_range = 10;
    float m_spotAngle = 30;
    bool m_shadows = false;
};

}  // namespace sb
