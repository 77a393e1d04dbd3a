/*
 * Draws the world with OpenGL: start() builds the programs and shared buffers, render() draws one
 * frame, and shutdown() frees everything while the context is still current. A frame gathers the
 * active cameras, meshes, particle systems and light from the scenes, settles light and fog, then
 * draws each camera's sky, meshes and particles, and the UI last. Meshes and textures are uploaded
 * when first drawn and cached by address, with a weak reference that tells when their owner is
 * gone. Each program remembers the last pass and material it was given, so uniforms are sent again
 * only when these change.
 */
#include "platform/desktop/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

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
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "platform/desktop/GlUtil.h"

namespace sb::desktop {

namespace {

// Shared by the world's programs: the bend (CURVE) and the fog (FOG), so every
// program that has them does the same.
const char* kBendGlsl = R"(
#ifdef CURVE
uniform float _Curve_Z;
uniform float _Curve_X;
// Bend with the distance ahead of the camera: the far world drops and slides.
vec4 bend(vec4 world) {
    float d = (uView * world).z;
    world.x += _Curve_X * d * d;
    world.y -= _Curve_Z * d * d;
    return world;
}
#else
vec4 bend(vec4 world) { return world; }
#endif
)";

// Fades a colour to the fog colour along a smooth curve of the distance from the camera. With
// start 20 and end 60, uFog is (20, 0.025): a point 40 away gets t = 0.5 and is half fog, one
// nearer than 20 gets none, one beyond 60 is all fog. With (0, 0) t stays 0 at any distance.
const char* kFogGlsl = R"(
#ifdef FOG
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, 1 / (end - start); (0, 0): no fog
vec3 fog(vec3 colour, vec3 viewPosition) {
    float t = clamp((length(viewPosition) - uFog.x) * uFog.y, 0.0, 1.0);
    return mix(colour, uFogColor, t * t * (3.0 - 2.0 * t));
}
#else
vec3 fog(vec3 colour, vec3 viewPosition) { return colour; }
#endif
)";

// Drawn instanced: each object's model matrix is an attribute (see kInstanceAttribute).
const char* kMeshVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
layout(location = 6) in mat4 aModel;
uniform mat4 uView;
uniform mat4 uProjection;
out vec3 vNormal;
out vec2 vUv;
out vec3 vView;
BEND
void main() {
    vec4 view = uView * bend(aModel * vec4(aPosition, 1.0));
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vUv = aUv;
    vView = view.xyz;
    gl_Position = uProjection * view;
}
)";

// uLightDirection is the way the light travels, so it is negated to compare it with the normal.
// Surfaces facing away get the ambient light alone. Lighting changes only the colour and leaves
// alpha as it was.
const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec3 vView;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
FOG
void main() {
    vec4 base = uColor;
    if (uHasTexture) base *= texture(uTexture, vUv);
#ifdef LIT
    float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
    base.rgb *= uAmbient + uLightColor * diffuse;
#endif
    fragColor = vec4(fog(base.rgb, vView), base.a);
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
out vec3 vView;
BEND
void main() {
    vec4 view = uView * bend(vec4(aPosition, 1.0));
    vUv = aUv;
    vColor = aColor;
    vView = view.xyz;
    gl_Position = uProjection * view;
}
)";

// Without a picture the quad is drawn as a dot: full alpha up to 0.35 from the centre in uv units,
// fading to nothing at 0.5, the middle of each side, so the corners never show.
const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vView;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uHasTexture;
out vec4 fragColor;
FOG
void main() {
    vec4 c = uColor * vColor;
    if (uHasTexture) c *= texture(uTexture, vUv);
    else c.a *= 1.0 - smoothstep(0.35, 0.5, length(vUv - vec2(0.5)));  // round dots
    fragColor = vec4(fog(c.rgb, vView), c.a);
}
)";

// The sky: one triangle over the whole picture; each pixel's colour is the sky's
// along the camera ray through it (RenderSettings::skyColor).
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vNdc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 0.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;  // of the camera's rotation alone
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uTowardsSun;  // zero: no sun
uniform vec3 uSunColor;
uniform vec4 uSunDisc;  // cosines of the disc's outer and inner edge, glow strength, glow power
out vec4 fragColor;
void main() {
    vec4 a = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float below = 1.0 - clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(uHorizon, uZenith, 1.0 - below * below * below);
    if (dot(uTowardsSun, uTowardsSun) > 0.0) {
        float s = dot(dir, uTowardsSun);
        float disc = smoothstep(uSunDisc.x, uSunDisc.y, s);
        float glow = uSunDisc.z * pow(max(s, 0.0), uSunDisc.w);
        c = mix(c + uSunColor * glow, uSunColor, disc);
    }
    fragColor = vec4(c, 1.0);
}
)";

// Which optional blocks a built-in program is compiled with; each flag becomes a #define at the
// head of both stages.
struct Variant {
    bool lit = false, curve = false, fog = false;
};

// Puts the version line and defines in front of both stages and replaces the marker lines BEND and
// FOG with the shared functions. Only the first match of a marker is replaced, so the word in
// capitals must not occur earlier in the source. A source without its marker, like the sky's,
// passes through unchanged. The #version line has to stay first, as GLSL requires.
ShaderSource variant(const char* vertex, const char* fragment, Variant v) {
    std::string head = "#version 330 core\n";
    if (v.lit) head += "#define LIT\n";
    if (v.curve) head += "#define CURVE\n";
    if (v.fog) head += "#define FOG\n";
    auto expand = [](std::string text, const char* marker, const char* with) {
        if (auto at = text.find(marker); at != std::string::npos) text.replace(at, std::strlen(marker), with);
        return text;
    };
    return {head + expand(vertex, "BEND", kBendGlsl), head + expand(fragment, "FOG", kFogGlsl)};
}

}  // namespace

// Makes no GL calls, so a Renderer can be built before there is a context; start() does the GL
// work.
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

// Compiles a program and looks up every uniform the renderer may set. A name the program does not
// use gets location -1, which glUniform calls ignore, so built-in programs and the game's own can
// share the same code.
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
    p.fogColor = loc("uFogColor");
    p.fog = loc("uFog");
    // A program is drawn instanced only if aModel sits at the location where drawItems() feeds the
    // matrices; otherwise it is given uModel, one object at a time.
    p.instanced = glGetAttribLocation(p.id, "aModel") == kInstanceAttribute;
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    // Every active single float uniform is listed by name, so that setMaterialUniforms() can fill
    // it from the material's parameter of the same name. This is how _Curve_Z and _Curve_X reach
    // the bend.
    for (GLint i = 0; i < count; ++i) {
        char text[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, GLuint(i), sizeof text, &length, &size, &type, text);
        if (type == GL_FLOAT && size == 1) p.floats.emplace_back(std::string(text, size_t(length)), loc(text));
    }
    // Samplers are program state and glUniform works on the program in use, so this needs the
    // program bound once. All textures are drawn from unit 0.
    glUseProgram(p.id);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
    glUseProgram(0);
    return p;
}

// Needs a current GL context. A second call while running does nothing. Any program that fails to
// build ends the start with its error, but a missing font only costs the labels.
Result<void> Renderer::start(int width, int height) {
    if (m_started) return {};
    struct Builtin {
        const char* name;
        Variant variant;
    };
    for (const Builtin& b : {Builtin{"Standard", {.lit = true, .fog = true}},
                             Builtin{"Unlit/Color", {.fog = true}},
                             Builtin{"Unlit/Texture", {.fog = true}},
                             Builtin{"UI/Default", {}},
                             Builtin{"Bendo/CurveShader", {.lit = true, .curve = true, .fog = true}}}) {
        auto p = link(b.name, variant(kMeshVertex, kMeshFragment, b.variant));
        if (!p) return p.error();
        m_programs[b.name] = std::move(*p);
    }
    // Particles bend with the world when their material carries the bend's parameters
    // (the shader's uniforms are 0, flat, for one that does not).
    auto particles = link("Particles/Unlit", variant(kParticleVertex, kParticleFragment, {.curve = true, .fog = true}));
    if (!particles) return particles.error();
    m_particleProgram = std::move(*particles);
    auto sky = link("Sky", variant(kSkyVertex, kSkyFragment, {}));
    if (!sky) return sky.error();
    m_skyProgram = std::move(*sky);
    // The sky's own uniforms are not among those link() looks up, so they are fetched here.
    auto skyUniform = [&](const char* u) { return glGetUniformLocation(m_skyProgram.id, u); };
    m_skyInverse = skyUniform("uInverseViewProjection");
    m_skyZenith = skyUniform("uZenith");
    m_skyHorizon = skyUniform("uHorizon");
    m_skySun = skyUniform("uTowardsSun");
    m_skySunColor = skyUniform("uSunColor");
    m_skySunDisc = skyUniform("uSunDisc");
    // The sky has no vertex data and takes its corners from gl_VertexID, but a core profile still
    // wants a vertex array bound for a draw.
    glGenVertexArrays(1, &m_skyVao);
    glGenBuffers(1, &m_instanceVbo);

    // Bound wherever a material has no usable picture, so that unit 0 always holds a complete
    // texture.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with this single level the texture would count
    // as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &m_particleVao);
    glGenBuffers(1, &m_particleVbo);
    glBindVertexArray(m_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
    // Locations 0, 2 and 3 are the ones compileProgram() binds to aPosition, aUv and aColor.
    // Location 1 is the normal, which particles do not have.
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
    // uMode 1 multiplies by the texture's colour and 2 uses its red channel as coverage; other
    // values draw the plain vertex colour. aShape holds half the width, half the height and the
    // corner radius, and a radius of 0 skips the rounding. The radius is capped at the shorter
    // half side. On the outline itself the distance is 0 and the alpha is halved; half a pixel
    // further in it is full.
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
    // Locations 4 and 5 are set by the layout qualifiers in the UI vertex source, not by
    // compileProgram(), so the two places must change together.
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

// The GL context must still be current. The caches are emptied along with their GL objects, so no
// stale id is left in them, and a repeated call returns at once.
void Renderer::shutdown() {
    if (!m_started) return;
    for (auto& [name, p] : m_programs) glDeleteProgram(p.id);
    m_programs.clear();
    glDeleteProgram(m_particleProgram.id);
    glDeleteProgram(m_skyProgram.id);
    glDeleteVertexArrays(1, &m_skyVao);
    glDeleteBuffers(1, &m_instanceVbo);
    glDeleteProgram(m_uiProgram.id);
    for (auto& [key, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    m_meshes.clear();
    // An entry whose picture never became usable has no GL texture, only the record that it
    // failed.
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

// A minimised window can report a size of 0; at least one pixel is kept so that later sizes and
// ratios stay valid.
void Renderer::setSize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

// Adds a program under a shader name or replaces the one already there, built-in ones included.
// The new source is linked before the old program is deleted, so a source with an error leaves the
// previous program in use.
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

// Finds the program by the name of the material's shader. No material, no shader or an unknown
// name all end at "Standard", which start() has put in the map; before start() the lookup would
// throw. An unknown name is logged once, not every frame.
Renderer::Program& Renderer::programFor(const Material* material) {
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

// Returns the mesh's GL buffers, uploading them on first use, or null when there is nothing to
// draw. Meshes are treated as fixed: while the mesh lives, its entry is returned without looking
// for changed vertices.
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
    // Position, normal and uv are interleaved in one buffer; the attribute offsets below are taken
    // from this struct.
    struct Vertex {
        glm::vec3 position, normal;
        glm::vec2 uv;
    };
    std::vector<Vertex> vertices(mesh->positions().size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = mesh->positions()[i];
        // Normals and uvs may be fewer than the positions: the vertices left over get a normal
        // pointing up and uv (0, 0).
        vertices[i].normal = i < mesh->normals().size() ? mesh->normals()[i] : glm::vec3(0, 1, 0);
        vertices[i].uv = i < mesh->uvs().size() ? mesh->uvs()[i] : glm::vec2(0);
    }
    GpuMesh g;
    g.source = mesh;
    g.indexCount = GLsizei(mesh->indices().size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    // The vertex array records the element buffer bound while it is bound itself, so it comes
    // first here and is unbound only after all the setup.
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

// Returns the GL texture for a picture, or 0 when it has none that can be drawn. On first use a
// texture with a path but no pixels is read from disk and the pixels are kept in the Texture. A
// failed read is not tried again while the entry stays cached, so the warning does not repeat each
// frame.
GLuint Renderer::gpuTexture(const std::shared_ptr<Texture>& texture) {
    if (!texture) return 0;
    auto it = m_textures.find(texture.get());
    // The address now belongs to a different texture than the one uploaded, so the old entry is
    // dropped and the new picture goes through the first-use path below.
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
        // With no resources folder set, the path is used as it stands.
        auto image = loadTexture(root.empty() ? std::filesystem::path(texture->path) : root / texture->path, texture->path);
        if (image) {
            texture->width = (*image)->width;
            texture->height = (*image)->height;
            texture->pixels = std::move((*image)->pixels);
        } else {
            Log::warning("texture \"" + texture->path + "\" not loaded: " + image.error().message +
                         "; drawn without it");
        }
    }
    // After a failed read there are no pixels, so this call marks the entry as failed and the line
    // below returns 0.
    uploadTexture(g, *texture);
    return g.failed ? 0 : g.id;
}

void Renderer::uploadTexture(GpuTexture& g, const Texture& texture) {
    // A version without usable pixels (none yet, or a wrong byte count) is drawn
    // untextured until the next version.
    g.version = texture.version;
    // Pixels must be RGBA with one byte per channel and no padding: a 64x32 picture needs exactly
    // 64 * 32 * 4 = 8192 bytes. The version is stored before this check, so a bad picture is not
    // examined again until its version changes.
    g.failed = texture.width <= 0 || texture.height <= 0 ||
               texture.pixels.size() != size_t(texture.width) * size_t(texture.height) * 4;
    if (g.failed) return;
    // A new picture of the same size is written into the existing storage, which suits pictures
    // that change often. Another size needs new storage and the sampling settings.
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

// Frees the GL objects of meshes and textures that no longer exist. Without it an entry would go
// only when its address happened to be reused, and GPU memory would grow as content comes and
// goes. erase() returns the next entry, so the iterator moves on only when nothing was erased.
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

// Sorts an object's components into the frame's lists, then does the same for its children. An
// inactive object ends the walk for its whole subtree, while a disabled component is skipped on
// its own. The first directional light found is kept and later ones are ignored.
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

// Rebuilds the lists of raw pointers from scratch every frame, so none is carried over to an
// object destroyed since.
void Renderer::collect() {
    m_cameras.clear();
    m_renderers.clear();
    m_particleSystems.clear();
    m_light = nullptr;
    // The active scene is walked first, so its directional light is preferred to one in the
    // persistent scene.
    for (Scene* scene : {&m_world.activeScene(), &m_world.persistentScene()})
        for (size_t i = 0; i < scene->rootCount(); ++i) collectObject(*scene->root(i));
    // Cameras draw from the lowest depth up, each over the one before. The stable sort keeps
    // cameras of equal depth in scene order.
    std::stable_sort(m_cameras.begin(), m_cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
}

// Draws one frame; before start() it does nothing. The order matters: collect() finds the light,
// the light and fog values are then fixed for the whole frame, the cameras read them, and the UI
// goes on top of all cameras.
void Renderer::render() {
    if (!m_started) return;
    m_counts = {};
    // Atlas files live in the resources folder, which the program may set at any time.
    if (const auto& root = renderResources(m_world).root(); root != m_atlases.root()) m_atlases.setRoot(root);
    // Every 600th frame, about every ten seconds at 60 frames per second. It runs before anything
    // is drawn, so no buffer is freed while this frame uses it.
    if (++m_frames % 600 == 0) sweepCaches();
    collect();

    // The frame's look: the scene's directional light when it has one, else the settings'.
    const RenderSettings& look = renderSettings(m_world);
    if (m_light) {
        m_lightDirection = glm::normalize(m_light->direction());
        m_lightColor = glm::vec3(m_light->color()) * m_light->intensity();
    } else {
        const float length = glm::length(look.lightDirection);
        // A zero vector cannot be normalised, so a light setting without a direction shines
        // straight down.
        m_lightDirection = length > 0 ? look.lightDirection / length : glm::vec3(0, -1, 0);
        m_lightColor = look.lightColor;
    }
    m_ambient = look.ambient;
    m_fogColor = look.fogColor;
    // Start and inverse length, as the fog shader takes them: 20 to 60 gives (20, 0.025). Two
    // zeros switch the fog off without needing another program.
    m_fog = look.fogEnabled() ? glm::vec2(look.fogStart, 1.0f / (look.fogEnd - look.fogStart)) : glm::vec2(0);

    glViewport(0, 0, m_width, m_height);
    // glClear obeys both the scissor box and the depth mask, so both are reset before anything is
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // With no camera nothing below would clear the picture, so it is made black here and the UI
    // still gets a clean background.
    if (m_cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < m_cameras.size(); ++i) drawCamera(*m_cameras[i], i == 0);
    drawUi();
    checkGlErrors("frame drawing");
}

// Draws one camera's view over the full drawable. Only the first camera lays down a background, a
// plain colour or the sky. Later ones clear just the depth, so their objects cover the earlier
// picture whatever its depth was.
void Renderer::drawCamera(Camera& camera, bool first) {
    ++m_counts.cameras;
    camera.setPixelSize(m_width, m_height);
    glDepthMask(GL_TRUE);
    if (first && camera.clearFlags() == CameraClearFlags::SolidColor) {
        const glm::vec4& clear = camera.clearColor();
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
        if (first) drawSky(camera);  // covers every pixel: no colour clear needed
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // The pass number is new for each camera in each frame. setPassUniforms() compares it to know
    // whether a program already has this camera's values.
    const Pass pass{camera.viewMatrix(), camera.projectionMatrix(), camera.transform().position(), ++m_passes};
    const int mask = camera.cullingMask();
    m_items.clear();
    for (const MeshRenderer* r : m_renderers) {
        // The mask has one bit per layer: an object on layer 5 is drawn only if bit 32 is set.
        if (!(mask & (1 << r->gameObject().layer()))) continue;
        const Material* m = r->sharedMaterial().get();
        const glm::vec3 centre = r->transform().position();
        const float depth = (pass.view * glm::vec4(centre, 1.0f)).z;
        // Only the material colour's alpha decides. A picture with see-through parts on an opaque
        // material is still drawn without blending.
        const bool transparent = m && m->color().a < 0.999f;
        m_items.push_back({r, m, m ? m->shader().get() : nullptr, r->mesh().get(), depth, transparent});
    }
    // Opaque first, grouped so that state changes are few (the depth buffer sorts
    // them on screen), then see-through ones far to near.
    std::sort(m_items.begin(), m_items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        // Plain < on unrelated pointers has no guaranteed order; std::less does, and std::sort
        // needs one.
        const std::less<const void*> before;
        // Ties broken by renderer, so two see-through ones at one depth keep their order from frame to frame.
        if (a.transparent) return a.viewDepth != b.viewDepth ? a.viewDepth > b.viewDepth : before(a.renderer, b.renderer);
        // Shader, then material, then mesh: equal ones end up side by side, which is what
        // drawItems() relies on to merge them into one instanced draw.
        if (a.shader != b.shader) return before(a.shader, b.shader);
        if (a.material != b.material) return before(a.material, b.material);
        return before(a.mesh, b.mesh);
    });
    drawItems(pass);
    // Particles come after the meshes, so they blend over the finished picture and are hidden by
    // whatever stands in front of them.
    drawParticles(camera, pass);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

// Fills the picture with the sky, using the light render() has chosen, so the sun stands where the
// light comes from.
void Renderer::drawSky(const Camera& camera) {
    const RenderSettings& look = renderSettings(m_world);
    // Cutting the view matrix to 3x3 drops the camera's position: the sky turns with the camera
    // but does not move with it.
    const glm::mat4 rotation(glm::mat3(camera.viewMatrix()));
    const glm::mat4 inverse = glm::inverse(camera.projectionMatrix() * rotation);
    // The sun is left out when its size is 0 or the light is black. The shader is told so by a
    // zero direction.
    const bool sun = look.sunSize > 0 && glm::length(m_lightColor) > 0;
    const glm::vec3 towardsSun = sun ? -m_lightDirection : glm::vec3(0);
    // Cosines shrink as angles grow, so the disc's outer edge is the smaller number and comes
    // first, as smoothstep expects. The shader can then compare them directly with a dot product.
    const glm::vec4 disc{std::cos(glm::radians(look.sunSize * (1 + RenderSettings::kSunDiscEdge))),
                         std::cos(glm::radians(look.sunSize)), RenderSettings::kSunGlowStrength,
                         RenderSettings::kSunGlowPower};
    // The sky must not touch the depth buffer, or it could hide the meshes drawn after it. Depth
    // writes are turned on again at the end, and drawCamera() enables the test.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(m_skyProgram.id);
    glUniformMatrix4fv(m_skyInverse, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(m_skyZenith, 1, glm::value_ptr(look.skyZenith));
    glUniform3fv(m_skyHorizon, 1, glm::value_ptr(look.skyHorizon));
    glUniform3fv(m_skySun, 1, glm::value_ptr(towardsSun));
    glUniform3fv(m_skySunColor, 1, glm::value_ptr(look.sunColor));
    glUniform4fv(m_skySunDisc, 1, glm::value_ptr(disc));
    glBindVertexArray(m_skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

// Sends camera, light and fog values to a program once per pass. The program must already be in
// use, since glUniform writes to the current one. Recording the pass number makes later calls in
// the same pass free.
void Renderer::setPassUniforms(Program& p, const Pass& pass) {
    if (p.pass == pass.id) return;
    p.pass = pass.id;
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(pass.view));
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(pass.projection));
    if (p.cameraPosition >= 0) glUniform3fv(p.cameraPosition, 1, glm::value_ptr(pass.eye));
    if (p.lightDirection >= 0) glUniform3fv(p.lightDirection, 1, glm::value_ptr(m_lightDirection));
    if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, glm::value_ptr(m_lightColor));
    if (p.ambient >= 0) glUniform3fv(p.ambient, 1, glm::value_ptr(m_ambient));
    if (p.fogColor >= 0) glUniform3fv(p.fogColor, 1, glm::value_ptr(m_fogColor));
    if (p.fog >= 0) glUniform2fv(p.fog, 1, glm::value_ptr(m_fog));
}

// Binds the material's picture and sends its colour and float parameters. The program must be in
// use. The values are skipped when the program already holds this material at this version, so a
// material has to raise its version for a change to show.
void Renderer::setMaterialUniforms(Program& p, const Material* material) {
    // Texture unit 0 is shared by all programs: bind the material's picture whatever
    // the program already holds (this also uploads a changed picture).
    const GLuint texture = material ? gpuTexture(material->texture()) : 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_whiteTexture);
    const uint64_t version = material ? material->version() : 0;
    const bool hasTexture = texture != 0;
    // Uniform values stay with a program between draws and frames, so what it was last given can
    // be trusted here. The texture binding is shared by all programs and is therefore not part of
    // this check.
    if (p.material == material && p.materialVersion == version) {
        // Same material, unchanged: only whether its picture could be drawn may differ.
        if (p.hasTexture >= 0) glUniform1i(p.hasTexture, hasTexture ? 1 : 0);
        return;
    }
    p.material = material;
    p.materialVersion = version;
    ++m_counts.materialBinds;
    // Having no material counts as plain white with all float parameters at 0, so the curve shader
    // draws it flat.
    const glm::vec4 color = material ? material->color() : glm::vec4(1.0f);
    glUniform4fv(p.color, 1, glm::value_ptr(color));
    if (p.hasTexture >= 0) glUniform1i(p.hasTexture, hasTexture ? 1 : 0);
    for (const auto& [name, location] : p.floats)
        glUniform1f(location, material ? material->getFloat(name) : 0.0f);
}

// Draws the sorted items, changing program, material and mesh only where neighbours differ. Items
// drawn by an instanced program are merged into runs; each run reads its matrices from the shared
// buffer, starting at the run's first item.
void Renderer::drawItems(const Pass& pass) {
    // Every object's model matrix, in drawing order, in one buffer for the pass: a run
    // of objects with the same program, material and mesh is one instanced draw.
    m_instances.resize(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) m_instances[i] = m_items[i].renderer->transform().localToWorldMatrix();
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // A new store is handed over each pass, so the driver need not wait for draws still reading
    // the previous one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instances.size() * sizeof(glm::mat4)), m_instances.data(), GL_STREAM_DRAW);

    glDisable(GL_BLEND);
    bool blending = false;
    Program* program = nullptr;
    const Shader* shader = nullptr;
    const Material* material = nullptr;
    const Mesh* mesh = nullptr;
    GpuMesh* gpu = nullptr;
    for (size_t i = 0; i < m_items.size();) {
        const DrawItem& item = m_items[i];
        // Opaque items come first in the list, so this switch happens at most once per pass.
        // See-through items still test against the depth buffer but do not write to it, so they
        // cannot cut holes into one another.
        if (item.transparent && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // The first item needs its own check: its shader may be null, which would look the same as
        // the starting value.
        const bool newShader = i == 0 || item.shader != shader;
        if (newShader) {
            shader = item.shader;
            Program& p = programFor(item.material);
            // Two shaders can share a program, for instance when both fall back to "Standard";
            // rebinding is then unnecessary.
            if (&p != program) {
                program = &p;
                glUseProgram(p.id);
                ++m_counts.programBinds;
            }
            setPassUniforms(*program, pass);
        }
        // A new shader forces the material step even for the same material, because the uniforms
        // belong to the program and this one may hold other values.
        if (newShader || item.material != material) {
            material = item.material;
            setMaterialUniforms(*program, material);
        }
        if (i == 0 || item.mesh != mesh) {
            mesh = item.mesh;
            gpu = gpuMesh(item.renderer->mesh());
            if (gpu) glBindVertexArray(gpu->vao);
        }
        // Nothing can be drawn for a missing or empty mesh. The remembered mesh is still updated,
        // so following items with the same mesh skip the lookup too.
        if (!gpu) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (program->instanced) {
            // Neighbours in the sorted list that share all three (see-through ones too:
            // instances are drawn in order, so far to near stays far to near).
            while (end < m_items.size() && m_items[end].shader == item.shader && m_items[end].material == item.material &&
                   m_items[end].mesh == item.mesh && m_items[end].transparent == item.transparent)
                ++end;
            // An upload in gpuMesh() may have left another array buffer bound, and
            // glVertexAttribPointer takes whichever is bound when it is called.
            glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
            // A mat4 attribute fills four locations in a row, one column each.
            for (GLuint column = 0; column < 4; ++column) {
                const GLuint attribute = GLuint(kInstanceAttribute) + column;
                glEnableVertexAttribArray(attribute);
                // The offset picks the run's first matrix, because this draw call has no base
                // instance argument. A matrix is 64 bytes and a column 16, so column 2 of item 3
                // starts at 3 * 64 + 2 * 16 = 224.
                glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                      (void*)(i * sizeof(glm::mat4) + column * sizeof(glm::vec4)));
                // A divisor of 1 moves on by one matrix per instance instead of per vertex.
                glVertexAttribDivisor(attribute, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(end - i));
        } else {
            // A program of the game's own that takes uModel: one object per draw.
            for (GLuint column = 0; column < 4; ++column) glDisableVertexAttribArray(GLuint(kInstanceAttribute) + column);
            const glm::mat4& model = m_instances[i];
            glUniformMatrix4fv(program->model, 1, GL_FALSE, glm::value_ptr(model));
            if (program->normalMatrix >= 0) {
                // The inverse transpose keeps normals at right angles to the surface when an
                // object is scaled unevenly. kMeshVertex works out the same matrix for instanced
                // programs.
                const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
                glUniformMatrix3fv(program->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            }
            glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        }
        ++m_counts.drawCalls;
        m_counts.meshes += int(end - i);
        i = end;
    }
    // Later clears and cameras need depth writes, since glClear skips the depth buffer while the
    // mask is off.
    glDepthMask(GL_TRUE);
}

// Draws each visible particle system as quads facing the camera, one draw per system. The vertices
// are built in world space on the CPU each pass, since the quads depend on the camera. Particles
// are drawn in the order the system stores them.
void Renderer::drawParticles(const Camera& camera, const Pass& pass) {
    const glm::vec3 right = camera.transform().rotation() * glm::vec3(1, 0, 0);
    const glm::vec3 up = camera.transform().rotation() * glm::vec3(0, 1, 0);
    const int mask = camera.cullingMask();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Particles are hidden by solid objects but write no depth, so overlapping quads blend instead
    // of cutting each other off.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // The program and buffers are bound for the first system that has something to draw, so a pass
    // without particles costs no binds.
    bool bound = false;
    for (const ParticleSystem* ps : m_particleSystems) {
        if (ps->particles().empty() || !(mask & (1 << ps->gameObject().layer()))) continue;
        m_particleVertices.clear();
        for (const Particle& pt : ps->particles()) {
            // Half the size each way from the centre: a particle of size 2 reaches 1 unit to the
            // right, left, top and bottom.
            const glm::vec3 r = right * (0.5f * pt.size), u = up * (0.5f * pt.size);
            const ParticleVertex a{pt.position - r - u, {0, 0}, pt.color}, b{pt.position + r - u, {1, 0}, pt.color},
                c{pt.position + r + u, {1, 1}, pt.color}, d{pt.position - r + u, {0, 1}, pt.color};
            // Two triangles, a-b-c and a-c-d, sharing the diagonal; six vertices per particle
            // because no index buffer is used.
            for (const ParticleVertex& v : {a, b, c, a, c, d}) m_particleVertices.push_back(v);
        }
        Program& p = m_particleProgram;
        if (!bound) {
            bound = true;
            glUseProgram(p.id);
            setPassUniforms(p, pass);
            glBindVertexArray(m_particleVao);
            // A vertex array does not remember the array buffer binding, so the buffer is bound as
            // well for glBufferData below.
            glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
        }
        setMaterialUniforms(p, ps->material().get());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_particleVertices.size() * sizeof(ParticleVertex)),
                     m_particleVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_particleVertices.size()));
        m_counts.particles += int(ps->particles().size());
    }
    glDepthMask(GL_TRUE);
    // Leaves no vertex array bound, so a later element buffer binding cannot change this one.
    glBindVertexArray(0);
}

}  // namespace sb::desktop
