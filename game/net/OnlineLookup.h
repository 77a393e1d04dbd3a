#pragma once
// What a look-up on the game server found: the record, "the server holds none", or
// a failure. The two last ones must never be mixed up: "none" lets a caller create
// a record (a new user, a default save, a fresh day), and doing that after a mere
// failure would replace what the server holds or send an existing player to
// registration.

#include <optional>
#include <utility>

namespace game {

template <class T>
struct OnlineLookup {
    enum class Outcome {
        Record,    // the server's record is in `record`
        NoRecord,  // the server said it holds none
        Failed,    // no answer, an unexpected code or an unreadable reply: nothing is known
    };
    Outcome outcome = Outcome::Failed;
    std::optional<T> record;  // set only for Record

    static OnlineLookup found(T value) { return {Outcome::Record, std::move(value)}; }
    static OnlineLookup none() { return {Outcome::NoRecord, std::nullopt}; }
    static OnlineLookup failed() { return {Outcome::Failed, std::nullopt}; }
};

}  // namespace game
