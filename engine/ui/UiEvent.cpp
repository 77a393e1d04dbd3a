#include "engine/ui/UiEvent.h"

namespace sb {

UiEvent& UiEvent::add(GameObject& target, std::string operation, std::any argument) {
    calls.push_back({Ref<GameObject>(&target), std::move(operation), std::move(argument)});
    return *this;
}

UiEvent& UiEvent::listen(std::function<void()> fn) {
    m_listeners.push_back(std::move(fn));
    return *this;
}

void UiEvent::clear() {
    calls.clear();
    m_listeners.clear();
}

void UiEvent::fire(const std::any& defaultArgument) const {
    const std::vector<UiCall> callSnapshot = calls;
    for (const UiCall& c : callSnapshot) {
        if (GameObject* target = c.target.get())
            target->sendMessage(c.operation, c.argument.has_value() ? c.argument : defaultArgument);
    }
    const auto listenerSnapshot = m_listeners;
    for (const auto& fn : listenerSnapshot) fn();
}

Json FieldTraits<UiCall>::toJson(const UiCall& v, const FieldWriter& w) {
    Json j = Json::object();
    j["target"] = FieldTraits<Ref<GameObject>>::toJson(v.target, w);
    j["operation"] = v.operation;
    const std::any& a = v.argument;
    if (a.type() == typeid(int)) j["argument"] = std::any_cast<int>(a);
    else if (a.type() == typeid(float)) j["argument"] = std::any_cast<float>(a);
    else if (a.type() == typeid(double)) j["argument"] = std::any_cast<double>(a);
    else if (a.type() == typeid(bool)) j["argument"] = std::any_cast<bool>(a);
    else if (a.type() == typeid(std::string)) j["argument"] = std::any_cast<std::string>(a);
    return j;
}

Result<void> FieldTraits<UiCall>::fromJson(const Json& j, UiCall& v, FieldReader& r) {
    if (!j.is_object() || !j.contains("operation") || !j["operation"].is_string())
        return Error{"expected a call {\"target\": {\"path\": ...}, \"operation\": \"Name\", \"argument\": ...}"};
    v.operation = j["operation"].get<std::string>();
    if (auto ok = FieldTraits<Ref<GameObject>>::fromJson(j.value("target", Json()), v.target, r); !ok)
        return Error{"target: " + ok.error().message};
    v.argument.reset();
    if (j.contains("argument")) {
        const Json& a = j["argument"];
        if (a.is_boolean()) v.argument = a.get<bool>();
        else if (a.is_number_integer()) v.argument = a.get<int>();
        else if (a.is_number()) v.argument = a.get<float>();
        else if (a.is_string()) v.argument = a.get<std::string>();
        else if (!a.is_null()) return Error{"argument: expected a number, true/false, a string or null"};
    }
    return {};
}

void FieldTraits<UiCall>::copy(const UiCall& src, UiCall& dst, const CloneMap& m) {
    FieldTraits<Ref<GameObject>>::copy(src.target, dst.target, m);
    dst.operation = src.operation;
    dst.argument = src.argument;
}

}  // namespace sb
