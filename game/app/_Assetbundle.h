#pragma once
// The application hub: the one component that lives as long as the program. It sits
// on an object of the boot scene, survives every scene load, and every scene reaches
// it through Instance. It holds what all scenes share (the progress record, the
// signed-in user's records, the day's missions, the language texts, the content
// index) and creates content by key and releases it again.
//
// Ownership: the hub owns its records; other components change them in place
// through Instance (they are shared by reference, never copied out and back).
// A second hub (the boot scene loaded again) removes itself at wake-up and does
// nothing else; the first hub and all its data stay.
//
// Start-up (the boot scene): on its first frame the hub signs the player in with the
// platform's game-services account (GameServicesSignIn, a World subsystem), finds or
// registers the user on the game server, loads or creates the save, loads the day's
// data and the language texts, then runs the content step (catalogue, download with
// progress on the bus, loading of every asset of "prefab") that ends with
// "AA_INITIALIZEEND". Every step logs its fixed line; the e-mail and the ID token
// never reach the log. The first frame's routine (bootFlow) is the one place that
// moves the boot from the user to the loading, whichever way the user was found.
//
// Scene-bound singletons (the run manager's `instance`) are sb::Ref: they empty
// themselves when their scene's objects are destroyed, so the hub resets nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/content/ContentSystem.h"
#include "engine/core/Async.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/device/GameServicesSignIn.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/ApiRespons.h"
#include "game/data/DailyTask.h"
#include "game/data/DatabaseDetailInformation.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"
#include "game/net/ApiSettings.h"

namespace game {

enum class LanguageList : std::int32_t { Indonesia = 0, English = 1, Malaysia = 2 };

class _Assetbundle : public sb::Component {
    SB_COMPONENT(_Assetbundle)
public:
    static void describe(sb::TypeBuilder<_Assetbundle>& t) {
        t.field("dummyLink", &_Assetbundle::dummyLink)
            .field("SelectedLanguage", &_Assetbundle::SelectedLanguage)
            .field("quorvelTestingMode", &_Assetbundle::quorvelTestingMode)
            .field("saveDefault", &_Assetbundle::saveDefault)
            .field("dataFolder", &_Assetbundle::dataFolder);
        t.operation("testingsaveData", &_Assetbundle::testingsaveData);
        t.operation("quorveldebugMode", &_Assetbundle::quorveldebugMode);
        t.operation("cheatCode", &_Assetbundle::cheatCode);
    }

    // Reply of the world-time service.
    struct TimeData {
        std::int64_t unixtime = 0;
        static constexpr auto fields() { return std::tuple{field("unixtime", &TimeData::unixtime)}; }
    };

    inline static sb::Ref<_Assetbundle> Instance;  // the single hub; empty until the first one wakes

    // --- configured in the boot scene ---
    std::string dummyLink;                               // user record address for the debug sign-in
    LanguageList SelectedLanguage = LanguageList::English;
    bool quorvelTestingMode = false;                     // debug: unlock everything after sign-in
    std::string saveDefault;                             // JSON of a new player's progress record
    std::string dataFolder;                              // the read-only data folder (language files)
    ApiSettings apiSettings;                             // the game server (set by the scene builder, not serialised)
    std::string timeServiceUrl;                          // base address of the world-time service

    // --- shared state ---
    bool debugMode = false;                              // debug sign-in switch; false at creation
    std::vector<sb::AssetHandle> dummyObject;            // every content asset the loader loaded, in load order
    std::map<std::string, sb::ContentLocation> spawnAble;  // content key -> location; the first asset of a name wins
    DatabaseDetailInformation ListDatabase;              // texts of the selected language
    PlayerData playerData;                               // the progress record while the program runs
    ApiRespons::DefaultParameters userLoginParameter;    // the signed-in user's server record
    DailyTask::DailyMission dailyMissionData;            // today's missions (filled, never replaced)
    // Today's progress counters. Empty when the server's copy could not be loaded:
    // then there is no day's record to send, since a record made up here would
    // replace the server's (its counters and the day's scans). A day the server holds
    // nothing of yet starts as a fresh all-zero record.
    std::optional<DailyTask::MissionDetail> missionDetail;
    bool dailyMissionOpen = false;                       // the mission panel was opened since start

    // Creates the content stored under `key` at the scene root (logs "KEY = " and the
    // key). A key the loader never stored fails with a key-not-found error.
    sb::Async<sb::GameObject*> Instantiate(const std::string& key);
    // The same as a child of `parent`, at the content's own local pose; no log line.
    sb::Async<sb::GameObject*> Instantiate(const std::string& key, sb::Transform& parent);
    // Hands an instance made by Instantiate back to the content system, which
    // destroys it and drops its hold; logs "RELEASE".
    static void RemoveObject(sb::GameObject* obj);

    // A routine: reads the language file of `bahasa` into ListDatabase.
    sb::Routine StartGetDatabase(int bahasa);
    // Reads and parses the language file of `bahasa` at once, without storing it;
    // none for a number outside 0..2 or a file that cannot be read or parsed.
    std::optional<DatabaseDetailInformation> GetDatabase(int bahasa) const;
    // The language file's path for `bahasa`, empty outside 0..2.
    std::string languageFile(int bahasa) const;
    // playerData = the record in saveDefault; logs "yangpenting bisa".
    void testingsaveData();

    // For scenes that cannot work without the hub: true when it exists; otherwise
    // stores the active scene's name under "PreloadScene", loads scene 0 (the boot
    // scene, which returns there when done) and returns false. With `logMissing`
    // it first logs "ERROR NO ASSETBUNDLE DATA NEED TO RELOAD SCENE PRELOAD".
    static bool RequireHub(sb::World& world, bool logMissing = true);

    // The connection every request of the hub goes out on (the World's WebClient).
    ApiConnection api() const;

    // --- start-up ---
    // The sign-in sequence: the platform account, the user the server knows and that
    // user's save. It ends at the name entry for a user the server does not know.
    sb::Routine StartSignIn();
    // "START_REGISTER_WITHNAME" (data: the chosen name): registers the user.
    void StartRegisterUser(const void* sender, const std::string& data);
    // First registration on this device: stores "pertamakalimain" and gives character 0 level 1.
    void checkpertamakalidaftar();
    // The day's data and the language texts, then the content step. Started once,
    // by bootFlow, when the user and the save are in place.
    sb::Routine StartLoadingScene();
    // GET "/api/ip" of the world-time service; calls back with its unixtime (not on failure).
    sb::Routine GetRealTimeInternet(std::function<void(std::int64_t)> callback);
    // True while the boot has stopped on a failure of the game server (the user
    // look-up, the save's load or creation) and the pop-up may offer TRY AGAIN.
    // A failed platform sign-in offers none.
    bool retryOffered() const { return m_bootStage == BootStage::Stopped && m_retryOffered; }
    // TRY AGAIN: the sign-in sequence runs anew from the platform account. Ignored
    // unless retryOffered().
    void RetrySignIn();
    // Debug: every gadget unlocked with 3 items, every character level 3 and health 100.
    void cheatCode();
    void quorveldebugMode() { cheatCode(); }

    // --- content ---
    // Cache, content system, catalogue update, then CheckForNewUpdates("prefab").
    sb::Routine Init();
    // Measures, downloads with progress, then LoadAssetBundles. A failed download is
    // measured and tried again every 3 s, without limit, in this same routine.
    sb::Routine CheckForNewUpdates(std::string label);
    // The download variant that posts whole percents only; retries the same way.
    sb::Routine StartDownloadUpdate(std::string label);
    // Loads every asset of the label (0.12 s apart), fills spawnAble and dummyObject,
    // posts "AA_INITIALIZEEND" (1 loaded, 2 the listing failed).
    sb::Routine LoadAssetBundles(std::string label);
    // "AA_DOWNLOADSIZE" (data: int64 bytes).
    void DownloadSizeEvent(const void* sender, const std::int64_t& data);
    // "AA_UPDATETEXTDEBUG" (data: text): logs "[SYSTEM CODE] " and the text.
    void UpdateTextDebug(const void* sender, const std::string& data);
    static float BToKb(std::int64_t bytes) { return static_cast<float>(static_cast<double>(bytes) / 1000.0); }

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    // Where the boot stands once StartSignIn has ended.
    enum class BootStage {
        SigningIn,  // StartSignIn still runs
        NameEntry,  // the server knows no user: waiting for a registration
        UserReady,  // the user and the save are in place: loading comes next
        Stopped,    // a failure ended the boot (pop-up shown, or the save not created)
    };

    sb::ContentSystem* content() const;
    // The first frame's routine: StartSignIn, a registration when the name entry
    // opened, then StartLoadingScene; after a server failure, StartSignIn again once
    // the player asks for it.
    sb::Routine bootFlow();
    // The platform's sign-in: signInId becomes 1, or 99 with its log lines and pop-up.
    sb::Routine signInPlatform();
    void onSignInStatus(sb::SignInStatus status);
    // The signed-in user's save: loaded, or created when the server holds none.
    sb::Routine loadSave();
    sb::Routine createDefaultSave();
    sb::Routine registerUser(std::string name);
    // The boot stops on a failure of the game server: the error pop-up (505) opens
    // and offers TRY AGAIN.
    void stopOnServerFailure();
    // dailyMissionData from the user record's mission ids and finished flags.
    void takeDailyMissions();
    // Posts with the hub as sender.
    template <class T, class U>
    void post(Message<T> message, U&& data) {
        ReNotificationExtensions::PostNotification(this, message, std::forward<U>(data));
    }

    std::string previousName;                       // the asset the loader handled last
    ApiRespons::LoginParameters loginDataUser;      // the platform account
    int signInId = 0;                               // sign-in outcome: 0 pending, 1 success, 99 failure
    bool m_duplicate = false;                       // a second hub: it removes itself and does nothing
    BootStage m_bootStage = BootStage::SigningIn;
    bool m_retryOffered = false;                    // the stop came from the game server: TRY AGAIN helps
    bool m_retryRequested = false;                  // the player pressed TRY AGAIN
    sb::AsyncSource<void> m_registered;             // completed by the first successful registration
};

}  // namespace game
