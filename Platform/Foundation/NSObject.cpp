#include "Platform/Foundation/NSObject.h"

#include <cstdio>
#include <vector>

namespace
{
// The objects autoreleased on this thread; each open pool remembers where its part begins.
struct AutoreleaseStack
{
    std::vector<NSObject*> objects;
    int openPools = 0;
};

// Every frame opens a pool: the initial-exec model keeps the thread-local access a plain load.
thread_local AutoreleaseStack t_AutoreleaseStack __attribute__((tls_model("initial-exec")));

AutoreleaseStack& ThreadAutoreleaseStack()
{
    return t_AutoreleaseStack;
}
} // namespace

NSObject::~NSObject()
{
    if (m_Observing.load(std::memory_order_relaxed))
        NSObjectObserverDestroyed(this);
}

void NSObjectMarkObserving(NSObject* object)
{
    object->m_Observing.store(true, std::memory_order_relaxed);
}

NSObject* NSObject::Retain()
{
    m_References.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

NSObject* NSObject::Autorelease()
{
    AutoreleaseStack& stack = ThreadAutoreleaseStack();
    if (stack.openPools == 0)
    {
        // As the platform does: the reference is kept (leaked) rather than freed under a caller
        // that may still use the object.
        std::fprintf(stderr, "*** %s autoreleased with no pool in place - just leaking\n", ClassName());
        return this;
    }
    stack.objects.push_back(this);
    return this;
}

bool NSObject::RespondsToSelector(const char*) const
{
    return false;
}

NSAutoreleasePool::NSAutoreleasePool()
{
    AutoreleaseStack& stack = ThreadAutoreleaseStack();
    m_Mark = stack.objects.size();
    ++stack.openPools;
}

NSAutoreleasePool::~NSAutoreleasePool()
{
    AutoreleaseStack& stack = ThreadAutoreleaseStack();
    // Releasing may autorelease further objects into this pool: drain until it is empty.
    while (stack.objects.size() > m_Mark)
    {
        NSObject* object = stack.objects.back();
        stack.objects.pop_back();
        object->Release();
    }
    --stack.openPools;
}

int NSAutoreleasePool::OpenPoolCount()
{
    return ThreadAutoreleaseStack().openPools;
}
