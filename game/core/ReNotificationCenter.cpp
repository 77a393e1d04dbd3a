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

bool ReNotificationCenter::refusePayload(std::string_view name, const Registrations& r,
                                         detail::PayloadType type) const {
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

void ReNotificationCenter::add(Name name, detail::PayloadType type, const detail::Slot& slot, const void* sender) {
    if (!slot.call) {
        sb::Log::error("Can't add a null event handler for notification, " + std::string(name.text));
        return;
    }
    if (name.text.empty()) {
        sb::Log::error("Can't observe an unnamed notification");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end()) it = m_table.emplace(std::string(name.text), Registrations{type, {}, {}}).first;
    else if (!payloadMatches(name.text, it->second, type)) return;
    std::unique_ptr<List>& list = listFor(it->second, sender);
    if (list && std::any_of(list->slots.begin(), list->slots.end(), [&](const auto& s) { return s.sameAs(slot); }))
        return;  // no duplicates
    writable(list).slots.push_back(slot);
}

void ReNotificationCenter::remove(Name name, detail::PayloadType type, const detail::Slot& slot, const void* sender) {
    if (!slot.call) {
        sb::Log::error("Can't remove a null event handler for notification, " + std::string(name.text));
        return;
    }
    if (name.text.empty()) {
        sb::Log::error("A notification name is required to stop observation");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end() || !payloadMatches(name.text, it->second, type)) return;
    Registrations& r = it->second;
    if (sender && !r.senders.contains(sender)) return;  // removal never creates a list
    std::unique_ptr<List>& list = listFor(r, sender);
    if (!list) return;
    const auto& slots = list->slots;
    const auto pos = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.sameAs(slot); });
    if (pos == slots.end()) return;
    const auto index = pos - slots.begin();
    List& target = writable(list);
    target.slots.erase(target.slots.begin() + index);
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

void ReNotificationCenter::post(Name name, detail::PayloadType type, const void* sender, const void* payload) {
    if (name.text.empty()) {
        sb::Log::error("A notification name is required");
        return;
    }
    auto it = m_table.find(name);
    if (it == m_table.end() || !payloadMatches(name.text, it->second, type)) return;
    Registrations& r = it->second;
    List* specific = nullptr;
    if (sender && !r.senders.empty()) {
        auto s = r.senders.find(sender);
        if (s != r.senders.end()) specific = s->second.get();
    }
    List* any = r.any.get();
    // Both lists are held from here on, before any handler runs: what handlers add
    // or remove, in either list, waits for the next post.
    const Walk holdSpecific(*this, specific), holdAny(*this, any);
    if (specific && !walk(*specific, name.text, sender, payload)) return;
    if (any) walk(*any, name.text, sender, payload);
}

void ReNotificationCenter::Clean() {
    // No game code runs here, so the table can be pruned in place. Keeps a list if
    // it still has a live handler; says whether it did.
    const auto keep = [this](std::unique_ptr<List>& list) {
        const auto dead = [](const detail::Slot& h) { return !h.alive(); };
        if (list && std::any_of(list->slots.begin(), list->slots.end(), dead))
            std::erase_if(writable(list).slots, dead);
        if (list && !list->slots.empty()) return true;
        retire(std::move(list));
        return false;
    };
    for (auto it = m_table.begin(); it != m_table.end();) {
        Registrations& r = it->second;
        keep(r.any);
        for (auto s = r.senders.begin(); s != r.senders.end();) s = keep(s->second) ? std::next(s) : r.senders.erase(s);
        it = !r.any && r.senders.empty() ? m_table.erase(it) : std::next(it);
    }
}

size_t ReNotificationCenter::count(Name name, const void* sender) const {
    auto it = m_table.find(name);
    if (it == m_table.end()) return 0;
    const List* list = it->second.any.get();
    if (sender) {
        auto s = it->second.senders.find(sender);
        list = s == it->second.senders.end() ? nullptr : s->second.get();
    }
    if (!list) return 0;
    return std::count_if(list->slots.begin(), list->slots.end(), [](const auto& h) { return h.alive(); });
}

}  // namespace game
