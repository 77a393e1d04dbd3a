#pragma once
// The process-wide event bus. Components add handlers by message name when they are
// enabled and remove them when disabled; a post calls every handler of the name at
// once, in registration order, sender-specific lists before any-sender lists.
//
// Contracts:
//  - A handler is identified by its receiver and method: Handler::of(this, &C::m)
//    made again later equals the first one, so removal works with a fresh value.
//  - Lists are copied on write while a post walks them: a handler added during a
//    post is called from the next post on; one removed during a post is still
//    called by that post if not reached yet.
//  - Payloads are type-erased (std::any). A handler reads its payload with
//    payload<T>(e); a payload of another kind, or anything a handler throws, ends
//    that post (later handlers are not called for it) and is logged as an error.
//  - Misuse (null handler, unnamed message) is logged with the texts below, never thrown.
// Main thread only; there is no lock.

#include <any>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace game {

// Thrown by payload<T>() when a post carries another kind of payload.
struct PayloadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
const T& payload(const std::any& e) {
    if (const T* p = std::any_cast<T>(&e)) return *p;
    throw PayloadError(std::string("payload is not of the expected kind (expected ") + typeid(T).name() + ", got " +
                       (e.has_value() ? e.type().name() : "none") + ")");
}

class Handler {
public:
    using Fn = std::function<void(const void* sender, const std::any& data)>;

    Handler() = default;  // the null handler

    // A handler calling receiver->method(sender, data).
    template <class R, class C>
        requires std::is_base_of_v<C, R>
    static Handler of(R* receiver, void (C::*method)(const void*, const std::any&)) {
        Handler h;
        if (!receiver) return h;
        h.m_receiver = static_cast<const void*>(receiver);
        h.m_methodType = typeid(method);
        static_assert(sizeof(method) <= sizeof(h.m_method));
        std::memcpy(h.m_method, &method, sizeof(method));
        h.m_fn = [receiver, method](const void* s, const std::any& d) { (receiver->*method)(s, d); };
        return h;
    }

    explicit operator bool() const { return static_cast<bool>(m_fn); }
    void operator()(const void* sender, const std::any& data) const { m_fn(sender, data); }
    friend bool operator==(const Handler& a, const Handler& b) {
        return a.m_receiver == b.m_receiver && a.m_methodType == b.m_methodType &&
               std::memcmp(a.m_method, b.m_method, sizeof(a.m_method)) == 0;
    }

private:
    const void* m_receiver = nullptr;
    std::type_index m_methodType = typeid(void);
    unsigned char m_method[2 * sizeof(void*)] = {};
    Fn m_fn;
};

class ReNotificationCenter {
public:
    // The single center, created on first use and never replaced.
    static ReNotificationCenter& instance();

    void AddObserver(const Handler& handler, std::string_view notificationName, const void* sender = nullptr);
    void RemoveObserver(const Handler& handler, std::string_view notificationName, const void* sender = nullptr);
    void PostNotification(std::string_view notificationName, const void* sender = nullptr, const std::any& e = {});
    // Prunes empty registrations (removal leaves them in place).
    void Clean();

    // For tests: how many names / handlers are registered (empty entries included).
    size_t nameCount() const { return m_table.size(); }
    size_t handlerCount(std::string_view notificationName, const void* sender = nullptr) const;

private:
    using List = std::vector<Handler>;
    using SenderMap = std::map<const void*, std::shared_ptr<List>>;

    const void* keyOf(const void* sender) const { return sender ? sender : this; }
    // The list to change: a copy in place of the original if a post is walking it.
    List& writable(SenderMap& senders, const void* key);
    // Returns false if a handler failed (the post ends).
    bool walk(const std::shared_ptr<List>& list, std::string_view name, const void* sender, const std::any& e);

    std::map<std::string, SenderMap, std::less<>> m_table;  // _table
    std::set<const List*> m_invoking;                      // _invoking
};

// The shorthand every component calls, with itself first.
namespace ReNotificationExtensions {
inline void PostNotification(const void* obj, std::string_view name, const std::any& e = {}) {
    ReNotificationCenter::instance().PostNotification(name, obj, e);
}
inline void AddObserver(const void* obj, const Handler& handler, std::string_view name, const void* sender = nullptr) {
    (void)obj;  // the caller is not part of the registration
    ReNotificationCenter::instance().AddObserver(handler, name, sender);
}
inline void RemoveObserver(const void* obj, const Handler& handler, std::string_view name,
                           const void* sender = nullptr) {
    (void)obj;
    ReNotificationCenter::instance().RemoveObserver(handler, name, sender);
}
}  // namespace ReNotificationExtensions

}  // namespace game
