// How a script component gets its script: through its script asset reference, through a class,
// or from another behaviour; the checks that the class can back this kind of object, creating or
// connecting the managed instance, and the component's own serialized fields with the hand-over
// of the script's fields. Main thread (a load's read may run on the loading thread).
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"
#include "Runtime/Utilities/Format.h"

namespace MonoBehaviourBindingDetail
{
// Set while this thread binds scripts inside a persistent read. Objects are registered and
// awakened only on the main thread, so a read (on the loading thread especially) must not reach
// the look-up that loads and integrates a missing object; it takes the object map under its lock,
// else the object a read produced that is waiting for integration.
thread_local int t_ReadingDepth = 0;

// Counts instead of setting a flag, so nested scopes on one thread work: depth goes 0, 1, 2, 1, 0
// and look-ups stay in reading mode until the outermost scope ends. Copying is deleted because a
// copy would decrement without having incremented. The counter is per thread, so a read on the
// loading thread does not change how the main thread resolves scripts.
struct ReadingScope
{
    ReadingScope() { ++t_ReadingDepth; }
    ~ReadingScope() { --t_ReadingDepth; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
};

// Null covers both an id that resolves to no object and an id that names an object of another
// type, so the static cast is reached only after the type check.
MonoScript* ScriptOf(int32_t instanceID)
{
    Object* object = Object::IDToPointerThreadSafe(instanceID, t_ReadingDepth != 0);
    return object != nullptr && object->IsDerivedFrom(&ClassType::MonoScript) ? static_cast<MonoScript*>(object) : nullptr;
}

// Namespace "Game" and class "Door" give "Game.Door"; a null or empty namespace gives just "Door",
// without a leading dot. A null class gives an empty string, which RebuildInstance replaces with
// "Unknown" in its warning.
core::string FullClassName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return core::string();
    const char* nameSpace = Scripting::GetClassNamespace(klass);
    if (nameSpace == nullptr || *nameSpace == '\0')
        return Scripting::GetClassName(klass);
    return core::string(nameSpace) + "." + Scripting::GetClassName(klass);
}
} // namespace MonoBehaviourBindingDetail

bool MonoBehaviour::CanAssignScript(int32_t scriptInstanceID) const
{
    MonoScript* script = MonoBehaviourBindingDetail::ScriptOf(scriptInstanceID);
    // An id that does not resolve is accepted, so SetScript keeps the reference in m_Script even
    // though no class can be bound through it now.
    if (script == nullptr)
        return true;
    const int kind = script->GetScriptType();
    // On a game object only the ScriptableObject kind is refused. Abstract or otherwise unusable
    // kinds pass here and are caught later by the kind check in RebuildInstance.
    if (GetGameObject() != nullptr)
        return kind != kScriptKindScriptableObject;
    if (m_Script == 0)
        return true;
    // Without a game object, the kind already bound decides: a ScriptableObject may not turn into
    // a MonoBehaviour, nor the other way round. The kind comes from the cache, so it is known even
    // when the old script asset no longer resolves.
    if (m_ScriptCache != nullptr && m_ScriptCache->GetScriptType() == kScriptKindScriptableObject)
        return kind != kScriptKindMonoBehaviour;
    return kind != kScriptKindScriptableObject;
}

MonoScript* MonoBehaviour::GetLoadedScript() const
{
    return MonoBehaviourBindingDetail::ScriptOf(m_Script);
}

void MonoBehaviour::SetScriptWhileReading(int32_t scriptInstanceID)
{
    MonoBehaviourBindingDetail::ReadingScope reading;
    SetScript(scriptInstanceID);
}

void MonoBehaviour::SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing)
{
    // The same id never rebinds: the current instance and its field values stay, and `existing` is
    // ignored. Reading data again with an unchanged script therefore writes into the instance that
    // is already there.
    if (scriptInstanceID == m_Script)
    {
        ReportMissingScript();
        return;
    }
    if (CanAssignScript(scriptInstanceID))
        m_Script = scriptInstanceID;
    else
    {
        // A refused script leaves no reference behind, and the rebind below still runs, so the
        // previous instance is not kept after a refused assignment.
        m_Script = 0;
        if (MonoScript* refused = MonoBehaviourBindingDetail::ScriptOf(scriptInstanceID))
            refused->ReleaseCache();
    }
    MonoScript* script = MonoBehaviourBindingDetail::ScriptOf(m_Script);
    Rebind(script != nullptr ? script->GetClass() : nullptr, existing);
}

// Prefers the script asset registered for the class, since that also supplies a serializable
// reference and an execution order. Without a usable asset the behaviour is bound by the class
// alone.
void MonoBehaviour::SetClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    // A null class changes nothing; the current script and instance remain.
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? FindScriptForClass(manager->GetScripts(), klass) : nullptr;
    if (script != nullptr)
    {
        const int kind = script->GetScriptType();
        const core::string name = MonoBehaviourBindingDetail::FullClassName(klass);
        // Each failed check logs an error and clears only the local `script`. Control then falls
        // through to the bind by class, where RebuildInstance tests the kind of the acquired cache
        // again before it creates an instance.
        if (script->GetClass() == nullptr)
        {
            ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str()));
            script = nullptr;
        }
        else if (kind == kScriptKindAbstract)
        {
            ErrorString(Format("Can not create instance of abstract class '%s'.", name.c_str()));
            script = nullptr;
        }
        else if (!IsValidScriptKind(kind))
        {
            ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name.c_str()));
            script = nullptr;
        }
    }
    if (script != nullptr)
    {
        SetScript(script->GetInstanceID(), existing);
        return;
    }
    // Bound by the class alone: an earlier script reference would otherwise win the rebind.
    m_Script = 0;
    Rebind(klass, existing);
}

// Copies the reference when the other's script asset resolves, else falls back to its class. If
// the other has no class either, SetClass only reports and this behaviour keeps its own binding.
void MonoBehaviour::TakeScriptFrom(const MonoBehaviour& other)
{
    if (MonoBehaviourBindingDetail::ScriptOf(other.m_Script) != nullptr)
        SetScript(other.m_Script);
    else
        SetClass(other.GetClass());
}

void MonoBehaviour::Rebind(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    // Read once up front, so that removal and re-adding stay paired. The behaviour must leave the
    // update lists while the old instance and method table are still in place, and join them again
    // only with the new ones.
    const bool registered = m_IsActiveAndEnabled != 0;
    if (registered)
        RemoveFromManager();
    RebuildInstance(klass, existing, MonoBehaviourBindingDetail::ScriptOf(m_Script));
    if (registered)
        AddToManager();
}

// Replaces cache, method table and instance in that order. A non-null `script` takes precedence
// over `klass` for both class and execution order; a bind by class alone uses order 0.
void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script)
{
    // The old instance is let go before its cache is released, which also takes back the direct
    // calls that the update lists hold for it.
    if (GetInstance() != nullptr)
        SetScriptingWrapper(nullptr);
    ReleaseScriptCache();

    if (script != nullptr)
        m_ScriptCache = AcquireScriptCache(script->GetClass(), this, script->GetExecutionOrder());
    else
        m_ScriptCache = AcquireScriptCache(klass, this, 0);

    // Read without a null test: AcquireScriptCache has to return a cache even for a null class,
    // which is what SetScript passes when the script does not resolve.
    const int kind = m_ScriptCache->GetScriptType();
    const bool playing = IsWorldPlaying();
    // An unusable kind keeps the new cache but gets no instance, so GetClass and the log names can
    // still use it. The warning appears only while playing, and only for kinds that have a text.
    if (!IsValidScriptKind(kind))
    {
        if (playing)
        {
            if (const char* text = GetScriptKindText(kind))
            {
                core::string name = GetScriptFullClassNameForLog();
                if (name.empty())
                    name = "Unknown";
                ReportLogMessage(Format(text, name.c_str()), 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
            }
        }
        return;
    }
    // The table belongs to the cache, so these two fields must change whenever m_ScriptCache does.
    // They are set before the instance is constructed, because the constructor runs script code.
    m_Methods = m_ScriptCache->GetMethods();
    m_MethodCount = m_ScriptCache->GetMethodCount();
    ScriptingObjectPtr instance = nullptr;
    // An instance that already exists on the managed side is only connected; its constructor is
    // not run again.
    if (existing != nullptr)
        instance = Scripting::ConnectWrapperToNative(existing, this);
    else
    {
        ScriptingExceptionPtr exception = nullptr;
        instance = Scripting::NewWrapperObjectAndConstruct(m_ScriptCache->GetClass(), this, &exception);
        // An exception from the constructor is logged but does not end the bind; whether an
        // instance exists is judged by the returned pointer alone.
        if (exception != nullptr)
            Scripting::LogException(exception, GetInstanceID());
    }
    if (instance == nullptr && playing)
        ReportLogMessage(Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassNameForLog().c_str()), 0, __FILE__,
            __LINE__, kLogModeWarning, GetInstanceID());
}

void MonoBehaviour::ReportMissingScript() const
{
    if (!IsWorldPlaying())
        return;
    // A bound class means nothing is missing, which lets SetScript call this on every repeated
    // assignment without logging for healthy behaviours.
    if (m_ScriptCache != nullptr && m_ScriptCache->GetClass() != nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    if (name == nullptr || *name == '\0')
        name = "<null>";
    ReportLogMessage(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name), 0, __FILE__, __LINE__,
        kLogModeWarning, GetInstanceID());
}

core::string MonoBehaviour::GetScriptFullClassNameForLog() const
{
    // The asset is asked first because it can name its class even when that class could not be
    // bound.
    if (MonoScript* script = GetLoadedScript())
        return script->GetScriptFullClassName();
    return MonoBehaviourBindingDetail::FullClassName(GetClass());
}

// The order is the data layout: base fields, m_Script, m_Name, alignment, then the script's own
// fields. The script has to be bound before its fields, since instance, class and cache determine
// what is transferred.
template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script(m_Script);
    transfer.Transfer(script, "m_Script");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Rebinds only when the remap changed the id. This comes before the script's fields are
        // visited, so the references remapped next are those of the instance that remains.
        if (transfer.IsWriteBack() && script.GetInstanceID() != m_Script)
            SetScript(script.GetInstanceID());
        if (ScriptingObjectPtr instance = GetInstance())
            TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
        return;
    }
    else
    {
        // Name and script id are read into locals, so a read that fails below leaves both members
        // untouched.
        core::string name(m_Name.c_str(), m_Name.size(), kMemTempAlloc);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            {
                // A truncated form keeps the current binding; the reader reports the error.
                if (transfer.GetCache().HasOutOfBoundsError())
                    return;
            }
            m_Name = name.c_str();
            if ((transfer.GetFlags() & kTransferThreadedLoad) != 0)
                SetScriptWhileReading(script.GetInstanceID());
            else
                SetScript(script.GetInstanceID());
            // Fetched after the bind, which may have replaced the instance. Without one, the
            // script's fields are not transferred.
            if (ScriptingObjectPtr instance = GetInstance())
            {
                // The type name is taken from the class just bound, so it must be set after
                // SetScript and before the script's fields are read.
                if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
                    transfer.SetCurrentTypeName(Scripting::GetClassName(GetClass()));
                TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
            }
        }
        else if (ScriptingObjectPtr instance = GetInstance())
            TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
