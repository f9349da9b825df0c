// OndrelEngine.JsonUtility's binding and description.
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Forwards JSON writing and reading to the engine through internal calls found by managed
// signature, then describes the class to the managed runtime. The header's one-argument ToJson and
// typed FromJson both end in these two bindings.
mr::String JsonUtility::ToJson(mr::Ref<mr::Object> obj, bool prettyPrint)
{
    // The quoted signature is the lookup key and the function type beside it is how the result
    // gets called, so the two must change together.
    return MR_ICALL("OndrelEngine.JsonUtility::ToJson(System.Object,System.Boolean)", mr::String (*)(mr::Ref<mr::Object>, bool))(obj, prettyPrint);
}

mr::Ref<mr::Object> JsonUtility::FromJson(mr::String json, mr::Ref<System::Type> type)
{
    return MR_ICALL("OndrelEngine.JsonUtility::FromJson(System.String,System.Type)", mr::Ref<mr::Object> (*)(mr::String, mr::Ref<System::Type>))(json, type);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::JsonUtility, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "JsonUtility");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD_SIG(c, ToJson, mr::Public, mr::String(mr::Ref<mr::Object>, bool));
    // Both overloads share a name, so the signature is what tells them apart.
    MR_STATIC_METHOD_SIG(c, ToJson, mr::Public, mr::String(mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, FromJson, mr::Public, mr::Ref<mr::Object>(mr::String, mr::Ref<System::Type>));
    c.GenericMethodDefinition("FromJson", 1);
}
