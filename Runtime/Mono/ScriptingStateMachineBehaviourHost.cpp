/*
 * Lets the animation code run script behaviours that it knows only by instance ID. Resolve turns
 * the ID into a native object and its managed instance, and the other methods work on that result:
 * the method comes from the behaviour's script cache by slot, and Invoke calls it on the instance.
 * Nothing is remembered between calls, so the caller carries the resolved record.
 */
#include "Runtime/Mono/ScriptingStateMachineBehaviourHost.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
class ScriptingStateMachineBehaviourHost final : public IStateMachineBehaviourHost
{
public:
    // Fills `out` only on success; on false it is left as the caller passed it.
    bool Resolve(int32_t instanceID, Behaviour& out) override
    {
        Object* object = Object::IDToPointer(instanceID);
        // The type test has to come before the cast below, which checks nothing itself.
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::MonoBehaviour))
            return false;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        // A component without a managed instance has nothing to call, so it counts as unresolved.
        if (instance == nullptr)
            return false;
        out.object = object;
        out.instance = instance;
        out.enabled = behaviour.GetEnabled();
        return true;
    }
    ScriptingMethodPtr GetCachedMethod(const Behaviour& behaviour, int slot) override
    {
        // Relies on behaviour.object coming from Resolve, which has established that it is a
        // MonoBehaviour. A component without a script cache simply has no method.
        const MonoScriptCache* cache = static_cast<MonoBehaviour*>(behaviour.object)->GetScriptCache();
        return cache != nullptr ? cache->GetMethod(slot) : nullptr;
    }
    int GetParameterCount(ScriptingMethodPtr method) override { return Scripting::GetMethodParameterCount(method); }
    ScriptingObjectPtr GetManagedObject(Object* animator) override
    {
        return animator != nullptr ? Scripting::GetOrCreateWrapperForObject(animator) : nullptr;
    }
    bool Invoke(const Behaviour& behaviour, ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(behaviour.instance, method);
        // Set before the call runs, since this ID is what ties a logged exception to the
        // behaviour.
        call.SetInstanceID(behaviour.object->GetInstanceID());
        // Each argument is what the runtime takes: the object itself or the address of a value.
        for (int i = 0; i < argumentCount; ++i)
        {
            if (!call.AddStructPointer(arguments[i]))
                return false;
        }
        // The script's return value is dropped; only whether it threw is reported.
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception); // logged against the behaviour
        return exception == nullptr;
    }
};

ScriptingStateMachineBehaviourHost g_StateMachineBehaviourHost;
} // namespace

IStateMachineBehaviourHost& Scripting::GetScriptingStateMachineBehaviourHost()
{
    return g_StateMachineBehaviourHost;
}
