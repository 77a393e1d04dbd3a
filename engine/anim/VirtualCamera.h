#pragma once
// Camera rigs. A VirtualCamera is a component that computes a camera pose: its body
// stage places the camera (following a target with an offset, or staying where its
// object is), its aim stage turns it (towards a look-at target, or as its object
// is turned). Extensions on the same object (CameraExtension) run after each stage
// and may change the state, e.g. pin the x of the raw position.
//
// Rigs do not move a camera themselves: the CameraBrain on the camera object picks
// the live rig (highest priority among active, enabled rigs; among equals the one
// enabled last), updates the rigs in its late update and gives the camera the live
// rig's pose. Rigs join their world's CameraRigs list when enabled and leave it when
// disabled, so the brain never searches the scenes for them. While a rig has a
// follow or look-at target, its own transform is kept at the computed pose, so
// clearing the target leaves it where it was.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Subsystem.h"

namespace sb {

class Transform;

enum class CameraStage { Body, Aim, Noise, Finalize };

struct CameraState {
    glm::vec3 rawPosition{0.0f};
    glm::quat rawOrientation{1, 0, 0, 0};
    float fieldOfView = 60;
};

class VirtualCamera;

// The rigs of one world that are enabled on active objects, in the order they became
// so. Kept by the rigs themselves (onEnable / onDisable); read by CameraBrain.
class CameraRigs final : public Subsystem {
public:
    const std::vector<VirtualCamera*>& live() const { return m_live; }

private:
    friend class VirtualCamera;
    std::vector<VirtualCamera*> m_live;
};

// Base of rig extensions (derive, add SB_COMPONENT, put on the rig's object).
class CameraExtension : public Component {
public:
    // Called after each stage while the extension is enabled.
    virtual void postPipelineStageCallback(VirtualCamera& rig, CameraStage stage, CameraState& state, float deltaTime) = 0;
};

class VirtualCamera : public Component {
    SB_COMPONENT(VirtualCamera)
public:
    static void describe(TypeBuilder<VirtualCamera>& t) {
        t.field("priority", &VirtualCamera::m_priority)
            .field("follow", &VirtualCamera::m_follow)
            .field("lookAt", &VirtualCamera::m_lookAt)
            .field("followOffset", &VirtualCamera::m_followOffset)
            .field("damping", &VirtualCamera::m_damping)
            .field("fieldOfView", &VirtualCamera::m_fieldOfView);
    }

    int priority() const { return m_priority; }
    void setPriority(int p) { m_priority = p; }
    // nullptr: follow nothing (the body stays at the rig's own position).
    Transform* follow() const;
    void setFollow(Transform* target);
    Transform* lookAt() const;
    void setLookAt(Transform* target);
    const glm::vec3& followOffset() const { return m_followOffset; }  // world axes
    void setFollowOffset(const glm::vec3& o) { m_followOffset = o; }
    // Seconds to close 99% of the gap to the followed position per axis; 0 = at once.
    const glm::vec3& damping() const { return m_damping; }
    void setDamping(const glm::vec3& d) { m_damping = d; }
    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees) { m_fieldOfView = degrees; }

    // Runs the stages for this frame (once per frame; later calls return the same state).
    const CameraState& updateState(float deltaTime);
    const CameraState& state() const { return m_state; }
    // Order in which rigs were enabled (later = larger); breaks priority ties.
    uint64_t activationStamp() const { return m_activation; }
    // Forgets damping history: the next update snaps to its target.
    void resetDamping() { m_hasPrevious = false; }

    ~VirtualCamera() override;
    void onEnable() override;
    void onDisable() override;

private:
    void leaveRigs();
    void runExtensions(CameraStage stage, float dt);

    int m_priority = 10;
    Ref<GameObject> m_follow;
    Ref<GameObject> m_lookAt;
    glm::vec3 m_followOffset{0, 0, -10};
    glm::vec3 m_damping{0.0f};
    float m_fieldOfView = 60;

    CameraState m_state;
    uint64_t m_activation = 0;
    uint64_t m_updatedFrame = UINT64_MAX;
    bool m_hasPrevious = false;
    CameraRigs* m_rigs = nullptr;  // the world's list, found on the first enable
    bool m_listed = false;         // in m_rigs->m_live
    std::vector<CameraExtension*> m_extensions;  // this update's extensions (storage reused)
};

}  // namespace sb
