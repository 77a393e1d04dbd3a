#pragma once
// The process-wide event bus. Components add handlers by message when they are
// enabled and remove them when disabled; a post calls every handler of the message
// at once, in registration order, sender-specific lists before any-sender lists.
// The one center lives from first use to the end of the process; it owns its
// registrations, never their receivers.
//
// Contracts:
//  - Messages are typed (ReMessageCenter.h): a Message<T> is posted with a T and
//    observed by methods taking (const void* sender, const T&); Message<void> by
//    (const void* sender). Any other pairing does not compile. Two constants with
//    one text but different payload types are refused at run time and logged;
//    the payload is never read as another type.
//  - A handler is its receiver and method: Handler::of(this, &C::m) made again later
//    equals the first one, so removal works with a fresh value. Adding an equal
//    handler twice keeps one registration.
//  - A receiver that is an engine object (derives from sb::Trackable, as every
//    component does) is held weakly: once destroyed it is never called, even if it
//    forgot to remove its handlers, and Clean drops what it left. Other receivers
//    are plain pointers that must outlive their registrations.
//  - Each post walks the lists it found when it began, a snapshot kept by
//    copy-on-write: every list counts the posts walking it (posts nest), and adding
//    or removing while the count is above zero changes a copy. So a handler added
//    during a post, nested or not, is called from the next post on; one removed
//    during a post is still called by that post if not reached yet.
//  - A handler that throws ends that post: the error is logged, later handlers are
//    not called for it, and nothing leaves PostNotification.
//  - Misuse (null handler, unnamed message) is logged with the texts in the .cpp,
//    never thrown. Removal leaves empty lists in place; Clean prunes them.
//  - A post that changes no registration allocates nothing.
// Main thread only; there is no lock.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/ReMessageCenter.h"

namespace game {

class ReNotificationCenter;

namespace detail {

// The payload type of a message, compared by address at run time; the name is for logs.
struct PayloadType {
    const void* id;
    const std::type_info* info;
    friend bool operator==(const PayloadType& a, const PayloadType& b) { return a.id == b.id; }
};
template <class T>
struct PayloadTag {
    static constexpr char id = 0;
};
template <class T>
PayloadType payloadType() {
    return {&PayloadTag<T>::id, &typeid(T)};
}

// One registration, type-erased: the receiver, the method's bits and a function
// that casts both back to their types and calls.
struct Slot {
    using Call = void (*)(const Slot&, const void* sender, const void* payload);

    void* receiver = nullptr;              // as the method's own class
    Call call = nullptr;                   // null: the null handler
    alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
    sb::Ref<sb::Trackable> life;           // watches a Trackable receiver
    bool weak = false;                     // the receiver is Trackable: call only while `life` holds

    bool alive() const { return !weak || life; }
    // Same receiver and method; a destroyed receiver matches nothing.
    bool sameAs(const Slot& o) const {
        return receiver == o.receiver && call == o.call && std::memcmp(method, o.method, sizeof method) == 0 &&
               alive() && o.alive();
    }

    template <class R, class C, class M>
    static Slot make(R* receiver, M m, Call call) {
        Slot s;
        if (!receiver || !m) return s;
        C* self = receiver;  // the pointer the method expects
        s.receiver = self;
        s.call = call;
        static_assert(sizeof(M) <= sizeof(s.method) && std::is_trivially_copyable_v<M>);
        std::memcpy(s.method, &m, sizeof(M));
        if constexpr (std::is_base_of_v<sb::Trackable, R>) {
            s.life.reset(receiver);
            s.weak = true;
        }
        return s;
    }
    template <class M>
    M methodAs() const {
        M m;
        std::memcpy(&m, method, sizeof(M));
        return m;
    }
};

template <class C, class T>
void callWith(const Slot& s, const void* sender, const void* payload) {
    (static_cast<C*>(s.receiver)->*s.methodAs<void (C::*)(const void*, const T&)>())(sender,
                                                                                     *static_cast<const T*>(payload));
}
template <class C>
void callWithout(const Slot& s, const void* sender, const void*) {
    (static_cast<C*>(s.receiver)->*s.methodAs<void (C::*)(const void*)>())(sender);
}

}  // namespace detail

// A handler of messages carrying T; default-constructed it is the null handler.
template <class T>
class MessageHandler {
public:
    MessageHandler() = default;
    explicit operator bool() const { return m_slot.call != nullptr; }
    friend bool operator==(const MessageHandler& a, const MessageHandler& b) {
        return a.m_slot.receiver == b.m_slot.receiver && a.m_slot.call == b.m_slot.call &&
               std::memcmp(a.m_slot.method, b.m_slot.method, sizeof a.m_slot.method) == 0;
    }

private:
    friend class ReNotificationCenter;
    friend struct Handler;
    explicit MessageHandler(detail::Slot slot) : m_slot(std::move(slot)) {}
    detail::Slot m_slot;
};

// Makes handlers: Handler::of(this, &C::OnThing). A null receiver gives the null handler.
struct Handler {
    template <class R, class C, class T>
        requires std::is_base_of_v<C, R>
    static MessageHandler<T> of(R* receiver, void (C::*method)(const void* sender, const T& data)) {
        return MessageHandler<T>(detail::Slot::make<R, C>(receiver, method, &detail::callWith<C, T>));
    }
    template <class R, class C>
        requires std::is_base_of_v<C, R>
    static MessageHandler<void> of(R* receiver, void (C::*method)(const void* sender)) {
        return MessageHandler<void>(detail::Slot::make<R, C>(receiver, method, &detail::callWithout<C>));
    }
};

// A scalar payload must be exactly the message's type: 0.5 (a double) for a float
// message, or true for an int message, is a mistake the compiler should catch.
template <class U, class T>
concept OtherScalar = (std::is_arithmetic_v<std::remove_cvref_t<U>> || std::is_enum_v<std::remove_cvref_t<U>>) &&
                      !std::is_same_v<std::remove_cvref_t<U>, T>;

class ReNotificationCenter {
public:
    // The single center, created on first use and never replaced.
    static ReNotificationCenter& instance();

    // Registers for the message from `sender` only, or from any sender when none.
    template <class T>
    void AddObserver(const MessageHandler<T>& handler, Message<T> notificationName, const void* sender = nullptr) {
        add(notificationName, detail::payloadType<T>(), handler.m_slot, sender);
    }
    // Removes the registration under `sender` (none: the any-sender one).
    template <class T>
    void RemoveObserver(const MessageHandler<T>& handler, Message<T> notificationName, const void* sender = nullptr) {
        remove(notificationName, detail::payloadType<T>(), handler.m_slot, sender);
    }

    void PostNotification(Message<void> notificationName, const void* sender = nullptr) {
        post(notificationName, detail::payloadType<void>(), sender, nullptr);
    }
    template <class T>
        requires(!std::is_void_v<T>)
    void PostNotification(Message<T> notificationName, const void* sender, const std::type_identity_t<T>& e) {
        post(notificationName, detail::payloadType<T>(), sender, &e);
    }
    template <class T, class U>
        requires OtherScalar<U, T>
    void PostNotification(Message<T>, const void*, U&&) = delete;

    // Prunes empty registrations and those of destroyed receivers.
    void Clean();

    // For tests: how many names are registered (emptied ones too, until Clean), and
    // how many live handlers one name has under `sender` (none: any sender).
    size_t nameCount() const { return m_table.size(); }
    template <class T>
    size_t handlerCount(Message<T> notificationName, const void* sender = nullptr) const {
        return count(notificationName, sender);
    }

    ReNotificationCenter() = default;
    ReNotificationCenter(const ReNotificationCenter&) = delete;
    ReNotificationCenter& operator=(const ReNotificationCenter&) = delete;
    ~ReNotificationCenter();

private:
    // One handler list; `walks` counts the posts walking it now. While it is above
    // zero the list is never changed: writers replace it by a copy.
    struct List {
        std::vector<detail::Slot> slots;
        unsigned walks = 0;
        bool detached = false;  // replaced or pruned while walked: freed by its last walk
    };
    struct Registrations {  // everything under one name
        detail::PayloadType payload;
        std::unique_ptr<List> any;                             // the any-sender list
        std::map<const void*, std::unique_ptr<List>> senders;  // the lists of one sender each
    };
    // A message's text with its hash, the key the table is searched by.
    struct Name {
        std::string_view text;
        std::uint64_t hash;
        template <class T>
        Name(const Message<T>& m) : text(m.text), hash(m.hash) {}
    };
    struct NameHash {
        using is_transparent = void;
        size_t operator()(const std::string& text) const { return messageHash(text); }
        size_t operator()(const Name& name) const { return name.hash; }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(const std::string& a, const std::string& b) const { return a == b; }
        bool operator()(const std::string& a, const Name& b) const { return a == b.text; }
        bool operator()(const Name& a, const std::string& b) const { return a.text == b; }
    };
    class Walk;

    void add(Name name, detail::PayloadType type, const detail::Slot& slot, const void* sender);
    void remove(Name name, detail::PayloadType type, const detail::Slot& slot, const void* sender);
    void post(Name name, detail::PayloadType type, const void* sender, const void* payload);
    size_t count(Name name, const void* sender) const;

    // The list registrations under `sender` go to (none: the any-sender list).
    static std::unique_ptr<List>& listFor(Registrations& r, const void* sender) {
        return sender ? r.senders[sender] : r.any;
    }
    // False (and logged) when `name` is registered with another payload type.
    bool payloadMatches(std::string_view name, const Registrations& r, detail::PayloadType type) const {
        return r.payload == type || refusePayload(name, r, type);
    }
    bool refusePayload(std::string_view name, const Registrations& r, detail::PayloadType type) const;
    // The list to change: a copy in place of the original if a post is walking it.
    List& writable(std::unique_ptr<List>& list);
    // Takes a list out of the table; one still walked lives on until its last walk ends.
    void retire(std::unique_ptr<List> list);
    // Calls the list's live handlers; false if one threw (the post ends).
    static bool walk(const List& list, std::string_view name, const void* sender, const void* payload);

    std::unordered_map<std::string, Registrations, NameHash, NameEqual> m_table;  // _table
    std::vector<std::unique_ptr<List>> m_detached;  // lists still walked after leaving the table
};

// The shorthand every component calls, with itself first.
namespace ReNotificationExtensions {
inline void PostNotification(const void* obj, Message<void> name) {
    ReNotificationCenter::instance().PostNotification(name, obj);
}
template <class T>
    requires(!std::is_void_v<T>)
void PostNotification(const void* obj, Message<T> name, const std::type_identity_t<T>& e) {
    ReNotificationCenter::instance().PostNotification(name, obj, e);
}
template <class T, class U>
    requires OtherScalar<U, T>
void PostNotification(const void* obj, Message<T> name, U&& e) = delete;

template <class T>
void AddObserver(const void* obj, const MessageHandler<T>& handler, Message<T> name, const void* sender = nullptr) {
    (void)obj;  // the caller is not part of the registration
    ReNotificationCenter::instance().AddObserver(handler, name, sender);
}
template <class T>
void RemoveObserver(const void* obj, const MessageHandler<T>& handler, Message<T> name, const void* sender = nullptr) {
    (void)obj;
    ReNotificationCenter::instance().RemoveObserver(handler, name, sender);
}
}  // namespace ReNotificationExtensions

}  // namespace game
