/*
 * Plugs the managed runtime into the engine by putting one bridge object behind three service
 * interfaces and installing the playable and state-machine hosts beside it. Installing saves
 * whatever each slot held before, and removing puts those values back, so the two must run as a
 * pair. Calls from the engine then arrive at the bridge, which forwards them to the runtime
 * directly or builds a ScriptingMethodCall for them. The slots and the saved pointers are plain
 * globals without locking.
 */
#include "Runtime/Mono/ScriptingServices.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingPlayableHost.h"
#include "Runtime/Mono/ScriptingStateMachineBehaviourHost.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/PersistentScripting.h"

namespace
{
// Holds no data, so a single instance can stand behind all three interfaces at once. The same
// address is registered in each slot, converted to the matching base.
class ScriptingBridgeServices final : public IScriptingObjectServices, public Scripting::IScriptingInvoker, public IPersistentScripting
{
public:
    // ---- object model ----
    int64_t AcquireStrongHandle(ScriptingObjectPtr object) override { return mirrak_gchandle_new(static_cast<MirrakObject*>(object), true); }
    int64_t AcquireWeakHandle(ScriptingObjectPtr object) override
    {
        return mirrak_gchandle_new_weakref(static_cast<MirrakObject*>(object), false);
    }
    void ReleaseHandle(int64_t handle) override
    {
        // The engine carries handles in 64 bits while the runtime takes 32. Without the range test
        // a handle of 0x100000001 would be cut to 1 and release a handle that belongs to someone
        // else; negative values are ignored in the same way.
        if (handle >= 0 && handle <= UINT32_MAX)
            mirrak_gchandle_free(static_cast<uint32_t>(handle));
    }
    ScriptingObjectPtr GetHandleTarget(int64_t handle) override { return Scripting::GetHandleTarget(handle); }
    void SetCachedNativePointer(ScriptingObjectPtr object, Object* native) override { Scripting::SetCachedNativePtr(object, native); }
    bool IsScriptingManagerPresent() override { return GetMonoManagerPtr() != nullptr; }

    // ---- invoker ----
    ScriptingObjectPtr GetOrCreateWrapper(Object* object) override { return Scripting::GetOrCreateWrapperForObject(object); }
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments, int argumentCount,
        ScriptingObjectPtr* exception) override
    {
        // A static call is an instance call with a null instance, so both share the short path and
        // the argument handling below.
        return InvokeInstance(method, nullptr, arguments, argumentCount, exception);
    }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance, const ScriptingObjectPtr* arguments,
        int argumentCount, ScriptingObjectPtr* exception) override
    {
        // The player loop's per-frame calls take no arguments: they skip building an argument list.
        if (argumentCount == 0 && mirrak_method_get_param_count(method) == 0)
            return Scripting::InvokeWithoutArguments(method, instance, 0, exception);
        // Also reached with no arguments when the method declares parameters, because the short
        // path needs both counts to be zero.
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
        // If an argument is refused the method does not run, and null is returned without this
        // function writing to the exception slot.
        for (int i = 0; i < argumentCount; ++i)
        {
            // Each argument is what the runtime takes: the object itself or the address of a value.
            if (!call.AddStructPointer(arguments[i]))
                return nullptr;
        }
        return call.Invoke(exception);
    }

    // ---- loading ----
    void* GetThreadLocalPointer() override { return Scripting::GetThreadSerializationContext(); }
    void SetThreadLocalPointer(void* pointer) override { Scripting::SetThreadSerializationContext(pointer); }
};

ScriptingBridgeServices g_BridgeServices;
// Tells whether the g_Previous pointers below hold values that still have to be restored.
bool g_Installed = false;
IScriptingObjectServices* g_PreviousObjectServices = nullptr;
Scripting::IScriptingInvoker* g_PreviousInvoker = nullptr;
IPersistentScripting* g_PreviousPersistentScripting = nullptr;
IPlayableScriptHost* g_PreviousPlayableHost = nullptr;
IStateMachineBehaviourHost* g_PreviousStateMachineBehaviourHost = nullptr;
} // namespace

void Scripting::InstallScriptingServices()
{
    // A second install would save the bridge itself as the previous service, and removal would
    // then leave it registered instead of bringing back the earlier one.
    if (g_Installed)
        return;
    g_Installed = true;
    // Each setter returns the service it replaces, which is kept for RemoveScriptingServices.
    g_PreviousObjectServices = SetScriptingObjectServices(&g_BridgeServices);
    g_PreviousInvoker = SetScriptingInvoker(&g_BridgeServices);
    g_PreviousPersistentScripting = SetPersistentScripting(&g_BridgeServices);
    // Script-defined playables get their callbacks from here on.
    g_PreviousPlayableHost = SetPlayableScriptHost(&GetScriptingPlayableHost());
    // So are the state-machine behaviours of the animator controllers.
    g_PreviousStateMachineBehaviourHost = SetStateMachineBehaviourHost(&GetScriptingStateMachineBehaviourHost());
}

void Scripting::RemoveScriptingServices()
{
    // CleanupRuntime calls this even when the runtime failed to start and nothing was installed.
    // Without the test the slots would then be overwritten with the initial null pointers.
    if (!g_Installed)
        return;
    g_Installed = false;
    // The saved pointers are not cleared afterwards; the next install overwrites them before they
    // are read again.
    SetScriptingObjectServices(g_PreviousObjectServices);
    SetScriptingInvoker(g_PreviousInvoker);
    SetPersistentScripting(g_PreviousPersistentScripting);
    SetPlayableScriptHost(g_PreviousPlayableHost);
    SetStateMachineBehaviourHost(g_PreviousStateMachineBehaviourHost);
}
