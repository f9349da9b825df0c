// The one reference-counted object base of the framework stand-ins, with autorelease pools.
// Reference counts are atomic, so objects may be retained and released on any thread; each
// thread has its own stack of autorelease pools, drained on the thread that opened them.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

class NSObject
{
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    /// Adds one reference; answers this object.
    NSObject* Retain();
    /// Drops one reference; the last one destroys the object.
    void Release();
    /// Hands one reference to the innermost pool of this thread, released when it drains. Without
    /// an open pool the reference is reported and kept, never freed under the caller.
    NSObject* Autorelease();
    int RetainCount() const { return m_References.load(std::memory_order_relaxed); }

    /// Whether the object answers the named method; subclasses add the optional ones they implement.
    virtual bool RespondsToSelector(const char* name) const;
    virtual const char* ClassName() const { return "NSObject"; }

protected:
    /// An object that observed notifications leaves the notification centre.
    virtual ~NSObject();

private:
    friend void NSObjectMarkObserving(NSObject* object);
    std::atomic<int> m_References{1};
    std::atomic<bool> m_Observing{false};
};

/// The notification centre marks an object that observes (so its destruction unregisters it).
void NSObjectMarkObserving(NSObject* object);
/// Drops every observation of a destroyed object (the notification centre's side).
void NSObjectObserverDestroyed(const NSObject* object);

/// A strong reference that releases on destruction. Adopt() takes over a reference the caller
/// already owns (a fresh object); the constructor from a raw pointer retains.
template<class T>
class NSRef
{
public:
    NSRef() = default;
    NSRef(std::nullptr_t) {}
    explicit NSRef(T* object) : m_Object(object) { if (m_Object) m_Object->Retain(); }
    NSRef(const NSRef& other) : NSRef(other.m_Object) {}
    NSRef(NSRef&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    template<class U>
    NSRef(const NSRef<U>& other) : NSRef(static_cast<T*>(other.Get())) {}
    ~NSRef() { if (m_Object) m_Object->Release(); }

    NSRef& operator=(NSRef other) { std::swap(m_Object, other.m_Object); return *this; }

    static NSRef Adopt(T* object) { NSRef ref; ref.m_Object = object; return ref; }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    void Reset() { NSRef().Swap(*this); }
    void Swap(NSRef& other) { std::swap(m_Object, other.m_Object); }
    bool operator==(const NSRef& other) const { return m_Object == other.m_Object; }

private:
    T* m_Object = nullptr;
};

/// Makes a fresh object and owns its first reference.
template<class T, class... Args>
NSRef<T> MakeNSRef(Args&&... args)
{
    return NSRef<T>::Adopt(new T(std::forward<Args>(args)...));
}

/// Opens an autorelease pool on this thread for its scope; pools nest. Draining never allocates
/// once the thread's pool storage has grown to its working size.
class NSAutoreleasePool
{
public:
    NSAutoreleasePool();
    ~NSAutoreleasePool();
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

    /// Pools open on the calling thread.
    static int OpenPoolCount();

private:
    size_t m_Mark;
};
