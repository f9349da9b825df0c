// The managed classes script-field serialization keys its tables on and tests fields against:
// the 31 supported value and engine types, the engine's script base classes, the attributes and
// the callback interface, and the generic definitions of the core library's List and Dictionary.
// Filled from the bridge's class caches once the assemblies are loaded (or by a test from its own
// classes); read while command sets are built, from any thread. A null entry matches nothing.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct ScriptFieldClasses
{
    // The supported types, in table order.
    ScriptingClassPtr int32;
    ScriptingClassPtr boolean;
    ScriptingClassPtr single;
    ScriptingClassPtr string;
    ScriptingClassPtr vector3;
    ScriptingClassPtr vector3Int;
    ScriptingClassPtr vector2;
    ScriptingClassPtr vector2Int;
    ScriptingClassPtr quaternion;
    ScriptingClassPtr color;
    ScriptingClassPtr bounds;
    ScriptingClassPtr boundsInt;
    ScriptingClassPtr byteType;
    ScriptingClassPtr int16;
    ScriptingClassPtr int64;
    ScriptingClassPtr charType;
    ScriptingClassPtr vector4;
    ScriptingClassPtr rect;
    ScriptingClassPtr rectInt;
    ScriptingClassPtr matrix4x4;
    ScriptingClassPtr color32;
    ScriptingClassPtr layerMask;
    ScriptingClassPtr propertyName;
    ScriptingClassPtr animationCurve;
    ScriptingClassPtr gradient;
    ScriptingClassPtr rectOffset;
    ScriptingClassPtr sByte;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr doubleType;

    ScriptingClassPtr object; // OndrelEngine.Object
    ScriptingClassPtr monoBehaviour;
    ScriptingClassPtr scriptableObject;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr serializeField;
    ScriptingClassPtr serializePrivateVariables;
    ScriptingClassPtr iSerializationCallbackReceiver;
    ScriptingMethodPtr onBeforeSerialize;
    ScriptingMethodPtr onAfterDeserialize;
    // Generic definitions: List`1 and Dictionary`2 of the core library, ExposedReference`1.
    ScriptingClassPtr listDefinition;
    ScriptingClassPtr dictionaryDefinition;
    ScriptingClassPtr exposedReferenceDefinition;
};

// The record in use (all null until filled).
const ScriptFieldClasses& GetScriptFieldClasses();
// Replaces the record; returns the previous one (tests restore it).
ScriptFieldClasses SetScriptFieldClasses(const ScriptFieldClasses& classes);
// Fills the record from the common and core-module class caches and the core library. Main thread.
void FillScriptFieldClassesFromBridge();

namespace ScriptFieldClassTests
{
// The class is an instance of the generic definition (null definitions match nothing).
bool IsInstanceOf(ScriptingClassPtr klass, ScriptingClassPtr definition);
bool IsGenericList(ScriptingClassPtr klass);
bool IsGenericDictionary(ScriptingClassPtr klass);
bool IsExposedReference(ScriptingClassPtr klass);
} // namespace ScriptFieldClassTests
