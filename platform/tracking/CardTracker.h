#pragma once
// The desktop's image tracker (sb::ImageTracker) for the printed cards: the
// trackables name their tracker data file (one file serves a whole card set, loaded
// once) and their card number as id. The pictures come from the World's
// DeviceCamera; a worker thread analyses the newest one with a CardRecogniser
// (search, then frame-to-frame following) while the game goes on.
//
// Owned by the World as a Subsystem, added after the camera (addTrackingDevices).
// pump() (frame step 4) hands the camera's newest picture to the worker when it is
// idle; update() takes the newest finished analysis. The two state buffers swap, so
// a steady frame allocates nothing on the main thread.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/device/ImageTracker.h"

namespace sb::platform {

class CardIndex;
class CardRecogniser;

class CardTracker final : public ImageTracker {
public:
    // Finds the camera in `world` when started.
    explicit CardTracker(World& world, float horizontalFovDegrees = 60.0f);
    ~CardTracker() override;
    CardTracker(const CardTracker&) = delete;
    CardTracker& operator=(const CardTracker&) = delete;

    Result<void> addTrackable(const TrackableImage& image) override;
    void clearTrackables() override;
    std::size_t trackableCount() const override;

    Result<void> start() override;
    void stop() override;
    bool isRunning() const override;

    void setTrackingOption(TrackingOption option) override;
    TrackingOption trackingOption() const override;

    const TrackingState* update() override;
    void pump() override;

    // Analyses handed over by update() so far (tests wait on it).
    std::uint64_t analysesDone() const;

private:
    struct Job;  // the worker's input picture and settings

    void workerLoop();
    void analyse(Job& job, TrackingState& result);  // worker thread
    void waitIdle(std::unique_lock<std::mutex>& lock);
    void forgetAnalyses();  // with the lock held and the worker idle

    World& m_world;
    float m_fov;
    TrackingOption m_option = TrackingOption::Normal;
    std::vector<TrackableImage> m_trackables;
    // The loaded tracker data, by data file, each with its recogniser. A change of
    // the set waits for a running analysis to finish, so the worker never sees one go.
    struct Source;
    std::map<std::filesystem::path, std::unique_ptr<Source>> m_sources;

    std::unique_ptr<Job> m_job;
    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_running = false;
    bool m_quit = false;
    bool m_jobReady = false;     // m_job holds a picture the worker has not taken
    bool m_busy = false;         // the worker is analysing

    TrackingState m_result;      // the worker's own, swapped into m_done when finished
    TrackingState m_done;        // the newest finished analysis, guarded by m_mutex
    bool m_doneFresh = false;
    TrackingState m_state;       // what update() returned
    bool m_haveState = false;
    std::uint64_t m_lastSent = 0;  // camera frame number last handed to the worker
    std::uint64_t m_analyses = 0;
};

}  // namespace sb::platform
