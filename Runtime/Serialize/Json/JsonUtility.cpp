/*
 * Turns managed objects into JSON text and JSON text into new managed objects, checking the
 * arguments before the serializer is called. Both entry points are registered as internal calls at
 * the end. Writing refuses fewer classes than reading: script components can be written, but no
 * engine object can be created from text. The native type lookup is one shared pointer, which only
 * the check for writing consults.
 */
#include "Runtime/Serialize/Json/JsonUtility.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"

namespace JsonUtilityDetail
{
JsonUtility::NativeTypeLookup g_NativeTypeLookup = &Scripting::FindNativeTypeForClass;

// Plain classes and structs are accepted, and engine objects whose engine type is the script
// component (behaviours and scriptable objects).
bool IsRefusedEngineObjectClass(ScriptingClassPtr klass)
{
    // Without an engine object class to compare with, nothing counts as an engine object and no
    // class is refused.
    const ScriptingClassPtr engineObject = GetScriptFieldClasses().object;
    if (engineObject == nullptr || (klass != engineObject && !Scripting::IsSubclassOf(klass, engineObject)))
        return false;
    return g_NativeTypeLookup(klass) != &ClassType::MonoBehaviour;
}

bool IsEngineObjectClass(ScriptingClassPtr klass)
{
    const ScriptingClassPtr engineObject = GetScriptFieldClasses().object;
    return engineObject != nullptr && (klass == engineObject || Scripting::IsSubclassOf(klass, engineObject));
}
} // namespace JsonUtilityDetail

JsonUtility::NativeTypeLookup JsonUtility::SetNativeTypeLookup(NativeTypeLookup lookup)
{
    const NativeTypeLookup previous = JsonUtilityDetail::g_NativeTypeLookup;
    // Null is swapped for the default, so the pointer can be called without a test.
    JsonUtilityDetail::g_NativeTypeLookup = lookup != nullptr ? lookup : &Scripting::FindNativeTypeForClass;
    return previous;
}

ScriptingStringPtr JsonUtility::ToJson(ScriptingObjectPtr object, bool prettyPrint)
{
    if (object == nullptr)
        return Scripting::NewString("");
    if (JsonUtilityDetail::IsRefusedEngineObjectClass(Scripting::GetObjectClass(object)))
        Scripting::RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    core::string text(kMemString);
    ObjectToJson(object, text, prettyPrint, 0);
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}

ScriptingObjectPtr JsonUtility::FromJson(ScriptingStringPtr json, ScriptingObjectPtr type)
{
    // This test comes first, so an empty text with a null type gives null and not an exception.
    if (json == nullptr || Scripting::GetStringLength(json) == 0)
        return nullptr;
    if (type == nullptr)
        Scripting::RaiseArgumentNullException("type");
    const ScriptingClassPtr klass = Scripting::ClassFromSystemType(type);
    if (klass == nullptr || Scripting::IsAbstract(klass) || JsonUtilityDetail::IsEngineObjectClass(klass))
        Scripting::RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", klass != nullptr ? Scripting::GetClassName(klass) : "");
    ScriptingObjectPtr object = nullptr;
    // Carries the error out of the inner block, so that the buffer and the strings are destroyed
    // before the raise. Longer texts are cut to 511 characters.
    char message[512] = {};
    {
        // Parsed in place: a writable copy of the text, released before any exception is raised.
        const core::string text = Scripting::StringToCoreString(json);
        dynamic_array<char> buffer(kMemTempAlloc);
        // One byte more for the terminating NUL that the parser needs: the text {} takes 3 bytes.
        buffer.resize_uninitialized(text.size() + 1);
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        core::string error(kMemString);
        object = JsonToNewObject(buffer.data(), klass, error, 0);
        if (!error.empty())
            std::snprintf(message, sizeof(message), "%s", error.c_str());
    }
    // The message is an argument and not the format, so a percent sign in it is printed as it
    // stands. An object made before the error is not returned.
    if (message[0] != '\0')
        Scripting::RaiseArgumentException("%s", message);
    return object;
}

ONDREL_INTERNAL_CALL_REGISTRATION(Register_JsonUtility_ToJson, "OndrelEngine.JsonUtility::ToJson", &JsonUtility::ToJson);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_JsonUtility_FromJson, "OndrelEngine.JsonUtility::FromJson", &JsonUtility::FromJson);
