// The native side of the managed PlayableHandle: the argument check every managed playable call
// makes on the handle it is given, and the two internal calls registered by name at start-up
// (validity and the reflection type of the playable's script class). Main thread, inside managed
// calls: the check raises managed exceptions, which end the native routine at once.
#pragma once

#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Mono/ScriptingTypes.h"

inline constexpr const char* kPlayableHandleNeverCreatedMessage =
    "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method";
inline constexpr const char* kPlayableHandleDeletedMessage = "The playable passed as an argument is invalid. It may have been deleted.";
inline constexpr const char* kPlayableHandleNullMessage =
    "The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.";

// True for a usable handle (or a null one when allowNull). Otherwise raises: version 0 (a default
// managed handle) ArgumentException, a node whose version moved on InvalidOperationException, no
// node ArgumentNullException (its parameter name is the null message).
bool CheckPlayableHandleArgument(const HPlayable& handle, bool allowNull);

// "OndrelEngine.Playables.PlayableHandle::IsValid_Injected": the handle is passed by reference.
bool PlayableHandle_IsValid(const HPlayable* handle);
// "OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected": after the argument check
// (null not allowed), the reflection type of the playable's script class.
ScriptingObjectPtr PlayableHandle_GetPlayableType(const HPlayable* handle);
