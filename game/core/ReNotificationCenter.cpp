#include "game/core/ReNotificationCenter.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace game {

ReNotificationCenter& ReNotificationCenter::instance() {
    static ReNotificationCenter center;
    return center;
}

ReNotificationCenter::List& ReNotificationCenter::writable(SenderMap& senders, const void* key) {
    std::shared_ptr<List>& list = senders[key];
    if (!list) list = std::make_shared<List>();
    else if (m_invoking.count(list.get())) list = std::make_shared<List>(*list);  // copy on write
    return *list;
}

void ReNotificationCenter::AddObserver(const Handler& handler, std::string_view notificationName, const void* sender) {
    if (!handler) {
        sb::Log::error("Can't add a null event handler for notification, " + std::string(notificationName));
        return;
    }
    if (notificationName.empty()) {
        sb::Log::error("Can't observe an unnamed notification");
        return;
    }
    auto it = m_table.find(notificationName);
    if (it == m_table.end()) it = m_table.emplace(std::string(notificationName), SenderMap{}).first;
    SenderMap& senders = it->second;
    const void* key = keyOf(sender);
    auto found = senders.find(key);
    if (found != senders.end() && found->second &&
        std::find(found->second->begin(), found->second->end(), handler) != found->second->end())
        return;  // no duplicates
    writable(senders, key).push_back(handler);
}

void ReNotificationCenter::RemoveObserver(const Handler& handler, std::string_view notificationName,
                                          const void* sender) {
    if (!handler) {
        sb::Log::error("Can't remove a null event handler for notification, " + std::string(notificationName));
        return;
    }
    if (notificationName.empty()) {
        sb::Log::error("A notification name is required to stop observation");
        return;
    }
    auto it = m_table.find(notificationName);
    if (it == m_table.end()) return;
    auto found = it->second.find(keyOf(sender));
    if (found == it->second.end() || !found->second) return;
    auto pos = std::find(found->second->begin(), found->second->end(), handler);
    if (pos == found->second->end()) return;
    const auto index = pos - found->second->begin();
    List& list = writable(it->second, keyOf(sender));
    list.erase(list.begin() + index);
}

bool ReNotificationCenter::walk(const std::shared_ptr<List>& list, std::string_view name, const void* sender,
                                const std::any& e) {
    m_invoking.insert(list.get());
    bool ok = true;
    // The list is never changed under us (copy on write), but its length is read
    // before each call as the contract says.
    for (size_t i = 0; i < list->size(); ++i) {
        try {
            (*list)[i](sender, e);
        } catch (const std::exception& ex) {
            sb::Log::error("handler of " + std::string(name) + " failed, the post ends: " + ex.what());
            ok = false;
            break;
        } catch (...) {
            sb::Log::error("handler of " + std::string(name) + " failed, the post ends");
            ok = false;
            break;
        }
    }
    m_invoking.erase(list.get());
    return ok;
}

void ReNotificationCenter::PostNotification(std::string_view notificationName, const void* sender,
                                            const std::any& e) {
    if (notificationName.empty()) {
        sb::Log::error("A notification name is required");
        return;
    }
    auto it = m_table.find(notificationName);
    if (it == m_table.end()) return;
    // Hold the lists by shared pointer: handlers may copy-on-write or Clean meanwhile.
    std::shared_ptr<List> specific, any;
    if (sender) {
        auto s = it->second.find(sender);
        if (s != it->second.end()) specific = s->second;
    }
    auto a = it->second.find(this);
    if (a != it->second.end()) any = a->second;
    if (specific && !walk(specific, notificationName, sender, e)) return;
    if (any) walk(any, notificationName, sender, e);
}

void ReNotificationCenter::Clean() {
    std::vector<std::string> names;
    for (auto& [name, senders] : m_table) names.push_back(name);
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
        auto it = m_table.find(*n);
        if (it == m_table.end()) continue;
        std::erase_if(it->second, [](const auto& p) { return !p.second || p.second->empty(); });
        if (it->second.empty()) m_table.erase(it);
    }
}

size_t ReNotificationCenter::handlerCount(std::string_view notificationName, const void* sender) const {
    auto it = m_table.find(notificationName);
    if (it == m_table.end()) return 0;
    auto s = it->second.find(keyOf(sender));
    return s == it->second.end() || !s->second ? 0 : s->second->size();
}

}  // namespace game
