/*
 * Registers game objects that outlive scene loads and answers whether an object, or something
 * above it in the hierarchy, was registered. Keep appends to one static list, and the tests read
 * that list. IsKept tries the object itself through Holds and climbs the parents only when that
 * misses.
 */
#include "Game/Util/PersistentObjects.h"

#include "Game/Util/ObjectUtil.h"

namespace Brelloq
{
void PersistentObjects::Keep(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    OndrelEngine::Object::DontDestroyOnLoad(gameObject);
    S().kept->Add(gameObject);
}

bool PersistentObjects::Holds(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    // This also turns away a destroyed object, whose reference may still be in the list and would
    // otherwise match by address below.
    if (!gameObject)
        return false;
    mr::Ref<ObjectList> kept = S().kept;
    const int32_t count = kept->get_Count();
    // Entries are compared by object address, so keeping the same object twice adds a duplicate
    // entry but changes no answer.
    for (int32_t i = 0; i < count; ++i)
        if (kept->get_Item(i).ObjectStart() == gameObject.ObjectStart())
            return true;
    return false;
}

bool PersistentObjects::IsKept(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    if (!gameObject)
        return false;
    if (Holds(gameObject))
        return true;
    // The ancestor walk visits every ancestor, so each needs only the list test: the answer is
    // that of testing each ancestor recursively, without walking the upper part again per level.
    Statics& statics = S();
    // The delegate is cached in the statics so that repeated queries do not allocate a new one
    // each time.
    if (!statics.listHolds)
        statics.listHolds = mr::New<System::Func<mr::Ref<OndrelEngine::Transform>, bool>>(mr::Bind<&PersistentObjects::HoldsTransform>());
    return static_cast<bool>(ObjectUtil::FindAncestor(gameObject->get_transform(), statics.listHolds));
}

bool PersistentObjects::IsKept(mr::Ref<OndrelEngine::Component> component)
{
    return component && IsKept(component->get_gameObject());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PersistentObjects, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PersistentObjects");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, kept, mr::Private);
    MR_STATIC_FIELD(c, listHolds, mr::Private);
    MR_STATIC_METHOD(c, Keep, mr::Public);
    MR_STATIC_METHOD_SIG(c, IsKept, mr::Public, bool(mr::Ref<OndrelEngine::GameObject>));
    MR_STATIC_METHOD_SIG(c, IsKept, mr::Public, bool(mr::Ref<OndrelEngine::Component>));
    MR_STATIC_METHOD(c, Holds, mr::Public);
    MR_STATIC_METHOD(c, HoldsTransform, mr::Private);
}
