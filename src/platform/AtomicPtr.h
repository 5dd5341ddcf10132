#pragma once
// A pointer that its owner's thread sets while other threads read it: every
// load and store is atomic, and it reads like the plain pointer it replaces.
// What it points to is the owner's to keep alive: the owner clears the
// pointer before it deletes the object, and deletes it only once no other
// thread can still be using what it read (for the connection: after the
// workers that read it have stopped).
#include <atomic>

namespace platform {

template <class T> class AtomicPtr {
public:
    AtomicPtr() = default;
    AtomicPtr(T* p) : m_p(p) {}
    AtomicPtr(const AtomicPtr&) = delete;
    AtomicPtr& operator=(const AtomicPtr&) = delete;

    AtomicPtr& operator=(T* p)
    {
        m_p.store(p);
        return *this;
    }
    operator T*() const { return m_p.load(); }
    T* operator->() const { return m_p.load(); }
    T* Get() const { return m_p.load(); }

private:
    std::atomic<T*> m_p{nullptr};
};

} // namespace platform
