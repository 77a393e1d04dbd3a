#pragma once
// Shared by the content tests: component types with every field kind, a text asset
// kind, throw-away folders, a small authored content folder and a hostile pack.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "engine/content/AssetRef.h"
#include "engine/content/Pack.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb::test {

enum class Mood { Calm = 0, Happy = 3 };

struct TextAsset {
    std::string text;
};

class TestMover : public Component {
    SB_COMPONENT(TestMover)
public:
    static void describe(TypeBuilder<TestMover>& t) {
        t.field("speed", &TestMover::speed)
            .field("jumps", &TestMover::jumps)
            .field("flying", &TestMover::flying)
            .field("label", &TestMover::label)
            .field("offset", &TestMover::offset)
            .field("tint", &TestMover::tint)
            .field("mood", &TestMover::mood)
            .field("lanes", &TestMover::lanes)
            .field("target", &TestMover::target)
            .field("peer", &TestMover::peer)
            .field("greeting", &TestMover::greeting);
    }
    float speed = 1;
    int jumps = 0;
    bool flying = false;
    std::string label;
    glm::vec3 offset{0};
    glm::vec4 tint{1};
    Mood mood = Mood::Calm;
    std::vector<float> lanes;
    Ref<GameObject> target;
    Ref<TestMover> peer;
    AssetRef<TextAsset> greeting;
};

class TestMarker : public Component {
    SB_COMPONENT(TestMarker)
public:
    static void describe(TypeBuilder<TestMarker>& t) { t.field("id", &TestMarker::id); }
    int id = 0;
};

// A folder removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("sb-content-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "-" +
                  std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string simplePrefab(const std::string& name, int id = 0) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "TestMarker", "fields": {"id": )" + std::to_string(id) +
           R"(}}], "children": [{"name": "Body", "transform": {"position": [0, 1, 0]}}]})";
}

// A pack of one small file whose tar header then claims `claimed` bytes for it
// (base-256 size field, checksum mended), as a hostile server could craft and list
// under the matching hash.
inline std::string packClaiming(uint64_t claimed) {
    std::string bytes = writePack({{"a.prefab", "{}"}}).value();
    bytes[124] = static_cast<char>(0x80);
    for (int i = 0; i < 11; ++i) bytes[135 - i] = static_cast<char>(i < 8 ? (claimed >> (8 * i)) & 0xFF : 0);
    std::fill(bytes.begin() + 148, bytes.begin() + 156, ' ');
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(bytes[i]);
    std::snprintf(bytes.data() + 148, 8, "%06o", sum);
    bytes[155] = ' ';
    return bytes;
}

}  // namespace sb::test
