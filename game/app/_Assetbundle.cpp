/*
 * Runs the boot from one hub object that outlives scene loads: platform sign-in, user and save
 * lookup, registration of a new player, the day's progress, then download and loading of the
 * content. bootFlow drives this as a loop around StartSignIn and reads m_bootStage afterwards to
 * decide whether to wait for a name, start loading, offer a retry or end. Results collect in
 * userLoginParameter, playerData and missionDetail, which later steps read, so the order of the
 * steps matters. The screens follow through bus messages. Loaded assets end up in spawnAble, from
 * which Instantiate creates objects by name.
 */
#include "game/app/_Assetbundle.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/web/WebClient.h"
#include "game/app/ConvertExtention.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/LoadingDataInfo.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"

namespace game {

using sb::GameServicesSignIn;
using sb::SignInClientConfiguration;
using sb::SignInStatus;

namespace {
constexpr const char* kLanguageFiles[] = {"/Localization/LANG_ID.txt", "/Localization/LANG_EN.txt",
                                          "/Localization/LANG_MALAY.txt"};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives nullopt,
// while an empty file gives an empty text, so callers can tell the two apart.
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
    // From here on other code finds the hub through Instance. A later hub sees it set and takes
    // the branch above, so the data gathered during the boot survives a return to the boot scene.
    Instance = this;
    world().dontDestroyOnLoad(&gameObject());
    debugMode = false;
    if (GameServicesSignIn* platform = world().subsystem<GameServicesSignIn>()) {
        // Both are asked for because onSignInStatus copies the e-mail and the ID token into
        // loginDataUser, and the server's sign-in and sign-up calls send them.
        platform->initialize(SignInClientConfiguration{.requestEmail = true, .requestIdToken = true});
        platform->setDebugLogging(true);
        platform->activate();
    }
    loginDataUser = ApiRespons::LoginParameters{};
}

void _Assetbundle::start() {
    // A duplicate may still receive these calls before its destruction takes effect. The flag
    // keeps it from running a second boot flow here, and from adding or removing bus observers in
    // onEnable and onDisable.
    if (m_duplicate) return;
    startRoutine(bootFlow());
}

void _Assetbundle::onEnable() {
    if (m_duplicate) return;
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &_Assetbundle::DownloadSizeEvent), ReMessageCenter::AA_DOWNLOADSIZE);
    bus.AddObserver(Handler::of(this, &_Assetbundle::UpdateTextDebug), ReMessageCenter::AA_UPDATETEXTDEBUG);
    bus.AddObserver(Handler::of(this, &_Assetbundle::StartRegisterUser), ReMessageCenter::START_REGISTER_WITHNAME);
}

void _Assetbundle::onDisable() {
    if (m_duplicate) return;
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &_Assetbundle::DownloadSizeEvent), ReMessageCenter::AA_DOWNLOADSIZE);
    bus.RemoveObserver(Handler::of(this, &_Assetbundle::UpdateTextDebug), ReMessageCenter::AA_UPDATETEXTDEBUG);
    bus.RemoveObserver(Handler::of(this, &_Assetbundle::StartRegisterUser), ReMessageCenter::START_REGISTER_WITHNAME);
}

sb::ContentSystem* _Assetbundle::content() const { return world().subsystem<sb::ContentSystem>(); }

sb::Async<sb::GameObject*> _Assetbundle::Instantiate(const std::string& key) {
    sb::Log::info("KEY = " + key);
    // Keys are the object names that LoadAssetBundles stores in spawnAble. A name not stored there
    // gives an Async that is already completed with an error, so the caller handles an unknown key
    // and a failed creation the same way.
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
    // The content system comes from the object's own world rather than from the hub. A null
    // object, or one that belongs to no world, releases nothing and only leaves the log line.
    if (obj && obj->world())
        if (auto* system = obj->world()->subsystem<sb::ContentSystem>()) system->releaseInstance(obj);
    sb::Log::info("RELEASE");
}

// The number indexes kLanguageFiles, so the range test and that list must change together. Number
// 1 gives dataFolder plus "/Localization/LANG_EN.txt"; a number outside 0 to 2 gives an empty
// path, which the callers take as "no such language".
std::string _Assetbundle::languageFile(int bahasa) const {
    if (bahasa < 0 || bahasa > 2) return {};
    return dataFolder + kLanguageFiles[bahasa];
}

// Reads and parses on the spot and leaves ListDatabase alone, unlike StartGetDatabase. A bad
// number, an unreadable file and bad JSON all give nullopt, without telling which it was.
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
    // Parsed into a local first, so a text that does not parse leaves playerData untouched. On
    // success the whole record is replaced, not merged. StartUp calls this right after it has
    // posted the chosen name.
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
    // The scene's name is stored before the boot scene replaces it: StartUp reads it in awake()
    // and returns there when the content is loaded. Without settings the way back is not
    // remembered. The false result tells the caller that a scene change has been asked for and the
    // hub's data is not there to use.
    if (world.hasSettings()) world.settings().setString(SettingsKeys::PreloadScene, world.activeScene().name());
    (void)world.loadScene(0);
    return false;
}

// ---------------------------------------------------------------------------------
// Start-up
//
// A routine waits for another by starting it into a handle first and awaiting the
// handle after: no temporaries of the call live across the wait.

namespace {
// The login data an operation hands back, or none.
using OptionalLogin = std::optional<ApiRespons::DefaultParameters>;

// What a failed download posts before its retry.
std::string retryText(const std::string& label, const std::string& error) {
    return "Error when Downloading " + label + " " + error + " will be redownload in 3 seconds";
}

// A number as the log shows it: the shortest text that reads back as the same float.
std::string numberText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the text is built from the range it filled. The "?"
    // stands in if the number did not fit the buffer.
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}
}  // namespace

ApiConnection _Assetbundle::api() const { return ApiConnection::of(world(), apiSettings); }

// Turns the platform's status into signInId, which signInPlatform polls: 0 means still waiting, 1
// signed in, 99 not signed in. The account's data is copied in the same call that sets 1, so the
// waiting routine finds it filled in when it resumes.
void _Assetbundle::onSignInStatus(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: {
            GameServicesSignIn* platform = world().subsystem<GameServicesSignIn>();
            signInId = 1;
            loginDataUser.gids = platform ? platform->userId() : "";
            loginDataUser.email = platform ? platform->userEmail() : "";
            loginDataUser.g_token = platform ? platform->idToken() : "";
            sb::Log::info("Success SIGN IN!.. ");
            return;
        }
        case SignInStatus::UiSignInRequired: sb::Log::info("UiSignInRequired ERROR!"); break;
        case SignInStatus::Canceled: sb::Log::info("CANCELED BY USER ERROR!"); break;
        case SignInStatus::Failed: sb::Log::info("FAILED LOGIN ERROR!"); break;
        // The remaining statuses, NetworkError and DeveloperError among them, get no log line of
        // their own but still end as 99 below.
        default: break;
    }
    signInId = 99;
}

// Each turn of the loop is one sign-in attempt, judged by the stage that StartSignIn left behind.
// The flow ends once loading has started or when no retry is offered; otherwise it waits for the
// player and begins again from the platform sign-in.
sb::Routine _Assetbundle::bootFlow() {
    for (;;) {
        const sb::RoutineHandle signIn = startRoutine(StartSignIn());
        co_await signIn;
        if (m_bootStage == BootStage::NameEntry) {
            // registerUser completes this when the server accepts the name. A refused sign-up
            // leaves it open, so the flow keeps waiting here while the player tries other names.
            const sb::Async<void> registered = m_registered.async();
            (void)co_await registered;
            m_bootStage = BootStage::UserReady;
        }
        if (m_bootStage == BootStage::UserReady) {
            startRoutine(StartLoadingScene());
            co_return;
        }
        if (!retryOffered()) co_return;  // stopped for good
        co_await sb::waitUntil([this] { return m_retryRequested; });
        // Cleared before the next attempt. Left set, it would let the wait above pass at once
        // after another failure, without the player having pressed anything.
        m_retryRequested = false;
    }
}

void _Assetbundle::RetrySignIn() {
    // Only sets a flag; bootFlow sees it in its wait and restarts the sign-in itself, so two
    // attempts never run side by side. A press while nothing is offered is dropped and cannot
    // trigger a later retry.
    if (retryOffered()) m_retryRequested = true;
}

void _Assetbundle::stopOnServerFailure() {
    // Shared end for a failed user lookup, a failed save lookup and a default save that could not
    // be created. The calling routine returns afterwards, and bootFlow then finds the stage
    // Stopped with a retry on offer.
    m_bootStage = BootStage::Stopped;
    m_retryOffered = true;  // set before the post: the pop-up asks whether to offer TRY AGAIN
    post(SHOW_POPUP_STARTUP, 505);
}

sb::Routine _Assetbundle::StartSignIn() {
    m_bootStage = BootStage::SigningIn;
    // Withdrawn at the start of each attempt. Only stopOnServerFailure sets it again, so a
    // platform sign-in that fails ends the flow without a retry.
    m_retryOffered = false;
    // The working record: the user the server knows, "no such user", or a failure.
    ApiData::UserLookup user;
    // The debug path asks the dummy link and leaves out the platform, so signInId is not
    // consulted. Both paths end with a UserLookup in the working record, and the code after them
    // does not care which one ran.
    if (debugMode) {
        const sb::Async<OptionalLogin> dummy = sb::callbackResult<OptionalLogin>(
            *this, [&](auto reply) { return ApiData::SignInDummy(api(), reply, dummyLink); });
        const sb::Result<OptionalLogin> reply = co_await dummy;
        OptionalLogin read = reply.valueOr(std::nullopt);
        user = read ? ApiData::UserLookup::found(std::move(*read)) : ApiData::UserLookup::none();
    } else {
        const sb::RoutineHandle platform = startRoutine(signInPlatform());
        co_await platform;
        // signInPlatform has already posted the pop-up with its code, so only the stage is left to
        // set.
        if (signInId != 1) {
            m_bootStage = BootStage::Stopped;
            co_return;
        }
        const sb::Async<ApiData::UserLookup> found = sb::callbackResult<ApiData::UserLookup>(*this, [&](auto reply) {
            return ApiData::SignIn(api(), loginDataUser.email, loginDataUser.g_token, reply);
        });
        const sb::Result<ApiData::UserLookup> reply = co_await found;
        user = reply.valueOr(ApiData::UserLookup::failed());  // an unreadable reply is a failure too
    }

    if (user.outcome == ApiData::UserLookup::Outcome::Failed) {
        // Never taken for "no user": that would send an existing player to register.
        stopOnServerFailure();
        co_return;
    }
    if (user.outcome == ApiData::UserLookup::Outcome::NoRecord) {
        sb::Log::info("NO USER AVAILABLE, PROCESS CREATE NEW USER!");
        // The stage makes bootFlow wait for a registration, and the posted true makes StartUp show
        // the name entry. loadSave is not run on this path, as there is no user key yet to look a
        // save up with.
        m_bootStage = BootStage::NameEntry;
        post(ReMessageCenter::START_NEXT_CONDITION, true);
        if (quorvelTestingMode) cheatCode();
        co_return;
    }
    assert(user.record && "a found user carries its record");
    // Stored before loadSave starts, because that routine sends the user_key and id found here.
    // The record is moved out, so the local copy must not be read afterwards.
    userLoginParameter = std::move(*user.record);
    const sb::RoutineHandle save = startRoutine(loadSave());
    co_await save;
}

sb::Routine _Assetbundle::signInPlatform() {
    GameServicesSignIn* platform = world().subsystem<GameServicesSignIn>();
    // Reset before authenticate() is called, since the platform may answer at once, inside that
    // call. Resetting later would wipe out the answer and leave the wait below without an end.
    signInId = 0;
    if (!platform) {
        signInId = 99;  // nothing to sign in with: the services are unsupported here
    } else {
        if (platform->isAuthenticated()) platform->signOut();  // a fresh ID token every start
        // The status may come frames later, when the hub is already destroyed. The Ref is tested
        // in the callback, so a late answer is then ignored instead of reaching a dead object.
        sb::Ref<_Assetbundle> self = this;
        platform->authenticate(true, [self](SignInStatus status) {
            if (self) self->onSignInStatus(status);
        });
    }
    // Checked once per frame: the platform reports its status in a later frame or at once.
    co_await sb::waitUntil([this] { return signInId > 0; });
    if (signInId != 99) co_return;
    sb::Log::info("ERROR WHEN SIGN IN! PLEASE CHECK AGAIN!");
    platform = world().subsystem<GameServicesSignIn>();
    // A device that has the services gets 505, also when the player cancelled; one without them,
    // or with no platform subsystem, gets 404. StartUp picks the pop-up's text by this code.
    if (platform && platform->isSupported()) {
        sb::Log::info("ERROR CHECK CONNECTION!");
        post(SHOW_POPUP_STARTUP, 505);
    } else {
        sb::Log::info("NO GOOGLEPLAY");
        post(SHOW_POPUP_STARTUP, 404);
    }
}

sb::Routine _Assetbundle::loadSave() {
    sb::Log::info("START CHECK ONLINE");
    const sb::Async<OnlineSaveLookup> lookup = sb::callbackResult<OnlineSaveLookup>(*this, [&](auto reply) {
        return NewSaveLoadData::CheckSaveFileOnline(api(), reply, userLoginParameter.user_key, userLoginParameter.id);
    });
    // Three answers lead three ways: a failure stops and offers a retry, a confirmed missing save
    // creates the default one, and a found save is taken over. An error in the Result itself, with
    // no lookup inside, counts as a failure too.
    sb::Result<OnlineSaveLookup> found = co_await lookup;
    if (!found || found->outcome == OnlineSaveLookup::Outcome::Failed) {
        // Never taken for a missing save: creating one would replace the player's.
        stopOnServerFailure();
        co_return;
    }
    if (found->outcome == OnlineSaveLookup::Outcome::NoRecord) {
        sb::Log::info("NO SAVE DATA FOUND.. CREATE NEW SAVE FILE!");
        // createDefaultSave sets the stage and posts the next message itself, for success and
        // failure alike, so nothing may be added after the wait that assumes a save exists.
        const sb::RoutineHandle create = startRoutine(createDefaultSave());
        co_await create;
        co_return;
    }
    assert(found->record && "a found save carries its record");
    playerData = std::move(*found->record);
    sb::Log::info("SUCCESS LOAD PLAYER DATA!.. PROCESS LOADING SCENE LOAD DATA!");
    m_bootStage = BootStage::UserReady;
    post(ReMessageCenter::START_NEXT_CONDITION, false);
    if (quorvelTestingMode) cheatCode();
}

sb::Routine _Assetbundle::createDefaultSave() {
    sb::Log::info("CREATE NEW SAVE FILE START!");
    const sb::Async<std::optional<PlayerData>> created = sb::callbackResult<std::optional<PlayerData>>(
        *this, [&](auto reply) {
            return NewSaveLoadData::CreateNewDefaultSaveFile(api(), reply, userLoginParameter.user_key,
                                                             userLoginParameter.id);
        });
    sb::Result<std::optional<PlayerData>> record = co_await created;
    // Two layers are tested: the Result tells whether an answer came, the optional inside it
    // whether that answer held a record. Only with both is the save moved out and the stage set to
    // UserReady.
    if (record && *record) {
        playerData = std::move(**record);
        m_bootStage = BootStage::UserReady;
        post(ReMessageCenter::START_NEXT_CONDITION, false);
    } else {
        // The progress record stays as it was; the pop-up offers to try again, which
        // looks the save up anew before creating one.
        sb::Log::info("PROBLEM ERROR WITH CREATE DEFAULT SAVE DATA! APPS WILL PAUSE!");
        stopOnServerFailure();
    }
    if (quorvelTestingMode) cheatCode();
}

void _Assetbundle::StartRegisterUser(const void*, const std::string& data) {
    // The bus hands over a reference, but registerUser takes the name by value, so the routine's
    // copy lasts through the server call.
    startRoutine(registerUser(data));
}

sb::Routine _Assetbundle::registerUser(std::string name) {
    const sb::Async<OptionalLogin> signedUp = sb::callbackResult<OptionalLogin>(*this, [&](auto reply) {
        return ApiData::Signup(api(), reply, loginDataUser.email, loginDataUser.g_token, name);
    });
    sb::Result<OptionalLogin> user = co_await signedUp;
    if (!user || !*user) {
        sb::Log::info("ERROR WHEN SIGN UP!");  // the name entry stays; the player may confirm again
        co_return;
    }
    checkpertamakalidaftar();
    // The key and id from the sign-up are needed by StartLoadingScene, which bootFlow starts once
    // m_registered completes. They must therefore be stored before that completion.
    userLoginParameter = std::move(**user);
    post(ReMessageCenter::START_NEXT_CONDITION, false);
    // bootFlow waits for this and starts the loading; a later registration has nothing to start.
    if (!m_registered.done()) m_registered.complete({});
}

void _Assetbundle::checkpertamakalidaftar() {
    if (!world().hasSettings()) return;
    sb::StoredSettings& settings = world().settings();
    // The stored key makes this a one-time step: a later registration with the same settings
    // returns here and leaves the level alone. Without settings nothing is changed either. The
    // list may be absent or empty, so both are tested before the first character is touched.
    if (settings.hasKey(SettingsKeys::pertamakalimain)) return;
    settings.setString(SettingsKeys::pertamakalimain, SettingsKeys::kFirstRegistrationDone);
    if (playerData.UserCharacter && !playerData.UserCharacter->empty()) (*playerData.UserCharacter)[0].Level = 1;
}

sb::Routine _Assetbundle::StartLoadingScene() {
    const sb::Async<DailyLookup> loaded = sb::callbackResult<DailyLookup>(
        *this, [&](auto reply) { return NewSaveLoadData::LoadDataDailyOnline(api(), userLoginParameter, reply); });
    const sb::Result<DailyLookup> daily = co_await loaded;
    sb::Log::info("SUCCESS LOAD DAILY!");
    // An error in the Result is folded into Failed, which leaves three cases. A missing record
    // starts the day with an empty MissionDetail, while a failure leaves missionDetail unset, so
    // later code can tell "nothing done yet" from "not known".
    const DailyLookup::Outcome outcome = daily ? daily->outcome : DailyLookup::Outcome::Failed;
    if (outcome == DailyLookup::Outcome::Record) {
        sb::Log::info("DAILY NOT NULL");
        missionDetail = std::move(daily->record);
    } else if (outcome == DailyLookup::Outcome::NoRecord) {
        sb::Log::info("DAILY NULL");
        missionDetail = DailyTask::MissionDetail{};
    } else {
        sb::Log::info("DAILY NULL");
        sb::Log::warning("the day's progress could not be loaded: none is kept, so none is sent over the server's");
        missionDetail.reset();
    }
    // Started but not awaited: the texts load alongside Init, and a language file that fails to
    // load does not hold up the content.
    startRoutine(StartGetDatabase(static_cast<int>(SelectedLanguage)));
    takeDailyMissions();
    startRoutine(Init());
}

void _Assetbundle::takeDailyMissions() {
    dailyMissionData.idDailyMission = userLoginParameter.DailyTask;
    dailyMissionData.serverDailyMissionTask = userLoginParameter.FinishedDaily;
    // One text is added per id, even for an id out of range, so that position n in
    // dailyMissionDetail belongs to position n in idDailyMission, given a list that starts empty.
    // With ids 1 and 0 the list becomes the text of mission 1 followed by an empty text.
    for (std::int32_t id : dailyMissionData.idDailyMission) {
        // The ids come from the server: one outside the catalogue gets an empty text.
        if (id >= 1 && id <= kDailyMissionCount) dailyMissionData.dailyMissionDetail.emplace_back(dailyMissionText(id));
        else dailyMissionData.dailyMissionDetail.emplace_back();
    }
}

// The callback runs only when a time was read. With no web client, a failed request or an
// unreadable reply it is not called at all, so a caller must not wait for it without a limit of
// its own.
sb::Routine _Assetbundle::GetRealTimeInternet(std::function<void(std::int64_t)> callback) {
    sb::WebClient* web = world().subsystem<sb::WebClient>();
    if (!web) {
        sb::Log::error("ERROR WHEN GET TIME: no web client");
        co_return;
    }
    std::string base = timeServiceUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes were cut from the base, so a setting with or without one gives the same
    // address. An HTTP error status still counts as a reply here; its body is then judged by the
    // parser below.
    const sb::Async<sb::WebResponse> request = web->get(base + "/api/ip", {.timeoutSeconds = apiSettings.timeoutSeconds});
    const sb::Result<sb::WebResponse> reply = co_await request;
    if (!reply) {
        sb::Log::error("ERROR WHEN GET TIME: " + reply.error().message);
        co_return;
    }
    auto time = fromJson<TimeData>(reply->body, "the world-time reply");
    if (!time) {
        sb::Log::error("ERROR WHEN GET TIME: " + time.error().message);
        co_return;
    }
    if (callback) callback(time->unixtime);
}

void _Assetbundle::cheatCode() {
    // Overwrites the progress in memory with test values. Types are numbered by position, so three
    // characters get types 0, 1 and 2, each at level 3 with 100 health. A list that is absent is
    // skipped, not created.
    if (playerData.UserTools) {
        int i = 0;
        for (auto& tool : *playerData.UserTools) {
            tool.Unlocked = true;
            tool.TypeTool = i++;
            tool.AddedItem = 3;
        }
    }
    if (playerData.UserCharacter) {
        int i = 0;
        for (auto& character : *playerData.UserCharacter) {
            character.Type = i++;
            character.Level = 3;
            character.HealthPoint = 100;
        }
    }
}

// ---------------------------------------------------------------------------------
// Content

sb::Routine _Assetbundle::Init() {
    // Content is prepared in a fixed order: cache, initialisation, catalogue check, catalogue
    // update, download. A failure in the first four only logs a warning and the flow goes on with
    // what is there; a missing content system ends it with code 2, which keeps StartUp on its
    // loading panel.
    co_await sb::endOfFrame();
    post(ReMessageCenter::AA_UPDATETEXTDEBUG, std::string("START PREPARING CACHE SISTEM"));
    sb::ContentSystem* system = content();
    if (!system) {
        post(ReMessageCenter::AA_UPDATETEXTDEBUG, std::string("FAILED LOAD WITH no content system!"));
        post(ReMessageCenter::AA_INITIALIZEEND, 2);
        co_return;
    }
    // Each operation is a named local before it is awaited (the g++ 12 pitfall in Routine.h).
    const sb::Async<bool> cache = system->waitForCacheReady();
    if (const sb::Result<bool> ready = co_await cache; !ready)
        sb::Log::warning("content cache not ready: " + ready.error().message);
    post(ReMessageCenter::AA_UPDATETEXTDEBUG, std::string("START INITIALIZE DATA BUNDLE"));
    const sb::Async<bool> initialization = system->initialize();
    if (const sb::Result<bool> init = co_await initialization; !init)
        sb::Log::warning("content system: " + init.error().message);
    std::vector<std::string> ids;
    const sb::Async<std::vector<std::string>> checking = system->checkForCatalogueUpdates();
    const sb::Result<std::vector<std::string>> check = co_await checking;
    if (check) ids = *check;
    else sb::Log::warning("catalogue check failed, the kept catalogue is used: " + check.error().message);
    // ids stays empty after a failed check as well as when nothing is new, so both cases skip the
    // update.
    if (!ids.empty()) {
        const sb::Async<bool> updating = system->updateCatalogues(ids);
        if (const sb::Result<bool> updated = co_await updating; !updated)
            sb::Log::warning("catalogue update failed: " + updated.error().message);
    }
    sb::Log::warning("UPDATE CATALOG DONE!");
    const sb::RoutineHandle download = startRoutine(CheckForNewUpdates("prefab"));
    // This wait ends when the download step is over, not when the assets are loaded:
    // CheckForNewUpdates starts LoadAssetBundles and returns without awaiting it.
    co_await download;
}

sb::Routine _Assetbundle::CheckForNewUpdates(std::string label) {
    sb::ContentSystem* system = content();
    if (!system) co_return;
    // One pass per attempt: a failed download waits 3 s and measures anew, for as long
    // as the program runs.
    for (;;) {
        const sb::Async<std::int64_t> measuring = system->downloadSize(label);
        const sb::Result<std::int64_t> measured = co_await measuring;
        // An unknown size stays 0 and is treated as "nothing to download": the flow then goes
        // straight to loading from what the device already holds.
        std::int64_t size = 0;
        if (measured) size = *measured;
        else sb::Log::warning("download size of \"" + label + "\" unknown: " + measured.error().message);
        // SizeSuffix fails only for negative decimal places, so with 1 its value can be taken
        // without a test.
        const std::string sizeText = ConvertExtention::SizeSuffix(size, 1).value();
        sb::Log::warning("NEED SIZE DOWNLOAD = " + std::to_string(size));
        LoadingDataInfo record;
        if (size <= 0) {
            startRoutine(LoadAssetBundles(label));
            co_return;
        }
        sb::Log::warning("START DOWNLOADING ASSETBUNDLE!");
        sb::DownloadOperation download = system->downloadDependencies(label);
        while (!download.done()) {
            const float p = download.percentComplete();
            sb::Log::info("PERCENTAGE = " + numberText(p));
            // Computed in double, because a float keeps only about seven digits of a byte count.
            // At 0.5 of 20971520 bytes this gives 10485760, shown as "10.0 MB" of "20.0 MB".
            const double got = static_cast<double>(p) * static_cast<double>(size);
            record.accuiredKb = ConvertExtention::SizeSuffix(static_cast<std::int64_t>(got), 1).value();
            record.maxDownloadKb = sizeText;
            record.percentage = p;
            record.isDownload = true;
            post(ReMessageCenter::AA_SETMAXDOWNLOAD, record);
            co_await sb::endOfFrame();
        }
        if (!download.failed()) {
            sb::Log::info("DOWNLOADED COMPLETED!");
            system->release(download);
            startRoutine(LoadAssetBundles(label));
            co_return;
        }
        // The error text is read before the operation is released below. Each pass makes a new
        // operation and releases it once, on success or after the pause.
        post(ReMessageCenter::AA_UPDATETEXTDEBUG, retryText(label, download.error()));
        co_await sb::waitSeconds(3);
        system->release(download);
    }
}

sb::Routine _Assetbundle::StartDownloadUpdate(std::string label) {
    sb::ContentSystem* system = content();
    if (!system) co_return;
    for (;;) {  // a failed download is tried again after 3 s, as in CheckForNewUpdates
        int lastPercent = 0;
        const sb::Async<std::int64_t> measuring = system->downloadSize(label);
        (void)co_await measuring;
        sb::DownloadOperation download = system->downloadDependencies(label);
        LoadingDataInfo record;
        while (!download.done()) {
            const float p = download.percentComplete();
            const int r = static_cast<int>(std::nearbyint(static_cast<double>(p) * 100.0));  // ties to even
            // Posts only when the whole percentage grows, not every frame. After 0.12 has posted
            // 12, a value of 0.125 gives 12.5, which rounds to 12 and posts nothing; 0.13 posts
            // again. lastPercent starts from 0 in each attempt, so a retry reports from the
            // beginning.
            if (r > lastPercent) {
                lastPercent = r;
                record.percentage = p;
                record.isDownload = true;
                post(ReMessageCenter::AA_SETMAXDOWNLOAD, record);
            }
            co_await sb::nextFrame();
        }
        if (!download.failed()) {
            post(ReMessageCenter::AA_UPDATETEXTDEBUG, std::string("START LOAD DOWNLOADED ASSET (NO INTERNET REQUIRE)"));
            startRoutine(LoadAssetBundles(label));
            system->release(download);
            co_return;
        }
        post(ReMessageCenter::AA_UPDATETEXTDEBUG, retryText(label, download.error()));
        co_await sb::waitSeconds(3);
        system->release(download);
    }
}

sb::Routine _Assetbundle::LoadAssetBundles(std::string label) {
    sb::ContentSystem* system = content();
    if (!system) co_return;
    sb::Log::info("Start to Load Asset");
    const sb::Async<std::vector<sb::ContentLocation>> listing = system->loadLocations(label);
    const sb::Result<std::vector<sb::ContentLocation>> listed = co_await listing;
    const size_t count = listed ? listed->size() : 0;
    sb::Log::info("TOTAL ASSET COUNT = " + std::to_string(count));
    // A failed listing ends with code 2, whereas a list that was read but is empty skips the loop
    // below and ends with code 1.
    if (!listed) {
        post(ReMessageCenter::AA_UPDATETEXTDEBUG, "FAILED LOAD WITH " + listed.error().message + "!");
        post(ReMessageCenter::AA_INITIALIZEEND, 2);
        co_return;
    }
    const std::vector<sb::ContentLocation> locations = *listed;
    float loaded = 0, assetCount = static_cast<float>(locations.size());
    // The test avoids a division by zero for an empty list. With four assets the step is 0.25.
    // share and target feed only the log; the bar's value is computed from loaded and assetCount.
    float step = assetCount > 0 ? 1.0f / assetCount : 0, share = 0;
    LoadingDataInfo record;
    for (const sb::ContentLocation& location : locations) {
        float target = share + step;
        sb::Log::info("temptarget = " + numberText(target));
        sb::AssetHandle handle = system->loadAsset(location);
        co_await sb::waitUntil([&handle] { return handle.done(); });  // by reference: the frame outlives the wait
        co_await sb::nextFrame();
        loaded += 1;
        // An asset that failed gives a null object: it is not stored, yet it still counts as
        // processed. The bar thus reaches 1 and the final code is 1 even if some assets are
        // missing, and Instantiate later reports their keys as not found.
        const sb::GameObject* object = handle.succeeded() ? handle.asset() : nullptr;
        sb::Log::info("ASSET PROCESS = " + (object ? object->name() : std::string()));
        share = target;
        if (object) {
            dummyObject.push_back(handle);
            previousName = object->name();
            spawnAble.emplace(previousName, location);  // an earlier asset of the name stays
        }
        sb::Log::info("COUNT ADDED = " + numberText(loaded));
        sb::Log::info("LoadingData Percentage = " + numberText(loaded / assetCount));
        record.isDownload = false;
        record.percentage = loaded / assetCount;
        post(ReMessageCenter::AA_SETMAXDOWNLOAD, record);
        // The pause is taken per asset and so adds up: 50 assets spend at least 6 seconds here,
        // whatever their size.
        co_await sb::waitSeconds(0.12);
    }
    post(ReMessageCenter::AA_UPDATETEXTDEBUG, std::string("LOAD DATA COMPLETED!"));
    post(ReMessageCenter::AA_INITIALIZEEND, 1);
}

void _Assetbundle::DownloadSizeEvent(const void*, const std::int64_t& data) {
    // A positive size goes through the download first, while zero or less loads directly; a
    // successful download starts LoadAssetBundles as well, so both ways end there.
    if (data > 0) startRoutine(StartDownloadUpdate("prefab"));
    else startRoutine(LoadAssetBundles("prefab"));
}

void _Assetbundle::UpdateTextDebug(const void*, const std::string& data) {
    sb::Log::info("[SYSTEM CODE] " + data);
}

}  // namespace game
