#pragma once
// Draws the World into the window's GL 3.3 core context at frame step 6: every
// active camera (lowest depth first) sees the active mesh renderers of its culling
// mask with their materials (colour, texture, the first directional light and an
// ambient term) and the particle systems; then every UI canvas is drawn on top
// (sprites, labels, alpha, depth order as the UI's touch order, clipping).
// The first camera fills the picture with the sky first (or its clear colour); the
// sky, the fog, the ambient term and the light used when the scene has no
// directional Light all come from the World's RenderSettings, read every frame.
//
// Cost per object: opaque renderers are drawn grouped by shader, then material, then
// mesh, so a program is bound and its per-frame uniforms (camera, light, fog) set
// once per group, a material's colour, texture and parameters once per material
// (and not again while the program still holds that version of it), and the
// renderers sharing a mesh too are one instanced draw, their model matrices in one
// buffer uploaded once per camera.
// See-through ones (colour alpha below 1) follow, far to near, blended, depth-tested
// without writing depth.
//
// Shader registry: a material's shader NAME picks a GL program. Built in:
//   "Standard"           lit: colour x texture x (ambient + light)
//   "Unlit/Color", "Unlit/Texture", "Particles/Unlit", "UI/Default"   unlit
//   "Bendo/CurveShader"  lit, and bends the world with distance d ahead of the
//                        camera: x += _Curve_X * d^2, y -= _Curve_Z * d^2 (0 = flat)
// Every built-in one but "UI/Default" fades into the fog with the distance from the
// camera (after the bend), by one formula (RenderSettings::fogFactor). Particles bend
// too when their material has the bending parameters.
// addShader registers more (GLSL 330 core; see the uniform names below). An unknown
// name is drawn with "Standard" (logged once). A program's float uniforms are the
// material's float parameters of the same names, so a parameter or shader changed
// at run time shows from that frame on (a material's version says whether it
// changed). Likewise a texture (of a material or a sprite atlas) is uploaded when
// first drawn and again when its version changed, in place when its size is the
// same (a camera picture each frame).
//
// Owned by the World as a subsystem (installed by runWindowed). It holds GL objects:
// start() with the context current creates them, shutdown() (context still current)
// frees them; outside start..shutdown render() draws nothing. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"
#include "platform/desktop/Font.h"
#include "platform/desktop/SpriteAtlases.h"

namespace sb {
class Camera;
class GameObject;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class Shader;
class UiCanvas;
class UiWidget;
struct Texture;
class World;
}  // namespace sb

namespace sb::desktop {

// Uniforms a custom program may declare (all optional):
//   mat4 uModel, uView, uProjection; mat3 uNormalMatrix; vec3 uCameraPosition;
//   or, in place of uModel (and uNormalMatrix), the attribute
//   `layout(location = 6) in mat4 aModel`: then objects sharing the program, material
//   and mesh are drawn together, in one instanced draw (as the built-in programs are);
//   vec4 uColor; sampler2D uTexture; bool uHasTexture;
//   vec3 uLightDirection (the way the light travels), uLightColor, uAmbient;
//   vec3 uFogColor; vec2 uFog (fogStart, 1 / (fogEnd - fogStart); (0, 0) without fog);
//   float <any material parameter>.
// Attributes: vec3 aPosition, vec3 aNormal, vec2 aUv.
struct ShaderSource {
    std::string vertex;
    std::string fragment;
};

class Renderer final : public Subsystem {
public:
    explicit Renderer(World& world);
    ~Renderer() override;

    // Creates programs and buffers in the current context; the size is the drawable's.
    Result<void> start(int width, int height);
    // Frees every GL object (the context must still be current).
    void shutdown();
    bool started() const { return m_started; }
    void setSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Registers (or replaces) the program drawn for a shader name. Needs start().
    Result<void> addShader(const std::string& name, const ShaderSource& source);
    bool hasShader(std::string_view name) const;

    SpriteAtlases& atlases() { return m_atlases; }

    void render() override;

    // What the last frame drew (for tests and the frame report).
    struct FrameCounts {
        int cameras = 0;
        int meshes = 0;
        int particles = 0;
        int uiSprites = 0;
        int uiLabels = 0;
        int drawCalls = 0;      // GL draws of meshes (one per run of instances)
        int programBinds = 0;   // mesh programs made current
        int materialBinds = 0;  // materials whose uniforms were set
    };
    const FrameCounts& lastFrame() const { return m_counts; }

private:
    static constexpr uint64_t kNothingSet = ~uint64_t(0);
    static constexpr GLint kInstanceAttribute = 6;  // aModel: columns at 6..9
    struct Program {
        GLuint id = 0;
        GLint model = -1, view = -1, projection = -1, normalMatrix = -1, cameraPosition = -1;
        GLint color = -1, texture = -1, hasTexture = -1;
        GLint lightDirection = -1, lightColor = -1, ambient = -1;
        GLint fogColor = -1, fog = -1;
        bool instanced = false;  // takes aModel per instance instead of uModel
        std::vector<std::pair<std::string, GLint>> floats;  // material parameters
        // What the program holds now, so unchanged values are not set again.
        uint64_t pass = 0;               // the camera pass its per-frame uniforms are from
        const Material* material = nullptr;
        uint64_t materialVersion = kNothingSet;  // Material::version() of it (0 for no material)
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
    };
    struct GpuTexture {
        std::weak_ptr<Texture> source;
        GLuint id = 0;
        int width = 0, height = 0;  // of the storage behind `id`
        uint64_t version = 0;       // the Texture::version uploaded (or found unusable)
        bool failed = false;        // no usable pixels in that version: drawn untextured
    };
    struct DrawItem {
        const MeshRenderer* renderer;
        const Material* material;
        const Shader* shader;  // the material's (grouping key; nullptr without material)
        const Mesh* mesh;
        float viewDepth;
        bool transparent;
    };
    // What one camera pass shares with every draw.
    struct Pass {
        glm::mat4 view, projection;
        glm::vec3 eye;
        uint64_t id = 0;
    };
    struct UiVertex {
        glm::vec2 position;  // pixels, origin bottom-left
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec2 local;     // pixels from the quad's centre, along its sides
        glm::vec3 shape;     // half width, half height, corner radius, pixels (radius 0: square)
    };
    enum class UiMode : int { Flat = 0, Rgba = 1, Alpha = 2 };
    struct UiItem {
        int canvasOrder, panelDepth, widgetDepth, index;
        const UiWidget* widget;
        bool label;
        glm::ivec4 clip;  // scissor x, y, w, h; w < 0 = none
        const UiCanvas* canvas;
    };
    struct ParticleVertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 color;
    };

    Result<Program> link(const std::string& name, const ShaderSource& source);
    void collect();
    void collectObject(GameObject& object);
    void drawCamera(Camera& camera, bool first);
    void drawSky(const Camera& camera);
    void drawItems(const Pass& pass);
    void setPassUniforms(Program& p, const Pass& pass);
    void setMaterialUniforms(Program& p, const Material* material);
    void drawParticles(const Camera& camera, const Pass& pass);
    Program& programFor(const Material* material);
    GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    GLuint gpuTexture(const std::shared_ptr<Texture>& texture);
    void uploadTexture(GpuTexture& gpu, const Texture& texture);
    void sweepCaches();

    void drawUi();
    void collectUi(GameObject& object, const UiCanvas& canvas, int panelDepth, glm::ivec4 clip, int& index);
    void drawSprite(const UiItem& item);
    void drawLabel(const UiItem& item);
    void pushQuad(const glm::vec2 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                  const glm::vec3& shape = glm::vec3(0));
    void setUiState(UiMode mode, GLuint texture, const glm::ivec4& clip);
    void flushUi();

    World& m_world;
    bool m_started = false;
    int m_width = 1, m_height = 1;
    std::unordered_map<std::string, Program> m_programs;
    std::unordered_map<std::string, bool> m_warnedShaders;  // unknown shader names already logged
    Program m_particleProgram;
    Program m_skyProgram;
    GLint m_skyInverse = -1, m_skyZenith = -1, m_skyHorizon = -1, m_skySun = -1, m_skySunColor = -1,
          m_skySunDisc = -1;
    GLuint m_skyVao = 0;
    GLuint m_particleVao = 0, m_particleVbo = 0;
    std::vector<ParticleVertex> m_particleVertices;
    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    GLuint m_whiteTexture = 0;
    uint64_t m_frames = 0;

    // Per-frame lists, reused (a steady frame does not allocate).
    std::vector<Camera*> m_cameras;
    std::vector<const MeshRenderer*> m_renderers;
    std::vector<const ParticleSystem*> m_particleSystems;
    const Light* m_light = nullptr;
    std::vector<DrawItem> m_items;
    // This frame's look, from RenderSettings and the scene's light.
    glm::vec3 m_lightDirection{0, -1, 0}, m_lightColor{0}, m_ambient{0}, m_fogColor{0};
    glm::vec2 m_fog{0};
    uint64_t m_passes = 0;
    std::vector<glm::mat4> m_instances;  // this pass's model matrices, in drawing order
    GLuint m_instanceVbo = 0;

    // UI
    SpriteAtlases m_atlases;
    std::unique_ptr<Font> m_font;
    std::unordered_map<const FontFace*, GLuint> m_fontTextures;
    TextLayout m_layout;
    std::vector<UiItem> m_uiItems;
    std::vector<UiVertex> m_uiVertices;
    Program m_uiProgram;
    GLint m_uiScreen = -1, m_uiMode = -1;
    GLuint m_uiVao = 0, m_uiVbo = 0;
    UiMode m_uiCurrentMode = UiMode::Flat;
    GLuint m_uiCurrentTexture = 0;
    glm::ivec4 m_uiCurrentClip{0, 0, -1, -1};

    FrameCounts m_counts;
};

}  // namespace sb::desktop
