#pragma once
// The optional argument of a call by name made from data (animation events,
// timeline signals): nothing, an integer, a float or a text. JSON: null, an integer,
// a number with a fraction, or a string.

#include <any>
#include <string>
#include <variant>

#include "engine/core/Reflection.h"

namespace sb {

struct CallArgument {
    std::variant<std::monostate, int, float, std::string> value;

    // What GameObject::sendMessage receives (an empty std::any for nothing).
    std::any toAny() const;
    friend bool operator==(const CallArgument&, const CallArgument&) = default;
};

template <>
struct FieldTraits<CallArgument> {
    static Json toJson(const CallArgument& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, CallArgument& v, FieldReader&);
    static void copy(const CallArgument& src, CallArgument& dst, const CloneMap&) { dst = src; }
};

}  // namespace sb
