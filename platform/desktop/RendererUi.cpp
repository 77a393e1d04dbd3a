// The UI half of the Renderer: canvases drawn over the 3D picture in the UI's own
// order (canvas sort order, enclosing panel depth, widget depth, hierarchy order),
// so what is on top for touches is on top on screen. Rounded corners are cut in the
// UI fragment shader from each quad's size and radius in pixels (a signed distance).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"
#include "platform/desktop/Renderer.h"

namespace sb::desktop {

namespace {

// A negative width means no clipping, while a width of 0 is a real clip that hides everything, so
// the tests here look for z < 0 and not for z <= 0.
constexpr glm::ivec4 kNoClip{0, 0, -1, -1};

// Overlap of two clips, where "no clip" gives way to the other one. {0, 0, 100, 50} and {80, 20,
// 50, 50} run to x = min(100, 130) and y = min(50, 70), which gives {80, 20, 20, 30}.
glm::ivec4 intersect(const glm::ivec4& a, const glm::ivec4& b) {
    if (a.z < 0) return b;
    if (b.z < 0) return a;
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    // Rectangles that don't meet get size 0. A negative width would read as "no clip" and show
    // what should be hidden.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The colour an interactive control shows through its picture: greyed while it
// refuses clicks, darker while held down.
glm::vec3 buttonTint(const GameObject& object) {
    // The object's own enabled button decides, even with the neutral 1.0; the parent is asked only
    // when there is none.
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (const auto* b = o->getComponent<UiButton>(); b && b->enabled()) {
            // Tested before pressed(), so a button that refuses clicks stays grey even while held.
            if (!b->isEnabled) return glm::vec3(0.55f);
            if (b->pressed()) return glm::vec3(0.8f);
            return glm::vec3(1.0f);
        }
        if (o != &object) break;  // a button tints its own picture and its direct children's
    }
    return glm::vec3(1.0f);
}

}  // namespace

// Walks depth-first. panelDepth and clip are passed by value, so a change reaches this object's
// descendants but not its siblings; index is shared by reference and numbers the objects of the
// whole canvas in hierarchy order.
void Renderer::collectUi(GameObject& o, const UiCanvas& canvas, int panelDepth, glm::ivec4 clip, int& index) {
    if (!o.activeInHierarchy()) return;
    // The nearest enabled panel replaces the inherited depth and does not add to it: a panel of
    // depth 5 inside one of depth 10 gives 5.
    if (auto* panel = o.getComponent<UiPanel>(); panel && panel->enabled()) panelDepth = panel->depth;
    // One number per object, so widgets on the same object can tie; the stable sort then keeps
    // their component order.
    const int order = index++;
    const UiWidget* clipper = nullptr;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        auto* w = dynamic_cast<const UiWidget*>(o.componentAt(i));
        if (!w || !w->enabled()) continue;
        const bool label = dynamic_cast<const UiLabel*>(w) != nullptr;
        // The widget gets the clip inherited from above, not its own rectangle. Other widget kinds
        // queue nothing but can still clip their children below.
        if (label || dynamic_cast<const UiSprite*>(w))
            m_uiItems.push_back({canvas.sortOrder, panelDepth, w->depth, order, w, label, clip, &canvas});
        // With several clipping widgets on one object, the first in component order sets the
        // rectangle.
        if (w->clipChildren && !clipper) clipper = w;
    }
    if (clipper) {
        // Descendants are cut to this widget's rectangle on screen.
        const Screen screen{m_width, m_height};
        // The scissor is axis-aligned, so all four corners are projected and boxed; a rotated
        // widget therefore clips to its bounding box.
        glm::vec2 lo(1e9f), hi(-1e9f);
        const float left = -clipper->pivot.x * clipper->width, bottom = -clipper->pivot.y * clipper->height;
        for (glm::vec2 c : {glm::vec2(left, bottom), glm::vec2(left + clipper->width, bottom),
                            glm::vec2(left, bottom + clipper->height),
                            glm::vec2(left + clipper->width, bottom + clipper->height)}) {
            const glm::vec2 s = canvas.worldToScreen(o.transform().transformPoint(glm::vec3(c, 0.0f)), screen);
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        // Rounded outwards, with the size measured from the floored origin so the far edge stays
        // covered: x from 10.4 to 20.2 gives origin 10 and width ceil(10.2) = 11.
        const glm::ivec4 mine{int(std::floor(lo.x)), int(std::floor(lo.y)), int(std::ceil(hi.x - std::floor(lo.x))),
                              int(std::ceil(hi.y - std::floor(lo.y)))};
        clip = intersect(clip, mine);
    }
    for (size_t i = 0; i < o.childCount(); ++i) collectUi(*o.child(i), canvas, panelDepth, clip, index);
}

// Collects and sorts the items, then draws them back to front in batches. The vertex array, buffer
// and program bound here must stay bound through the loop, because flushUi uploads to and draws
// from whatever is current.
void Renderer::drawUi() {
    m_uiItems.clear();
    for (Scene* scene : {&m_world.activeScene(), &m_world.persistentScene()})
        for (size_t r = 0; r < scene->rootCount(); ++r) {
            GameObject& root = *scene->root(r);
            if (!root.activeInHierarchy()) continue;
            // Outermost canvases only; nested ones are drawn with their outer canvas.
            for (const UiCanvas* canvas : root.getComponentsInChildren<UiCanvas>()) {
                if (!canvas->enabled()) continue;
                const GameObject* parent = canvas->gameObject().parent();
                if (parent && parent->getComponentInParent<UiCanvas>()) continue;
                // Numbering restarts for each canvas, so canvases with equal sort order and depths
                // interleave by index. On a full tie the one collected later, such as one from the
                // persistent scene, lands on top.
                int index = 0;
                collectUi(canvas->gameObject(), *canvas, 0, kNoClip, index);
            }
        }
    if (m_uiItems.empty()) return;
    std::stable_sort(m_uiItems.begin(), m_uiItems.end(), [](const UiItem& a, const UiItem& b) {
        return std::tie(a.canvasOrder, a.panelDepth, a.widgetDepth, a.index) <
               std::tie(b.canvasOrder, b.panelDepth, b.widgetDepth, b.index);
    });

    glViewport(0, 0, m_width, m_height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque picture stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_uiProgram.id);
    glUniform2f(m_uiScreen, float(m_width), float(m_height));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    m_uiVertices.clear();
    // These cached values must match the GL state set just below, since setUiState skips the calls
    // for whatever it believes is already set.
    m_uiCurrentMode = UiMode::Flat;
    m_uiCurrentTexture = m_whiteTexture;
    m_uiCurrentClip = kNoClip;
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glUniform1i(m_uiMode, int(UiMode::Flat));
    glDisable(GL_SCISSOR_TEST);

    for (const UiItem& item : m_uiItems) item.label ? drawLabel(item) : drawSprite(item);
    // The last batch is still queued here, as the others are sent only when the state changes.
    flushUi();
    // The last item may have left its scissor on, which would cut later draws and clears too.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Call this before pushQuad. Quads with equal mode, texture and clip gather in one batch; a change
// of any of them ends it.
void Renderer::setUiState(UiMode mode, GLuint texture, const glm::ivec4& clip) {
    if (mode == m_uiCurrentMode && texture == m_uiCurrentTexture && clip == m_uiCurrentClip) return;
    // The queued quads belong to the old state, so they must be drawn before any of it changes.
    flushUi();
    if (mode != m_uiCurrentMode) glUniform1i(m_uiMode, int(mode));
    if (texture != m_uiCurrentTexture) glBindTexture(GL_TEXTURE_2D, texture);
    if (clip != m_uiCurrentClip) {
        if (clip.z < 0) glDisable(GL_SCISSOR_TEST);
        else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(clip.x, clip.y, clip.z, clip.w);
        }
    }
    m_uiCurrentMode = mode;
    m_uiCurrentTexture = texture;
    m_uiCurrentClip = clip;
}

// Replaces the whole buffer with the queued vertices and draws them in order, so later quads cover
// earlier ones within a batch too.
void Renderer::flushUi() {
    if (m_uiVertices.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_uiVertices.size() * sizeof(UiVertex)), m_uiVertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_uiVertices.size()));
    m_uiVertices.clear();
}

void Renderer::pushQuad(const glm::vec2 c[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                        const glm::vec3& shape) {
    // c: bottom-left, bottom-right, top-right, top-left.
    const glm::vec2 h(shape);
    // The corners carry plus or minus the half size, so interpolation gives each fragment its
    // pixel offset from the centre. With the default zero shape, offset and radius are all 0.
    const UiVertex a{c[0], {uvMin.x, uvMin.y}, color, {-h.x, -h.y}, shape},
        b{c[1], {uvMax.x, uvMin.y}, color, {h.x, -h.y}, shape}, d{c[2], {uvMax.x, uvMax.y}, color, h, shape},
        e{c[3], {uvMin.x, uvMax.y}, color, {-h.x, h.y}, shape};
    // Two triangles sharing the bottom-left to top-right diagonal, six vertices in all, as the
    // draw uses no index buffer.
    for (const UiVertex& v : {a, b, d, a, d, e}) m_uiVertices.push_back(v);
}

// The cast relies on collectUi queuing only labels and sprites. A partial fill cuts the quad from
// the right: width 200, pivot 0.5 and fill 0.25 run from -100 to -50.
void Renderer::drawSprite(const UiItem& item) {
    const auto& s = static_cast<const UiSprite&>(*item.widget);
    const float fill = std::clamp(s.fillAmount, 0.0f, 1.0f);
    const glm::vec4 color(glm::vec3(s.color) * buttonTint(s.gameObject()), s.finalAlpha());
    // Also keeps the fill away from zero for the division further down.
    if (fill <= 0.0f || color.a <= 0.0f) return;
    const Screen screen{m_width, m_height};
    const Transform& t = s.transform();
    const float left = -s.pivot.x * s.width, bottom = -s.pivot.y * s.height;
    const float right = left + s.width * fill, top = bottom + s.height;
    auto toScreen = [&](float x, float y) {
        return item.canvas->worldToScreen(t.transformPoint(glm::vec3(x, y, 0.0f)), screen);
    };
    const glm::vec2 corners[4] = {toScreen(left, bottom), toScreen(right, bottom), toScreen(right, top),
                                  toScreen(left, top)};
    // The rounded shape is that of the drawn (filled) part, measured in pixels along its sides.
    glm::vec3 shape(0);
    if (s.cornerRadius > 0 && s.width > 0 && s.height > 0) {
        const float w = glm::length(corners[1] - corners[0]), h = glm::length(corners[3] - corners[0]);
        // The smaller of the two scales is used, so corners stay round under uneven stretching: 2
        // pixels per unit across and 1.5 up turn a radius of 8 into 12 pixels.
        const float pixelsPerUnit = std::min(w / (s.width * fill), h / s.height);
        shape = {0.5f * w, 0.5f * h, s.cornerRadius * pixelsPerUnit};
    }
    const SpriteFrame* frame =
        s.image.empty() ? m_atlases.find(s.atlas, s.spriteName) : m_atlases.findImage(s.image, s.imageRect);
    // A sprite without a frame or a usable texture is drawn as a plain coloured quad.
    GLuint texture = frame ? gpuTexture(frame->texture) : 0;
    if (texture) {
        glm::vec2 uvMax = frame->uvMax;
        // The picture is cropped with the quad, not squeezed into it: u from 0.2 to 0.6 at fill
        // 0.25 ends at 0.3.
        uvMax.x = frame->uvMin.x + (frame->uvMax.x - frame->uvMin.x) * fill;
        setUiState(UiMode::Rgba, texture, item.clip);
        pushQuad(corners, frame->uvMin, uvMax, color, shape);
    } else {
        // Passes the texture already bound, so going flat never costs a texture change.
        setUiState(UiMode::Flat, m_uiCurrentTexture, item.clip);
        pushQuad(corners, {0, 0}, {1, 1}, color, shape);
    }
    ++m_counts.uiSprites;
}

// Lays the text out in the pixels of a baked face, then scales the glyph quads back to widget
// units before projecting them.
void Renderer::drawLabel(const UiItem& item) {
    const auto& l = static_cast<const UiLabel&>(*item.widget);
    if (!m_font || l.text.empty()) return;
    const glm::vec4 color(glm::vec3(l.color), l.finalAlpha());
    if (color.a <= 0.0f) return;
    const Screen screen{m_width, m_height};
    const Transform& t = l.transform();
    auto toScreen = [&](glm::vec2 local) {
        return item.canvas->worldToScreen(t.transformPoint(glm::vec3(local, 0.0f)), screen);
    };
    // Bake at the size the text has on screen, so glyphs stay sharp at any window size.
    const float pixelsPerUnit = glm::length(toScreen({1, 0}) - toScreen({0, 0}));
    // A transform that collapses the text to nothing leaves no size to bake.
    if (pixelsPerUnit <= 0.0f) return;
    // Font size 20 at 1.5 pixels per unit asks for a 30 pixel face; one baked pixel is then 20 /
    // 30 = 0.667 units.
    const FontFace& face = m_font->face(int(std::lround(float(l.fontSize) * pixelsPerUnit)));
    const float unitsPerPixel = float(l.fontSize) / float(face.pixelSize());

    // A face seen for the first time gets a zero entry, which triggers the one upload; later
    // labels reuse the texture.
    GLuint& texture = m_fontTextures[&face];
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows are one byte per pixel and tightly packed; the default alignment of 4 would skew
        // atlases whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The atlas's first row is the top of the glyphs; v is measured from it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, face.atlasWidth(), face.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     face.atlas().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Quads of the previous item may still be queued. Without this rebind, the next flush
        // would draw them with the glyph atlas.
        glBindTexture(GL_TEXTURE_2D, m_uiCurrentTexture);
    }
    layoutText(face, l.text, l.width / unitsPerPixel, l.alignment, m_layout);
    // The block is centred vertically in the widget; x starts at its left edge.
    const float left = -l.pivot.x * l.width;
    // A block 60 pixels high at 0.667 units per pixel is 40 units, so its top lies 20 above the
    // widget's centre.
    const float top = l.localCenter().y + 0.5f * m_layout.height * unitsPerPixel;
    setUiState(UiMode::Alpha, texture, item.clip);
    for (const GlyphQuad& q : m_layout.quads) {
        const glm::vec2 lo(left + q.min.x * unitsPerPixel, top + q.min.y * unitsPerPixel);
        const glm::vec2 hi(left + q.max.x * unitsPerPixel, top + q.max.y * unitsPerPixel);
        const glm::vec2 corners[4] = {toScreen(lo), toScreen({hi.x, lo.y}), toScreen(hi), toScreen({lo.x, hi.y})};
        // Atlas v grows downwards: the quad's bottom takes uvMax.y.
        pushQuad(corners, {q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, color);
    }
    ++m_counts.uiLabels;
}

}  // namespace sb::desktop
