#pragma once
// Weak references to engine objects (scene objects and components).
// An object derives from Trackable; anyone who is not its owner holds a Ref<T>,
// which reads as empty once the object has been destroyed (destruction happens at
// the end of the frame, see World.h), never as a dangling pointer.
// Main thread only.

#include <memory>

namespace sb {

namespace detail {
struct Liveness {};  // expires with its Trackable
}  // namespace detail

class Trackable {
public:
    Trackable() = default;
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable() = default;

private:
    template <class>
    friend class Ref;
    // Made when the first Ref is taken: most objects of a loaded prefab are never
    // referenced, and loading should not pay an allocation for each of them.
    const std::shared_ptr<detail::Liveness>& liveness() const {
        if (!m_liveness) m_liveness = std::make_shared<detail::Liveness>();
        return m_liveness;
    }
    mutable std::shared_ptr<detail::Liveness> m_liveness;  // the only strong owner; Refs watch it
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return m_watch.expired() ? nullptr : m_target; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    void reset(T* target = nullptr) {
        m_target = target;
        if (target) m_watch = static_cast<const Trackable*>(target)->liveness();
        else m_watch.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* m_target = nullptr;
    std::weak_ptr<detail::Liveness> m_watch;
};

}  // namespace sb
