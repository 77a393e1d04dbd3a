/*
 * Switches a mesh renderer's first material between shared and private, measures its mesh, and
 * swaps unresolved assets on awake. m_ownsFirstMaterial ties the material calls together:
 * material() copies once, and setting a shared material makes the next call copy again.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderResources.h"

namespace sb {

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (m_materials.empty()) m_materials.push_back(std::move(material));
    else m_materials[0] = std::move(material);
    m_ownsFirstMaterial = false;
}

std::shared_ptr<Material> MeshRenderer::material() {
    if (m_materials.empty() || !m_materials[0]) return nullptr;
    if (!m_ownsFirstMaterial) {
        auto copy = std::make_shared<Material>(*m_materials[0]);
        // The name is read before the slot is overwritten below, while it still holds the shared
        // material.
        copy->setName(m_materials[0]->name() + " (Instance)");
        m_materials[0] = std::move(copy);
        m_ownsFirstMaterial = true;
    }
    return m_materials[0];
}

Bounds MeshRenderer::localBounds() const {
    return m_mesh ? m_mesh->bounds() : Bounds{};
}

Bounds MeshRenderer::bounds() const {
    return localBounds().transformed(transform().localToWorldMatrix());
}

void MeshRenderer::awake() {
    // Prefabs name their mesh and materials by resource path; swap the stand-ins
    // for the shared assets.
    bool pending = m_mesh && m_mesh->isUnresolved();
    for (auto& m : m_materials) pending = pending || (m && m->isUnresolved());
    if (!pending) return;
    RenderResources& res = renderResources(world());
    // resolve() returns null and already resolved assets unchanged, so everything can pass through
    // it once one is pending.
    m_mesh = res.resolve(m_mesh);
    for (auto& m : m_materials) m = res.resolve(m);
}

}  // namespace sb
