// OndrelEngine.MonoBehaviour's members and description.
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using SelfRef = mr::Ref<MonoBehaviour>;

// Passes a script's coroutine requests to the engine, with no coroutine state kept on this side.
// The overloads in the header choose the route: an enumerator, a method name or a Coroutine handle
// each reaches its own engine function with this object as first argument. Only print stays out of
// that path and goes to Debug. The description at the end registers the members with the runtime.
mr::Ref<Coroutine> MonoBehaviour::StartCoroutine_Auto_Internal(EnumeratorRef routine)
{
    return MR_ICALL("OndrelEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
        mr::Ref<Coroutine> (*)(SelfRef, EnumeratorRef))(SelfRef(this), routine);
}

mr::Ref<Coroutine> MonoBehaviour::StartCoroutine(mr::String methodName, mr::Ref<mr::Object> value)
{
    // The overload that takes only a name also ends here, with null as the value, so the engine
    // sees one form of start by name.
    return MR_ICALL("OndrelEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)",
        mr::Ref<Coroutine> (*)(SelfRef, mr::String, mr::Ref<mr::Object>))(SelfRef(this), methodName, value);
}

void MonoBehaviour::StopCoroutine(mr::String methodName)
{
    MR_ICALL("OndrelEngine.MonoBehaviour::StopCoroutine(System.String)", void (*)(SelfRef, mr::String))(SelfRef(this), methodName);
}

void MonoBehaviour::StopCoroutineViaEnumerator_Auto(EnumeratorRef routine)
{
    // The enumerator and handle forms of StopCoroutine have separately named engine functions, so
    // the signature strings of the two must not be swapped.
    MR_ICALL("OndrelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)", void (*)(SelfRef, EnumeratorRef))(
        SelfRef(this), routine);
}

void MonoBehaviour::StopCoroutine_Auto(mr::Ref<Coroutine> routine)
{
    MR_ICALL("OndrelEngine.MonoBehaviour::StopCoroutine_Auto(OndrelEngine.Coroutine)", void (*)(SelfRef, mr::Ref<Coroutine>))(SelfRef(this),
        routine);
}

void MonoBehaviour::StopAllCoroutines()
{
    MR_ICALL("OndrelEngine.MonoBehaviour::StopAllCoroutines()", void (*)(SelfRef))(SelfRef(this));
}

void MonoBehaviour::print(mr::Ref<mr::Object> message)
{
    Debug::Log(message);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::MonoBehaviour, c)
{
    using OndrelEngine::Coroutine;
    using OndrelEngine::MonoBehaviour;
    using EnumeratorRef = MonoBehaviour::EnumeratorRef;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "MonoBehaviour");
    MR_CTOR(c, ctor);
    // StartCoroutine and StopCoroutine have three overloads each, told apart here by explicit
    // signatures. A changed parameter list in the header must be repeated here.
    MR_METHOD_SIG(c, StartCoroutine, mr::Public, mr::Ref<Coroutine>(EnumeratorRef));
    MR_METHOD(c, StartCoroutine_Auto_Internal, mr::Private);
    MR_METHOD_SIG(c, StartCoroutine, mr::Public, mr::Ref<Coroutine>(mr::String));
    MR_METHOD_SIG(c, StartCoroutine, mr::Public, mr::Ref<Coroutine>(mr::String, mr::Ref<mr::Object>));
    MR_METHOD_SIG(c, StopCoroutine, mr::Public, void(mr::String));
    MR_METHOD_SIG(c, StopCoroutine, mr::Public, void(EnumeratorRef));
    MR_METHOD_SIG(c, StopCoroutine, mr::Public, void(mr::Ref<Coroutine>));
    MR_METHOD(c, StopCoroutineViaEnumerator_Auto, mr::Private);
    MR_METHOD(c, StopCoroutine_Auto, mr::Private);
    MR_METHOD(c, StopAllCoroutines, mr::Public);
    MR_STATIC_METHOD(c, print, mr::Public);
}
