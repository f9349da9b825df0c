// OndrelEngine.JsonUtility: an object's serializable fields as JSON text, a new object of a type read from JSON text (the JSON reader's internal
// call), and its typed form. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
class JsonUtility : public mr::Object
{
    MR_CLASS(JsonUtility, mr::Object)
public:
    // The object's serializable fields as JSON text ("" for null).
    static mr::String ToJson(mr::Ref<mr::Object> obj, bool prettyPrint);
    static mr::String ToJson(mr::Ref<mr::Object> obj) { return ToJson(obj, false); }
    static mr::Ref<mr::Object> FromJson(mr::String json, mr::Ref<System::Type> type);
    // A type-tested cast of FromJson(json, typeof(T)).
    template <class T>
    static auto FromJson(mr::String json)
    {
        return mr::Cast<T>(FromJson(json, mr::TypeOf<T>()));
    }
};
} // namespace OndrelEngine
