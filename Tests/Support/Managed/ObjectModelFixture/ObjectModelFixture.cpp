/*
 * Supplies the bodies and runtime descriptions of scripts used to exercise messages, coroutines
 * and interfaces. Receiver's coroutine methods only forward to file-local bodies, which record
 * once before their yield and once after it, so the log shows how far each one got.
 */
#include "Tests/Support/Managed/ObjectModelFixture/ObjectModelFixture.h"

#include <string>

#include "Platform/ManagedRuntime/Enumerator.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace ObjectModelFixture
{
namespace
{
mr::Enumerator CounterBody()
{
    ScriptFixture::Record("Receiver.Counter0");
    co_yield nullptr;
    ScriptFixture::Record("Receiver.Counter1");
}

// The argument is kept in the coroutine's frame across the yield: a start of 5 records
// "Receiver.CounterWith(5)" and, once resumed, "Receiver.CounterWith(6)".
mr::Enumerator CounterWithBody(int32_t start)
{
    ScriptFixture::Record(("Receiver.CounterWith(" + std::to_string(start) + ")").c_str());
    co_yield nullptr;
    ScriptFixture::Record(("Receiver.CounterWith(" + std::to_string(start + 1) + ")").c_str());
}

mr::Enumerator WaitForOperationBody()
{
    ScriptFixture::Record("Receiver.WaitStart");
    // The global is read when the body gets here, so it must be set before then and its target
    // still alive. A null pointer yields an empty reference.
    co_yield (g_YieldedOperation != nullptr ? *g_YieldedOperation : mr::Ref<OndrelEngine::AsyncOperation>());
    ScriptFixture::Record("Receiver.WaitDone");
}
} // namespace

void Receiver::Ping(mr::Ref<mr::Object> value)
{
    ScriptFixture::Record(("Receiver.Ping(" + std::string(value.ObjectStart() ? value->GetClass()->m_Name : "null") + ")").c_str());
}

// Recording comes first, because after DestroyImmediate this component's own object is gone and
// must not be used.
void Receiver::DestroyOwner()
{
    ScriptFixture::Record("Receiver.DestroyOwner");
    DestroyImmediate(get_gameObject());
}

EnumeratorRef Receiver::Counter() { return CounterBody(); }
EnumeratorRef Receiver::CounterWith(int32_t start) { return CounterWithBody(start); }
EnumeratorRef Receiver::WaitForOperation() { return WaitForOperationBody(); }
} // namespace ObjectModelFixture

using ObjectModelFixture::kAssembly;

MR_DESCRIBE_INTERFACE(ObjectModelFixture::IProbe, c)
{
    c.Name(kAssembly, "ObjectModel", "IProbe");
    MR_METHOD(c, Probe, mr::Public).Virtual();
}

void ObjectModelFixture::EmptyCalls::Sink(mr::Ref<mr::Object> value)
{
    // The empty asm statement claims to read the pointer and touch memory, so the compiler can't
    // treat the function as having no effect and drop calls to it.
    asm volatile("" : : "r"(value.ObjectStart()) : "memory");
}

MR_DESCRIBE(ObjectModelFixture::EmptyCalls, c)
{
    c.Name(kAssembly, "ObjectModel", "EmptyCalls");
    MR_STATIC_METHOD(c, Sink, mr::Public);
}

MR_DESCRIBE(ObjectModelFixture::CountingText, c)
{
    c.Name(kAssembly, "ObjectModel", "CountingText");
    MR_CTOR(c, ctor);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

MR_DESCRIBE(ObjectModelFixture::ProbeBase, c)
{
    c.Name(kAssembly, "ObjectModel", "ProbeBase").Implements<ObjectModelFixture::IProbe>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Probe, mr::Public).Virtual();
}

// Lists neither IProbe nor Probe; both come from ProbeBase.
MR_DESCRIBE(ObjectModelFixture::ProbeDerived, c)
{
    c.Name(kAssembly, "ObjectModel", "ProbeDerived");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ObjectModelFixture::Unrelated, c)
{
    c.Name(kAssembly, "ObjectModel", "Unrelated");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ObjectModelFixture::Receiver, c)
{
    c.Name(kAssembly, "ObjectModel", "Receiver");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Ping, mr::Public);
    MR_METHOD(c, DestroyOwner, mr::Public);
    MR_METHOD(c, Counter, mr::Private);
    MR_METHOD(c, CounterWith, mr::Private);
    MR_METHOD(c, WaitForOperation, mr::Public);
}
