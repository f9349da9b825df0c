// ResourceRef: a resource named by its path, with an object already at hand (cached) or loaded
// from the resources on each Get; a weight for the callers that choose among several. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace Brelloq
{
class ResourceRef : public mr::Object
{
    MR_CLASS(ResourceRef, mr::Object)
public:
    mr::Ref<OndrelEngine::Object> cached;
    mr::String path;
    float weight;

    void ctor()
    {
        Base::ctor();
        weight = 1.0f;
    }
    // cached when it is alive, else the resource at path (not kept); a missing one is an error.
    mr::Ref<OndrelEngine::Object> Get();
};
} // namespace Brelloq
