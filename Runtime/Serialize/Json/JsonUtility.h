// The native side of the managed JsonUtility: a managed object's serializable fields to JSON text
// and JSON text to a new object of a class. Internal calls on any attached thread; arguments are
// checked here and refused with managed argument exceptions.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct TypeRecord;

namespace JsonUtility
{
// "" for null; engine objects other than behaviours and scriptable objects are refused.
ScriptingStringPtr ToJson(ScriptingObjectPtr object, bool prettyPrint);
// Null for a null or empty text (before the type is looked at); a new object (a boxed value for
// a struct) otherwise, or an ArgumentException with the parse error.
ScriptingObjectPtr FromJson(ScriptingStringPtr json, ScriptingObjectPtr type);

// The engine type behind a managed class (the bridge's lookup by default); tests may answer it.
using NativeTypeLookup = const TypeRecord* (*)(ScriptingClassPtr klass);
// Installs a lookup (null restores the bridge's); returns the previous one.
NativeTypeLookup SetNativeTypeLookup(NativeTypeLookup lookup);
} // namespace JsonUtility

void Register_JsonUtility_ToJson();
void Register_JsonUtility_FromJson();
