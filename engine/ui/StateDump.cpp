/*
 * Writes a world's object trees as indented text by walking each scene's roots depth first. For
 * each component, dumpObject prefers the text the component supplies itself and falls back to its
 * registered fields. All functions append to one string, so the output order is the order of the
 * walk.
 */
#include "engine/ui/StateDump.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/DumpText.h"

namespace sb {

std::string dumpQuoted(const std::string& text) {
    // Invalid UTF-8 is replaced instead of throwing, so odd text cannot abort a dump.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpNumber(double value, int decimals) {
    if (!std::isfinite(value)) return value != value ? "nan" : value > 0 ? "inf" : "-inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // Zeros are stripped only after a decimal point, since with 0 decimals "100" must stay whole.
    // With 3 decimals 0.5 goes from "0.500" to "0.5", and -0.0001 from "-0.000" to "-0", which the
    // last step turns into "0".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

namespace {

constexpr size_t kMaxText = 80;  // longer plain string fields are cut in the dump

void appendFields(const Component& c, std::string& out) {
    FieldWriter writer;
    writer.absolutePaths = true;
    for (const FieldInfo& f : c.typeInfo().fields) {
        const Json j = f.toJson(c, writer);
        std::string value;
        if (j.is_boolean()) value = j.get<bool>() ? "true" : "false";
        else if (j.is_number_integer()) value = j.dump();
        else if (j.is_number()) value = dumpNumber(j.get<double>());
        else if (j.is_string()) {
            std::string s = j.get<std::string>();
            // The limit counts bytes, so the cut can split a UTF-8 character; dumpQuoted replaces
            // the broken piece.
            if (s.size() > kMaxText) s = s.substr(0, kMaxText) + "...";
            value = dumpQuoted(s);
        } else continue;  // lists, vectors and references would drown the picture
        out += ' ';
        out += f.name;
        out += '=';
        out += value;
    }
}

}  // namespace

void dumpObject(const GameObject& object, std::string& out, int indent) {
    out.append(size_t(indent) * 2, ' ');
    out += object.name();
    if (!object.activeSelf()) out += " (inactive)";
    for (size_t i = 0; i < object.componentCount(); ++i) {
        const Component* c = object.componentAt(i);
        out += " [";
        out += c->typeInfo().name;
        if (!c->enabled()) out += " (disabled)";
        // DumpText is not a base of Component, so this casts across to it at run time. An empty
        // text leaves just the type name in the brackets.
        if (const auto* d = dynamic_cast<const DumpText*>(c)) {
            std::string text;
            d->appendDumpText(text);
            if (!text.empty()) out += ' ' + text;
        } else {
            appendFields(*c, out);
        }
        out += ']';
    }
    out += '\n';
    for (size_t i = 0; i < object.childCount(); ++i) dumpObject(*object.child(i), out, indent + 1);
}

std::string dumpScene(const World& world) {
    std::string out;
    const Scene& scene = world.activeScene();
    out += "scene " + dumpQuoted(scene.name()) + " (" + std::to_string(scene.buildIndex()) + ")\n";
    for (size_t i = 0; i < scene.rootCount(); ++i) dumpObject(*scene.root(i), out, 0);
    // The last scene in the list holds the kept objects; it is skipped when it is the active
    // scene, already printed above, or has no roots.
    const Scene* kept = world.scenes().back();
    if (kept != &scene && kept->rootCount() > 0) {
        out += "kept across scene loads\n";
        for (size_t i = 0; i < kept->rootCount(); ++i) dumpObject(*kept->root(i), out, 0);
    }
    return out;
}

}  // namespace sb
