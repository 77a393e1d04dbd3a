/*
 * Runs a scan session from choosing the card group to uploading a new card. awake prepares the
 * scene, start registers the cards and waits for the camera, and update turns the tracker's state
 * into showing, moving or handling a card. onceTrigger marks that a card in view has been handled,
 * and m_sightings numbers each handling so that a model arriving late can be recognised. Slow work
 * runs in routines: those touching the scene run on this object, while the uploads run on the hub.
 */
#include "game/scan/ImageTrackerSample.h"

#include <algorithm>
#include <cctype>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/device/DeviceCamera.h"
#include "engine/ui/UiLabel.h"
#include "game/app/_Assetbundle.h"
#include "game/data/SettingsKeys.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "game/scan/CameraBackground.h"
#include "game/scan/CardRules.h"
#include "game/scan/CardTrackable.h"
#include "game/scan/MarkerDetector.h"

namespace game {

namespace {

// Applied evenly on all three axes to the card object when it is handled, not to the model itself.
constexpr float kCardScale = 0.21f;

// The sizes are compared first because std::equal reads b for the full length of a and would run
// past a shorter b.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The content index's spelling of `key`: the key itself when it is there, else the
// first one equal to it but for case (model keys are written in capitals, the
// content names its models as authored).
std::string contentKeyIn(const std::map<std::string, sb::ContentLocation>& index, const std::string& key) {
    // The exact lookup comes first because the fallback walks the whole index. A key found in
    // neither way is returned unchanged, and placeModel deals with the failed creation.
    if (index.count(key)) return key;
    for (const auto& [name, location] : index)
        if (sameIgnoringCase(name, key)) return name;
    return key;
}

// Whether `o` and its ancestors are all set active and none is being destroyed.
bool shownBySelf(const sb::GameObject& o) {
    // The whole chain is checked because a card can be active itself while its group has been
    // switched off. The destroyed test matters as well, since destruction is only carried out at
    // the end of the frame.
    for (const sb::GameObject* p = &o; p; p = p->parent())
        if (!p->activeSelf() || p->isDestroyed()) return false;
    return true;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Reports a newly collected card, then saves the progress record (after the server
// took the card) and the day's record (whatever it answered). Runs on the hub, which
// outlives the scan scene.
sb::Routine reportNewCard(_Assetbundle& hub, sb::Ref<ImageTrackerSample> scanner, int id, std::string name) {
    // The connection and login are held in locals because the routine still needs them after it
    // has been suspended. The name parameter is taken by value for the same reason: a reference
    // could dangle by then.
    const ApiConnection api = hub.api();
    const ApiRespons::DefaultParameters login = hub.userLoginParameter;
    const sb::Async<bool> answer = sb::callbackResult<bool>(
        hub, [&](auto reply) { return ApiData::UnlockMarker(api, login, id, reply); });
    const sb::Result<bool> unlocked = co_await answer;
    // Both parts must hold: the call itself has to succeed, and its answer has to be true.
    if (unlocked && *unlocked) {
        sb::Log::info("SUCCESS UNLOCK MARKER");
        // The scan scene may have been left while the server was answering, so the Ref is tested
        // before the notification is shown.
        if (scanner) scanner->ShowNotification("New Marker Unlocked!! " + name);
        // The save recounts and hands back the hub's own record.
        sb::Routine save = NewSaveLoadData::SaveFileOnline(api, hub.playerData, login.user_key, login.id, [](PlayerData& saved) {
            // Copies only when the record handed back is a different object. The same address
            // means the hub already holds the result.
            if (_Assetbundle::Instance && &_Assetbundle::Instance->playerData != &saved)
                _Assetbundle::Instance->playerData = saved;
        });
        // Started but not awaited, so the day's record below does not wait for this save to
        // finish.
        hub.startRoutine(std::move(save));
    }
    if (!hub.missionDetail) {
        sb::Log::warning("Card scanner: no day's progress was loaded at start, so the day's record is not sent "
                         "(it would replace the server's)");
        co_return;
    }
    sb::Routine day = NewSaveLoadData::SaveDailyDataOnline(api, *hub.missionDetail, login, [](std::int32_t stored) {
        sb::Log::info(stored == 1 ? "SUCCESS SAVE DAILYMISSION" : "ERROR WHEN SAVE DAILY MISSION!");
    });
    hub.startRoutine(std::move(day));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Creation and the first frame

void ImageTrackerSample::awake() {
    // Without the hub nothing else is prepared: m_hubMissing makes start return early, and m_setUp
    // stays false, which stops update after its timer step.
    if (!_Assetbundle::RequireHub(world())) {
        m_hubMissing = true;
        return;
    }
    if (loadingFade) loadingFade->gameObject().setActive(true);

    // One number serves as the group index, the CardType value and the guide text choice. With no
    // stored selection it is 0, the character cards.
    const int kind = world().hasSettings() ? world().settings().getInt(SettingsKeys::MarkerSelected, 0) : 0;
    // Only the chosen kind's cards may be recognised: the other groups go now
    // (inactive at once, so no search below finds their cards, destroyed at the frame's end).
    for (size_t i = 0; i < parentMarker.size(); ++i) {
        if (static_cast<int>(i) == kind || !parentMarker[i]) continue;
        parentMarker[i]->setActive(false);
        world().destroy(parentMarker[i].get());
    }
    // Started before the background check below, so the overlay still runs and closes when the
    // scene turns out not to be set up for tracking.
    m_overlay = startRoutine(loadingOverlay());

    m_tracker = world().subsystem<sb::ImageTracker>();
    m_camera = world().subsystem<sb::DeviceCamera>();
    askPermissions();

    m_background = world().findObjectOfType<CameraBackground>();
    if (!m_background) {
        sb::Log::error("ImageTrackerSample: the scene has no CameraBackground (the camera background renderer); "
                       "nothing is tracked. Add one under the main camera");
        return;
    }
    // From here on update, start and onDestroy treat the tracker and camera as theirs to use. The
    // early returns above leave it false.
    m_setUp = true;
    currentTypeSelection = static_cast<CardType>(kind);
    GuideScan(kind);
    // The selection was already read into kind, so it can be removed. It then applies to one visit
    // only, and a later one without a new choice starts from 0.
    if (world().hasSettings()) world().settings().deleteKey(SettingsKeys::MarkerSelected);
    if (warningPopUp) warningPopUp->setActive(true);
    imageTrackablesMap.clear();
    imageTrackables.clear();
    // Objects made after this one are not awake yet: search them all, leaving out
    // the cards of the groups put away above (or set inactive by the scene).
    for (CardTrackable* card : world().findObjectsOfType<CardTrackable>(/*includeInactive=*/true))
        if (shownBySelf(card->gameObject())) imageTrackables.emplace_back(card);
    sb::Log::info("GET DATA IMAGETRACKABLE");
}

void ImageTrackerSample::askPermissions() {
    // The answer can arrive after the scanner is gone, so the callback holds a Ref and tests it
    // instead of capturing this.
    auto answered = [self = sb::Ref<ImageTrackerSample>(this)](const sb::PermissionResults& results) {
        if (!self) return;
        sb::Log::info(sb::RuntimePermission::allGranted(results) ? "We have all the permissions!"
                                                                  : "Some permission(s) are not granted...");
        // m_cameraAllowed starts as true, so a result list without a camera entry, such as the
        // empty one passed below, leaves the camera allowed.
        for (const auto& r : results)
            if (r.name == kCameraPermission) self->m_cameraAllowed = r.granted;
        // Set last because openCameraWhenAllowed waits for this flag and then reads
        // m_cameraAllowed.
        self->m_permissionsAnswered = true;
    };
    if (auto* permissions = world().subsystem<sb::RuntimePermission>())
        permissions->request({kStoragePermission, kCameraPermission}, answered);
    else
        answered({});  // a device that asks nothing allows everything
}

void ImageTrackerSample::start() {
    if (m_hubMissing) return;
    // The engine has no frame-rate or vertical-sync switch of its own: the window's
    // pacing holds for the scanner as for every scene.
    sb::Log::info("Finished Load Marker");
    if (!m_setUp) return;
    // The map finds a card by the name in a tracking result. If two cards had the same name, the
    // later one would replace the earlier, so names must be unique.
    for (const auto& card : imageTrackables)
        if (card) imageTrackablesMap[card->trackableName] = card;
    // Registers the cards before the routine below can start the tracker.
    loadTrackerData();
    startRoutine(openCameraWhenAllowed());
}

void ImageTrackerSample::loadTrackerData() {
    if (!m_tracker) return;
    const std::string dataFolder = _Assetbundle::Instance ? _Assetbundle::Instance->dataFolder : std::string();
    int failed = 0;
    std::string firstError;
    for (const auto& [name, card] : imageTrackablesMap) {
        if (!card || card->trackerDataFileName.empty()) continue;
        const MarkerDetector* marker = card->getComponent<MarkerDetector>();
        sb::TrackableImage image;
        image.name = name;
        // A card without a MarkerDetector is still registered, with id 0, but handleNewCard will
        // refuse it.
        image.id = marker ? marker->id : 0;
        // A Package file is looked up under the hub's data folder: folder "data" and file
        // "cards.bin" give "data/cards.bin". An Absolute name is passed on as it is.
        image.dataFile = card->storageType == TrackerStorage::Package ? dataFolder + "/" + card->trackerDataFileName
                                                                      : card->trackerDataFileName;
        // The counter goes up only when adding fails, and only the first failure stores its
        // message. Three failures therefore give one log line with the count 3 and the first
        // reason, not a line per card.
        if (auto added = m_tracker->addTrackable(image); !added && failed++ == 0) firstError = added.error().message;
    }
    if (failed > 0)
        sb::Log::error("ImageTrackerSample: " + std::to_string(failed) + " cards could not be added to the tracker: " +
                       firstError);
}

sb::Routine ImageTrackerSample::openCameraWhenAllowed() {
    // Nothing touches the camera before the permission answer. The checks then go from refusal to
    // missing device to failed opening, and each one tells the player and ends the routine.
    co_await sb::waitUntil([this] { return m_permissionsAnswered; });
    if (!m_cameraAllowed) {
        sb::Log::warning("ImageTrackerSample: the camera permission was refused; no card can be scanned");
        ShowNotification(kCameraRefusedText);
        co_return;
    }
    if (!m_camera || !m_tracker) {
        sb::Log::warning(std::string("ImageTrackerSample: this device has no ") + (m_camera ? "image tracker" : "camera") +
                         "; no card can be scanned");
        ShowNotification(kNoCameraText);
        co_return;
    }
    // The camera is opened before the tracker is started, and a camera that fails to open means
    // the tracker is never started.
    if (auto opened = m_camera->open(); !opened) {
        sb::Log::warning("ImageTrackerSample: " + opened.error().message);
        ShowNotification(kNoCameraText);
        co_return;
    }
    if (auto started = m_tracker->start(); !started) sb::Log::error("ImageTrackerSample: " + started.error().message);
}

// ---------------------------------------------------------------------------------
// The loading overlay

sb::Routine ImageTrackerSample::loadingOverlay() {
    // Each pass punches the labels one after another, 0.3 seconds apart, and checks the time only
    // at its end. With three labels a pass takes about 0.9 seconds, so the overlay can outlast
    // kLoadingSeconds by part of a pass.
    while (!completeLoadMarker) {
        for (const auto& label : textLoading) {
            if (label) world().tweens().scale(*label, glm::vec3(1.3f), 0.6).setEase(sb::Ease::Punch);
            co_await sb::waitSeconds(0.3);
        }
        if (timer < kLoadingSeconds) {
            // Gives up the frame even when there are no labels. Without this wait an empty
            // textLoading would make the loop spin forever, because update could never advance the
            // timer.
            co_await sb::nextFrame();
            continue;
        }
        // Ends the loop after this pass and also stops update from counting the timer.
        completeLoadMarker = true;
        if (loadingFade) loadingFade->play();
        // Leaves the closing clip a second to play before its object is switched off.
        co_await sb::waitSeconds(1);
        if (loadingFade) loadingFade->gameObject().setActive(false);
        co_await sb::nextFrame();
    }
}

// ---------------------------------------------------------------------------------
// Every frame

void ImageTrackerSample::update() {
    // Counted before the set-up check because loadingOverlay depends on this timer even in a scene
    // where nothing is tracked.
    if (!completeLoadMarker) timer += static_cast<float>(world().time().deltaTime);
    if (!m_setUp) return;
    // Every card is hidden first, and OnTrackSuccess further down shows the one in view again
    // within the same frame. This way a card that was replaced by another needs no tracking of its
    // own.
    for (const auto& [name, card] : imageTrackablesMap)
        if (card) card->OnTrackFail();

    const sb::TrackingState* state = m_tracker ? m_tracker->update() : nullptr;
    if (!state) return;
    if (m_background && m_camera) m_background->draw(m_camera->latestFrame());

    // No card in view ends the sighting: the model is removed and onceTrigger is cleared, so the
    // same card is handled afresh when it returns.
    if (state->images.empty()) {
        selectedMarker.reset();
        onceTrigger = false;
        hideNotification();
        releaseModel();
        return;
    }
    for (const sb::TrackedImage& image : state->images) trackable = image;  // the last one read is this frame's card
    const std::string& name = trackable.name;

    // While a sighting lasts, only the pose is passed on. The frame that first handles a card does
    // not come through here, so its content appears from the next frame on.
    if (onceTrigger) {
        auto it = imageTrackablesMap.find(name);
        if (it != imageTrackablesMap.end() && it->second) it->second->OnTrackSuccess(trackable.id, name, trackable.pose);
        return;
    }
    if (name.empty()) return;
    // Set before the search, so a name that matches no card is not looked for again each frame.
    // placeModel also needs it to be true, as it drops its model otherwise.
    onceTrigger = true;
    for (const auto& card : imageTrackables) {
        if (card && card->trackableName == name) {
            handleNewCard(*card);
            break;
        }
    }
}

void ImageTrackerSample::handleNewCard(CardTrackable& card) {
    sb::Transform& t = card.transform();
    // The scale stays in place afterwards, because OnTrackSuccess sets only position and rotation.
    t.setLocalScale(glm::vec3(kCardScale));
    const glm::vec3 e = t.localEulerAngles();
    t.setLocalEulerAngles({e.x, 180, e.z});

    const MarkerDetector* marker = card.getComponent<MarkerDetector>();
    if (!marker) {
        sb::Log::error("ImageTrackerSample: the card \"" + card.trackableName + "\" has no MarkerDetector; add one with its id");
        return;
    }
    const int id = marker->id;
    const std::string name = marker->nameData;
    const CardType kind = marker->typeCard;
    sb::Log::info("DETECTED MARKER NAME = " + name + " with id " + std::to_string(id));
    // Placing the model does not depend on the verdict below, so a card already collected or
    // already scanned today still shows its model. Raising m_sightings here makes any model still
    // being made for an earlier sighting outdated.
    startRoutine(placeModel(sb::Ref<sb::GameObject>(&card.gameObject()), id, kind, name, ++m_sightings));

    if (!_Assetbundle::Instance) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    // The rules change the hub's records directly, so a new card is already collected locally
    // before the server is asked.
    const CardRulesResult result = applyCardRules(hub.playerData, hub.missionDetail ? &*hub.missionDetail : nullptr,
                                                  currentTypeSelection, id, kind);
    if (result.verdict == ScanVerdict::ScannedToday) ShowNotification("Already scan " + name + " card");
    if (result.verdict == ScanVerdict::NewCard)
        hub.startRoutine(reportNewCard(hub, sb::Ref<ImageTrackerSample>(this), id, name));
}

sb::Routine ImageTrackerSample::placeModel(sb::Ref<sb::GameObject> card, int id, CardType kind, std::string name,
                                           std::uint64_t sighting) {
    // A card of another kind gets no model, in line with the WrongKind verdict in applyCardRules.
    if (kind != currentTypeSelection || !_Assetbundle::Instance || !card) co_return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    const sb::Async<sb::GameObject*> made = hub.Instantiate(contentKeyIn(hub.spawnAble, cardModelKey(kind, name)), card->transform());
    const sb::Result<sb::GameObject*> model = co_await made;
    // Creation can fail with an error or succeed with a null object. Only the first case has a
    // message to add to the log.
    if (!model || !*model) {
        sb::Log::info("ImageTrackerSample: no model for card " + std::to_string(id) + (model ? "" : ": " + model.error().message));
        co_return;
    }
    // Gone from view (or another card handled) while it was made: not this card's model any more.
    if (sighting != m_sightings || !onceTrigger || !card) {
        // Both tests are needed. If sighting 3 ended and the card came back, m_sightings is 4 and
        // the numbers differ; if it ended and nothing came back, the number is still 3 but
        // onceTrigger is false. The unwanted model is removed here because spawnedObject never
        // pointed to it.
        _Assetbundle::RemoveObject(*model);
        co_return;
    }
    // Remembered so that releaseModel can remove it when the card leaves the view.
    spawnedObject = *model;
    sb::Transform& t = (*model)->transform();
    const glm::vec3 e = t.localEulerAngles();
    t.setLocalEulerAngles({e.x, 180, e.z});
    // The card switches its renderers only when its state changes, so a model added in between
    // would keep its own setting until the next change.
    if (auto* trackableCard = card->getComponent<CardTrackable>()) trackableCard->refreshContent();
}

// Called on every frame without a card, so it returns at once when no model is placed.
void ImageTrackerSample::releaseModel() {
    if (!spawnedObject) return;
    _Assetbundle::RemoveObject(spawnedObject.get());
    spawnedObject.reset();
}

// ---------------------------------------------------------------------------------
// The controls' operations

void ImageTrackerSample::MoveMainMenu() {
    if (auto r = world().loadScene("MainMenu"); !r) sb::Log::error("ImageTrackerSample: " + r.error().message);
}

void ImageTrackerSample::setOption(sb::TrackingOption option) {
    if (m_tracker) m_tracker->setTrackingOption(option);
}

void ImageTrackerSample::FaderFunction() {
    // The flag lets the first call through and turns later ones away while it stays set.
    if (onchangeAnimation) return;
    onchangeAnimation = true;
    if (fadeTrasition) fadeTrasition->setActive(true);
}

void ImageTrackerSample::FuncLoadAnimation() { m_overlay = startRoutine(loadingOverlay()); }

void ImageTrackerSample::GuideScan(int ct) {
    if (!guideText) return;
    // Any value other than 0 and 1 gives the side-character text.
    guideText->setText(ct == 0 ? "Scan Character Sticker" : ct == 1 ? "Scan Gadget Sticker" : "Scan Side Character Sticker");
}

void ImageTrackerSample::ShowNotification(std::string text) {
    if (!unlockedMarker) return;
    // The label is looked up once and then kept. The child count is tested first because child(0)
    // needs a child, and the panel opens even when no label is found.
    if (!labelUnlocked && unlockedMarker->childCount() > 0)
        labelUnlocked = unlockedMarker->child(0)->getComponentInChildren<sb::UiLabel>(true);
    if (labelUnlocked) labelUnlocked->setText(std::move(text));
    unlockedMarker->setActive(true);
}

void ImageTrackerSample::CloseWarning() {
    if (warningPopUp) warningPopUp->setActive(false);
}

void ImageTrackerSample::hideNotification() {
    // update calls this on every frame without a card, so the active test avoids switching off a
    // panel that is already off.
    if (unlockedMarker && unlockedMarker->activeSelf()) unlockedMarker->setActive(false);
}

std::string ImageTrackerSample::GetNameFromDatabase(std::string name) {
    sb::Log::info("NAME = " + name);
    switch (currentTypeSelection) {
        case CardType::Other: return contains(otherNames, name) ? "O_" + name : "NONE";
        case CardType::Tools: return contains(toolNames, name) ? "T_" + name : "NONE";
        case CardType::Karakter: break;
    }
    // The list is searched before the name is put in capitals, because the comparison is
    // case-sensitive: with Takumo in the list, "Takumo" gives M_TAKUMO but "takumo" gives NONE.
    if (!contains(characterNames, name)) return "NONE";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "M_" + name;
}

// ---------------------------------------------------------------------------------
// End of the scene

void ImageTrackerSample::onDestroy() {
    imageTrackablesMap.clear();
    // A scanner that was never set up has registered no cards and started nothing, so it leaves
    // the tracker and camera alone.
    if (!m_setUp) return;
    if (m_tracker) {
        // The tracker belongs to the World, not to this object, so the option chosen through the
        // controls, the running state and the registered cards are all undone here.
        m_tracker->setTrackingOption(sb::TrackingOption::Normal);
        m_tracker->stop();
        m_tracker->clearTrackables();
    }
    if (m_camera) m_camera->close();
}

}  // namespace game
