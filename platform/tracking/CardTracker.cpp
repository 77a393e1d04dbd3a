/*
 * Looks for cards in camera pictures on a worker thread, while pump() and update() never wait for
 * an analysis. A picture goes from pump() into m_job, through analyse() into m_result, is swapped
 * into m_done, and reaches m_state in update(). m_mutex guards the flags and the hand-over; m_busy
 * marks the time the worker uses m_job, m_result and m_sources with the mutex released. Code that
 * changes the set or forgets results must therefore hold the lock and call waitIdle() first.
 */
#include "platform/tracking/CardTracker.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/Log.h"
#include "engine/device/DeviceCamera.h"
#include "platform/tracking/CardRecogniser.h"

namespace sb::platform {

// Members are destroyed in reverse order, so the recogniser goes before the index it was built
// from.
struct CardTracker::Source {
    std::unique_ptr<CardIndex> index;
    std::unique_ptr<CardRecogniser> recogniser;
    std::vector<CardSighting> seen;  // the worker's
};

struct CardTracker::Job {
    std::vector<std::uint8_t> rgba;  // rows bottom up, as the camera holds them
    int width = 0, height = 0;
    std::uint64_t frame = 0;
    TrackingOption option = TrackingOption::Normal;
    cv::Mat grey, flipped, small;    // the worker's scratch
};

CardTracker::CardTracker(World& world, float horizontalFovDegrees)
    : m_world(world), m_fov(horizontalFovDegrees), m_job(std::make_unique<Job>()) {}

CardTracker::~CardTracker() {
    {
        // Set under the mutex so the worker cannot test m_quit, miss the change and sleep through
        // the notify. A running analysis finishes before join() returns; a picture still waiting
        // is dropped.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

// The wait releases the mutex so the worker can finish, then holds it again; the worker can take
// no new job until the caller unlocks.
void CardTracker::waitIdle(std::unique_lock<std::mutex>& lock) {
    m_idle.wait(lock, [&] { return !m_busy; });
}

void CardTracker::forgetAnalyses() {
    m_jobReady = false;
    m_doneFresh = false;
    m_haveState = false;
    m_state.images.clear();
    m_state.cameraFrame = 0;
    // pump() never sends frame 0, so this lets the camera's current picture be sent again.
    m_lastSent = 0;
    for (auto& [path, source] : m_sources) source->recogniser->reset();
}

Result<void> CardTracker::addTrackable(const TrackableImage& image) {
    for (const TrackableImage& t : m_trackables)
        if (t.name == image.name)
            return makeError("image tracker: a trackable named \"" + image.name + "\" is already in the set; give each card its own name");
    std::unique_lock lock(m_mutex);
    waitIdle(lock);
    auto found = m_sources.find(image.dataFile);
    if (found == m_sources.end()) {
        lock.unlock();  // loading takes a while; the worker may go on meanwhile
        auto index = CardIndex::load(image.dataFile);
        if (!index) return makeError("image tracker: " + index.error().message);
        auto source = std::make_unique<Source>();
        source->index = std::move(*index);
        source->recogniser = std::make_unique<CardRecogniser>(*source->index);
        lock.lock();
        // The worker may have begun another picture during the load, and m_sources may change only
        // while it is idle.
        waitIdle(lock);
        found = m_sources.emplace(image.dataFile, std::move(source)).first;
    }
    // This check lets analyse() use slotOf() as an array index without testing for a negative
    // result.
    if (found->second->index->slotOf(image.id) < 0)
        return makeError("image tracker: " + image.dataFile.string() + " holds no card " + std::to_string(image.id) +
                         " (trackable \"" + image.name + "\"); give the card number as its id, or index its picture");
    m_trackables.push_back(image);
    std::vector<int> numbers;
    // The full list is rebuilt each time: with card 3 of this file already in the set, adding card
    // 7 passes {3, 7}. Cards of other data files stay out.
    for (const TrackableImage& t : m_trackables)
        if (t.dataFile == image.dataFile) numbers.push_back(t.id);
    found->second->recogniser->setAllowed(numbers);
    return {};
}

void CardTracker::clearTrackables() {
    std::unique_lock lock(m_mutex);
    waitIdle(lock);
    m_trackables.clear();
    m_sources.clear();
    forgetAnalyses();
}

std::size_t CardTracker::trackableCount() const { return m_trackables.size(); }

Result<void> CardTracker::start() {
    if (m_running) return {};
    const DeviceCamera* camera = m_world.subsystem<DeviceCamera>();
    if (!camera) return makeError("image tracker: this program has no camera to analyse; add one (addTrackingDevices)");
    if (!camera->isOpen()) return makeError("image tracker: the camera is not open; open it before starting the tracker");
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    if (!m_worker.joinable()) m_worker = std::thread([this] { workerLoop(); });
    return {};
}

void CardTracker::stop() {
    std::unique_lock lock(m_mutex);
    // Cleared before the wait, so a worker that finishes meanwhile drops its result and takes no
    // further job.
    m_running = false;
    waitIdle(lock);
    forgetAnalyses();
}

bool CardTracker::isRunning() const { return m_running; }

void CardTracker::setTrackingOption(TrackingOption option) { m_option = option; }
TrackingOption CardTracker::trackingOption() const { return m_option; }

void CardTracker::pump() {
    if (!m_running) return;
    const DeviceCamera* camera = m_world.subsystem<DeviceCamera>();
    if (!camera || !camera->isOpen()) return;
    const CameraFrame& frame = camera->latestFrame();
    // Number 0 means no picture has come yet. The size must match because analyse() wraps these
    // bytes in a cv::Mat without copying: 640 x 480 needs exactly 1,228,800.
    if (frame.number == 0 || frame.number == m_lastSent ||
        frame.rgba.size() != std::size_t(frame.width) * std::size_t(frame.height) * 4)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_busy || m_jobReady) return;  // the worker takes the newest picture when it is free
        m_job->rgba.assign(frame.rgba.begin(), frame.rgba.end());  // same size each frame: no allocation
        m_job->width = frame.width;
        m_job->height = frame.height;
        m_job->frame = frame.number;
        m_job->option = m_option;
        m_jobReady = true;
    }
    // Noted only after a hand-over, so a picture passed over while the worker was busy can still
    // go on a later call.
    m_lastSent = frame.number;
    m_wake.notify_one();
}

const TrackingState* CardTracker::update() {
    if (!m_running) return nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_doneFresh) {
            // The old m_state becomes a buffer to refill. Callers get the same address each time,
            // so its contents change when a later call takes a newer result.
            std::swap(m_state, m_done);
            m_doneFresh = false;
            m_haveState = true;
            ++m_analyses;
        }
    }
    return m_haveState ? &m_state : nullptr;
}

std::uint64_t CardTracker::analysesDone() const { return m_analyses; }

void CardTracker::workerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || (m_jobReady && m_running); });
        if (m_quit) return;
        m_jobReady = false;
        m_busy = true;
        lock.unlock();
        try {
            analyse(*m_job, m_result);
        } catch (const cv::Exception& e) {
            // Nothing may escape the worker; a picture OpenCV cannot take shows no card.
            m_result.images.clear();
            Log::error(std::string("image tracker: a camera picture could not be analysed: ") + e.what());
        }
        lock.lock();
        // A set changed or a stop while this ran waits for it, so the result is current.
        if (m_running) {
            std::swap(m_done, m_result);
            m_doneFresh = true;
        }
        m_busy = false;
        m_idle.notify_all();
    }
}

void CardTracker::analyse(Job& job, TrackingState& result) {
    // Set first, so a result emptied after an OpenCV error still names its picture.
    result.cameraFrame = job.frame;
    result.images.clear();
    const cv::Mat rgba(job.height, job.width, CV_8UC4, job.rgba.data());
    cv::cvtColor(rgba, job.flipped, cv::COLOR_RGBA2GRAY);
    cv::flip(job.flipped, job.grey, 0);  // the camera's rows go bottom up; the recogniser's top down
    double toPicture = 1;
    const cv::Mat& picture = analysisPicture(job.grey, job.small, toPicture);
    const bool multi = job.option == TrackingOption::Multi;
    const bool extended = job.option == TrackingOption::Extended;
    for (auto& [path, source] : m_sources)
        source->recogniser->follow(picture, multi ? 4 : 1, extended, source->seen);
    // In the order the images were added to the set.
    for (const TrackableImage& t : m_trackables) {
        const Source& source = *m_sources.at(t.dataFile);
        for (const CardSighting& s : source.seen) {
            // Names are unique but ids may repeat, so one sighting can yield several images with
            // the same pose.
            if (s.number != t.id) continue;
            const CardFeatures& card = source.index->data().cards[std::size_t(source.index->slotOf(s.number))];
            TrackedImage& image = result.images.emplace_back();
            image.name = t.name;
            image.id = t.id;
            // The corners belong to the analysed picture, while the pose is given the camera
            // picture's full size, so they are scaled by toPicture first.
            image.pose = cardPose(scaleCorners(s.corners, toPicture), card.width, card.height, job.width, job.height, m_fov);
            image.status = s.carried ? TrackingStatus::Extended : TrackingStatus::Tracked;
        }
    }
}

}  // namespace sb::platform
