/*
 * Loads a request's resource on demand and describes the three request classes to the managed
 * runtime.
 */
#include "Managed/OndrelEngine/CoreModule/AssetRequests.h"

#include "Managed/OndrelEngine/CoreModule/Resources.h"

namespace OndrelEngine
{
mr::Ref<OndrelEngine::Object> ResourceRequest::get_asset()
{
    // No result is kept in the request: each read of the property goes through Resources::Load
    // again with the stored path and type.
    return Resources::Load(m_Path, m_Type);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::ResourceRequest, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ResourceRequest");
    MR_FIELD(c, m_Path, mr::Internal);
    MR_FIELD(c, m_Type, mr::Internal);
    MR_PROPERTY_GET(c, asset);
}

MR_DESCRIBE(OndrelEngine::AssetBundleCreateRequest, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AssetBundleCreateRequest");
}

MR_DESCRIBE(OndrelEngine::AssetBundleRequest, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AssetBundleRequest");
}
