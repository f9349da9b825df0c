// OndrelEngine.MonoBehaviour: the base of script components, with starting and stopping
// coroutines; and OndrelEngine.ScriptableObject, the base of script objects without a game
// object. Attached threads (the members that reach the engine: the main thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

namespace OndrelEngine
{
class MonoBehaviour : public Behaviour
{
    MR_CLASS(MonoBehaviour, Behaviour)
public:
    using EnumeratorRef = mr::Ref<System::Collections::IEnumerator>;

    void ctor() { Base::ctor(); }

    mr::Ref<Coroutine> StartCoroutine(EnumeratorRef routine) { return StartCoroutine_Auto_Internal(routine); }
    mr::Ref<Coroutine> StartCoroutine_Auto_Internal(EnumeratorRef routine);
    mr::Ref<Coroutine> StartCoroutine(mr::String methodName) { return StartCoroutine(methodName, nullptr); }
    mr::Ref<Coroutine> StartCoroutine(mr::String methodName, mr::Ref<mr::Object> value);

    void StopCoroutine(mr::String methodName);
    void StopCoroutine(EnumeratorRef routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(mr::Ref<Coroutine> routine) { StopCoroutine_Auto(routine); }
    void StopCoroutineViaEnumerator_Auto(EnumeratorRef routine);
    void StopCoroutine_Auto(mr::Ref<Coroutine> routine);
    void StopAllCoroutines();

    // Debug.Log of the message.
    static void print(mr::Ref<mr::Object> message);
};

class ScriptableObject : public Object
{
    MR_CLASS(ScriptableObject, Object)
public:
    // A plain `new` (no native object yet) logs a warning and makes the engine object itself.
    void ctor()
    {
        Base::ctor();
        Internal_CreateScriptableObject(mr::Ref<ScriptableObject>(this));
    }
    static void Internal_CreateScriptableObject(mr::Ref<ScriptableObject> self);
    // A new script object of the class (the bridge's errors and null for unusable classes); null for null.
    static mr::Ref<ScriptableObject> CreateInstance(mr::Ref<System::Type> type) { return CreateInstanceFromType(type); }
    static mr::Ref<ScriptableObject> CreateInstanceFromType(mr::Ref<System::Type> type);
    template <class T>
    static mr::Ref<T> CreateInstance()
    {
        return mr::Cast<T>(mr::Ref<mr::Object>(CreateInstance(mr::TypeOf<T>())));
    }
};
} // namespace OndrelEngine
