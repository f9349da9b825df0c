/*
 * Forwards asset loading, built-in resource lookup and unloading to engine bindings and describes
 * these static methods to the managed runtime. No state is kept here, so arguments and results
 * pass straight through.
 */
#include "Managed/OndrelEngine/CoreModule/Resources.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using TypeRef = mr::Ref<System::Type>;
using ObjectRef = mr::Ref<OndrelEngine::Object>;

ObjectRef Resources::Load(mr::String path, TypeRef systemTypeInstance)
{
    return MR_ICALL("OndrelEngine.Resources::Load(System.String,System.Type)", ObjectRef (*)(mr::String, TypeRef))(path, systemTypeInstance);
}

// The type comes first here and the path second, the reverse of Load, in both the signature text
// and the function type.
ObjectRef Resources::GetBuiltinResource(TypeRef type, mr::String path)
{
    return MR_ICALL("OndrelEngine.Resources::GetBuiltinResource(System.Type,System.String)", ObjectRef (*)(TypeRef, mr::String))(type, path);
}

void Resources::UnloadAsset(ObjectRef assetToUnload)
{
    MR_ICALL("OndrelEngine.Resources::UnloadAsset(OndrelEngine.Object)", void (*)(ObjectRef))(assetToUnload);
}

// The result is an operation object to follow the work with, not a sign that unloading has
// finished.
mr::Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return MR_ICALL("OndrelEngine.Resources::UnloadUnusedAssets()", mr::Ref<AsyncOperation> (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Resources, c)
{
    using ObjectRef = mr::Ref<OndrelEngine::Object>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Resources").Sealed();
    // Load is overloaded, so each description spells out its signature to pick the right one.
    MR_STATIC_METHOD_SIG(c, Load, mr::Public, ObjectRef(mr::String));
    MR_STATIC_METHOD_SIG(c, Load, mr::Public, ObjectRef(mr::String, mr::Ref<System::Type>));
    MR_STATIC_METHOD_SIG(c, GetBuiltinResource, mr::Public, ObjectRef(mr::Ref<System::Type>, mr::String));
    MR_STATIC_METHOD(c, UnloadAsset, mr::Public);
    MR_STATIC_METHOD(c, UnloadUnusedAssets, mr::Public);
}
