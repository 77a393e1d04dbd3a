#include "game/core/ReNotificationCenter.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "engine/core/Log.h"

namespace game {

namespace {

std::string typeName(const std::type_info& info) {
    int status = 0;
    char* readable = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : info.name();
    std::free(readable);
    return name;
}

}  // namespace

// Holds the lists one post walks: counted while the post runs, released (and freed
// if they left the table meanwhile) when it ends, however it ends.
class ReNotificationCenter::Walk {
public:
    Walk(ReNotificationCenter& center, List* list) : m_center(center), m_list(list) {
        if (m_list) ++m_list->walks;
    }
    ~Walk() {
        if (m_list && --m_list->walks == 0 && m_list->detached)
            std::erase_if(m_center.m_detached, [this](const std::unique_ptr<List>& l) { return l.get() == m_list; });
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    ReNotificationCenter& m_center;
    List* m_list;
};

ReNotificationCenter& ReNotificationCenter::instance() {
    static ReNotificationCenter center;
    return center;
}

ReNotificationCenter::~ReNotificationCenter() = default;

bool ReNotificationCenter::payloadMatches(std::string_view name, const Registrations& r,
                                          detail::PayloadType type) const {
    if (r.payload == type) return true;
    sb::Log::error("Notification " + std::string(name) + " carries " + typeName(*r.payload.info) + ", not " +
                   typeName(*type.info) + ": refused (two message constants share this text; rename one)");
    return false;
}

ReNotificationCenter::List& ReNotificationCenter::writable(std::unique_ptr<List>& list) {
    if (!list) list = std::make_unique<List>();
    else if (list->walks > 0) {  // copy on write: the walking posts keep the original
        auto copy = std::make_unique<List>();
        copy->slots = list->slots;
        retire(std::exchange(list, std::move(copy)));
    }
    return *list;
}

void ReNotificationCenter::retire(std::unique_ptr<List> list) {
    if (!list || list->walks == 0) return;  // nobody walks it: freed here
    list->detached = true;
    m_detached.push_back(std::move(list));
}

void ReNotificationCenter::add(std::string_view name, detail::PayloadType type, const detail::Slot& slot,
                               const void* sender) {
    if (!slot.call) {
        sb::Log::error("Can't add a null event handler for notification, " + std::string(name));
        return;
    }
    if (name.empty()) {
        sb::Log::error("Can't observe an unnamed notification");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end()) it = m_table.emplace(std::string(name), Registrations{type, {}}).first;
    else if (!payloadMatches(name, it->second, type)) return;
    std::unique_ptr<List>& list = it->second.senders[keyOf(sender)];
    if (list && std::any_of(list->slots.begin(), list->slots.end(), [&](const auto& s) { return s.sameAs(slot); }))
        return;  // no duplicates
    writable(list).slots.push_back(slot);
}

void ReNotificationCenter::remove(std::string_view name, detail::PayloadType type, const detail::Slot& slot,
                                  const void* sender) {
    if (!slot.call) {
        sb::Log::error("Can't remove a null event handler for notification, " + std::string(name));
        return;
    }
    if (name.empty()) {
        sb::Log::error("A notification name is required to stop observation");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end() || !payloadMatches(name, it->second, type)) return;
    auto found = it->second.senders.find(keyOf(sender));
    if (found == it->second.senders.end() || !found->second) return;
    const auto& slots = found->second->slots;
    const auto pos = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.sameAs(slot); });
    if (pos == slots.end()) return;
    const auto index = pos - slots.begin();
    List& list = writable(found->second);
    list.slots.erase(list.slots.begin() + index);
}

bool ReNotificationCenter::walk(const List& list, std::string_view name, const void* sender, const void* payload) {
    // The list cannot change while its walk count is held; its length is still read
    // before each call, so a broken count shows as a wrong call, not a stale read.
    for (size_t i = 0; i < list.slots.size(); ++i) {
        const detail::Slot& s = list.slots[i];
        if (!s.alive()) continue;  // a destroyed component that did not remove its handler
        try {
            s.call(s, sender, payload);
        } catch (const std::exception& ex) {
            sb::Log::error("handler of " + std::string(name) + " failed, the post ends: " + ex.what());
            return false;
        } catch (...) {
            sb::Log::error("handler of " + std::string(name) + " failed, the post ends");
            return false;
        }
    }
    return true;
}

void ReNotificationCenter::post(std::string_view name, detail::PayloadType type, const void* sender,
                                const void* payload) {
    if (name.empty()) {
        sb::Log::error("A notification name is required");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end() || !payloadMatches(name, it->second, type)) return;
    auto& senders = it->second.senders;
    List* specific = nullptr;
    if (sender) {
        auto s = senders.find(sender);
        if (s != senders.end()) specific = s->second.get();
    }
    auto a = senders.find(this);
    List* any = a != senders.end() ? a->second.get() : nullptr;
    // Both lists are held from here on, before any handler runs: what handlers add
    // or remove, in either list, waits for the next post.
    const Walk holdSpecific(*this, specific), holdAny(*this, any);
    if (specific && !walk(*specific, name, sender, payload)) return;
    if (any) walk(*any, name, sender, payload);
}

void ReNotificationCenter::Clean() {
    // No game code runs here, so the table can be pruned in place.
    for (auto it = m_table.begin(); it != m_table.end();) {
        auto& senders = it->second.senders;
        for (auto s = senders.begin(); s != senders.end();) {
            std::unique_ptr<List>& list = s->second;
            if (list && std::any_of(list->slots.begin(), list->slots.end(), [](const auto& h) { return !h.alive(); }))
                std::erase_if(writable(list).slots, [](const auto& h) { return !h.alive(); });
            if (list && !list->slots.empty()) {
                ++s;
                continue;
            }
            retire(std::move(list));
            s = senders.erase(s);
        }
        it = senders.empty() ? m_table.erase(it) : std::next(it);
    }
}

size_t ReNotificationCenter::count(std::string_view name, const void* sender) const {
    auto it = m_table.find(name);
    if (it == m_table.end()) return 0;
    auto s = it->second.senders.find(keyOf(sender));
    if (s == it->second.senders.end() || !s->second) return 0;
    return std::count_if(s->second->slots.begin(), s->second->slots.end(), [](const auto& h) { return h.alive(); });
}

}  // namespace game
