/*
 * Answers the game's form commands and the identity sign-in. A command goes through one dispatcher
 * to its handler, which checks the credential where it needs one, then the fields, then calls the
 * store and builds a JSON reply. Helpers that can refuse fill a Reply, which the handler returns
 * unchanged. Everything tied to a day uses the day number from dayOf, and a day's record must
 * exist before scans or progress are added to it.
 */
#include "server/GameApi.h"

#include "engine/core/Log.h"
#include "game/data/ApiRespons.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/JsonFields.h"
#include "server/Crypto.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>

namespace server {
namespace {

// The status is sent twice, as the reply's status and as "code" in the body.
Reply failure(int status, const std::string& reason) {
    nlohmann::ordered_json body;
    body["code"] = status;
    body["message"] = reason;
    return Reply{status, body.dump()};
}

Reply message(int status, const std::string& text) { return failure(status, text); }

// A storage failure: logged once with its cause, answered without it.
Reply internalError(const sb::Error& error) {
    sb::Log::error("REQUEST FAILED: " + error.message);
    return failure(500, "internal error");
}

// Values beyond 32 bits stop at the limit instead of wrapping: 3000000000 becomes 2147483647, so a
// huge total never turns negative.
int32_t toInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

game::ApiRespons::LeaderboardData toRow(const LeaderboardRow& r) {
    game::ApiRespons::LeaderboardData d;
    d.id = toInt32(r.id);
    d.name = r.name;
    d.game_total = toInt32(r.total);
    d.ranks = toInt32(r.rank);
    return d;
}

// The result carries the user's user_key, so handlers that should not send it back clear it
// afterwards. An area is 2 when open and 0 when locked, with the first one open for everyone;
// uploadRun may change a value to 1.
game::ApiRespons::DefaultParameters baseParameters(const User& user) {
    game::ApiRespons::DefaultParameters p;
    p.name = user.name;
    p.user_key = user.userKey;
    p.uuid = user.uuid;
    p.id = toInt32(user.id);
    p.area0 = 2;
    p.area1 = user.area1Open ? 2 : 0;
    p.area2 = user.area2Open ? 2 : 0;
    return p;
}

std::string defaultRespons(int code, game::ApiRespons::DefaultParameters data) {
    game::ApiRespons::DefaultRespons r;
    r.code = code;
    r.data = std::move(data);
    return game::toJson(r);
}

std::string signInUpRespons(int code, const std::string& base64) {
    game::ApiRespons::SignInUpRespons r;
    r.code = code;
    r.data = base64;
    return game::toJson(r);
}

std::string joinIds(const std::vector<int32_t>& ids) {
    std::string out;
    for (int32_t id : ids) {
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

// The inverse of joinIds: "3,1,7" gives 3, 1, 7. Parts that are not whole numbers from 1 to
// kDailyMissionCount are dropped. The order matters, because finished flags belong to missions by
// their position in this list.
std::vector<int32_t> splitIds(const std::string& text) {
    std::vector<int32_t> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (auto v = parseInteger(part, 1, game::kDailyMissionCount)) ids.push_back(static_cast<int32_t>(*v));
    }
    return ids;
}

// The day's progress as the rules see it: the last saved counters, with the card
// counts that the server itself keeps from that day's card registrations.
game::DailyTask::MissionDetail progressOf(const DayRecord& day) {
    game::DailyTask::MissionDetail detail;
    if (day.progress) {
        if (auto stored = readDayProgress(*day.progress)) detail = std::move(stored.value());
    }
    // Written last, so the server's own counts replace whatever the saved text says about cards.
    // Missing or unreadable progress leaves the other counters at their defaults.
    for (size_t k = 0; k < 3; ++k) detail.scannedCard[k] = toInt32(day.scans[k]);
    return detail;
}

// Card kind counted in the day's scannedCard: 0 character, 1 collection, 2 gadget.
int cardKind(int64_t markerId) {
    if (markerId < 120) return 0;
    if (markerId < 172) return 2;
    return 1;
}

// An absent field and an empty one look the same to callers. The reference points into the form or
// at a static string, so it must not outlive the form.
const std::string& field(const Form& form, const std::string& name) {
    static const std::string empty;
    auto it = form.find(name);
    return it == form.end() ? empty : it->second;
}

}  // namespace

// Shuffles the numbers 1 to kDailyMissionCount and keeps the first four, so no mission comes up
// twice. The count must be at least 4, or resize would fill up with zeros. Each thread has its own
// generator, seeded once from 8 random bytes, so no lock is needed.
std::vector<int32_t> drawDailyMissions() {
    thread_local std::mt19937_64 rng = [] {
        const std::string seed = randomBytes(8);
        uint64_t s = 0;
        for (unsigned char c : seed) s = (s << 8) | c;
        return std::mt19937_64(s);
    }();
    std::vector<int32_t> ids(game::kDailyMissionCount);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), rng);
    ids.resize(4);
    return ids;
}

GameApi::GameApi(const ServerConfig& config, Store& store)
    : m_config(config),
      m_store(store),
      m_identity(config.tokenSecret, config.idTokenLifetime),
      m_attempts(makeAttemptLimits(
          store, {config.attemptsPerAccount, config.attemptsPerAddress, config.attemptWindowSeconds})) {}

// The offset moves the hour at which a day begins: with 3600, second 82800 is already day 1.
// Negative times round down, so -1 belongs to day -1; plain division would put it in day 0 along
// with the day after.
int64_t GameApi::dayOf(int64_t unixSeconds) const {
    const int64_t local = unixSeconds + m_config.dayOffsetSeconds;
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

// Handlers may throw, for instance when no random bytes can be had; each exception ends here as a
// 500 reply, with its text going only to the log.
Reply GameApi::command(const Form& form, const std::string& address) {
    try {
        auto cid = parseInteger(field(form, "cid"), 0, 999999);
        if (!cid) return failure(422, "field \"cid\" must name a command");
        switch (*cid) {
            case 10001: return signUp(form, address);
            case 10002: return checkUserName(form);
            case 10003: return signIn(form, address);
            case 30004: return leaderboard(form);
            case 20001: return unlockMarker(form);
            case 20004: return uploadRun(form);
            case 20007: return loadDay(form);
            case 20008: return saveDay(form);
            case 70002: return saveRecord(form);
            case 70003: return loadRecord(form);
            default: return failure(422, "unknown command " + std::to_string(*cid));
        }
    } catch (const std::exception& e) {
        return internalError(sb::Error{std::string("exception: ") + e.what()});
    } catch (...) {
        return internalError(sb::Error{"unknown exception"});
    }
}

// Returns true and leaves refusal untouched when the attempt may go on; by then it is counted,
// whether or not the credential later proves right. A storage error refuses with 500, and a wait
// refuses with 429 and the seconds in retryAfter.
bool GameApi::withinAttemptLimits(const std::string& account, const std::string& address, Reply& refusal) {
    auto wait = m_attempts->admit(account, address, m_config.clock());
    if (!wait) {
        refusal = internalError(wait.error());
        return false;
    }
    if (*wait == 0) return true;
    refusal = failure(429, "too many attempts; try again later");
    refusal.retryAfter = *wait;
    return false;
}

// Expects email in normalised form and only reads it. identitySignIn issues its tokens for the
// normalised address too, so both sides of the comparison have the same form. Overlong tokens are
// refused before any work is spent on verifying them.
bool GameApi::checkIdToken(const Form& form, std::string& email, Reply& refusal) {
    const std::string& token = field(form, "tokens");
    if (token.empty() || token.size() > 4096) {
        refusal = failure(401, "an ID token is required in \"tokens\"");
        return false;
    }
    auto claims = m_identity.verifyToken(token, m_config.clock());
    if (!claims) {
        refusal = failure(401, claims.error().message);
        return false;
    }
    if (!equalsConstantTime(claims->email, email)) {
        refusal = failure(401, "the ID token belongs to another e-mail");
        return false;
    }
    return true;
}

// Judges each mission against the day's progress and stores the flags, one '0' or '1' per mission
// in list order. A flag once set stays set, even if the counters behind it fall later. The number
// of passes is bounded, so constant changes by other requests end in an error, not an endless
// loop.
sb::Result<std::vector<bool>> GameApi::judgeDay(const User& user, int64_t day, const DayRecord& judged) {
    DayRecord record = judged;
    const auto missions = splitIds(record.missions);
    // Each pass stores its flags only over the ones it read; when another request stored
    // first, its flags (and card counts) are read again and merged, never overwritten.
    for (int pass = 0; pass < 64; ++pass) {
        const auto progress = progressOf(record);
        std::vector<bool> finished;
        std::string flags;
        for (size_t i = 0; i < missions.size(); ++i) {
            // A flag string shorter than the mission list counts as unfinished for the rest, which
            // is how a record without flags starts.
            const bool before = i < record.finished.size() && record.finished[i] == '1';
            finished.push_back(before || game::isDailyMissionFinished(missions[i], progress));
            flags.push_back(finished.back() ? '1' : '0');
        }
        if (flags == record.finished) return finished;
        // Say this request read "0000" and wants "1000" while another has just stored "0100". The
        // store then declines, the flags are read again, and the next pass arrives at "1100".
        auto stored = m_store.putFinished(user.id, day, record.finished, flags);
        if (!stored) return stored.error();
        if (*stored) return finished;
        auto now = m_store.getDay(user.id, day);
        if (!now) return now.error();
        if (!*now) return sb::Error{"day record vanished while its missions were judged"};
        // Only flags and card counts are refreshed; missions and saved counters stay those the
        // caller passed in.
        record.finished = (*now)->finished;
        record.scans = (*now)->scans;
    }
    return sb::Error{"the day's finished flags kept changing while they were judged"};
}

// The new draw is only an offer to ensureDay. Missions are read back from the record it returns,
// so the reply and the judging follow what is stored, even where that differs from this draw.
sb::Result<void> GameApi::fillDay(const User& user, std::vector<int32_t>& missions, std::vector<bool>& finished) {
    const int64_t day = dayOf(m_config.clock());
    auto record = m_store.ensureDay(user.id, day, joinIds(drawDailyMissions()));
    if (!record) return record.error();
    missions = splitIds(record->missions);
    auto judged = judgeDay(user, day, *record);
    if (!judged) return judged.error();
    finished = std::move(judged.value());
    return {};
}

std::string GameApi::loginData(const User& user, const std::string& accessToken, const std::vector<int32_t>& missions,
                               const std::vector<bool>& finished) {
    auto p = baseParameters(user);
    p.access_token = accessToken;
    p.DailyTask = missions;
    p.FinishedDaily = finished;
    // A failed rank lookup leaves self_ranks at its default and does not stop the sign-in.
    if (auto rank = m_store.rankOf(user)) p.self_ranks = toRow(*rank);
    return base64Encode(game::toJson(p));
}

// The attempt is counted before the token is checked, so wrong tokens use up attempts as well.
// Counting by the normalised address gives every spelling that normaliseEmail maps together one
// shared count. The && stops at the first refusal, and that one is sent.
bool GameApi::signedInEmail(const Form& form, const std::string& address, std::string& email, Reply& refusal) {
    auto emailField = requireText(form, "email", 254);
    if (!emailField) {
        refusal = failure(422, emailField.error().message);
        return false;
    }
    email = normaliseEmail(*emailField);
    return withinAttemptLimits(email, address, refusal) && checkIdToken(form, email, refusal);
}

// Creates a user for an e-mail proved by an ID token and signs it in at once. The plain access
// token leaves in this reply only; the store receives its hash.
Reply GameApi::signUp(const Form& form, const std::string& address) {
    Reply refusal;
    std::string email;
    if (!signedInEmail(form, address, email, refusal)) return refusal;
    auto name = requireText(form, "name", 64);
    if (!name) return failure(422, name.error().message);
    auto nameKey = server::checkUserName(*name);
    if (!nameKey) return failure(422, nameKey.error().message);

    User user;
    user.email = email;
    user.name = *name;
    user.userKey = randomHex(16);
    const std::string accessToken = randomHex(32);
    user.tokenHash = sha256Hex(accessToken);
    user.uuid = randomHex(16);
    // Clashes are settled by createUser's own outcome, as an earlier "name is free" answer
    // reserves nothing.
    auto created = m_store.createUser(user, *nameKey, m_config.clock());
    if (!created) return internalError(created.error());
    if (*created == CreateUserOutcome::NameTaken) return failure(422, "name is taken");
    if (*created == CreateUserOutcome::EmailTaken) return failure(422, "this account already has a user; sign in");
    // Read back so that fillDay and loginData work from the stored user and its id, which the
    // local one was never given.
    auto stored = m_store.userByEmail(email);
    if (!stored) return internalError(stored.error());
    if (!*stored) return internalError(sb::Error{"new user not found"});
    std::vector<int32_t> missions;
    std::vector<bool> finished;
    if (auto r = fillDay(**stored, missions, finished); !r) return internalError(r.error());
    sb::Log::info("USER REGISTERED " + std::to_string((*stored)->id));
    return Reply{201, signInUpRespons(201, loginData(**stored, accessToken, missions, finished))};
}

Reply GameApi::checkUserName(const Form& form) {
    auto name = requireText(form, "name", 64);
    if (!name) return failure(422, name.error().message);
    // The server:: is needed: inside the class, the plain name would find this method and not the
    // free function that checks the name and gives its key.
    auto key = server::checkUserName(*name);
    if (!key) return failure(422, key.error().message);
    auto taken = m_store.nameTaken(*key);
    if (!taken) return internalError(taken.error());
    if (*taken) return failure(422, "name is taken");
    return message(200, "name is free");
}

Reply GameApi::signIn(const Form& form, const std::string& address) {
    Reply refusal;
    std::string email;
    if (!signedInEmail(form, address, email, refusal)) return refusal;
    auto user = m_store.userByEmail(email);
    if (!user) return internalError(user.error());
    if (!*user) return failure(403, "no user for this account");
    // A new access token at every sign-in; only its hash is kept.
    const std::string accessToken = randomHex(32);
    // Replaces the previous hash, so a token from an earlier sign-in no longer matches in
    // userOfToken.
    if (auto r = m_store.setTokenHash((*user)->id, sha256Hex(accessToken)); !r) return internalError(r.error());
    std::vector<int32_t> missions;
    std::vector<bool> finished;
    if (auto r = fillDay(**user, missions, finished); !r) return internalError(r.error());
    return Reply{200, signInUpRespons(200, loginData(**user, accessToken, missions, finished))};
}

// Takes a plain user id with no token, which is why the user's key is removed below. Unlike in
// loginData, a failed rank lookup fails the whole request.
Reply GameApi::leaderboard(const Form& form) {
    auto id = requireInteger(form, "id", 1, std::numeric_limits<int32_t>::max());
    if (!id) return failure(422, id.error().message);
    auto user = m_store.userById(*id);
    if (!user) return internalError(user.error());
    if (!*user) return failure(403, "no such user");
    auto rows = m_store.leaderboard(50);
    if (!rows) return internalError(rows.error());
    auto self = m_store.rankOf(**user);
    if (!self) return internalError(self.error());
    auto p = baseParameters(**user);
    p.user_key.clear();  // a public view of the user: no credential in it
    for (const auto& r : *rows) p.leaderboard.push_back(toRow(r));
    p.self_ranks = toRow(*self);
    return Reply{201, defaultRespons(201, std::move(p))};
}

// On failure the returned error is only a signal; the reply to send is in refusal. The token is
// hashed before comparing because the store keeps just the hash. An unknown key and a wrong token
// get the same answer, so the reply does not tell which was wrong.
sb::Result<User> GameApi::userOfToken(const Form& form, Reply& refusal) {
    const std::string& key = field(form, "user_key");
    const std::string& token = field(form, "tokens");
    if (key.empty() || token.empty() || key.size() > 128 || token.size() > 128) {
        refusal = failure(401, "\"user_key\" and \"tokens\" are required");
        return sb::Error{"no credential"};
    }
    auto user = m_store.userByKey(key);
    if (!user) {
        refusal = internalError(user.error());
        return user.error();
    }
    if (!*user || !equalsConstantTime(sha256Hex(token), (*user)->tokenHash)) {
        refusal = failure(401, "wrong user_key or tokens");
        return sb::Error{"wrong credential"};
    }
    return **user;
}

sb::Result<User> GameApi::userOfApiKey(const Form& form, Reply& refusal) {
    const std::string& apiKey = field(form, "api_key");
    // An unset key in the configuration refuses everyone; without that test, a request with no
    // api_key would equal it.
    if (m_config.apiKey.empty() || !equalsConstantTime(apiKey, m_config.apiKey)) {
        refusal = failure(401, "wrong api_key");
        return sb::Error{"wrong api key"};
    }
    const std::string& key = field(form, "user_key");
    auto id = parseInteger(field(form, "id"), 1, std::numeric_limits<int32_t>::max());
    if (!id || key.empty() || key.size() > 128) {
        refusal = failure(401, "\"id\" and \"user_key\" are required");
        return sb::Error{"no credential"};
    }
    auto user = m_store.userById(*id);
    if (!user) {
        refusal = internalError(user.error());
        return user.error();
    }
    // Here user_key itself is the credential, compared against the user found by id. As in
    // userOfToken, both kinds of mismatch share one answer.
    if (!*user || !equalsConstantTime(key, (*user)->userKey)) {
        refusal = failure(401, "wrong id or user_key");
        return sb::Error{"wrong credential"};
    }
    return **user;
}

// The clock is read once, so the day and the scan's time agree even around midnight. The day's
// record is ensured first, so the scan has a day to be counted in on a player's first request of
// that day.
Reply GameApi::unlockMarker(const Form& form) {
    Reply refusal;
    auto user = userOfToken(form, refusal);
    if (!user) return refusal;
    auto marker = requireInteger(form, "marker_id", 0, 199);
    if (!marker) return failure(422, marker.error().message);
    const int64_t now = m_config.clock();
    const int64_t day = dayOf(now);
    auto ensured = m_store.ensureDay(user->id, day, joinIds(drawDailyMissions()));
    if (!ensured) return internalError(ensured.error());
    if (auto r = m_store.addScan(user->id, day, cardKind(*marker), static_cast<int>(*marker), now); !r) {
        return internalError(r.error());
    }
    return message(200, "card " + std::to_string(*marker) + " registered");
}

Reply GameApi::uploadRun(const Form& form) {
    Reply refusal;
    auto user = userOfToken(form, refusal);
    if (!user) return refusal;
    Store::Run run;
    struct Bound {
        const char* name;
        int64_t max;
        int64_t* out;
    };
    // Taken as 64-bit values because the table below writes through int64_t pointers, then
    // narrowed to the run's int fields; their limits of 5 and 2 make that lossless.
    int64_t charId = 0, areaId = 0;
    // Each row names a field, its highest value and where it goes; the lowest is 0 for all. The
    // first field out of range ends the request before anything is stored.
    const Bound bounds[] = {
        {"char_id", 5, &charId},
        {"area_id", 2, &areaId},
        {"distance", m_config.maxDayDistance, &run.distance},
        {"sunbun", m_config.maxDaySunbun, &run.sunbun},
        {"gold_sunbun", m_config.maxRunGold, &run.goldSunbun},
        {"score", m_config.maxRunScore, &run.score},
    };
    for (const Bound& b : bounds) {
        auto v = requireInteger(form, b.name, 0, b.max);
        if (!v) return failure(422, v.error().message);
        *b.out = *v;
    }
    run.charId = static_cast<int>(charId);
    run.areaId = static_cast<int>(areaId);
    const int64_t now = m_config.clock();
    if (auto r = m_store.recordRun(user->id, dayOf(now), run, now); !r) return internalError(r.error());

    auto p = baseParameters(*user);
    p.user_key.clear();
    // 1: this run opened the next area; 2: it was open already; 0: still locked.
    if (run.areaId < 2 && run.score >= m_config.unlockScore[static_cast<size_t>(run.areaId)]) {
        // The test above keeps the index inside the two scores that matter and leaves out area 2,
        // which has no next area. A run in area 0 that reaches unlockScore[0] opens area 1. Below
        // the score, the 0 or 2 from baseParameters stands.
        const int next = run.areaId + 1;
        auto opened = m_store.openArea(user->id, next);
        if (!opened) return internalError(opened.error());
        (next == 1 ? p.area1 : p.area2) = *opened ? 1 : 2;
    }
    return Reply{200, defaultRespons(200, std::move(p))};
}

Reply GameApi::loadDay(const Form& form) {
    Reply refusal;
    auto user = userOfToken(form, refusal);
    if (!user) return refusal;
    auto day = m_store.getDay(user->id, dayOf(m_config.clock()));
    if (!day) return internalError(day.error());
    // Signing in already creates a day record, so a record alone does not mean there is something
    // to load: it needs saved progress or at least one counted card.
    const bool nothingToday = !*day || (!(*day)->progress && (*day)->scans == std::array<int64_t, 3>{});
    if (nothingToday) return Reply{201, signInUpRespons(201, "")};
    return Reply{201, signInUpRespons(201, base64Encode(game::toJson(progressOf(**day))))};
}

// Stores the decoded progress text, then judges the missions against it in the same request. The
// record has to be ensured before putProgress, so a save also works when it is the first request
// of a new day.
Reply GameApi::saveDay(const Form& form) {
    Reply refusal;
    auto user = userOfToken(form, refusal);
    if (!user) return refusal;
    auto progress = decodeDayProgress(field(form, "data"));
    if (!progress) return failure(422, progress.error().message);
    const int64_t day = dayOf(m_config.clock());
    auto ensured = m_store.ensureDay(user->id, day, joinIds(drawDailyMissions()));
    if (!ensured) return internalError(ensured.error());
    if (auto r = m_store.putProgress(user->id, day, progress->text); !r) return internalError(r.error());
    // Judge now: a later save may lower a counter (the last run's distance) again.
    DayRecord saved = *ensured;
    // The record was read before the save, so the new text is put into the copy; otherwise
    // judgeDay would look at the old counters.
    saved.progress = progress->text;
    if (auto judged = judgeDay(*user, day, saved); !judged) return internalError(judged.error());
    return message(201, "day saved");
}

Reply GameApi::saveRecord(const Form& form) {
    Reply refusal;
    auto user = userOfApiKey(form, refusal);
    if (!user) return refusal;
    // Checked only after the credential, so a stranger learns nothing about the record's format.
    // What is stored is the decoded text, which loadRecord encodes again.
    auto text = decodeProgressRecord(field(form, "save_data"));
    if (!text) return failure(422, text.error().message);
    if (auto r = m_store.putSave(user->id, *text, m_config.clock()); !r) return internalError(r.error());
    return message(200, "saved");
}

Reply GameApi::loadRecord(const Form& form) {
    Reply refusal;
    auto user = userOfApiKey(form, refusal);
    if (!user) return refusal;
    auto save = m_store.getSave(user->id);
    if (!save) return internalError(save.error());
    // A user who has never saved gets 403, distinct from the 401 of a wrong credential.
    if (!*save) return failure(403, "no record for this user");
    auto p = baseParameters(*user);
    p.user_key.clear();
    p.save_data = base64Encode(**save);
    return Reply{200, defaultRespons(200, std::move(p))};
}

// Exchanges an e-mail and password for the ID token that signUp and signIn ask for in "tokens". It
// is not reached through command, so it catches exceptions itself.
Reply GameApi::identitySignIn(const Form& form, const std::string& address) {
    try {
        auto emailField = requireText(form, "email", 254);
        if (!emailField) return failure(422, emailField.error().message);
        const std::string email = normaliseEmail(*emailField);
        Reply refusal;
        // Counted before the password is looked at, so a refused attempt costs no database lookup
        // and no slow password hash.
        if (!withinAttemptLimits(email, address, refusal)) return refusal;
        auto password = requireText(form, "password", 1024);
        if (!password) return failure(422, password.error().message);
        auto account = m_store.findAccount(email);
        if (!account) return internalError(account.error());
        // An unknown e-mail and a wrong password give the same reply, so it does not reveal which
        // addresses have an account.
        if (!*account || !verifyPassword(*password, (*account)->passwordHash)) {
            return failure(401, "wrong e-mail or password");
        }
        nlohmann::ordered_json body;
        body["id_token"] = m_identity.issueToken((*account)->id, email, m_config.clock());
        body["account_id"] = (*account)->id;
        return Reply{200, body.dump()};
    } catch (const std::exception& e) {
        return internalError(sb::Error{std::string("exception: ") + e.what()});
    }
}

// The address is normalised before it is checked and stored, because identitySignIn looks accounts
// up by the normalised form. Only the salted hash of the password reaches the store, made with the
// configured iteration count; accounts created under another count still verify, as each hash
// carries its own.
sb::Result<bool> GameApi::addAccount(const std::string& email, const std::string& password) {
    const std::string normalised = normaliseEmail(email);
    if (!isValidEmail(normalised)) return sb::Error{"\"" + email + "\" is not an e-mail address"};
    if (password.size() < 8) return sb::Error{"the password must have at least 8 characters"};
    return m_store.createAccount(normalised, hashPassword(password, m_config.passwordIterations), m_config.clock());
}

}  // namespace server
