/*
 * Answers the object model's questions about scripts and script components by forwarding them to
 * the script manager, MonoScript, MonoBehaviour and the Scripting helpers. A single static object
 * implements the interface: installing registers its address, uninstalling takes it out again.
 * That object keeps no state of its own, so each answer reflects the engine's state at the time of
 * the call. Objects and components are narrowed by a type check before use, so one of the wrong
 * type gets a neutral answer such as null, zero or false.
 */
#include "Runtime/Mono/ObjectLifecycleScriptingBridge.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace ObjectLifecycleScriptingBridgeDetail
{
MonoScript* AsScript(Object& script)
{
    // The static cast is valid only after the type check; any other object gives null, which
    // callers test for.
    return script.IsDerivedFrom(&ClassType::MonoScript) ? static_cast<MonoScript*>(&script) : nullptr;
}

MonoBehaviour* AsBehaviour(const Component& component)
{
    // The const_cast lets the const queries and the methods that change the behaviour share this
    // one helper.
    return component.IsDerivedFrom(&ClassType::MonoBehaviour) ? static_cast<MonoBehaviour*>(const_cast<Component*>(&component)) : nullptr;
}

class MonoObjectLifecycleScripting final : public IObjectLifecycleScripting
{
public:
    Object* FindScriptByClassName(const char* className) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        // Without a manager there is no script list to search, so the answer is null. The leading
        // :: is needed because this method's own name hides the free function.
        return manager != nullptr && className != nullptr ? ::FindScriptByClassName(manager->GetScripts(), className) : nullptr;
    }
    Object* FindScriptForClass(ScriptingClassPtr klass) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr && klass != nullptr ? ::FindScriptForClass(manager->GetScripts(), klass) : nullptr;
    }
    Object* GetOrCreateScriptForClass(ScriptingClassPtr klass) override
    {
        if (klass == nullptr)
            return nullptr;
        // A script already listed for the class is reused; a new one is created only when the
        // search finds none.
        if (Object* script = FindScriptForClass(klass))
            return script;
        return MonoScript::CreateForClass(klass);
    }
    ScriptingClassPtr GetScriptClass(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr ? monoScript->GetClass() : nullptr;
    }
    // The object model's check codes from the script's kind: both script kinds are valid (the
    // binding refuses a scriptable object on a component); interfaces are abstract classes; a
    // script without a class is one not compiled yet.
    int GetScriptClassCheck(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        if (monoScript == nullptr)
            return kScriptClassNotDerived;
        switch (monoScript->GetScriptType())
        {
            case kScriptKindMonoBehaviour:
            case kScriptKindScriptableObject:
                return kScriptClassValid;
            case kScriptKindAbstract:
                return kScriptClassAbstract;
            case kScriptKindGeneric:
                return kScriptClassGeneric;
            case kScriptKindMissingClass:
            case kScriptKindUnclassified:
                return kScriptClassNotCompiled;
            default:
                return monoScript->GetScriptType();
        }
    }
    bool IsEditorScript(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr && monoScript->IsEditorScript();
    }

    // A null class gives an empty string, not null, so the result can be compared or printed
    // without a check.
    const char* GetClassName(ScriptingClassPtr klass) override { return klass != nullptr ? Scripting::GetClassName(klass) : ""; }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return klass != nullptr ? Scripting::GetClassNamespace(klass) : ""; }
    bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent) override
    {
        return klass != nullptr && parent != nullptr && Scripting::ClassHasParent(klass, parent);
    }
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override { return Scripting::ClassFromSystemType(type); }
    ScriptingClassPtr GetMonoBehaviourClass() override { return GetCoreScriptingClasses().monoBehaviour; }

    ScriptingClassPtr GetBehaviourClass(const Component& behaviour) override
    {
        MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
        return monoBehaviour != nullptr ? monoBehaviour->GetClass() : nullptr;
    }
    int32_t GetBehaviourScriptInstanceID(const Component& behaviour) override
    {
        MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
        // Zero means no script, and is also the answer for a component that is not a script
        // behaviour.
        return monoBehaviour != nullptr ? monoBehaviour->GetScriptReference() : 0;
    }
    bool IsBehaviourBeingDestroyed(const Component& behaviour) override
    {
        MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
        return monoBehaviour != nullptr && monoBehaviour->IsBeingDestroyed();
    }
    void SetBehaviourClass(Component& behaviour, Object* script, ScriptingClassPtr klass) override
    {
        MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
        if (monoBehaviour == nullptr)
            return;
        // A script takes precedence and is handed over by instance ID; klass is then ignored. The
        // class is set directly only when there is no script.
        if (script != nullptr)
            monoBehaviour->SetScript(script->GetInstanceID());
        else
            monoBehaviour->SetClass(klass);
    }
    // Disconnects the instance: its native pointer is cleared and the behaviour's handle freed.
    void ReleaseBehaviourManagedObject(Component& behaviour) override
    {
        if (MonoBehaviour* monoBehaviour = AsBehaviour(behaviour))
            monoBehaviour->SetScriptingWrapper(nullptr);
    }
    ScriptingObjectPtr GetManagedObject(Object& object) override { return Scripting::GetOrCreateWrapperForObject(&object); }
};

// Has static storage, so the registered pointer stays valid between install and uninstall, and its
// address identifies the bridge.
MonoObjectLifecycleScripting g_Bridge;
} // namespace ObjectLifecycleScriptingBridgeDetail

void InstallObjectLifecycleScripting()
{
    SetObjectLifecycleScripting(&ObjectLifecycleScriptingBridgeDetail::g_Bridge);
}

void UninstallObjectLifecycleScripting()
{
    // Removes the bridge only while it is the one in use, so an implementation set by someone else
    // in the meantime stays in place.
    if (&GetObjectLifecycleScripting() == &ObjectLifecycleScriptingBridgeDetail::g_Bridge)
        SetObjectLifecycleScripting(nullptr);
}
