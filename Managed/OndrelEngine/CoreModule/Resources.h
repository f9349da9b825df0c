// OndrelEngine.Resources: loading assets by path from the project's resources, built-in
// resources, and unloading assets. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace OndrelEngine
{
class Resources : public mr::Object
{
    MR_CLASS(Resources, mr::Object)
public:
    // Asks for the base Object type, which puts no narrower type on the request than the path
    // itself.
    static mr::Ref<OndrelEngine::Object> Load(mr::String path) { return Load(path, mr::TypeOf<OndrelEngine::Object>()); }
    static mr::Ref<OndrelEngine::Object> Load(mr::String path, mr::Ref<System::Type> systemTypeInstance);
    // T is used twice: its type goes into the request, and the result is then cast to Ref<T>, so
    // callers need no cast of their own.
    template <class T>
    static mr::Ref<T> Load(mr::String path)
    {
        return mr::Cast<T>(mr::Ref<mr::Object>(Load(path, mr::TypeOf<T>())));
    }
    static mr::Ref<OndrelEngine::Object> GetBuiltinResource(mr::Ref<System::Type> type, mr::String path);
    template <class T>
    static mr::Ref<T> GetBuiltinResource(mr::String path)
    {
        // The type comes first here and the path second, the reverse of Load.
        return mr::Cast<T>(mr::Ref<mr::Object>(GetBuiltinResource(mr::TypeOf<T>(), path)));
    }
    static void UnloadAsset(mr::Ref<OndrelEngine::Object> assetToUnload);
    static mr::Ref<AsyncOperation> UnloadUnusedAssets();
};
} // namespace OndrelEngine
