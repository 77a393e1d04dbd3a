#pragma once
// Prefab files: a scene object tree as JSON, read into an inert template tree
// (GameObject::makeTemplate) that World::instantiate copies, and written back.
//
//     {"name": "PLY_Rara", "tag": "Player", "layer": 8, "active": true,
//      "transform": {"position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//      "components": [{"type": "Spinner", "enabled": true,
//                      "fields": {"speed": 2, "target": {"path": "Body"}, "mesh": {"asset": "Rock"}}}],
//      "children": [{"name": "Body"}]}
//
// Only "name" is required. Rotation is Euler degrees (z, then x, then y) or a
// quaternion [x, y, z, w]. Field values use the kinds of Reflection.h: references
// inside the tree are {"path": "Child/Sub"} relative to the root ("" is the root),
// with "component" naming a component type; assets are {"asset": "Key"} (AssetRef.h).
//
// Reading checks everything and stops at the first fault, reported as
// "<source>: <object path>: <what>" with the fix where there is one: JSON syntax
// (line and column), unknown keys, wrong value kinds, unknown component types or
// fields, references that leave the tree, assets that cannot be resolved.
// Main thread (component constructors run); thread-safe apart from that.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"

namespace sb {

// Parses text (or the compact form below), then builds the tree. `source` names the file in errors.
Result<std::unique_ptr<GameObject>> readPrefab(std::string_view text, const std::string& source);

// The compact form that sunbun-content puts in packs: kCompactPrefabMagic, then the
// prefab's JSON as MessagePack (binary, length-prefixed: read without scanning text).
// The JSON file stays the source; readPrefab and prefabName take either form. The
// compact form is checked once and read in place (sb::Packed): no JSON tree is built,
// and both forms give the same tree and the same error messages.
inline constexpr std::string_view kCompactPrefabMagic = "SBPF1\n";
// The compact form of a prefab text, or the text's JSON syntax error.
Result<std::string> compactPrefab(std::string_view text, const std::string& source);
Result<std::unique_ptr<GameObject>> readPrefabJson(const Json& json, const std::string& source);

// The JSON of a tree (template or live object); references leaving it are written null.
Json writePrefab(const GameObject& root);
std::string writePrefabText(const GameObject& root);  // 2-space indented, final newline

// The root name of a prefab text without building it (the catalogue key), or an error.
Result<std::string> prefabName(std::string_view text, const std::string& source);

}  // namespace sb
