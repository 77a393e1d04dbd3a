#pragma once
// The card scanner of the scan scene (build index 3): shows the camera picture,
// recognises the cards of the kind chosen in the menu ("MarkerSelected"), places
// the card's model on the card in view, applies the card's rules (CardRules.h) and
// reports a newly collected card to the server, then saves the progress record and
// the day's record online. It also runs the loading overlay, the guide text, the
// warning pop-up and the notification.
//
// One per scan scene, on its own object, set up by the scene builder (the fields
// under "configured with the scene"). It finds the tracker and the camera as World
// subsystems (sb::ImageTracker, sb::DeviceCamera) and the permission asker
// (sb::RuntimePermission); a World without a tracker or camera shows a message and
// recognises nothing. Card objects carry a CardTrackable and a MarkerDetector.
//
// Timing: creation (awake) sets up and asks for the permissions; the first frame
// (start) loads the cards' tracker data and opens the camera once the camera is
// allowed; every frame (update) reads the tracker's newest state. A card is handled
// once each time it comes into view; switching to another card without a frame in
// which none is recognised only moves the content. The uploads of a new card run on
// the hub, so leaving the scene does not cut them off.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/device/ImageTracker.h"
#include "engine/device/RuntimePermission.h"
#include "game/data/GameEnums.h"

namespace sb {
class AnimationPlayer;
class DeviceCamera;
class UiLabel;
}  // namespace sb

namespace game {

class CameraBackground;
class CardTrackable;
class MarkerDetector;

class ImageTrackerSample : public sb::Component {
    SB_COMPONENT(ImageTrackerSample)
public:
    static void describe(sb::TypeBuilder<ImageTrackerSample>& t) {
        t.operation("MoveMainMenu", &ImageTrackerSample::MoveMainMenu)
            .operation("SetNormalMode", &ImageTrackerSample::SetNormalMode)
            .operation("SetExtendedMode", &ImageTrackerSample::SetExtendedMode)
            .operation("SetMultiMode", &ImageTrackerSample::SetMultiMode)
            .operation("FaderFunction", &ImageTrackerSample::FaderFunction)
            .operation("FuncLoadAnimation", &ImageTrackerSample::FuncLoadAnimation)
            .operation("GuideScan", &ImageTrackerSample::GuideScan)
            .operation("ShowNotification", &ImageTrackerSample::ShowNotification)
            .operation("GetNameFromDatabase", &ImageTrackerSample::GetNameFromDatabase)
            .operation("CloseWarning", &ImageTrackerSample::CloseWarning);
    }

    // The permissions asked for at creation, in this order.
    static constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* kCameraPermission = "android.permission.CAMERA";
    // Texts shown to the player when scanning cannot start.
    static constexpr const char* kCameraRefusedText = "The camera cannot be used, so cards cannot be scanned.\n"
                                                      "Ask a grown-up to connect or allow the camera, then try again.";
    static constexpr const char* kNoCameraText = "No camera found.\nAsk a grown-up to connect a camera, then try again.";
    static constexpr float kLoadingSeconds = 7;  // the overlay stays at least this long

    // --- state ---
    std::map<std::string, sb::Ref<CardTrackable>> imageTrackablesMap;  // by trackable name; filled at start
    std::vector<sb::Ref<CardTrackable>> imageTrackables;               // every card of the scene, found at creation
    CardType currentTypeSelection = CardType::Karakter;
    bool onceTrigger = false;                  // the card in view has been handled
    sb::TrackedImage trackable;                // the last one read this frame
    sb::Ref<sb::GameObject> spawnedObject;     // the model placed on the current card
    float timer = 0;                           // seconds since the start, until the overlay finished
    bool completeLoadMarker = false;
    bool onchangeAnimation = false;
    sb::Ref<sb::UiLabel> labelUnlocked;        // the notification's label, found on first use
    sb::Ref<sb::GameObject> selectedMarker;    // the model root LookAtCamera turns; cleared when no card is in view

    // --- configured with the scene ---
    std::array<sb::Ref<sb::GameObject>, 3> parentMarker;  // the card groups, by CardType
    std::vector<sb::Ref<sb::GameObject>> textLoading;     // the loading overlay's labels, punched in turn
    sb::Ref<sb::AnimationPlayer> loadingFade;             // the loading overlay; its default clip closes it
    sb::Ref<sb::UiLabel> guideText;
    sb::Ref<sb::GameObject> warningPopUp;
    sb::Ref<sb::GameObject> unlockedMarker;               // the notification; its first child holds the label
    sb::Ref<sb::GameObject> fadeTrasition;
    std::vector<std::string> characterNames, toolNames, otherNames;

    // --- the controls' operations ---
    void MoveMainMenu();
    void SetNormalMode() { setOption(sb::TrackingOption::Normal); }
    void SetExtendedMode() { setOption(sb::TrackingOption::Extended); }
    void SetMultiMode() { setOption(sb::TrackingOption::Multi); }
    void FaderFunction();
    void FuncLoadAnimation();
    void GuideScan(int ct);
    void ShowNotification(std::string text);
    // Logs "NAME = " and the name; the model key the name stands for in the kind
    // scanned, or "NONE".
    std::string GetNameFromDatabase(std::string name);
    // The warning pop-up's own button: hides it.
    void CloseWarning();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Set up for tracking (a camera background was found at creation).
    bool trackingSetUp() const { return m_setUp; }
    // The permission answer arrived (or there was nobody to ask).
    bool permissionsAnswered() const { return m_permissionsAnswered; }

private:
    void setOption(sb::TrackingOption option);
    void askPermissions();
    sb::Routine loadingOverlay();
    sb::Routine openCameraWhenAllowed();
    void loadTrackerData();
    void handleNewCard(CardTrackable& card);
    sb::Routine placeModel(sb::Ref<sb::GameObject> card, int id, CardType kind, std::string name, std::uint64_t sighting);
    void releaseModel();
    void hideNotification();

    sb::ImageTracker* m_tracker = nullptr;
    sb::DeviceCamera* m_camera = nullptr;
    sb::Ref<CameraBackground> m_background;
    bool m_hubMissing = false;
    bool m_setUp = false;
    bool m_permissionsAnswered = false;
    bool m_cameraAllowed = true;
    std::uint64_t m_sightings = 0;  // cards handled so far; a model arriving for an older one is released
    sb::RoutineHandle m_overlay;
};

}  // namespace game
