// The asynchronous requests for assets: ResourceRequest (a resource by path and type, whose asset
// is loaded when asked for), and the asset-bundle requests, which this build never makes (nothing
// registers an asset bundle); they exist so that scripts and the engine's class cache find them.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace OndrelEngine
{
class ResourceRequest : public AsyncOperation
{
    MR_CLASS(ResourceRequest, AsyncOperation)
public:
    mr::String m_Path;
    mr::Ref<System::Type> m_Type;

    // The resource of the request's path and type, or null.
    mr::Ref<OndrelEngine::Object> get_asset();
};

class AssetBundleCreateRequest : public AsyncOperation
{
    MR_CLASS(AssetBundleCreateRequest, AsyncOperation)
};

class AssetBundleRequest : public AsyncOperation
{
    MR_CLASS(AssetBundleRequest, AsyncOperation)
};
} // namespace OndrelEngine
