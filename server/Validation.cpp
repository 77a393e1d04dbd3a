/*
 * Turns posted text into checked values, or into an error that names the field and the rule it
 * broke. Integer fields pass through the text check first, then a strict parse with a range.
 * Records go from Base64 to JSON text to a parsed struct, whose list lengths and values are tested
 * before anything is returned. The day's progress has one set of value checks, used both for a
 * fresh post and for text read back from storage. The functions share no state, so the order of
 * calls does not matter.
 */
#include "server/Validation.h"

#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"
#include "game/data/UserName.h"
#include "server/Crypto.h"

#include <charconv>

namespace server {

std::optional<int64_t> parseInteger(std::string_view text, int64_t min, int64_t max) {
    // 20 characters fit the longest int64_t, "-9223372036854775808".
    if (text.empty() || text.size() > 20) return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Both tests are needed: ec catches overflow and text without a leading number, while p
    // catches a tail. "12a" parses as 12 but stops at the "a", so it is refused.
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    if (v < min || v > max) return std::nullopt;
    return v;
}

sb::Result<std::string> requireText(const Form& form, const std::string& name, size_t maxBytes) {
    auto it = form.find(name);
    // An empty value counts as missing, so a returned text has at least one byte.
    if (it == form.end() || it->second.empty()) return sb::Error{"field \"" + name + "\" is missing"};
    if (it->second.size() > maxBytes) {
        return sb::Error{"field \"" + name + "\" is longer than " + std::to_string(maxBytes) + " bytes"};
    }
    return it->second;
}

sb::Result<int64_t> requireInteger(const Form& form, const std::string& name, int64_t min, int64_t max) {
    // The limit is looser than parseInteger's 20 characters: a text of 21 to 24 gets the
    // whole-number message below, a longer one the length message.
    auto text = requireText(form, name, 24);
    if (!text) return text.error();
    auto v = parseInteger(*text, min, max);
    if (!v) {
        return sb::Error{"field \"" + name + "\" must be a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max)};
    }
    return *v;
}

sb::Result<std::string> checkUserName(std::string_view name) {
    // The key is made only from a name that passed the rule.
    if (const game::UserNameFault fault = game::userNameFault(name); fault != game::UserNameFault::None)
        return sb::Error{std::string(game::userNameReason(fault))};
    return game::userNameKey(name);
}

namespace {

sb::Result<std::string> decodeText(std::string_view base64, const char* what) {
    if (base64.empty()) return sb::Error{std::string(what) + " is empty"};
    // Tested before decoding, so an oversized post costs no decoding work. At the limit, 65536
    // characters decode to at most 49152 bytes.
    if (base64.size() > kMaxRecordBase64) return sb::Error{std::string(what) + " is too large"};
    auto text = base64Decode(base64);
    if (!text) return sb::Error{std::string(what) + " is not valid Base64"};
    return *text;
}

template <class List>
bool lengthIs(const List& list, size_t n) { return list.size() == n; }

// For lists held by pointer: a null one counts as the wrong length, so callers may dereference the
// list once this returned true.
template <class Ptr>
bool listLength(const Ptr& list, size_t n) { return list && list->size() == n; }

// True for an empty list, so the length has to be tested separately.
bool allFlags(const std::vector<std::int32_t>& v) {
    for (auto x : v) {
        if (x != 0 && x != 1) return false;
    }
    return true;
}

bool allNonNegative(const std::vector<std::int32_t>& v) {
    for (auto x : v) {
        if (x < 0) return false;
    }
    return true;
}

}  // namespace

// The parsed record serves only for checking; the caller gets the decoded text itself, not a
// rewritten form of the record. The first rule broken decides the message.
sb::Result<std::string> decodeProgressRecord(std::string_view base64) {
    auto text = decodeText(base64, "save_data");
    if (!text) return text.error();
    auto record = game::fromJsonStreamed<game::PlayerData>(*text, "save_data");
    if (!record) return record.error();
    const game::PlayerData& p = *record;
    if (!listLength(p.UserCharacter, 6)) return sb::Error{"save_data: UserCharacter must hold 6 entries"};
    for (const auto& character : *p.UserCharacter) {
        if (character.Level < 0 || character.Level > 20) {
            return sb::Error{"save_data: a character's Level must be 0 to 20 (its owned cards)"};
        }
    }
    if (!listLength(p.UserPowerups, 10)) return sb::Error{"save_data: UserPowerups must hold 10 entries"};
    if (!listLength(p.UserTools, 26)) return sb::Error{"save_data: UserTools must hold 26 entries"};
    // The length test must come first, as it also guards the dereference in allFlags.
    if (!listLength(p.AreaUnlock, 3) || !allFlags(*p.AreaUnlock)) {
        return sb::Error{"save_data: AreaUnlock must hold 3 entries of 0 or 1"};
    }
    const auto& c = p.Collections;
    // The null test on c has to lead, because the tests after it read through the pointer.
    if (!c || !lengthIs(c->Character, 120) || !lengthIs(c->Powerup, 28) || !lengthIs(c->Tools, 52) ||
        !allFlags(c->Character) || !allFlags(c->Powerup) || !allFlags(c->Tools)) {
        return sb::Error{"save_data: Collections must hold 120, 28 and 52 card flags of 0 or 1"};
    }
    // AchivementUser's arrays and the day's counters are fixed-length: reading gives
    // them their lengths, so only their values need checking.
    return *text;
}

// Takes the parse result whole, so a parse error passes straight through and both callers can wrap
// their parse in one call.
static sb::Result<game::DailyTask::MissionDetail> checkDay(sb::Result<game::DailyTask::MissionDetail> record) {
    if (!record) return record.error();
    const auto& d = *record;
    // This list's length may vary, so it gets an upper bound: 200 entries pass, 201 do not.
    if (d.scanDailyToolsnSide.size() > 200) return sb::Error{"data: scanDailyToolsnSide holds too many entries"};
    if (d.distanceOneRun < 0 || d.totalDistanceRun < 0 || d.usedGaget < 0 || !allNonNegative(d.sunbunCollectedOneRun) ||
        !allNonNegative(d.totalSunbun) || !allNonNegative(d.totalPlayedArena) || !allNonNegative(d.scannedCard)) {
        return sb::Error{"data: counters must not be negative"};
    }
    return record;
}

sb::Result<DayProgress> decodeDayProgress(std::string_view base64) {
    auto text = decodeText(base64, "data");
    if (!text) return text.error();
    auto record = checkDay(game::fromJsonStreamed<game::DailyTask::MissionDetail>(*text, "data"));
    if (!record) return record.error();
    // Record and text are moved out together, so the caller can use the values and keep the exact
    // JSON they came from.
    return DayProgress{std::move(record.value()), std::move(text.value())};
}

sb::Result<game::DailyTask::MissionDetail> readDayProgress(std::string_view text) {
    // Stored text is plain JSON, so the Base64 step is skipped, but the value checks run again.
    // "stored day" replaces "data" as the label given to the parser.
    return checkDay(game::fromJsonStreamed<game::DailyTask::MissionDetail>(text, "stored day"));
}

}  // namespace server
