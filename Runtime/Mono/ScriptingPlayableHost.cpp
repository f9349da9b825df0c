/*
 * Answers the playables' questions about script classes, methods and fields from the managed
 * runtime, and calls script methods on their behalf. Classes, objects and methods cross the
 * interface as opaque pointers and are cast back to the runtime's types on the way in. A method
 * found through the lookup here is later handed back to Invoke, which fits the offered arguments
 * to it. The host keeps no state of its own between calls.
 */
#include "Runtime/Mono/ScriptingPlayableHost.h"

#include <vector>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Tested as a bit in the field's flag word: flags of 0x16 contain it and the field is skipped,
// flags of 0x06 do not and the field is kept.
constexpr uint32_t kStaticFieldFlag = 0x10;

ScriptingClassPtr ToClass(PlayableScriptClass klass)
{
    return PlayableScriptClassToScripting(klass);
}

class ScriptingPlayableHost final : public IPlayableScriptHost
{
public:
    PlayableScriptClass GetPlayableBehaviourClass() const override { return GetCoreScriptingClasses().playableBehaviour; }
    PlayableScriptClass GetScriptableObjectClass() const override { return GetCoreScriptingClasses().scriptableObject; }
    PlayableScriptClass GetObjectClass(PlayableScriptObject object) const override
    {
        return Scripting::GetObjectClass(static_cast<ScriptingObjectPtr>(object));
    }
    PlayableScriptObject NewObject(PlayableScriptClass klass) override { return Scripting::NewObject(ToClass(klass)); }
    PlayableScriptClass GetParentClass(PlayableScriptClass klass) const override { return Scripting::GetParentClass(ToClass(klass)); }
    bool IsGenericClass(PlayableScriptClass klass) const override
    {
        // Both forms count: a generic class with its type arguments filled in and the open
        // definition itself.
        return Scripting::IsGenericInstance(ToClass(klass)) || Scripting::IsGenericDefinition(ToClass(klass));
    }
    PlayableScriptMethod FindMethodDeclaredIn(PlayableScriptClass klass, const char* name) const override
    {
        // The search stops at this one class, so inherited methods are found only by stepping up
        // through GetParentClass and asking again. No parameter count is demanded, as Invoke
        // adapts to the one it finds.
        return Scripting::FindMethodWithFilter(ToClass(klass), name, -1, Scripting::kMethodFilterThisClassOnly);
    }
    bool Invoke(PlayableScriptObject object, PlayableScriptMethod method, void* const* arguments, int count) override
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(static_cast<ScriptingObjectPtr>(object),
            static_cast<ScriptingMethodPtr>(const_cast<void*>(method)));
        // The method may take fewer arguments than the firing point offers (a script's
        // PrepareFrame without the frame data, for one): the leading ones are passed.
        const int taken = Scripting::GetMethodParameterCount(call.GetMethod());
        // Stops at the smaller of the two counts: with two arguments offered and a one-parameter
        // method, only arguments[0] is added.
        for (int i = 0; i < count && i < taken; ++i)
        {
            // A refused argument abandons the call before the script runs. The caller sees the
            // same false as for a thrown exception.
            if (!call.AddStructPointer(arguments[i]))
                return false;
        }
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception); // logged against the call
        return exception == nullptr;
    }
    void CollectFields(PlayableScriptClass klass, dynamic_array<PlayableScriptField>& fields) const override
    {
        std::vector<ScriptingFieldPtr> declared;
        Scripting::CollectFields(ToClass(klass), declared);
        // Entries are appended, so whatever the caller's array already holds stays in front.
        for (ScriptingFieldPtr field : declared)
        {
            // Static fields do not live inside the object, so their offset could not be used to
            // read from an instance.
            if ((Scripting::GetFieldFlags(field) & kStaticFieldFlag) != 0)
                continue;
            ScriptingTypePtr type = Scripting::GetFieldType(field);
            fields.push_back(PlayableScriptField{Scripting::GetFieldName(field), static_cast<int32_t>(Scripting::GetFieldOffset(field)),
                Scripting::GetTypeKind(type), Scripting::GetClassOrElementClassFromType(type)});
        }
    }
};

// Its address is kept by the installed services, so it lives at namespace scope rather than being
// made per request.
ScriptingPlayableHost g_PlayableHost;
} // namespace

IPlayableScriptHost& Scripting::GetScriptingPlayableHost()
{
    return g_PlayableHost;
}
