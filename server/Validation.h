#pragma once
// Checks of the values a client posts: form fields as bounded texts and integers,
// user names, and the Base64 records (progress record, day's progress) that must
// decode to the record the game writes, with every list at its fixed length.
// Each failure is a short reason that the reply carries with a 422.

#include "engine/core/Result.h"
#include "game/data/DailyTask.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

using Form = std::map<std::string, std::string>;  // first value of each field

// Strict decimal: optional "-", digits only, within [min, max].
std::optional<int64_t> parseInteger(std::string_view text, int64_t min, int64_t max);

// A field that must be present, at most maxBytes long.
sb::Result<std::string> requireText(const Form& form, const std::string& name, size_t maxBytes);
sb::Result<int64_t> requireInteger(const Form& form, const std::string& name, int64_t min, int64_t max);

// A user name by the rule the game shares (game/data/UserName.h): 3 to 20
// characters of letters A-Z, digits, space, "_", "-" and "."; no space at either
// end. Returns the key that makes names unique (lower case).
sb::Result<std::string> checkUserName(std::string_view name);

inline constexpr size_t kMaxRecordBase64 = 64 * 1024;

// Base64 of the progress record's JSON; returns the decoded JSON text.
sb::Result<std::string> decodeProgressRecord(std::string_view base64);
// Base64 of the day's progress JSON; returns the record and its decoded text.
struct DayProgress {
    game::DailyTask::MissionDetail detail;
    std::string text;
};
sb::Result<DayProgress> decodeDayProgress(std::string_view base64);
// The day's progress from its stored JSON text (already checked when it was saved).
sb::Result<game::DailyTask::MissionDetail> readDayProgress(std::string_view text);

}  // namespace server
