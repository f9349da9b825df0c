/*
 * Guards managed calls against unusable playable handles and answers the two internal calls
 * registered at the bottom: one reports validity without raising, the other runs the argument
 * check before it touches the playable.
 */
#include "Runtime/Director/Core/PlayableBindings.h"

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

bool CheckPlayableHandleArgument(const HPlayable& handle, bool allowNull)
{
    // The version is tested first, so a handle with version 0 raises ArgumentException even when
    // allowNull is true, whether or not it has a node.
    if (handle.version == 0)
        Scripting::RaiseArgumentException("%s", kPlayableHandleNeverCreatedMessage);
    if (handle.node != nullptr && !handle.IsValid())
        Scripting::RaiseInvalidOperationException("%s", kPlayableHandleDeletedMessage);
    if (handle.node == nullptr && !allowNull)
        Scripting::RaiseArgumentNullException(kPlayableHandleNullMessage);
    return true;
}

bool PlayableHandle_IsValid(const HPlayable* handle)
{
    return handle != nullptr && handle->IsValid();
}

ScriptingObjectPtr PlayableHandle_GetPlayableType(const HPlayable* handle)
{
    // A null reference becomes a null handle here, so it goes through the same check as a handle
    // passed by the caller.
    const HPlayable checkedHandle = handle != nullptr ? *handle : HPlayable::Null();
    CheckPlayableHandleArgument(checkedHandle, false);
    Playable* playable = checkedHandle.Get();
    if (playable == nullptr)
        return nullptr; // a live node whose target is already gone: no class to report
    return Scripting::ClassToSystemType(PlayableScriptClassToScripting(playable->GetScriptClass()));
}

ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayableHandle_IsValid_Injected, "OndrelEngine.Playables.PlayableHandle::IsValid_Injected",
    &PlayableHandle_IsValid);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayableHandle_GetPlayableType_Injected,
    "OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected", &PlayableHandle_GetPlayableType);
