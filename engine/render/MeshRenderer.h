#pragma once
// Draws a mesh with one material per sub-mesh slot (usually one). A component:
// the object owns it; its enabled flag is the component's (setEnabled), and the
// drawing code draws it while isActiveAndEnabled(). Game code reads its world
// bounds (track pieces are measured by them) and its materials.
//
// Materials are shared (see Material.h): sharedMaterial() is the one many renderers
// use; material() gives this renderer its own copy on first use.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace sb {

class MeshRenderer : public Component {
    SB_COMPONENT(MeshRenderer)
public:
    static void describe(TypeBuilder<MeshRenderer>& t) {
        t.field("mesh", &MeshRenderer::m_mesh).field("materials", &MeshRenderer::m_materials);
    }

    const std::shared_ptr<const Mesh>& mesh() const { return m_mesh; }
    void setMesh(std::shared_ptr<const Mesh> mesh) { m_mesh = std::move(mesh); }

    // The first material (nullptr when there is none).
    std::shared_ptr<Material> sharedMaterial() const { return m_materials.empty() ? nullptr : m_materials[0]; }
    void setSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
        m_materials = std::move(materials);
        m_ownsFirstMaterial = false;
    }
    // This renderer's own copy of the first material, made on first call (nullptr
    // when there is no material).
    std::shared_ptr<Material> material();

    // The mesh's local bounds.
    Bounds localBounds() const;
    // The world-space axis-aligned box around the mesh after the object's rotation,
    // scale and position (and its parents'). A renderer without a mesh gives a
    // zero box at its position.
    Bounds bounds() const;

    void awake() override;

private:
    std::shared_ptr<const Mesh> m_mesh;
    std::vector<std::shared_ptr<Material>> m_materials;
    bool m_ownsFirstMaterial = false;  // material() already made the copy
};

}  // namespace sb
