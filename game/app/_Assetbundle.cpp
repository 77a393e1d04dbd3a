#include "game/app/_Assetbundle.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"

namespace game {

namespace {
constexpr const char* kLanguageFiles[] = {"/Localization/LANG_ID.txt", "/Localization/LANG_EN.txt",
                                          "/Localization/LANG_MALAY.txt"};

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

void _Assetbundle::awake() {
    if (Instance && Instance.get() != this) {
        // Single-instance rule: the first hub and its data stay; this one goes.
        m_duplicate = true;
        world().destroy(this);
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(&gameObject());
    debugMode = false;
    loginDataUser = ApiRespons::LoginParameters{};
}

void _Assetbundle::onEnable() {
    if (m_duplicate) return;
    m_sceneListener = world().addSceneLoadedListener([this](sb::Scene& s) { onSceneLoaded(s); });
}

void _Assetbundle::onDisable() {
    if (m_sceneListener) world().removeSceneLoadedListener(m_sceneListener);
    m_sceneListener = 0;
}

void _Assetbundle::onDestroy() {
    if (m_sceneListener) world().removeSceneLoadedListener(m_sceneListener);
    m_sceneListener = 0;
}

void _Assetbundle::onSceneLoaded(const sb::Scene& scene) {
    if (scene.name() == "MainGameScene") return;
    for (const auto& reset : s_runSceneResets) reset();
}

void _Assetbundle::AddRunSceneReset(std::function<void()> reset) { s_runSceneResets.push_back(std::move(reset)); }

sb::ContentSystem* _Assetbundle::content() const { return world().subsystem<sb::ContentSystem>(); }

sb::Async<sb::GameObject*> _Assetbundle::Instantiate(const std::string& key) {
    sb::Log::info("KEY = " + key);
    auto it = spawnAble.find(key);
    if (it == spawnAble.end()) return sb::Async<sb::GameObject*>::ready(sb::Error{"key not found: " + key});
    sb::ContentSystem* system = content();
    if (!system) return sb::Async<sb::GameObject*>::ready(sb::Error{"no content system to create " + key});
    return system->instantiate(it->second, nullptr);
}

sb::Async<sb::GameObject*> _Assetbundle::Instantiate(const std::string& key, sb::Transform& parent) {
    auto it = spawnAble.find(key);
    if (it == spawnAble.end()) return sb::Async<sb::GameObject*>::ready(sb::Error{"key not found: " + key});
    sb::ContentSystem* system = content();
    if (!system) return sb::Async<sb::GameObject*>::ready(sb::Error{"no content system to create " + key});
    return system->instantiate(it->second, &parent.gameObject());
}

void _Assetbundle::RemoveObject(sb::GameObject* obj) {
    if (obj && obj->world())
        if (auto* system = obj->world()->subsystem<sb::ContentSystem>()) system->releaseInstance(obj);
    sb::Log::info("RELEASE");
}

std::string _Assetbundle::languageFile(int bahasa) const {
    if (bahasa < 0 || bahasa > 2) return {};
    return dataFolder + kLanguageFiles[bahasa];
}

std::optional<DatabaseDetailInformation> _Assetbundle::GetDatabase(int bahasa) const {
    const std::string file = languageFile(bahasa);
    if (file.empty()) return std::nullopt;
    auto text = readText(file);
    if (!text) return std::nullopt;
    auto db = fromJson<DatabaseDetailInformation>(*text, file);
    if (!db) return std::nullopt;
    return std::move(db.value());
}

sb::Routine _Assetbundle::StartGetDatabase(int bahasa) {
    // The data folder is a plain folder on the desktop, so this is a file read; the
    // routine waits a frame like the request it stands for, then stores the texts.
    const std::string file = languageFile(bahasa);
    std::optional<std::string> text = file.empty() ? std::nullopt : readText(file);
    co_await sb::nextFrame();
    if (!text) {
        sb::Log::error("language texts not loaded: cannot read \"" + file + "\" (number " + std::to_string(bahasa) +
                       "); the texts shown stay as they were");
        co_return;
    }
    auto db = fromJson<DatabaseDetailInformation>(*text, file);
    if (!db) {
        sb::Log::error("language texts not loaded: " + db.error().message + "; the texts shown stay as they were");
        co_return;
    }
    ListDatabase = std::move(db.value());
}

void _Assetbundle::testingsaveData() {
    auto record = fromJson<PlayerData>(saveDefault, "saveDefault");
    if (!record) {
        sb::Log::error("the hub's default save is not a progress record (" + record.error().message +
                       "); the progress record is kept");
        return;
    }
    playerData = std::move(record.value());
    sb::Log::info("yangpenting bisa");
}

bool _Assetbundle::RequireHub(sb::World& world, bool logMissing) {
    if (Instance) return true;
    if (logMissing) sb::Log::error("ERROR NO ASSETBUNDLE DATA NEED TO RELOAD SCENE PRELOAD");
    if (world.hasSettings()) world.settings().setString(SettingsKeys::PreloadScene, world.activeScene().name());
    (void)world.loadScene(0);
    return false;
}

}  // namespace game
