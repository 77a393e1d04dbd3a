/*
 * Fetches the catalogue and packs from a server, keeps them in the cache, and turns packed prefabs
 * into shared templates and instances in the world. The calls build on each other:
 * waitForCacheReady, initialize, checkForCatalogueUpdates, updateCatalogues, then downloads and
 * loads, which need an adopted catalogue. Hashing and unpacking mostly run on one worker thread,
 * whose results take effect only when pump() drains m_completions. The maps have no locks, so they
 * must be used from the thread that calls pump(). Lifetimes are counted: holds keep an asset, and
 * assets keep their pack's files in memory.
 */
#include "engine/content/ContentSystem.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "engine/content/Pack.h"
#include "engine/content/Prefab.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"

namespace sb {

// --- operation states ---

struct DownloadOperation::State {
    // Sum of the listed sizes of the packs that were missing when the operation began. Packs
    // already cached do not count, so it may be 0.
    int64_t total = 0;
    // Starts with the bytes kept from earlier attempts, and drops again when the server sends a
    // file from its beginning.
    int64_t downloaded = 0;
    size_t pending = 0;  // packs still on their way
    bool done = false;
    bool failed = false;
    std::string error;
    AsyncSource<bool> source;

    // The first failure ends the operation; later ones change nothing.
    void fail(std::string why) {
        if (done) return;
        done = failed = true;
        // Copied, since why is moved into the result next; set before completing, so a callback
        // can already read it.
        error = why;
        source.complete(Error{std::move(why)});
    }
};

// An operation without state is neither done nor failed and shows no progress; completion() is
// where it reports an error.
bool DownloadOperation::done() const { return m_state && m_state->done; }
bool DownloadOperation::failed() const { return m_state && m_state->failed; }
const std::string& DownloadOperation::error() const {
    static const std::string none;
    return m_state ? m_state->error : none;
}
float DownloadOperation::percentComplete() const {
    if (!m_state) return 0;
    // Guards the division. When everything was cached the total is 0 and the operation is done,
    // which reads as 1.
    if (m_state->total <= 0) return m_state->done ? 1.0f : 0.0f;
    // A fraction, not a percentage: 50 of 200 bytes gives 0.25. The division is done in double
    // because float cannot hold large byte counts exactly.
    return static_cast<float>(static_cast<double>(m_state->downloaded) / static_cast<double>(m_state->total));
}
int64_t DownloadOperation::downloadedBytes() const { return m_state ? m_state->downloaded : 0; }
int64_t DownloadOperation::totalBytes() const { return m_state ? m_state->total : 0; }
Async<bool> DownloadOperation::completion() const {
    if (!m_state) return Async<bool>::ready(Error{"the download operation was released"});
    return m_state->source.async();
}

// Shared by the copies of a handle, so releasing through one copy makes the others invalid too,
// and the hold is given up once.
struct AssetHandle::State {
    ContentLocation location;
    Async<const GameObject*> async;
    bool released = false;
};

bool AssetHandle::valid() const { return m_state && !m_state->released; }
bool AssetHandle::done() const { return m_state && m_state->async.done(); }
bool AssetHandle::succeeded() const { return done() && m_state->async.result().ok(); }
// After a release this is null even though the stored result still has the pointer, because the
// template may be gone by then.
const GameObject* AssetHandle::asset() const { return succeeded() && valid() ? m_state->async.result().value() : nullptr; }
std::string AssetHandle::error() const { return done() && !succeeded() ? m_state->async.result().error().message : ""; }
const ContentLocation& AssetHandle::location() const {
    static const ContentLocation none;
    return m_state ? m_state->location : none;
}
void AssetHandle::then(std::function<void(const Result<const GameObject*>&)> fn) const {
    // A handle from a failed loadAsset does have state, so its callback receives the error; only a
    // handle that was never filled fails here.
    assert(m_state && "then() on an empty asset handle");
    m_state->async.then(std::move(fn));
}

// --- internal records ---

struct ContentSystem::LoadedAsset {
    ContentLocation location;
    // Count of handles and instances relying on the template. It may fall to 0 during the load;
    // finishAsset then frees the asset.
    int holds = 0;
    std::unique_ptr<GameObject> root;  // the template, once built
    std::optional<AsyncSource<const GameObject*>> source;  // while loading
    // Outlives source, so a hold taken after the load gets the same result as the first one.
    Async<const GameObject*> async;
};

// The unpacked files of one pack, shared by its assets. It goes away when users falls to 0 and no
// read is running.
struct ContentSystem::LoadedPack {
    int users = 0;  // assets loading or loaded from it
    bool loading = false;
    bool ready = false;
    std::map<std::string, std::string> files;
    std::vector<AssetKey> waiting;  // assets to build once the files are here
};

// One thread that takes jobs in the order they were queued, so a job writing a pack's part cannot
// be overtaken by a later one removing it. Destruction lets the running job end, drops those still
// queued and joins the thread.
struct ContentSystem::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    std::thread thread;

    Worker() {
        // Started in the constructor's body, when the mutex, the queue and the stop flag already
        // exist.
        thread = std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [this] { return stop || !jobs.empty(); });
                    if (stop) return;  // jobs not yet started are dropped
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                // Runs without the lock, so more jobs can be queued during a long hash or read.
                job();
            }
        });
    }
    ~Worker() {
        {
            // Setting stop under the lock keeps it from falling between the worker's test of the
            // condition and its going to sleep, where the wake-up would be lost.
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
};

namespace {
// Identifies an asset by its place and leaves out its key, since keys may repeat. Pack "ui" with
// path "a/b.prefab" gives "ui\na/b.prefab"; the line break keeps the two halves apart.
std::string keyOf(const ContentLocation& l) { return l.pack + '\n' + l.path; }
const char* kNoCatalogue = "no content catalogue yet: check for catalogue updates while the content server is reachable";
}  // namespace

ContentSystem::ContentSystem(World& world, WebClient& web, ContentSettings settings)
    : m_world(world), m_web(web), m_settings(std::move(settings)), m_cache(m_settings.cacheFolder),
      m_worker(std::make_unique<Worker>()) {
    while (!m_settings.serverUrl.empty() && m_settings.serverUrl.back() == '/') m_settings.serverUrl.pop_back();
}

// The order matters. Jobs capture a bare this, so the worker is joined first; clearing m_alive
// then stops web callbacks that arrive later from touching the object.
ContentSystem::~ContentSystem() {
    m_worker.reset();  // no job runs past this point
    *m_alive = false;
}

// A job must work on what it captured, such as copies of the pack record and the cache, and hand
// its result back with m_completions.post. Reading the maps from a job would race with the thread
// that calls pump().
void ContentSystem::runOnWorker(std::function<void()> job) {
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->jobs.push_back(std::move(job));
    }
    m_worker->wake.notify_one();
}

void ContentSystem::pump() {
    m_completions.drain();
    // Instances destroyed without releaseInstance() give up their hold here.
    std::vector<AssetKey> gone;
    // An erase moves the next record into place i, so i advances only when nothing was erased.
    for (size_t i = 0; i < m_instances.size();) {
        if (!m_instances[i].object) {
            gone.push_back(m_instances[i].asset);
            m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // One call per lost instance: two destroyed instances of the same asset put its key in the
    // list twice and give back two holds.
    for (const auto& key : gone) dropHold(key);
}

// --- the content step ---

Async<bool> ContentSystem::waitForCacheReady() {
    if (auto ok = m_cache.prepare(); !ok) return Async<bool>::ready(ok.error());
    return Async<bool>::ready(true);
}

// Adopts the catalogue kept from an earlier run, so cached content can load without the server. A
// missing or unreadable one is not a failure; calls that need a catalogue then answer with
// kNoCatalogue.
Async<bool> ContentSystem::initialize() {
    if (auto text = m_cache.readCatalogue()) {
        const std::string source = (m_cache.folder() / "catalogue.json").string();
        auto parsed = Catalogue::parse(*text, source);
        if (parsed) m_catalogue = std::move(parsed.value());
        else Log::warning(parsed.error().message + " (ignored; the next catalogue update replaces it)");
    }
    return Async<bool>::ready(true);
}

// Fetches and remembers a catalogue but leaves the current one in use until updateCatalogues. The
// answer is a list holding the URL when the versions differ, or an empty list.
Async<std::vector<std::string>> ContentSystem::checkForCatalogueUpdates() {
    AsyncSource<std::vector<std::string>> out;
    const std::string url = m_settings.serverUrl + "/catalogue.json";
    std::weak_ptr<bool> alive = m_alive;
    WebRequestOptions options;
    options.maxReplyBytes = ContentCache::kMaxCatalogueBytes;
    m_web.get(url, options).then([this, alive, out, url](const Result<WebResponse>& r) mutable {
        // The reply may come after this object is gone; an expired or false flag means that no
        // member may be touched.
        if (!alive.lock() || !*alive.lock()) return;
        if (!r) return out.complete(Error{"cannot fetch the content catalogue: " + r.error().message});
        if (r->status != 200)
            return out.complete(Error{"the content server answered HTTP " + std::to_string(r->status) + " for " + url});
        auto parsed = Catalogue::parse(r->body, url);
        if (!parsed) return out.complete(parsed.error());
        std::vector<std::string> changed;
        if (!m_catalogue || m_catalogue->version != parsed->version) changed.push_back(url);
        // The text is kept beside the parsed form so the cache stores what the server sent. This
        // happens even when the version is unchanged; the empty list then makes updateCatalogues
        // return early.
        m_fetched.emplace(std::move(parsed.value()), r->body);
        out.complete(std::move(changed));
    });
    return out.async();
}

Async<bool> ContentSystem::updateCatalogues(const std::vector<std::string>& ids) {
    if (ids.empty()) return Async<bool>::ready(true);
    if (!m_fetched) return Async<bool>::ready(Error{"no fetched catalogue to adopt: check for catalogue updates first"});
    // Written before it is adopted: when the write fails, the old catalogue stays in use and the
    // fetched one remains for another try.
    if (auto ok = m_cache.writeCatalogue(m_fetched->second); !ok) return Async<bool>::ready(ok.error());
    m_catalogue = std::move(m_fetched->first);
    m_fetched.reset();
    // Parts of packs the new catalogue no longer lists are of no use.
    std::erase_if(m_partial, [this](const auto& part) {
        // Compared by hash and not by name, so a renamed pack with unchanged bytes keeps its part.
        for (const auto& p : m_catalogue->packs)
            if (p.sha256 == part.first) return false;
        return true;
    });
    return Async<bool>::ready(true);
}

namespace {
// The packs that hold the label's assets, each once, in catalogue order.
std::vector<const CataloguePack*> packsOf(const Catalogue& c, std::string_view label) {
    // The pointers lead into the catalogue's own list and end when it is replaced, so callers copy
    // the packs they need for longer.
    std::vector<const CataloguePack*> out;
    std::set<std::string> seen;
    for (const auto& l : c.locations(label))
        if (seen.insert(l.pack).second)
            if (const CataloguePack* p = c.pack(l.pack)) out.push_back(p);
    return out;
}
}  // namespace

// Adds up the packs of the label that must be fetched, at their full size even when a part is
// kept. With a missing pack of 100 bytes and a damaged one of 50 the answer is 150. It is ready at
// once when no file has to be looked at, and otherwise arrives through pump().
Async<int64_t> ContentSystem::downloadSize(std::string_view label) {
    if (!m_catalogue) return Async<int64_t>::ready(Error{kNoCatalogue});
    int64_t size = 0;
    std::vector<CataloguePack> unchecked, missing;
    for (const CataloguePack* p : packsOf(*m_catalogue, label)) {
        if (!m_cache.has(*p)) {
            size += p->size;
            // insert reports true only the first time, so a part on the disk is looked for once
            // per pack hash; after that m_partial has the current state.
            if (m_partsLooked.insert(p->sha256).second) missing.push_back(*p);
        } else if (!m_verified.count(p->sha256)) {
            unchecked.push_back(*p);
        }
    }
    if (unchecked.empty() && missing.empty()) return Async<int64_t>::ready(size);
    // A pack of the right size may still be damaged (one byte changed on the disk):
    // found only when it loaded, it left the session without its assets.
    AsyncSource<int64_t> out;
    // The job gets copies of the pack records, because the catalogue may be replaced while it
    // runs.
    runOnWorker([this, out, size, unchecked = std::move(unchecked), missing = std::move(missing),
                 cache = m_cache]() mutable {
        std::vector<std::string> sound, damaged;
        for (const CataloguePack& p : unchecked) {
            // verify() deletes a pack whose hash is wrong. has() is false from then on, so
            // downloadDependencies will fetch it, and its size belongs in the sum.
            if (cache.verify(p)) {
                sound.push_back(p.sha256);
            } else {
                size += p.size;
                damaged.push_back(p.name);
            }
        }
        std::vector<std::pair<std::string, std::string>> parts;
        for (const CataloguePack& p : missing)
            if (std::string part = cache.readPart(p); !part.empty()) parts.emplace_back(p.sha256, std::move(part));
        m_completions.post([this, out, size, sound = std::move(sound), damaged = std::move(damaged),
                            parts = std::move(parts)]() mutable {
            m_verified.insert(sound.begin(), sound.end());
            for (const auto& name : damaged)
                Log::warning("pack \"" + name + "\" in the content cache was damaged and has been removed; it is downloaded again");
            // Bytes in memory win over those from the disk. A pack with a running transfer is left
            // alone too, since its request has already fixed where it resumes.
            for (auto& [sha, bytes] : parts)
                if (!m_downloads.count(sha) && m_partial[sha].empty()) m_partial[sha] = std::move(bytes);
            out.complete(size);
        });
    });
    return out.async();
}

// Fetches only packs that has() does not find. Call downloadSize for the label first: it removes
// packs of the right length but the wrong hash, which then count as missing here.
DownloadOperation ContentSystem::downloadDependencies(std::string_view label) {
    DownloadOperation op;
    op.m_state = std::make_shared<DownloadOperation::State>();
    auto st = op.m_state;
    if (!m_catalogue) {
        st->fail(kNoCatalogue);
        return op;
    }
    std::vector<CataloguePack> needed;
    for (const CataloguePack* p : packsOf(*m_catalogue, label))
        if (!m_cache.has(*p)) {
            needed.push_back(*p);
            st->total += p->size;
            // Kept bytes count as done from the start: with 400 of 1000 bytes kept, progress
            // begins at 0.4.
            if (auto part = m_partial.find(p->sha256); part != m_partial.end())
                st->downloaded += static_cast<int64_t>(part->second.size());
        }
    // Set before the first transfer starts, because each finished pack counts it down.
    st->pending = needed.size();
    if (needed.empty()) {
        st->done = true;
        st->source.complete(true);
        return op;
    }
    for (const CataloguePack& pack : needed) downloadPack(pack, st);
    return op;
}

// Asks for the rest of the pack, or for all of it when nothing is kept, and appends the body to
// the part in m_partial as it arrives. When the transfer ends, an incomplete part is kept for the
// next attempt, and a complete one goes to the worker to be hashed and stored. Only then do the
// waiting operations hear of success.
void ContentSystem::downloadPack(const CataloguePack& pack, const std::shared_ptr<DownloadOperation::State>& st) {
    // One transfer per pack: a retry that starts while the last attempt's transfer of
    // this pack still runs joins it, rather than writing into the same kept part.
    auto [entry, fresh] = m_downloads.try_emplace(pack.sha256);
    entry->second.push_back(st);
    if (!fresh) return;

    const std::string url = m_settings.serverUrl + "/" + pack.file;
    // The subscript creates an empty part for a pack that has none, which makes the resume
    // position 0.
    const size_t resumeAt = m_partial[pack.sha256].size();
    WebRequestOptions options;
    options.timeoutSeconds = 0.0;  // no limit on the whole: a slow link may take its time
    options.stallSeconds = m_settings.stallSeconds;
    options.maxReplyBytes = static_cast<size_t>(pack.size);
    // With 400 bytes kept this is "bytes=400-". Offsets count from 0, so the reply begins with the
    // first byte that is absent.
    if (resumeAt > 0) options.headers.emplace_back("Range", "bytes=" + std::to_string(resumeAt) + "-");
    std::weak_ptr<bool> alive = m_alive;
    // The body goes straight into the kept part: what arrives before a stall or a cut
    // is not lost. A 200 is the whole file (a server without ranges): start afresh.
    options.onBody = [this, alive, sha = pack.sha256, limit = static_cast<size_t>(pack.size),
                      first = true](long status, std::string_view bytes) mutable {
        auto a = alive.lock();
        if (!a || !*a) return false;
        if (status != 200 && status != 206) return true;  // an error page: read and dropped
        auto waiting = m_downloads.find(sha);
        if (waiting == m_downloads.end()) return false;  // not reached: the entry lives as long as the transfer
        std::string& part = m_partial[sha];
        if (first && status == 200) {
            // Takes back what the discarded part had contributed: an operation that began at 400
            // kept bytes returns to 0 and counts up again with the new body.
            for (auto& op : waiting->second) op->downloaded -= static_cast<int64_t>(part.size());
            part.clear();
        }
        first = false;
        // Limits the whole part and not just this reply: 400 kept bytes followed by 700 new ones
        // are refused for a pack of 1000.
        if (part.size() + bytes.size() > limit) return false;
        part.append(bytes);
        for (auto& op : waiting->second) op->downloaded += static_cast<int64_t>(bytes.size());
        return true;
    };
    // Every operation waiting for the pack learns the outcome; the transfer is over.
    auto finish = [this](const std::string& sha, const std::optional<std::string>& error) {
        auto it = m_downloads.find(sha);
        if (it == m_downloads.end()) return;
        // The list is taken out and the entry erased before anyone is told, because a callback may
        // start the pack's download again, and that must open a new transfer instead of joining
        // the finished one.
        const auto waiting = std::move(it->second);
        m_downloads.erase(it);
        for (const auto& op : waiting) {
            // An operation that failed over another pack has already been completed.
            if (op->done) continue;
            if (error) {
                op->fail(*error);
            } else if (--op->pending == 0) {
                op->done = true;
                // Pins the progress to exactly 1 at the end, whatever the running count had
                // reached.
                op->downloaded = op->total;
                op->source.complete(true);
            }
        }
    };
    m_web.get(url, options).then([this, alive, pack, url, resumeAt, finish](const Result<WebResponse>& r) {
        auto a = alive.lock();
        if (!a || !*a) return;
        const std::string what = "cannot download pack \"" + pack.name + "\": ";
        // The part may have been dropped meanwhile, since updateCatalogues erases those of packs
        // no longer listed; kept is then 0.
        auto part = m_partial.find(pack.sha256);
        const size_t kept = part == m_partial.end() ? 0 : part->second.size();
        // What arrived waits on the disk too, so a restart resumes as well.
        auto keep = [this, pack, kept, part]() {
            // Copies the bytes into the job, since the worker must not read m_partial. It uses the
            // iterator above, so it has to be called before the part is erased.
            if (kept > 0) runOnWorker([cache = m_cache, pack, bytes = part->second]() { (void)cache.writePart(pack, bytes); });
        };
        if (!r) {
            keep();
            const std::string resume = kept > 0 ? " (" + std::to_string(kept) + " of " + std::to_string(pack.size) +
                                                      " bytes kept; the next download resumes there)"
                                                : "";
            return finish(pack.sha256, what + r.error().message + resume);
        }
        if ((r->status != 200 && r->status != 206) || (r->status == 206 && resumeAt == 0)) {
            // Only a refused range (416) or a range nobody asked for says the kept part
            // is of no use; a busy or failing server (503, 502, 404 for a while) says
            // nothing about it, and the hash check at the end judges it anyway.
            const bool partUseless = r->status == 416 || r->status == 206;
            if (partUseless) {
                if (part != m_partial.end()) m_partial.erase(part);
                // The copy on the disk goes as well, or the next start would pick it up and resume
                // at the same place.
                runOnWorker([cache = m_cache, pack]() { cache.removePart(pack); });
            } else {
                keep();
            }
            return finish(pack.sha256, what + "HTTP " + std::to_string(r->status) + " from " + url);
        }
        // Tests the part and not the reply: 400 kept bytes and a 206 reply of 600 make up a pack
        // of 1000.
        if (static_cast<int64_t>(kept) != pack.size) {
            keep();
            return finish(pack.sha256, "pack \"" + pack.name + "\" arrived with " + std::to_string(kept) +
                                           " bytes instead of " + std::to_string(pack.size) +
                                           " (cut short; the next download resumes)");
        }
        std::string body = std::move(part->second);
        // The entry in m_downloads stays until finish runs, so a request made while the worker
        // hashes joins this download and does not fetch the pack again.
        m_partial.erase(part);
        // Hash and write on the worker; the outcome comes back through pump(). A
        // good pack is kept even when another one failed: the retry skips it. A
        // damaged one is dropped whole: the retry starts from nothing.
        runOnWorker([this, pack, finish, body = std::move(body), cache = m_cache]() {
            Result<void> stored = cache.store(pack, body);
            cache.removePart(pack);
            m_completions.post([this, pack, finish, stored]() {
                // store() has just checked the hash, so downloadSize need not read the file again.
                if (stored) m_verified.insert(pack.sha256);
                finish(pack.sha256, stored ? std::nullopt : std::optional<std::string>(stored.error().message));
            });
        });
    });
}

Async<std::vector<ContentLocation>> ContentSystem::loadLocations(std::string_view label) {
    if (!m_catalogue) return Async<std::vector<ContentLocation>>::ready(Error{kNoCatalogue});
    return Async<std::vector<ContentLocation>>::ready(m_catalogue->locations(label));
}

std::optional<ContentLocation> ContentSystem::locate(std::string_view key) const {
    if (!m_catalogue) return std::nullopt;
    return m_catalogue->locate(key);
}

// --- assets ---

Async<const GameObject*> ContentSystem::hold(const ContentLocation& location) {
    if (!m_catalogue) return Async<const GameObject*>::ready(Error{kNoCatalogue});
    if (!m_catalogue->pack(location.pack))
        return Async<const GameObject*>::ready(
            Error{"asset \"" + location.key + "\": the pack \"" + location.pack + "\" is not in the catalogue"});
    const AssetKey key = keyOf(location);
    auto it = m_assets.find(key);
    if (it != m_assets.end()) {
        // Joins an asset that is loading or loaded. Each hold on a load that succeeds needs one
        // dropHold; a failed load discards its record with the holds in it.
        ++it->second->holds;
        return it->second->async;
    }
    auto asset = std::make_unique<LoadedAsset>();
    asset->location = location;
    asset->holds = 1;
    asset->source.emplace();
    asset->async = asset->source->async();
    // Taken now because the record moves into the map next, and buildAsset may fail and erase it
    // before this function returns.
    Async<const GameObject*> result = asset->async;
    m_assets.emplace(key, std::move(asset));

    auto& pack = m_packs[location.pack];
    if (!pack) pack = std::make_unique<LoadedPack>();
    // Counts assets and not holds: three holds on one asset make one user.
    ++pack->users;
    // With the files already in memory the asset is built right here, and its result is there on
    // return.
    if (pack->ready) {
        buildAsset(key);
    } else {
        pack->waiting.push_back(key);
        requestPack(location.pack);
    }
    return result;
}

void ContentSystem::requestPack(const std::string& packName) {
    LoadedPack& pack = *m_packs[packName];
    // Assets of one pack share a single read; later ones only add their key to the waiting list.
    if (pack.loading || pack.ready) return;
    pack.loading = true;
    // A copy, because the catalogue may be replaced while the worker reads.
    const CataloguePack info = *m_catalogue->pack(packName);
    runOnWorker([this, info, cache = m_cache]() {
        auto bytes = cache.read(info);
        Result<std::map<std::string, std::string>> files =
            bytes ? readPack(bytes.value(), "pack \"" + info.name + "\"") : Result<std::map<std::string, std::string>>(bytes.error());
        if (bytes && !files) {
            // Its hash matched, yet it cannot be read: kept, it would fail at every start.
            cache.remove(info);
            files = Error{files.error().message + "; it has been removed from the content cache"};
        }
        m_completions.post([this, name = info.name, files = std::move(files)]() mutable { packArrived(name, std::move(files)); });
    });
}

void ContentSystem::packArrived(const std::string& packName, Result<std::map<std::string, std::string>> files) {
    auto it = m_packs.find(packName);
    if (it == m_packs.end()) return;
    LoadedPack& pack = *it->second;
    pack.loading = false;
    // Taken out first: finishing an asset runs callbacks, which may load more from this pack and
    // add to its list, and the last failing asset may erase the pack itself.
    std::vector<AssetKey> waiting = std::move(pack.waiting);
    pack.waiting.clear();
    if (files) {
        pack.files = std::move(files.value());
        // Set before the loop, so a callback that loads another asset of the pack gets it built
        // directly.
        pack.ready = true;
        for (const auto& key : waiting) buildAsset(key);
    } else {
        // Forgets that the hash was good, so downloadSize looks at the file again if it is still
        // there.
        if (const CataloguePack* info = m_catalogue ? m_catalogue->pack(packName) : nullptr) m_verified.erase(info->sha256);
        Log::error(files.error().message);
        for (const auto& key : waiting) finishAsset(key, files.error());
    }
}

void ContentSystem::buildAsset(const AssetKey& key) {
    // The entry must exist; dropHold leaves an asset in the map for as long as it is loading.
    LoadedAsset& asset = *m_assets.at(key);
    const LoadedPack& pack = *m_packs.at(asset.location.pack);
    const std::string source = asset.location.pack + ":" + asset.location.path;
    auto file = pack.files.find(asset.location.path);
    if (file == pack.files.end())
        return finishAsset(key, Error{source + ": the pack has no such file; rebuild the content with sunbun-content"});
    if (!asset.location.path.ends_with(".prefab"))
        return finishAsset(key, Error{source + ": not a prefab, so it cannot be loaded as a scene object"});
    Result<std::unique_ptr<GameObject>> root = [&] {
        // Lets asset references met while reading the prefab go through this system's resolve().
        // The lambda ends the scope before finishAsset runs any callbacks.
        AssetResolveScope scope(this);
        return readPrefab(file->second, source);
    }();
    if (!root) {
        Log::error(root.error().message);
        return finishAsset(key, root.error());
    }
    // Stored before finishing, because the result handed out is a bare pointer to this object.
    asset.root = std::move(root.value());
    finishAsset(key, static_cast<const GameObject*>(asset.root.get()));
}

void ContentSystem::finishAsset(const AssetKey& key, Result<const GameObject*> result) {
    auto it = m_assets.find(key);
    if (it == m_assets.end()) return;
    // Moved out because a callback may release the asset and erase its record while the source
    // completes. Clearing the member is also what tells dropHold that the load is over.
    AsyncSource<const GameObject*> source = std::move(*it->second->source);
    it->second->source.reset();
    const bool failed = !result.ok();
    const std::string packName = it->second->location.pack;
    if (failed) {
        // A failed load holds nothing: the next load of the asset tries again.
        m_assets.erase(it);
        auto p = m_packs.find(packName);
        if (p != m_packs.end() && --p->second->users == 0 && !p->second->loading) m_packs.erase(p);
    }
    source.complete(std::move(result));  // callbacks may load or release
    if (!failed) {
        // Looked up afresh, since the callbacks may have erased the record.
        auto again = m_assets.find(key);
        // Example: a load released before its pack arrived has 0 holds. dropHold counts down
        // before it tests, so the count goes from 0 to 1 and back to 0, and the record is freed.
        if (again != m_assets.end() && again->second->holds == 0) {
            ++again->second->holds;  // released while loading: free it now
            dropHold(key);
        }
    }
}

void ContentSystem::dropHold(const AssetKey& key) {
    auto it = m_assets.find(key);
    if (it == m_assets.end()) return;
    // The count goes down even during a load, but the record stays; finishAsset sees the 0 and
    // frees it.
    if (--it->second->holds > 0 || it->second->source) return;  // still held, or still loading
    // Copied, because the erase destroys the location it comes from.
    const std::string packName = it->second->location.pack;
    m_assets.erase(it);
    auto p = m_packs.find(packName);
    if (p != m_packs.end() && --p->second->users == 0 && !p->second->loading) m_packs.erase(p);
}

// Two loads of one location give two handles on the same template, each with a hold of its own, so
// each has to be released.
AssetHandle ContentSystem::loadAsset(const ContentLocation& location) {
    AssetHandle h;
    h.m_state = std::make_shared<AssetHandle::State>();
    h.m_state->location = location;
    h.m_state->async = hold(location);
    return h;
}

AssetHandle ContentSystem::loadAsset(const AssetReference& reference) {
    auto location = locate(reference.key);
    if (!location) {
        // This handle is done and carries the error, yet it is not valid, so release() leaves it
        // alone.
        AssetHandle h;
        h.m_state = std::make_shared<AssetHandle::State>();
        h.m_state->location.key = reference.key;
        h.m_state->async = Async<const GameObject*>::ready(Error{"no asset \"" + reference.key + "\" in the content catalogue"});
        h.m_state->released = true;  // holds nothing
        return h;
    }
    return loadAsset(*location);
}

void ContentSystem::release(AssetHandle& handle) {
    if (!handle.valid()) return;
    // Set before the hold is dropped, so a second release, also through a copy of the handle, does
    // nothing.
    handle.m_state->released = true;
    dropHold(keyOf(handle.m_state->location));
}

Async<GameObject*> ContentSystem::instantiateImpl(const ContentLocation& location, GameObject* parent,
                                                  std::optional<std::pair<glm::vec3, glm::quat>> pose) {
    // The hold taken for the load passes to the new instance and is recorded in m_instances. Where
    // no instance comes about after a successful load, it is given back on the spot.
    AsyncSource<GameObject*> out;
    const AssetKey key = keyOf(location);
    Ref<GameObject> parentRef(parent);
    // An empty reference alone could mean that no parent was asked for or that it has died; this
    // tells the two apart.
    const bool hadParent = parent != nullptr;
    hold(location).then([this, out, key, parentRef, hadParent, pose, name = location.key](const Result<const GameObject*>& r) mutable {
        // No dropHold here: a failed load has already discarded its record.
        if (!r) return out.complete(r.error());
        if (hadParent && !parentRef) {
            dropHold(key);
            return out.complete(Error{"instance of \"" + name + "\": its parent was destroyed while the asset loaded"});
        }
        GameObject* copy = pose ? m_world.instantiate(*r.value(), pose->first, pose->second, parentRef.get())
                                : m_world.instantiate(*r.value(), parentRef.get());
        if (!copy) {
            dropHold(key);
            return out.complete(Error{"instance of \"" + name + "\" could not be created"});
        }
        // Recorded before completing, so a callback can already pass the object to
        // releaseInstance.
        m_instances.push_back({Ref<GameObject>(copy), key});
        out.complete(copy);
    });
    return out.async();
}

Async<GameObject*> ContentSystem::instantiate(const ContentLocation& location, GameObject* parent) {
    return instantiateImpl(location, parent, std::nullopt);
}

Async<GameObject*> ContentSystem::instantiate(const AssetReference& reference, const glm::vec3& position,
                                              const glm::quat& rotation, GameObject* parent) {
    auto location = locate(reference.key);
    if (!location) return Async<GameObject*>::ready(Error{"no asset \"" + reference.key + "\" in the content catalogue"});
    return instantiateImpl(*location, parent, std::make_pair(position, rotation));
}

// Destroys an instance made by this system and gives back its hold. It returns false, and destroys
// nothing, for null or for an object that is not in m_instances.
bool ContentSystem::releaseInstance(GameObject* instance) {
    if (!instance) return false;
    for (size_t i = 0; i < m_instances.size(); ++i) {
        if (m_instances[i].object.get() != instance) continue;
        const AssetKey key = m_instances[i].asset;
        // Removed first, so the sweep in pump() cannot give back the same hold a second time.
        m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(i));
        m_world.destroy(instance);
        dropHold(key);
        return true;
    }
    return false;
}

size_t ContentSystem::loadedAssetCount() const {
    size_t n = 0;
    // The comparison adds 1 for a built template and 0 for an asset that is still loading.
    for (const auto& [key, a] : m_assets) n += a->root != nullptr;
    return n;
}

size_t ContentSystem::loadedPackCount() const {
    size_t n = 0;
    for (const auto& [name, p] : m_packs) n += p->ready;
    return n;
}

// --- asset references inside prefabs ---

Result<std::shared_ptr<const void>> ContentSystem::resolve(std::type_index kind, const std::string& key) {
    auto location = locate(key);
    if (!location) return Error{"no asset \"" + key + "\" in the content catalogue; add it under content/ and rebuild"};
    auto decoder = m_kinds.find(kind);
    if (decoder == m_kinds.end())
        return Error{"asset \"" + key + "\": no decoder is registered for its kind (ContentSystem::registerAssetKind)"};
    // Kept per kind and key, so one file decoded as two kinds has two entries. The entry does not
    // own the object: it is shared while somebody uses it and decoded anew after that.
    auto& cached = m_decoded[{kind, key}];
    if (auto live = cached.lock()) return live;
    const std::string source = location->pack + ":" + location->path;
    std::string bytes;
    auto pack = m_packs.find(location->pack);
    // The usual case: the prefab being built comes from this same pack, whose files are in memory.
    if (pack != m_packs.end() && pack->second->ready) {
        auto f = pack->second->files.find(location->path);
        if (f == pack->second->files.end()) return Error{source + ": the pack has no such file; rebuild the content"};
        bytes = f->second;
    } else {
        // Another pack, not in memory: read it from the cache here (rare: keep assets
        // a prefab uses in its own pack).
        const CataloguePack* info = m_catalogue->pack(location->pack);
        // Reads, hashes and unpacks the whole pack on the calling thread for a single file, and
        // keeps none of it in m_packs.
        auto raw = m_cache.read(*info);
        if (!raw) return raw.error();
        auto files = readPack(raw.value(), "pack \"" + info->name + "\"");
        if (!files) {
            // As in requestPack, the hash matched but the archive cannot be read, so keeping the
            // file would repeat the failure each time.
            m_cache.remove(*info);
            return Error{files.error().message + "; it has been removed from the content cache"};
        }
        auto f = files->find(location->path);
        if (f == files->end()) return Error{source + ": the pack has no such file; rebuild the content"};
        bytes = std::move(f->second);
    }
    auto decoded = decoder->second(bytes, source);
    if (!decoded) return decoded.error();
    cached = decoded.value();
    return decoded.value();
}

}  // namespace sb
