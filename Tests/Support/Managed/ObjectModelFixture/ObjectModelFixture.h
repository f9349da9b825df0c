// Script classes of the test assembly "ObjectModelFixture.dll" for the object-model script API:
// an interface with a script base class and a derived class that implement it, an unrelated
// script, a message receiver, and coroutines started by name or yielding an operation. They record
// through ScriptFixture::Record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace ObjectModelFixture
{
inline constexpr const char* kAssembly = "ObjectModelFixture.dll";

using EnumeratorRef = mr::Ref<System::Collections::IEnumerator>;

class IProbe : public virtual mr::Interface
{
public:
    virtual int32_t Probe() = 0;
};

class ProbeBase : public OndrelEngine::MonoBehaviour, public IProbe
{
    MR_CLASS(ProbeBase, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    int32_t Probe() override { return 1; }
};

class ProbeDerived : public ProbeBase
{
    MR_CLASS(ProbeDerived, ProbeBase)
public:
    void ctor() { Base::ctor(); }
};

// A message object that counts how often it was turned into text.
class CountingText : public mr::Object
{
    MR_CLASS(CountingText, mr::Object)
public:
    static inline int s_ToStringCalls = 0;
    void ctor() { Base::ctor(); }
    mr::String ToString() override
    {
        ++s_ToStringCalls;
        return mr::String::FromUtf8("counted text");
    }
};

// An empty managed static method: the cost of a plain managed call with one object argument.
class EmptyCalls : public mr::Object
{
    MR_CLASS(EmptyCalls, mr::Object)
public:
    [[gnu::noinline]] static void Sink(mr::Ref<mr::Object> value);
};

class Unrelated : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Unrelated, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

// The operation WaitForOperation yields (set by the test).
inline mr::Ref<OndrelEngine::AsyncOperation>* g_YieldedOperation = nullptr;

class Receiver : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Receiver, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    // Records "Receiver.Ping(<class of value or null>)".
    void Ping(mr::Ref<mr::Object> value);
    // Destroys its own game object at once.
    void DestroyOwner();

private:
    EnumeratorRef Counter();
    EnumeratorRef CounterWith(int32_t start);

public:
    EnumeratorRef WaitForOperation();
};
} // namespace ObjectModelFixture
