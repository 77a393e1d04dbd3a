/*
 * Loads a JSON prefab into a list of nodes and draws it in software as an inked cartoon with a
 * transparent background. load gives each node a path relative to the animated node, and draw
 * matches the curves of a clip against those paths. draw then flattens the tree into triangles,
 * fits them to the picture, fills them through a depth buffer and finds the ink lines from a
 * buffer of part ids. Node 0 is the root because load adds it first, and children are stored as
 * indices into the list. Posing changes a copy, so one loaded model serves many drawings.
 */
#include "tools/cards/ModelView.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/Transform.h"
#include "engine/render/RenderResources.h"

namespace cards {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kSupersample = 2;  // drawn at twice the size, then averaged down: smooth edges

// The vector is taken whole or not at all: an array of two numbers, or one holding a string, gives
// the complete fallback.
glm::vec3 vec3Field(const json& j, const char* key, glm::vec3 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 3 ||
        !std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); }))
        return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

// j[key] when j is an object holding that key with a value of the fallback's type; else
// the fallback. A reference into j, so nodes can be recognised by address.
const json& member(const json& j, const char* key, const json& fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end() || it->type() != fallback.type()) return fallback;
    return *it;
}

// member returns a reference to its fallback, so these must outlive the call; a temporary passed
// in their place would dangle. Their types also decide which values member accepts.
const json kNoArray = json::array();
const json kNoObject = json::object();
const json kNoText = std::string();

std::string text(const json& j, const char* key) { return member(j, key, kNoText).get<std::string>(); }

// Builds the node list by recursion. Failures go into error, which load checks once the walk is
// over, because add must return an index to its caller.
struct Loader {
    sb::RenderResources resources;
    std::vector<ModelView::Node>& nodes;
    const json* animated;  // the node whose clips move the others
    std::string error;

    // Adds `j` and its subtree; `path` is its path below the animated node, or "?".
    int add(const json& j, std::string path) {
        // From here down paths start afresh: the animated node has the empty path, its child Arm
        // gets "Arm", and a Hand below that gets "Arm/Hand". Nodes outside this subtree keep "?".
        if (&j == animated) path.clear();
        const int index = static_cast<int>(nodes.size());
        nodes.emplace_back();
        {
            // This reference must not be used after the block: adding children grows the vector
            // and can move its nodes. Later writes go through index for that reason.
            ModelView::Node& n = nodes.back();
            n.path = path;
            const json transform = member(j, "transform", kNoObject);
            n.position = vec3Field(transform, "position", glm::vec3(0));
            n.euler = vec3Field(transform, "rotation", glm::vec3(0));
            n.scale = vec3Field(transform, "scale", glm::vec3(1));
        }
        // The blob shadow is the run's ground contact; the cards draw their own.
        const bool shadow = text(j, "name") == "BlobShadow";
        for (const json& c : member(j, "components", kNoArray)) {
            if (shadow || text(c, "type") != "MeshRenderer") continue;
            const json fields = member(c, "fields", kNoObject);
            const std::string meshPath = text(fields, "mesh");
            const json materials = member(fields, "materials", kNoArray);
            // A renderer without a mesh or a first material is passed over quietly, whereas one
            // that names something unloadable is an error. Only the first material is used.
            if (meshPath.empty() || materials.empty() || !materials[0].is_string()) continue;
            auto mesh = resources.loadMesh(meshPath);
            auto material = resources.loadMaterial(materials[0].get<std::string>());
            if (!mesh || !material) {
                error = !mesh ? mesh.error().message : material.error().message;
                return index;
            }
            const glm::vec4 c4 = (*material)->color();
            // The material name is kept with the part because draw and materialColour look colours
            // up by it.
            nodes[static_cast<size_t>(index)].parts.push_back({*mesh, materials[0].get<std::string>(), glm::vec3(c4)});
        }
        for (const json& child : member(j, "children", kNoArray)) {
            const std::string name = text(child, "name");
            // The "?" must be tested first so that it is handed down unchanged, and an empty path
            // must not produce a leading slash, or no curve path would match.
            const int c = add(child, path == "?" ? "?" : path.empty() ? name : path + "/" + name);
            nodes[static_cast<size_t>(index)].children.push_back(c);
        }
        return index;
    }
};

// Keys must be in rising time order. Before the first key and after the last the end values hold,
// and no keys give 0. With keys (0, 0) and (1, 10), time 0.25 gives u = 0.25, s = 0.15625 and the
// value 1.5625.
float evaluate(const std::vector<std::pair<float, float>>& keys, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto [t0, v0] = keys[i - 1];
            const auto [t1, v1] = keys[i];
            const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            const float s = u * u * (3 - 2 * u);  // eased between keys, as the poses read best
            return v0 + (v1 - v0) * s;
        }
    }
    return keys.back().second;
}

void applyCurve(ModelView::Node& n, const std::string& property, float v) {
    const auto dot = property.find('.');
    // Exactly one character must follow the dot: in "localPosition.x" the dot is at 13 and the
    // length is 15. Other property names are ignored.
    if (dot == std::string::npos || dot + 2 != property.size()) return;
    // The letters x, y and z have consecutive codes, which gives 0, 1 and 2; the range check
    // rejects the rest.
    const int axis = property.back() - 'x';
    if (axis < 0 || axis > 2) return;
    const std::string what = property.substr(0, dot);
    if (what == "localPosition") n.position[axis] = v;
    else if (what == "localEulerAngles") n.euler[axis] = v;
    else if (what == "localScale") n.scale[axis] = v;
}

struct ScreenVertex {
    glm::vec3 p;  // x, y in supersampled pixels, z towards the viewer
    glm::vec3 n;  // view-space normal
};

// Banded light: three tones per colour and a small highlight, like a painted cartoon.
glm::vec3 shade(const glm::vec3& colour, const glm::vec3& normal) {
    static const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.7f, 0.55f));
    const glm::vec3 n = glm::normalize(normal);
    const float d = glm::dot(n, light);
    // The limits are cosines of the angle to the light. Sides turned away still get 0.66 of the
    // colour, so no face goes black.
    float tone = d > 0.55f ? 1.0f : d > 0.05f ? 0.84f : 0.66f;
    glm::vec3 c = colour * tone;
    // The direction halfway between the light and the viewer, who looks along the z axis from its
    // positive side. The highlight appears where the normal nearly lines up with it.
    const glm::vec3 h = glm::normalize(light + glm::vec3(0, 0, 1));
    if (glm::dot(n, h) > 0.965f) c = glm::mix(c, glm::vec3(1), 0.55f);
    return glm::clamp(c, glm::vec3(0), glm::vec3(1));
}

}  // namespace

// Works in two passes, since paths depend on which node is animated: first find that node, then
// build the list, and last read the clips. The pointers kept here refer into j, which must stay
// unchanged until the end.
sb::Result<ModelView> ModelView::load(const fs::path& contentRoot, const std::string& prefab) {
    const fs::path file = contentRoot / prefab;
    std::ifstream in(file);
    if (!in) return sb::makeError("model '" + file.string() + "' cannot be read; regenerate content/ (ninja runner-content)");
    // With exceptions switched off, bad JSON comes back as a discarded value, which is tested
    // next.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return sb::makeError("model '" + file.string() + "' is not a JSON prefab; regenerate content/");
    ModelView view;
    // The node whose animation player holds the clips is where the curves' paths start.
    const json* animated = nullptr;
    std::vector<const json*> stack{&j};
    while (!stack.empty() && !animated) {
        const json* n = stack.back();
        stack.pop_back();
        for (const json& c : member(*n, "components", kNoArray)) {
            // A player on the root itself does not count. When no other node has one, no clips are
            // read and all paths stay "?".
            if (text(c, "type") == "AnimationPlayer" && n != &j) animated = n;
        }
        for (const json& child : member(*n, "children", kNoArray)) stack.push_back(&child);
    }
    Loader loader{sb::RenderResources(contentRoot), view.m_nodes, animated, {}};
    loader.add(j, "?");
    if (!loader.error.empty()) return sb::makeError("model '" + file.string() + "': " + loader.error);
    if (animated) {
        for (const json& c : member(*animated, "components", kNoArray)) {
            if (text(c, "type") != "AnimationPlayer") continue;
            for (const json& clip : member(member(c, "fields", kNoObject), "clips", kNoArray)) {
                std::vector<Curve> curves;
                for (const json& cv : member(clip, "curves", kNoArray)) {
                    Curve curve{text(cv, "path"), text(cv, "property"), {}};
                    // A malformed key is dropped on its own, and the rest of its curve is kept.
                    for (const json& k : member(cv, "keys", kNoArray))
                        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) curve.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
                    curves.push_back(std::move(curve));
                }
                const std::string name = text(clip, "name");
                // Names are listed in file order. A name that occurs twice is listed twice, but
                // the later curves replace the earlier ones.
                view.m_clipNames.push_back(name);
                view.m_clips[name] = std::move(curves);
            }
        }
    }
    return view;
}

// Lists the distinct key times of a clip, the most strongly posed first. A time scores the sum of
// the absolute values of all curves there: if one curve goes from 0 to 30 and another from 10 to
// -20, the start scores 10 and the end 50, so the end comes first. An unknown clip gives an empty
// list.
std::vector<float> ModelView::poseTimes(const std::string& clip) const {
    auto it = m_clips.find(clip);
    if (it == m_clips.end()) return {};
    std::vector<std::pair<float, float>> scored;  // (deflection, time)
    for (const Curve& c : it->second)
        for (const auto& key : c.keys) {
            const float t = key.first;
            if (std::any_of(scored.begin(), scored.end(), [&](const auto& s) { return s.second == t; })) continue;
            float deflection = 0;
            // Curves without a key at this time count too, with their interpolated value.
            for (const Curve& other : it->second) deflection += std::fabs(evaluate(other.keys, t));
            scored.emplace_back(deflection, t);
        }
    // The stable sort keeps times with equal scores in the order they were met, so the result is
    // repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<float> times;
    for (const auto& s : scored) times.push_back(s.second);
    return times;
}

// Gives the loaded colour of the first part with this material, untouched by any recolouring, and
// black when no part uses it.
glm::vec3 ModelView::materialColour(const std::string& material) const {
    for (const Node& n : m_nodes)
        for (const Part& p : n.parts)
            if (p.material == material) return p.colour;
    return glm::vec3(0);
}

cv::Mat ModelView::draw(const ModelPose& pose, cv::Size size, const Recolour& recolour, const std::vector<Anchor>& anchors,
                        std::vector<cv::Point2f>* anchorsOut) const {
    // The pose: the clip's curves override the rest transforms of the nodes they name.
    std::vector<Node> nodes = m_nodes;
    // A clip name that is not found leaves the rest pose.
    if (auto clip = m_clips.find(pose.clip); clip != m_clips.end()) {
        for (const Curve& c : clip->second)
            for (Node& n : nodes)
                if (n.path == c.path) applyCurve(n, c.property, evaluate(c.keys, pose.time));
    }
    // Read from right to left: yaw turns the model first, then pitch, then roll. Roll is negated,
    // so a positive value turns the model clockwise in the picture.
    const glm::mat4 view = glm::rotate(glm::mat4(1), glm::radians(-pose.roll), glm::vec3(0, 0, 1)) *
                           glm::rotate(glm::mat4(1), glm::radians(pose.pitch), glm::vec3(1, 0, 0)) *
                           glm::rotate(glm::mat4(1), glm::radians(pose.yaw), glm::vec3(0, 1, 0));

    struct Tri {
        ScreenVertex v[3];
        glm::vec3 colour;
        int id;
    };
    std::vector<Tri> tris;
    std::vector<glm::vec2> anchorView(anchors.size());
    std::vector<bool> anchorFound(anchors.size(), false);
    int partId = 0;
    // Each entry pairs a node with its parent's matrix. Starting the root with the view puts the
    // whole tree directly into view space.
    std::vector<std::pair<int, glm::mat4>> stack{{0, view}};
    while (!stack.empty()) {
        auto [index, parent] = stack.back();
        stack.pop_back();
        const Node& n = nodes[static_cast<size_t>(index)];
        const glm::mat4 m = parent * glm::translate(glm::mat4(1), n.position) * glm::mat4_cast(sb::quatFromEuler(n.euler)) *
                            glm::scale(glm::mat4(1), n.scale);
        for (size_t a = 0; a < anchors.size(); ++a)
            if (anchors[a].path == n.path) {
                const glm::vec4 w = m * glm::vec4(anchors[a].local, 1);
                // Flipped in y like the vertices below, so that the same scale and offset place
                // both.
                anchorView[a] = glm::vec2(w.x, -w.y);
                anchorFound[a] = true;
            }
        // The inverse transpose keeps normals perpendicular to their surfaces when a node is
        // scaled unevenly.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
        for (const Part& p : n.parts) {
            // Ids start at 1 because 0 marks the background. They count parts, not materials, so
            // two parts of the same colour still get a line between them.
            ++partId;
            auto rc = recolour.find(p.material);
            const glm::vec3 colour = rc != recolour.end() ? rc->second : p.colour;
            const auto& pos = p.mesh->positions();
            const auto& nor = p.mesh->normals();
            const auto& idx = p.mesh->indices();
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                Tri tri;
                tri.colour = colour;
                tri.id = partId;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t i = idx[t + static_cast<size_t>(k)];
                    const glm::vec4 w = m * glm::vec4(pos[i], 1);
                    // Image rows run downwards, hence the flipped y. Positions stay in model units
                    // here, as the scale to pixels is known only after all triangles have been
                    // measured.
                    tri.v[k].p = glm::vec3(w.x, -w.y, w.z);
                    tri.v[k].n = normalMatrix * nor[i];
                }
                tris.push_back(tri);
            }
        }
        for (int c : n.children) stack.emplace_back(c, m);
    }

    const int W = size.width * kSupersample, H = size.height * kSupersample;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Tri& t : tris)
        for (const ScreenVertex& v : t.v) {
            lo = glm::min(lo, glm::vec2(v.p));
            hi = glm::max(hi, glm::vec2(v.p));
        }
    // The lower limit prevents division by zero for a flat model, and by a negative extent when
    // there are no triangles.
    const glm::vec2 extent = glm::max(hi - lo, glm::vec2(1e-3f));
    const float margin = 6.0f * kSupersample;
    // One scale for both axes keeps the proportions. A 200x100 picture is 400x200 here, leaving
    // 376x176 inside the margins, so a model 2 wide and 1 high gets min(188, 176) = 176. The
    // margin also leaves room for the outline.
    const float k = std::min((W - 2 * margin) / extent.x, (H - 2 * margin) / extent.y);
    const glm::vec2 offset = glm::vec2(W, H) / 2.0f - (lo + hi) / 2.0f * k;
    if (anchorsOut) {
        anchorsOut->clear();
        for (size_t a = 0; a < anchors.size(); ++a) {
            // Dividing by the supersampling factor gives pixels of the finished picture. An anchor
            // whose node was not found lands in the centre, so the output matches anchors entry
            // for entry.
            const glm::vec2 p = anchorFound[a] ? (anchorView[a] * k + offset) / static_cast<float>(kSupersample)
                                               : glm::vec2(size.width, size.height) / 2.0f;
            anchorsOut->emplace_back(p.x, p.y);
        }
    }

    cv::Mat colour(H, W, CV_8UC3, cv::Scalar(0, 0, 0));
    // Larger z is nearer the viewer, so the buffer starts at the lowest value.
    cv::Mat depth(H, W, CV_32F, cv::Scalar(std::numeric_limits<float>::lowest()));
    cv::Mat ids(H, W, CV_32S, cv::Scalar(0));
    for (Tri& t : tris) {
        glm::vec3 s[3];
        for (int i = 0; i < 3; ++i) s[i] = glm::vec3(glm::vec2(t.v[i].p) * k + offset, t.v[i].p.z);
        // Twice the signed area. Dividing the weights by it cancels the sign, so triangles of
        // either winding are filled; those with almost no area are skipped because of that
        // division.
        const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        if (std::fabs(area) < 1e-6f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
        const int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
        const int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Pixels are tested at their centres.
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
                const float w1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // There is no perspective, so plain linear weights give the exact depth.
                const float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                float& d = depth.at<float>(y, x);
                // At equal depth the triangle drawn earlier stays.
                if (z <= d) continue;
                d = z;
                // The blended normal is no longer of unit length; shade normalises it.
                const glm::vec3 n = w0 * t.v[0].n + w1 * t.v[1].n + w2 * t.v[2].n;
                const glm::vec3 c = shade(t.colour, n);
                colour.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(c.b * 255 + 0.5f),
                                                       static_cast<uchar>(c.g * 255 + 0.5f),
                                                       static_cast<uchar>(c.r * 255 + 0.5f));
                ids.at<int>(y, x) = t.id;
            }
        }
    }

    // Ink: a line wherever one part meets another, and a thicker one round the outside.
    cv::Mat inside = ids > 0;
    cv::Mat edges = cv::Mat::zeros(H, W, CV_8U);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int id = ids.at<int>(y, x);
            if (id == 0) continue;
            // Looks two pixels right and down, which makes lines two pixels thick, or one after
            // reduction. If one part ends at x = 10 and another starts at 11, pixels 9 and 10 are
            // marked. Borders with the background are left to the outline.
            const int r = ids.at<int>(y, std::min(x + 2, W - 1)), b = ids.at<int>(std::min(y + 2, H - 1), x);
            if ((r != id && r != 0) || (b != id && b != 0)) edges.at<uchar>(y, x) = 255;
        }
    cv::Mat silhouette;
    // Grows the shape by up to three pixels, which is at most one and a half in the finished
    // picture.
    cv::dilate(inside, silhouette, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    const cv::Vec3b ink(46, 30, 30);
    // Only the ring outside the model is inked, so the outline covers none of it.
    colour.setTo(cv::Scalar(ink[0], ink[1], ink[2]), silhouette & ~inside);
    colour.setTo(cv::Scalar(ink[0], ink[1], ink[2]), edges);

    cv::Mat bgra;
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    std::vector<cv::Mat> channels;
    cv::split(bgra, channels);
    // The grown shape becomes the alpha channel, so the outline is opaque along with the model and
    // the rest is transparent.
    channels[3] = silhouette;
    cv::merge(channels, bgra);
    cv::Mat out;
    // Averages each 2x2 block, alpha included: a block half covered comes out about half
    // transparent, which smooths the edge.
    cv::resize(bgra, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

}  // namespace cards
