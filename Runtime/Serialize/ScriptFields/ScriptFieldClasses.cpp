/*
 * Holds the shared record of managed classes that script-field code compares against by pointer.
 * Filling collects the entries from the two class caches and from lookups in the core library,
 * then assigns the result to the shared record in one step, so the caches have to be ready
 * beforehand. The class tests read the same record and compare the generic definition of a class
 * with a stored one. Until the record is filled its definitions are null and those tests answer
 * false.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"

namespace
{
ScriptFieldClasses g_ScriptFieldClasses = {};

// A generic definition of the core library, or null when it has none of the name.
ScriptingClassPtr FindCorlibGenericDefinition(const char* name)
{
    const MirrakImage* corlib = mirrak_get_corlib();
    if (corlib == nullptr)
        return nullptr;
    ScriptingClassPtr klass = mirrak_class_from_name(corlib, "System.Collections.Generic", name);
    // A class of that name that is not generic counts as not found, so a non-null result is a
    // definition that IsInstanceOf can compare with.
    return klass != nullptr && mirrak_class_is_generic(klass) ? klass : nullptr;
}
} // namespace

const ScriptFieldClasses& GetScriptFieldClasses()
{
    return g_ScriptFieldClasses;
}

ScriptFieldClasses SetScriptFieldClasses(const ScriptFieldClasses& classes)
{
    const ScriptFieldClasses previous = g_ScriptFieldClasses;
    g_ScriptFieldClasses = classes;
    return previous;
}

void FillScriptFieldClassesFromBridge()
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Starts from all null rather than from the record in use, so nothing from an earlier fill or
    // from a test survives in an entry.
    ScriptFieldClasses c = {};
    c.int32 = common.int32;
    c.boolean = common.boolean;
    c.single = common.single;
    c.string = common.string;
    c.vector3 = core.vector3;
    c.vector3Int = core.vector3Int;
    c.vector2 = core.vector2;
    c.vector2Int = core.vector2Int;
    c.quaternion = core.quaternion;
    c.color = core.color;
    c.bounds = core.bounds;
    c.boundsInt = core.boundsInt;
    c.byteType = common.byteType;
    c.int16 = common.int16;
    c.int64 = common.int64;
    c.charType = common.charType;
    c.vector4 = core.vector4;
    c.rect = core.rect;
    c.rectInt = core.rectInt;
    c.matrix4x4 = core.matrix4x4;
    c.color32 = core.color32;
    c.layerMask = core.layerMask;
    c.propertyName = core.propertyName;
    c.animationCurve = core.animationCurve;
    c.gradient = core.gradient;
    c.rectOffset = core.rectOffset;
    c.sByte = common.sByte;
    c.uInt16 = common.uInt16;
    c.uInt32 = common.uInt32;
    c.uInt64 = common.uInt64;
    c.doubleType = common.doubleType;
    c.object = core.object;
    c.monoBehaviour = core.monoBehaviour;
    c.scriptableObject = core.scriptableObject;
    c.multicastDelegate = common.multicastDelegate;
    c.fixedBufferAttribute = common.fixedBufferAttribute;
    c.serializeField = core.serializeField;
    c.serializePrivateVariables = core.serializePrivateVariables;
    c.iSerializationCallbackReceiver = core.iSerializationCallbackReceiver;
    c.onBeforeSerialize = core.onBeforeSerialize;
    c.onAfterDeserialize = core.onAfterDeserialize;
    // The number after the backtick is the count of type parameters and belongs to the metadata
    // name: one for List, two for Dictionary.
    c.listDefinition = FindCorlibGenericDefinition("List`1");
    c.dictionaryDefinition = FindCorlibGenericDefinition("Dictionary`2");
    // This definition comes from a cache and not from FindCorlibGenericDefinition, so the test for
    // a generic class is made here.
    c.exposedReferenceDefinition = core.exposedReference != nullptr && mirrak_class_is_generic(core.exposedReference) ? core.exposedReference : nullptr;
    g_ScriptFieldClasses = c;
}

bool ScriptFieldClassTests::IsInstanceOf(ScriptingClassPtr klass, ScriptingClassPtr definition)
{
    // List<int> and List<string> are different classes that share one definition, which is why the
    // definition is compared and not the class. The null test on the definition keeps a class for
    // which the runtime reports none from matching an unfilled entry.
    return klass != nullptr && definition != nullptr && mirrak_class_get_generic_definition(klass) == definition;
}

bool ScriptFieldClassTests::IsGenericList(ScriptingClassPtr klass)
{
    return IsInstanceOf(klass, g_ScriptFieldClasses.listDefinition);
}

bool ScriptFieldClassTests::IsGenericDictionary(ScriptingClassPtr klass)
{
    return IsInstanceOf(klass, g_ScriptFieldClasses.dictionaryDefinition);
}

bool ScriptFieldClassTests::IsExposedReference(ScriptingClassPtr klass)
{
    return IsInstanceOf(klass, g_ScriptFieldClasses.exposedReferenceDefinition);
}
