#include "platform/desktop/Renderer.h"

#include <algorithm>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderResources.h"
#include "engine/render/Shader.h"
#include "platform/desktop/GlUtil.h"

namespace sb::desktop {

namespace {

const char* kMeshVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
#ifdef CURVE
uniform float _Curve_Z;
uniform float _Curve_X;
#endif
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
#ifdef CURVE
    // Bend with the distance ahead of the camera: the far world drops and slides.
    float d = (uView * world).z;
    world.x += _Curve_X * d * d;
    world.y -= _Curve_Z * d * d;
#endif
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uProjection * uView * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec4 base = uColor;
    if (uHasTexture) base *= texture(uTexture, vUv);
#ifdef LIT
    float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
    base.rgb *= uAmbient + uLightColor * diffuse;
#endif
    fragColor = base;
}
)";

const char* kParticleVertex = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * uView * vec4(aPosition, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uHasTexture;
out vec4 fragColor;
void main() {
    vec4 c = uColor * vColor;
    if (uHasTexture) c *= texture(uTexture, vUv);
    else c.a *= 1.0 - smoothstep(0.35, 0.5, length(vUv - vec2(0.5)));  // round dots
    fragColor = c;
}
)";

ShaderSource variant(const char* vertex, const char* fragment, bool lit, bool curve) {
    std::string head = "#version 330 core\n";
    if (lit) head += "#define LIT\n";
    if (curve) head += "#define CURVE\n";
    return {head + vertex, head + fragment};
}

}  // namespace

Renderer::Renderer(World& world) : m_world(world) {
    // The game finds the bending shader by name and sets its parameters; declare it
    // (with flat defaults) unless content already did.
    RenderResources& resources = renderResources(world);
    if (!resources.findShader("Bendo/CurveShader"))
        resources.addShader(std::make_shared<Shader>("Bendo/CurveShader",
                                                     std::map<std::string, float, std::less<>>{{"_Curve_Z", 0.0f},
                                                                                               {"_Curve_X", 0.0f}}));
}

Renderer::~Renderer() {
    // GL objects must have been freed by shutdown() while the context was current.
}

Result<Renderer::Program> Renderer::link(const std::string& name, const ShaderSource& source) {
    auto id = compileProgram(name, source.vertex, source.fragment);
    if (!id) return id.error();
    Program p;
    p.id = *id;
    auto loc = [&](const char* u) { return glGetUniformLocation(p.id, u); };
    p.model = loc("uModel");
    p.view = loc("uView");
    p.projection = loc("uProjection");
    p.normalMatrix = loc("uNormalMatrix");
    p.cameraPosition = loc("uCameraPosition");
    p.color = loc("uColor");
    p.texture = loc("uTexture");
    p.hasTexture = loc("uHasTexture");
    p.lightDirection = loc("uLightDirection");
    p.lightColor = loc("uLightColor");
    p.ambient = loc("uAmbient");
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char text[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, GLuint(i), sizeof text, &length, &size, &type, text);
        if (type == GL_FLOAT && size == 1) p.floats.emplace_back(std::string(text, size_t(length)), loc(text));
    }
    glUseProgram(p.id);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
    glUseProgram(0);
    return p;
}

Result<void> Renderer::start(int width, int height) {
    if (m_started) return {};
    struct Builtin {
        const char* name;
        bool lit, curve;
    };
    for (const Builtin& b : {Builtin{"Standard", true, false}, Builtin{"Unlit/Color", false, false},
                             Builtin{"Unlit/Texture", false, false}, Builtin{"UI/Default", false, false},
                             Builtin{"Bendo/CurveShader", true, true}}) {
        auto p = link(b.name, variant(kMeshVertex, kMeshFragment, b.lit, b.curve));
        if (!p) return p.error();
        m_programs[b.name] = std::move(*p);
    }
    auto particles = link("Particles/Unlit", variant(kParticleVertex, kParticleFragment, false, false));
    if (!particles) return particles.error();
    m_particleProgram = std::move(*particles);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &m_particleVao);
    glGenBuffers(1, &m_particleVbo);
    glBindVertexArray(m_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, position));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, color));
    glBindVertexArray(0);

    // UI: pixel-space quads.
    const std::string uiVertex = R"(#version 330 core
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
layout(location = 4) in vec2 aLocal;
layout(location = 5) in vec3 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec3 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
    const std::string uiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec3 vShape;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uMode == 1) c *= texture(uTexture, vUv);
    else if (uMode == 2) c.a *= texture(uTexture, vUv).r;
    if (vShape.z > 0.0) {
        // Rounded corners: the signed distance to the rounded rectangle, in pixels,
        // covers the pixel by how far inside its centre lies (one pixel of smoothing).
        float r = min(vShape.z, min(vShape.x, vShape.y));
        vec2 q = abs(vLocal) - vShape.xy + vec2(r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";
    auto ui = link("UI", {uiVertex, uiFragment});
    if (!ui) return ui.error();
    m_uiProgram = std::move(*ui);
    m_uiScreen = glGetUniformLocation(m_uiProgram.id, "uScreen");
    m_uiMode = glGetUniformLocation(m_uiProgram.id, "uMode");
    glGenVertexArrays(1, &m_uiVao);
    glGenBuffers(1, &m_uiVbo);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, position));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, color));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, local));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, shape));
    glBindVertexArray(0);

    auto font = Font::loadDefault();
    if (!font) Log::warning(font.error().message + "; labels are not drawn");
    else m_font = std::move(*font);

    m_started = true;
    setSize(width, height);
    checkGlErrors("renderer start");
    return {};
}

void Renderer::shutdown() {
    if (!m_started) return;
    for (auto& [name, p] : m_programs) glDeleteProgram(p.id);
    m_programs.clear();
    glDeleteProgram(m_particleProgram.id);
    glDeleteProgram(m_uiProgram.id);
    for (auto& [key, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    m_meshes.clear();
    for (auto& [key, t] : m_textures)
        if (t.id) glDeleteTextures(1, &t.id);
    m_textures.clear();
    for (auto& [face, id] : m_fontTextures) glDeleteTextures(1, &id);
    m_fontTextures.clear();
    glDeleteTextures(1, &m_whiteTexture);
    glDeleteVertexArrays(1, &m_particleVao);
    glDeleteBuffers(1, &m_particleVbo);
    glDeleteVertexArrays(1, &m_uiVao);
    glDeleteBuffers(1, &m_uiVbo);
    checkGlErrors("renderer shutdown");
    m_started = false;
}

void Renderer::setSize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

Result<void> Renderer::addShader(const std::string& name, const ShaderSource& source) {
    if (!m_started) return Error{"shader \"" + name + "\": the renderer has not started (no GL context yet)"};
    auto p = link(name, source);
    if (!p) return p.error();
    auto it = m_programs.find(name);
    if (it != m_programs.end()) glDeleteProgram(it->second.id);
    m_programs[name] = std::move(*p);
    return {};
}

bool Renderer::hasShader(std::string_view name) const { return m_programs.contains(std::string(name)); }

const Renderer::Program& Renderer::programFor(const Material* material) {
    if (!material || !material->shader()) return m_programs.at("Standard");
    const std::string& name = material->shader()->name();
    auto it = m_programs.find(name);
    if (it != m_programs.end()) return it->second;
    if (!m_warnedShaders.contains(name)) {
        m_warnedShaders.emplace(name, true);
        Log::warning("no GL program for the shader \"" + name + "\"; drawing it as \"Standard\"");
    }
    return m_programs.at("Standard");
}

Renderer::GpuMesh* Renderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->isUnresolved() || mesh->indices().empty()) return nullptr;
    auto it = m_meshes.find(mesh.get());
    if (it != m_meshes.end()) {
        if (!it->second.source.expired()) return &it->second;
        // The address was reused by a new mesh: upload again.
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        m_meshes.erase(it);
    }
    struct Vertex {
        glm::vec3 position, normal;
        glm::vec2 uv;
    };
    std::vector<Vertex> vertices(mesh->positions().size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = mesh->positions()[i];
        vertices[i].normal = i < mesh->normals().size() ? mesh->normals()[i] : glm::vec3(0, 1, 0);
        vertices[i].uv = i < mesh->uvs().size() ? mesh->uvs()[i] : glm::vec2(0);
    }
    GpuMesh g;
    g.source = mesh;
    g.indexCount = GLsizei(mesh->indices().size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices().size() * sizeof(uint32_t)),
                 mesh->indices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
    glBindVertexArray(0);
    return &m_meshes.emplace(mesh.get(), g).first->second;
}

GLuint Renderer::gpuTexture(const std::shared_ptr<Texture>& texture) {
    if (!texture) return 0;
    auto it = m_textures.find(texture.get());
    if (it != m_textures.end() && it->second.source.expired()) {
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        m_textures.erase(it);
        it = m_textures.end();
    }
    if (it != m_textures.end()) {
        GpuTexture& g = it->second;
        // Pixels changed since the upload (a camera picture): upload them again.
        if (g.version != texture->version) uploadTexture(g, *texture);
        return g.failed ? 0 : g.id;
    }

    GpuTexture& g = m_textures.emplace(texture.get(), GpuTexture{}).first->second;
    g.source = texture;
    if (texture->pixels.empty() && !texture->path.empty()) {
        // Not decoded yet: read it from the resources folder.
        const auto& root = renderResources(m_world).root();
        auto image = loadImage(root.empty() ? std::filesystem::path(texture->path) : root / texture->path, texture->path);
        if (image) {
            texture->width = (*image)->width;
            texture->height = (*image)->height;
            texture->pixels = std::move((*image)->pixels);
        } else {
            Log::warning("texture \"" + texture->path + "\" not loaded: " + image.error().message +
                         "; drawn without it");
        }
    }
    uploadTexture(g, *texture);
    return g.failed ? 0 : g.id;
}

void Renderer::uploadTexture(GpuTexture& g, const Texture& texture) {
    // A version without usable pixels (none yet, or a wrong byte count) is drawn
    // untextured until the next version.
    g.version = texture.version;
    g.failed = texture.width <= 0 || texture.height <= 0 ||
               texture.pixels.size() != size_t(texture.width) * size_t(texture.height) * 4;
    if (g.failed) return;
    const bool sameSize = g.id && g.width == texture.width && g.height == texture.height;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sameSize) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        g.width = texture.width;
        g.height = texture.height;
    }
    glGenerateMipmap(GL_TEXTURE_2D);  // the smaller levels follow the new pixels
    glBindTexture(GL_TEXTURE_2D, m_uiCurrentTexture);  // the UI batch keeps its texture bound
}

void Renderer::sweepCaches() {
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.source.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::collectObject(GameObject& object) {
    if (!object.activeInHierarchy()) return;
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.componentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<MeshRenderer*>(c)) m_renderers.push_back(r);
        else if (auto* cam = dynamic_cast<Camera*>(c)) m_cameras.push_back(cam);
        else if (auto* p = dynamic_cast<ParticleSystem*>(c)) m_particleSystems.push_back(p);
        else if (auto* l = dynamic_cast<Light*>(c); l && !m_light && l->type() == LightType::Directional) m_light = l;
    }
    for (size_t i = 0; i < object.childCount(); ++i) collectObject(*object.child(i));
}

void Renderer::collect() {
    m_cameras.clear();
    m_renderers.clear();
    m_particleSystems.clear();
    m_light = nullptr;
    for (Scene* scene : {&m_world.activeScene(), &m_world.persistentScene()})
        for (size_t i = 0; i < scene->rootCount(); ++i) collectObject(*scene->root(i));
    std::stable_sort(m_cameras.begin(), m_cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
}

void Renderer::render() {
    if (!m_started) return;
    m_counts = {};
    // Atlas files live in the resources folder, which the program may set at any time.
    if (const auto& root = renderResources(m_world).root(); root != m_atlases.root()) m_atlases.setRoot(root);
    if (++m_frames % 600 == 0) sweepCaches();
    collect();

    glViewport(0, 0, m_width, m_height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (m_cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < m_cameras.size(); ++i) drawCamera(*m_cameras[i], i == 0);
    drawUi();
    checkGlErrors("frame drawing");
}

void Renderer::drawCamera(Camera& camera, bool first) {
    ++m_counts.cameras;
    camera.setPixelSize(m_width, m_height);
    const glm::vec4& clear = camera.clearColor();
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(first ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 projection = camera.projectionMatrix();
    const glm::vec3 eye = camera.transform().position();
    const int mask = camera.cullingMask();

    m_items.clear();
    for (const MeshRenderer* r : m_renderers) {
        if (!(mask & (1 << r->gameObject().layer()))) continue;
        const Material* m = r->sharedMaterial().get();
        const glm::vec3 centre = r->transform().position();
        const float depth = (view * glm::vec4(centre, 1.0f)).z;
        const bool transparent = m && m->color().a < 0.999f;
        m_items.push_back({r, m, depth, transparent});
    }
    // Opaque first (any order; the depth buffer sorts them), then see-through ones far to near.
    std::stable_sort(m_items.begin(), m_items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        return a.transparent && a.viewDepth > b.viewDepth;
    });
    glDisable(GL_BLEND);
    bool blending = false;
    for (const DrawItem& item : m_items) {
        if (item.transparent && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        drawMesh(item, view, projection, eye);
    }
    glDepthMask(GL_TRUE);
    drawParticles(camera, view, projection);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void Renderer::drawMesh(const DrawItem& item, const glm::mat4& view, const glm::mat4& projection, const glm::vec3& eye) {
    GpuMesh* mesh = gpuMesh(item.renderer->mesh());
    if (!mesh) return;
    const Program& p = programFor(item.material);
    glUseProgram(p.id);
    const glm::mat4& model = item.renderer->transform().localToWorldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(projection));
    if (p.normalMatrix >= 0) glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    if (p.cameraPosition >= 0) glUniform3fv(p.cameraPosition, 1, glm::value_ptr(eye));
    const glm::vec4 color = item.material ? item.material->color() : glm::vec4(1.0f);
    glUniform4fv(p.color, 1, glm::value_ptr(color));
    GLuint texture = item.material ? gpuTexture(item.material->texture()) : 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_whiteTexture);
    if (p.hasTexture >= 0) glUniform1i(p.hasTexture, texture ? 1 : 0);
    if (p.lightDirection >= 0) {
        const glm::vec3 dir = m_light ? glm::normalize(m_light->direction()) : glm::vec3(0, -1, 0);
        const glm::vec3 light = m_light ? glm::vec3(m_light->color()) * m_light->intensity() : glm::vec3(0);
        glUniform3fv(p.lightDirection, 1, glm::value_ptr(dir));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(light));
    }
    if (p.ambient >= 0) glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
    for (const auto& [name, location] : p.floats)
        glUniform1f(location, item.material ? item.material->getFloat(name) : 0.0f);
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++m_counts.meshes;
}

void Renderer::drawParticles(const Camera& camera, const glm::mat4& view, const glm::mat4& projection) {
    const glm::vec3 right = camera.transform().rotation() * glm::vec3(1, 0, 0);
    const glm::vec3 up = camera.transform().rotation() * glm::vec3(0, 1, 0);
    const int mask = camera.cullingMask();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const ParticleSystem* ps : m_particleSystems) {
        if (ps->particles().empty() || !(mask & (1 << ps->gameObject().layer()))) continue;
        m_particleVertices.clear();
        for (const Particle& pt : ps->particles()) {
            const glm::vec3 r = right * (0.5f * pt.size), u = up * (0.5f * pt.size);
            const ParticleVertex a{pt.position - r - u, {0, 0}, pt.color}, b{pt.position + r - u, {1, 0}, pt.color},
                c{pt.position + r + u, {1, 1}, pt.color}, d{pt.position - r + u, {0, 1}, pt.color};
            for (const ParticleVertex& v : {a, b, c, a, c, d}) m_particleVertices.push_back(v);
        }
        const Material* m = ps->material().get();
        const Program& p = m_particleProgram;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(projection));
        const glm::vec4 color = m ? m->color() : glm::vec4(1.0f);
        glUniform4fv(p.color, 1, glm::value_ptr(color));
        GLuint texture = m ? gpuTexture(m->texture()) : 0;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture ? texture : m_whiteTexture);
        glUniform1i(p.hasTexture, texture ? 1 : 0);
        glBindVertexArray(m_particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_particleVertices.size() * sizeof(ParticleVertex)),
                     m_particleVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_particleVertices.size()));
        m_counts.particles += int(ps->particles().size());
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace sb::desktop
