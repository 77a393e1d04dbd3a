/*
 * Converts a call argument between its variant, JSON and std::any. The case numbers follow the
 * variant's order, so reordering its types means changing both switches.
 */
#include "engine/anim/CallArgument.h"

namespace sb {

// The std::any holds exactly int, float or std::string, and std::any_cast must name that same
// type.
std::any CallArgument::toAny() const {
    switch (value.index()) {
        case 1: return std::get<int>(value);
        case 2: return std::get<float>(value);
        case 3: return std::get<std::string>(value);
        default: return {};
    }
}

Json FieldTraits<CallArgument>::toJson(const CallArgument& v, const FieldWriter&) {
    switch (v.value.index()) {
        case 1: return std::get<int>(v.value);
        case 2: return std::get<float>(v.value);
        case 3: return std::get<std::string>(v.value);
        default: return nullptr;
    }
}

Result<void> FieldTraits<CallArgument>::fromJson(const Json& j, CallArgument& v, FieldReader&) {
    if (j.is_null()) v.value = std::monostate{};
    else if (j.is_number_integer() && isNumberFor<int>(j)) v.value = j.get<int>();
    else if (!j.is_number_integer() && isNumberFor<float>(j)) v.value = j.get<float>();
    else if (j.is_string()) v.value = j.get<std::string>();
    else return Error{"expected null, a number (within an int's or a float's range) or a string as the call's argument"};
    return {};
}

}  // namespace sb
