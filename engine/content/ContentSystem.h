#pragma once
// The content system: the catalogue, downloads into the cache, loading of prefab
// assets from packs and tracked instances of them. A Subsystem owned by the World
// (found with world.subsystem<sb::ContentSystem>()); the hub and the loading screen
// drive it, PlatformSpawn-style spawners use its asset references.
//
// Contracts:
// - every operation is called on the main thread and completes there: at once (an
//   already completed Async) or in a later pump() (frame step 4). Pack reading,
//   hashing and writing run on the system's own worker thread.
// - holds: each valid AssetHandle and each tracked instance holds its asset; the
//   asset (its template tree) and, with its last asset, the pack's bytes are freed
//   when the last hold goes. Releasing an instance destroys it (at the end of the
//   frame); an instance destroyed any other way drops its hold in the next pump().
// - failures are returned, never thrown: a missing catalogue, an unknown key, a pack
//   that is not downloaded, a failed or damaged download, a bad prefab. Errors name
//   the pack, key or file and say what to do.
// - operations still pending when the system is destroyed never complete.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/Catalogue.h"
#include "engine/content/ContentCache.h"
#include "engine/core/Async.h"
#include "engine/core/GameObject.h"
#include "engine/core/Subsystem.h"

namespace sb {

class World;
class WebClient;

struct ContentSettings {
    std::string serverUrl;              // the content folder's address: catalogue.json and packs below it
    std::filesystem::path cacheFolder;  // under the persistent data folder (Paths::persistentFile("content"))
    // A pack download fails when no byte arrived for this long; a slow one goes on
    // for as long as it takes. What arrived is kept (in the cache, so also across a
    // restart), and the next download of the pack asks only for the rest.
    double stallSeconds = 15.0;
};

// A download of what a label needs. Cheap copies share one operation.
class DownloadOperation {
public:
    bool valid() const { return m_state != nullptr; }  // false once released
    bool done() const;                                 // finished, with or without failure
    bool failed() const;
    const std::string& error() const;  // empty unless failed
    float percentComplete() const;     // 0..1, by bytes arrived (a resumed pack counts what it kept)
    int64_t downloadedBytes() const;
    int64_t totalBytes() const;
    Async<bool> completion() const;  // true when done; the error when failed

private:
    friend class ContentSystem;
    struct State;
    std::shared_ptr<State> m_state;
};

// A load of one asset; holds the asset until released. Cheap copies share one hold.
class AssetHandle {
public:
    bool valid() const;  // made by a load and not yet released
    bool done() const;
    bool succeeded() const;
    float percentComplete() const { return done() ? 1.0f : 0.0f; }
    const GameObject* asset() const;  // the loaded template tree; null unless succeeded
    std::string error() const;        // empty unless failed
    const ContentLocation& location() const;
    // Runs fn when the load completes (at once if it has).
    void then(std::function<void(const Result<const GameObject*>&)> fn) const;

private:
    friend class ContentSystem;
    struct State;
    std::shared_ptr<State> m_state;
};

class ContentSystem final : public Subsystem, private AssetResolver {
public:
    ContentSystem(World& world, WebClient& web, ContentSettings settings);
    ~ContentSystem() override;
    ContentSystem(const ContentSystem&) = delete;
    ContentSystem& operator=(const ContentSystem&) = delete;

    // --- the content step, in the order the loader calls them ---
    // Creates the cache folder and clears interrupted downloads.
    Async<bool> waitForCacheReady();
    // Adopts the catalogue kept in the cache, if any (so a device offline still loads).
    Async<bool> initialize();
    // Fetches the server's catalogue; the ids of catalogues that changed (empty when
    // the adopted one is current). An unreachable server is an error.
    Async<std::vector<std::string>> checkForCatalogueUpdates();
    // Adopts the catalogues fetched by the last check and keeps them in the cache.
    Async<bool> updateCatalogues(const std::vector<std::string>& ids);
    // Bytes of the label's packs that are not in the cache, or are there but damaged:
    // each cached pack's hash is checked once a session (on the worker), and a damaged
    // one is removed, logged and counted, so the download that follows replaces it.
    // What an earlier session's broken-off downloads kept is picked up here too.
    Async<int64_t> downloadSize(std::string_view label);
    // Downloads the label's missing packs into the cache, resuming a pack whose
    // earlier download broke off (an HTTP range request; a server that answers with
    // the whole file is fine too).
    DownloadOperation downloadDependencies(std::string_view label);
    void release(DownloadOperation& operation) { operation.m_state.reset(); }
    // Locations of the label's assets, in catalogue order.
    Async<std::vector<ContentLocation>> loadLocations(std::string_view label);

    // --- assets and instances ---
    AssetHandle loadAsset(const ContentLocation& location);
    AssetHandle loadAsset(const AssetReference& reference);  // by key; fails for an invalid key
    void release(AssetHandle& handle);
    // A copy of the asset under `parent` (at its own local pose) or at the scene root,
    // tracked so that releaseInstance() destroys it and drops its hold.
    Async<GameObject*> instantiate(const ContentLocation& location, GameObject* parent = nullptr);
    Async<GameObject*> instantiate(const AssetReference& reference, const glm::vec3& position, const glm::quat& rotation,
                                   GameObject* parent = nullptr);
    // Destroys a tracked instance and drops its hold; false (and nothing done) for
    // objects this system did not make.
    bool releaseInstance(GameObject* instance);

    // --- the catalogue ---
    const Catalogue* catalogue() const { return m_catalogue ? &*m_catalogue : nullptr; }
    bool isValidKey(std::string_view key) const { return locate(key).has_value(); }
    std::optional<ContentLocation> locate(std::string_view key) const;  // the first asset of the key

    // --- asset kinds referenced from prefabs (AssetRef<T>) ---
    template <class T>
    using Decoder = std::function<Result<std::shared_ptr<const T>>(std::string_view bytes, const std::string& source)>;
    template <class T>
    void registerAssetKind(Decoder<T> decode) {
        m_kinds[typeid(T)] = [decode = std::move(decode)](std::string_view bytes, const std::string& source)
            -> Result<std::shared_ptr<const void>> {
            auto r = decode(bytes, source);
            if (!r) return r.error();
            return std::shared_ptr<const void>(std::move(r.value()));
        };
    }

    // --- what is held, for tests and the state dump ---
    size_t loadedAssetCount() const;  // assets with a template in memory
    size_t loadedPackCount() const;   // packs whose bytes are in memory
    size_t trackedInstanceCount() const { return m_instances.size(); }

    void pump() override;

private:
    struct LoadedAsset;
    struct LoadedPack;
    struct Worker;
    using AssetKey = std::string;  // pack + '\n' + path

    Result<std::shared_ptr<const void>> resolve(std::type_index kind, const std::string& key) override;

    // Adds a hold on the asset and starts loading it if needed.
    Async<const GameObject*> hold(const ContentLocation& location);
    void dropHold(const AssetKey& key);
    void requestPack(const std::string& packName);
    void packArrived(const std::string& packName, Result<std::map<std::string, std::string>> files);
    void buildAsset(const AssetKey& key);
    void finishAsset(const AssetKey& key, Result<const GameObject*> result);
    Async<GameObject*> instantiateImpl(const ContentLocation& location, GameObject* parent,
                                       std::optional<std::pair<glm::vec3, glm::quat>> pose);
    void runOnWorker(std::function<void()> job);
    void downloadPack(const CataloguePack& pack, const std::shared_ptr<DownloadOperation::State>& operation);

    World& m_world;
    WebClient& m_web;
    ContentSettings m_settings;
    ContentCache m_cache;
    std::optional<Catalogue> m_catalogue;
    std::optional<std::pair<Catalogue, std::string>> m_fetched;  // last checked catalogue and its text
    std::map<AssetKey, std::unique_ptr<LoadedAsset>> m_assets;
    std::map<std::string, std::unique_ptr<LoadedPack>> m_packs;
    std::set<std::string> m_verified;              // sha256 of cached packs whose hash was checked this session
    std::set<std::string> m_partsLooked;           // sha256 of missing packs whose kept part was looked for
    std::map<std::string, std::string> m_partial;  // by sha256: the bytes of a broken-off download, to resume
    // By sha256: the operations waiting for a pack transfer in flight (one transfer per pack).
    std::map<std::string, std::vector<std::shared_ptr<DownloadOperation::State>>> m_downloads;
    struct Instance {
        Ref<GameObject> object;
        AssetKey asset;
    };
    std::vector<Instance> m_instances;
    std::map<std::type_index, std::function<Result<std::shared_ptr<const void>>(std::string_view, const std::string&)>> m_kinds;
    std::map<std::pair<std::type_index, std::string>, std::weak_ptr<const void>> m_decoded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // web callbacks check it
    MainThreadQueue m_completions;  // worker results, drained in pump()
    std::unique_ptr<Worker> m_worker;  // last: joined first
};

}  // namespace sb
