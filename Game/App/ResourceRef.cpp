/*
 * Resolves a resource reference on demand, preferring the object at hand to a load by path.
 */
#include "Game/App/ResourceRef.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"

namespace Brelloq
{
mr::Ref<OndrelEngine::Object> ResourceRef::Get()
{
    // This is the engine's own validity test, so a destroyed object falls through to the load.
    if (OndrelEngine::Object::op_Implicit(cached))
        return cached;
    // A null path skips the load and is reported like a missing resource; callers must expect
    // null.
    mr::Ref<OndrelEngine::Object> loaded = path ? OndrelEngine::Resources::Load(path) : nullptr;
    if (!loaded)
        OndrelEngine::Debug::LogError(mr::String::Concat(u"ResourceRef: no resource at "_ms, path ? path : mr::String::Empty()));
    return loaded;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ResourceRef, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ResourceRef").Serializable();
    MR_FIELD(c, cached, mr::Public);
    MR_FIELD(c, path, mr::Public);
    MR_FIELD(c, weight, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Get, mr::Public);
}
