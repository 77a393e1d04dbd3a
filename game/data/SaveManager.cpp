#include "game/data/SaveManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "game/data/Nrbf.h"

namespace game {

namespace {

using nrbf::BinaryType;
using nrbf::Member;
using nrbf::Node;
using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::Value;

// The record types as a reader of the format sees them: nested records are
// "Outer+Inner", lists are the generic list class over the element type.
constexpr std::string_view kLibrary = "Sunbun, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kInt32Type = "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr std::string_view kPlayerData = "PlayerData";
constexpr std::string_view kKarakterUnlock = "PlayerData+KarakterUnlock";
constexpr std::string_view kPowerupUnlock = "PlayerData+PowerupUnlock";
constexpr std::string_view kToolsUnlock = "PlayerData+ToolsUnlock";
constexpr std::string_view kCollectionsData = "PlayerData+CollectionsData";
constexpr std::string_view kAchivement = "PlayerData+Achivement";

std::string listTypeName(std::string_view elementType, bool userClass) {
    std::string name(kListPrefix);
    name += elementType;
    if (userClass) {
        name += ", ";
        name += kLibrary;
    }
    name += "]]";
    return name;
}

// ---- record -> nodes -----------------------------------------------------------

Member primitiveMember(const char* name, PrimitiveType type, nrbf::Primitive value) {
    Member m;
    m.name = name;
    m.type = BinaryType::Primitive;
    m.primitive = type;
    m.value = value;
    return m;
}

Member objectMember(const char* name, BinaryType type, std::string typeName, std::unique_ptr<Node> object) {
    Member m;
    m.name = name;
    m.type = type;
    m.typeName = std::move(typeName);
    m.object = std::move(object);
    return m;
}

std::unique_ptr<Node> int32Array(const std::vector<std::int32_t>& values) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::PrimitiveArray;
    node->primitive = PrimitiveType::Int32;
    node->elements.assign(values.begin(), values.end());
    return node;
}

Member int32ArrayMember(const char* name, const std::vector<std::int32_t>& values) {
    Member m = objectMember(name, BinaryType::PrimitiveArray, "", int32Array(values));
    m.primitive = PrimitiveType::Int32;
    return m;
}

// A list object: the items array (its capacity equals the count), the count, and a
// modification counter that readers ignore.
std::unique_ptr<Node> listNode(std::string typeName, Member items, std::int32_t size) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::SystemClass;
    node->typeName = std::move(typeName);
    node->members.push_back(std::move(items));
    node->members.push_back(primitiveMember("_size", PrimitiveType::Int32, size));
    node->members.push_back(primitiveMember("_version", PrimitiveType::Int32, 0));
    return node;
}

Member int32ListMember(const char* name, const std::vector<std::int32_t>* values) {
    std::string type = listTypeName(kInt32Type, false);
    std::unique_ptr<Node> list;
    if (values) list = listNode(type, int32ArrayMember("_items", *values), static_cast<std::int32_t>(values->size()));
    return objectMember(name, BinaryType::SystemClass, type, std::move(list));
}

template <class E, class ToNode>
Member classListMember(const char* name, std::string_view elementType, const std::vector<E>* values, ToNode toNode) {
    std::string type = listTypeName(elementType, true);
    std::unique_ptr<Node> list;
    if (values) {
        auto array = std::make_unique<Node>();
        array->kind = Node::Kind::ClassArray;
        array->typeName = elementType;
        for (const E& v : *values) array->items.push_back(toNode(v));
        Member items = objectMember("_items", BinaryType::Class, std::string(elementType) + "[]", std::move(array));
        list = listNode(type, std::move(items), static_cast<std::int32_t>(values->size()));
    }
    return objectMember(name, BinaryType::SystemClass, type, std::move(list));
}

std::unique_ptr<Node> classNode(std::string_view typeName) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Class;
    node->typeName = typeName;
    return node;
}

std::unique_ptr<Node> karakterNode(const PlayerData::KarakterUnlock& k) {
    auto n = classNode(kKarakterUnlock);
    n->members.push_back(primitiveMember("Level", PrimitiveType::Int32, k.Level));
    n->members.push_back(primitiveMember("Type", PrimitiveType::Int32, k.Type));
    n->members.push_back(primitiveMember("TotalScanned", PrimitiveType::Int32, k.TotalScanned));
    n->members.push_back(primitiveMember("HealthPoint", PrimitiveType::Single, k.HealthPoint));
    return n;
}

std::unique_ptr<Node> powerupNode(const PlayerData::PowerupUnlock& p) {
    auto n = classNode(kPowerupUnlock);
    n->members.push_back(primitiveMember("TypePower", PrimitiveType::Int32, p.TypePower));
    n->members.push_back(primitiveMember("Unlocked", PrimitiveType::Boolean, p.Unlocked));
    return n;
}

std::unique_ptr<Node> toolsNode(const PlayerData::ToolsUnlock& t) {
    auto n = classNode(kToolsUnlock);
    n->members.push_back(primitiveMember("TypeTool", PrimitiveType::Int32, t.TypeTool));
    n->members.push_back(primitiveMember("Unlocked", PrimitiveType::Boolean, t.Unlocked));
    n->members.push_back(primitiveMember("AddedItem", PrimitiveType::Int32, t.AddedItem));
    return n;
}

std::unique_ptr<Node> collectionsNode(const PlayerData::CollectionsData& c) {
    auto n = classNode(kCollectionsData);
    n->members.push_back(int32ListMember("Character", &c.Character));
    n->members.push_back(int32ListMember("Powerup", &c.Powerup));
    n->members.push_back(int32ListMember("Tools", &c.Tools));
    return n;
}

std::unique_ptr<Node> achivementNode(const PlayerData::Achivement& a) {
    auto n = classNode(kAchivement);
    n->members.push_back(int32ArrayMember("collectedSunbun", a.collectedSunbun));
    n->members.push_back(int32ArrayMember("arenaPlayed", a.arenaPlayed));
    n->members.push_back(int32ArrayMember("gadgetUsed", a.gadgetUsed));
    n->members.push_back(int32ArrayMember("playerUsed", a.playerUsed));
    const std::pair<const char*, std::int32_t> counters[] = {
        {"s_characterCard", a.s_characterCard},       {"s_toolsCard", a.s_toolsCard},
        {"s_sideCharactedCard", a.s_sideCharactedCard}, {"totalDistancePre", a.totalDistancePre},
        {"totalDistanceFuture", a.totalDistanceFuture}, {"totalDistanceNow", a.totalDistanceNow},
        {"totalSunPre", a.totalSunPre},               {"totalSunFuture", a.totalSunFuture},
        {"totalSunNow", a.totalSunNow},               {"highestScorePre", a.highestScorePre},
        {"highestScoreFuture", a.highestScoreFuture}, {"highestScoreNow", a.highestScoreNow},
    };
    for (const auto& [name, value] : counters) n->members.push_back(primitiveMember(name, PrimitiveType::Int32, value));
    return n;
}

std::unique_ptr<Node> playerDataNode(const PlayerData& d) {
    auto n = classNode(kPlayerData);
    n->members.push_back(classListMember("UserCharacter", kKarakterUnlock, d.UserCharacter.get(), karakterNode));
    n->members.push_back(classListMember("UserPowerups", kPowerupUnlock, d.UserPowerups.get(), powerupNode));
    n->members.push_back(classListMember("UserTools", kToolsUnlock, d.UserTools.get(), toolsNode));
    n->members.push_back(objectMember("Collections", BinaryType::Class, std::string(kCollectionsData),
                                      d.Collections ? collectionsNode(*d.Collections) : nullptr));
    n->members.push_back(int32ListMember("AreaUnlock", d.AreaUnlock.get()));
    n->members.push_back(objectMember("AchivementUser", BinaryType::Class, std::string(kAchivement),
                                      d.AchivementUser ? achivementNode(*d.AchivementUser) : nullptr));
    return n;
}

// ---- graph -> record -----------------------------------------------------------

// Reads the expected object graph back; any member that is missing or of the wrong
// kind makes the whole file damaged. Nesting follows the record types, so a
// reference cycle in a hostile file cannot send it round in circles.
class GraphReader {
public:
    explicit GraphReader(const nrbf::Graph& graph) : m_graph(graph) {}
    std::string error;

    bool int32(const Object& o, const char* name, std::int32_t& out) {
        const Value* v = member(o, name);
        if (!v) return false;
        return int32Value(*v, out, o.typeName + "." + name);
    }
    bool boolean(const Object& o, const char* name, bool& out) {
        const Value* v = member(o, name);
        if (!v) return false;
        if (auto b = std::get_if<bool>(v)) {
            out = *b;
            return true;
        }
        return fail(o.typeName + "." + name + " is not a Boolean");
    }
    bool single(const Object& o, const char* name, float& out) {
        const Value* v = member(o, name);
        if (!v) return false;
        if (auto d = std::get_if<double>(v)) {
            out = static_cast<float>(*d);
            return true;
        }
        return fail(o.typeName + "." + name + " is not a number");
    }

    // The object a member refers to: nullptr for a null member, else an object of
    // the given kind whose type name is `typeName` (or starts with it, for lists).
    bool object(const Object& o, const char* name, Object::Kind kind, std::string_view typeName, bool prefix,
                const Object*& out) {
        const Value* v = member(o, name);
        if (!v) return false;
        return objectValue(*v, kind, typeName, prefix, out, o.typeName + "." + name);
    }

    bool int32Array(const Object& o, const char* name, std::vector<std::int32_t>& out) {
        const Object* array;
        if (!object(o, name, Object::Kind::Array, "", false, array)) return false;
        if (!array) return true;  // null keeps the default
        return int32Elements(*array, array->values.size(), out, o.typeName + "." + name);
    }

    bool int32List(const Object& o, const char* name, std::vector<std::int32_t>& out) {
        const Object* list;
        size_t size;
        const Object* items;
        if (!listParts(o, name, list, size, items)) return false;
        if (!list) return true;
        out.clear();
        return size == 0 || int32Elements(*items, size, out, o.typeName + "." + name);
    }

    template <class E, class FromObject>
    bool classList(const Object& o, const char* name, std::string_view elementType, std::vector<E>& out,
                   FromObject fromObject) {
        const Object* list;
        size_t size;
        const Object* items;
        if (!listParts(o, name, list, size, items)) return false;
        if (!list) return true;
        std::vector<E> result;
        for (size_t i = 0; i < size; ++i) {
            const Object* element;
            std::string where = o.typeName + "." + name + "[" + std::to_string(i) + "]";
            if (!objectValue(items->values[i], Object::Kind::Class, elementType, false, element, where)) return false;
            if (!element) return fail(where + " is null");
            E e{};
            if (!fromObject(*this, *element, e)) return false;
            result.push_back(e);
        }
        out = std::move(result);
        return true;
    }

private:
    bool fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }
    const Value* member(const Object& o, const char* name) {
        const Value* v = o.member(name);
        if (!v) fail(o.typeName + " has no member " + name);
        return v;
    }
    bool int32Value(const Value& v, std::int32_t& out, const std::string& where) {
        if (auto i = std::get_if<std::int64_t>(&v)) {
            if (*i >= std::numeric_limits<std::int32_t>::min() && *i <= std::numeric_limits<std::int32_t>::max()) {
                out = static_cast<std::int32_t>(*i);
                return true;
            }
        }
        return fail(where + " is not an Int32");
    }
    bool int32Elements(const Object& array, size_t count, std::vector<std::int32_t>& out, const std::string& where) {
        out.assign(count, 0);
        for (size_t i = 0; i < count; ++i)
            if (!int32Value(array.values[i], out[i], where + "[" + std::to_string(i) + "]")) return false;
        return true;
    }
    bool objectValue(const Value& v, Object::Kind kind, std::string_view typeName, bool prefix, const Object*& out,
                     const std::string& where) {
        out = nullptr;
        if (std::holds_alternative<nrbf::Null>(v)) return true;
        const auto* ref = std::get_if<nrbf::Ref>(&v);
        if (!ref) return fail(where + " is not an object");
        const Object* target = m_graph.find(ref->id);
        if (!target || target->kind != kind) return fail(where + " refers to an object of the wrong kind");
        if (kind == Object::Kind::Class) {
            bool match = prefix ? target->typeName.starts_with(typeName) : target->typeName == typeName;
            if (!match) return fail(where + " is a " + target->typeName + ", not a " + std::string(typeName));
        }
        out = target;
        return true;
    }
    // A list member: its object (nullptr when null), its count and its items array.
    bool listParts(const Object& o, const char* name, const Object*& list, size_t& size, const Object*& items) {
        if (!object(o, name, Object::Kind::Class, kListPrefix, true, list)) return false;
        if (!list) return true;
        std::int32_t count;
        if (!int32(*list, "_size", count)) return false;
        if (!object(*list, "_items", Object::Kind::Array, "", false, items)) return false;
        const size_t capacity = items ? items->values.size() : 0;
        if (count < 0 || static_cast<size_t>(count) > capacity)
            return fail(o.typeName + "." + name + " counts " + std::to_string(count) + " items in room for " +
                        std::to_string(capacity));
        size = static_cast<size_t>(count);
        return true;
    }

    const nrbf::Graph& m_graph;
};

bool readKarakter(GraphReader& r, const Object& o, PlayerData::KarakterUnlock& k) {
    return r.int32(o, "Level", k.Level) && r.int32(o, "Type", k.Type) && r.int32(o, "TotalScanned", k.TotalScanned) &&
           r.single(o, "HealthPoint", k.HealthPoint);
}
bool readPowerup(GraphReader& r, const Object& o, PlayerData::PowerupUnlock& p) {
    return r.int32(o, "TypePower", p.TypePower) && r.boolean(o, "Unlocked", p.Unlocked);
}
bool readTools(GraphReader& r, const Object& o, PlayerData::ToolsUnlock& t) {
    return r.int32(o, "TypeTool", t.TypeTool) && r.boolean(o, "Unlocked", t.Unlocked) &&
           r.int32(o, "AddedItem", t.AddedItem);
}
bool readCollections(GraphReader& r, const Object& o, PlayerData::CollectionsData& c) {
    return r.int32List(o, "Character", c.Character) && r.int32List(o, "Powerup", c.Powerup) &&
           r.int32List(o, "Tools", c.Tools);
}
bool readAchivement(GraphReader& r, const Object& o, PlayerData::Achivement& a) {
    bool ok = r.int32Array(o, "collectedSunbun", a.collectedSunbun) && r.int32Array(o, "arenaPlayed", a.arenaPlayed) &&
              r.int32Array(o, "gadgetUsed", a.gadgetUsed) && r.int32Array(o, "playerUsed", a.playerUsed);
    const std::pair<const char*, std::int32_t*> counters[] = {
        {"s_characterCard", &a.s_characterCard},       {"s_toolsCard", &a.s_toolsCard},
        {"s_sideCharactedCard", &a.s_sideCharactedCard}, {"totalDistancePre", &a.totalDistancePre},
        {"totalDistanceFuture", &a.totalDistanceFuture}, {"totalDistanceNow", &a.totalDistanceNow},
        {"totalSunPre", &a.totalSunPre},               {"totalSunFuture", &a.totalSunFuture},
        {"totalSunNow", &a.totalSunNow},               {"highestScorePre", &a.highestScorePre},
        {"highestScoreFuture", &a.highestScoreFuture}, {"highestScoreNow", &a.highestScoreNow},
    };
    for (const auto& [name, field] : counters) ok = ok && r.int32(o, name, *field);
    return ok;
}

bool readPlayerData(GraphReader& r, const Object& o, PlayerData& d) {
    const Object* collections;
    const Object* achivement;
    bool ok = r.classList(o, "UserCharacter", kKarakterUnlock, *d.UserCharacter, readKarakter) &&
              r.classList(o, "UserPowerups", kPowerupUnlock, *d.UserPowerups, readPowerup) &&
              r.classList(o, "UserTools", kToolsUnlock, *d.UserTools, readTools) &&
              r.object(o, "Collections", Object::Kind::Class, kCollectionsData, false, collections) &&
              (!collections || readCollections(r, *collections, *d.Collections)) &&
              r.int32List(o, "AreaUnlock", *d.AreaUnlock) &&
              r.object(o, "AchivementUser", Object::Kind::Class, kAchivement, false, achivement);
    if (!ok) return false;
    if (!achivement) {
        d.AchivementUser = nullptr;  // as written: the file carries no lifetime records
        return true;
    }
    return readAchivement(r, *achivement, *d.AchivementUser);
}

sb::Error fileError(const std::string& path, const std::string& what, const std::string& fix) {
    return sb::Error{"save file " + path + ": " + what + "; " + fix};
}

}  // namespace

SaveManager::SaveManager(std::string persistentDataPath) : m_path(std::move(persistentDataPath) + "/dat.ys") {}

std::string SaveManager::serialize(const PlayerData& record) {
    return nrbf::write(*playerDataNode(record), kLibrary);
}

sb::Result<std::optional<PlayerData>> SaveManager::deserialize(std::string_view bytes) {
    auto graph = nrbf::read(bytes);
    if (!graph) return graph.error();
    const Object* root = graph->root();
    if (root->kind != Object::Kind::Class || root->typeName != kPlayerData) return std::optional<PlayerData>{};
    PlayerData data;
    GraphReader reader(*graph);
    if (!readPlayerData(reader, *root, data)) return sb::Error{reader.error};
    return std::optional<PlayerData>(std::move(data));
}

sb::Async<void> SaveManager::SaveData(const PlayerData& playerData) {
    const std::string bytes = serialize(PlayerData::shareListsOf(playerData));
    const std::string temp = m_path + ".tmp";
    const std::string retry = "check that the persistent data folder exists and can be written";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return sb::Async<void>::ready(fileError(temp, std::strerror(errno), retry));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return sb::Async<void>::ready(fileError(temp, "writing failed", retry));
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, m_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return sb::Async<void>::ready(fileError(m_path, ec.message(), retry));
    }
    return sb::Async<void>::ready(sb::Result<void>{});
}

sb::Async<std::optional<PlayerData>> SaveManager::LoadData() {
    using Task = sb::Async<std::optional<PlayerData>>;
    std::error_code ec;
    const bool exists = std::filesystem::exists(m_path, ec);
    if (ec) return Task::ready(fileError(m_path, ec.message(), "check the persistent data folder"));
    if (!exists) {
        sb::Log::error("Save File not Found. Create new Default Data");
        PlayerData fresh(0);
        sb::Async<void> saved = SaveData(fresh);
        if (!saved.result()) return Task::ready(saved.result().error());
        return Task::ready(std::optional<PlayerData>(std::move(fresh)));
    }

    const std::string remove = "delete it to start again from the default progress";
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return Task::ready(fileError(m_path, std::strerror(errno), "check that it can be read"));
    std::string bytes;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxFileSize) return Task::ready(fileError(m_path, "too large for a save", remove));
    }
    if (in.bad()) return Task::ready(fileError(m_path, "reading failed", "check that it can be read"));

    auto record = deserialize(bytes);
    if (!record) return Task::ready(fileError(m_path, "damaged (" + record.error().message + ")", remove));
    return Task::ready(std::move(record).value());
}

}  // namespace game
