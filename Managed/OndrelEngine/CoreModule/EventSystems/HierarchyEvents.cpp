// OndrelEngine.EventSystems.HierarchyEvents's ancestor walk and descriptions.
#include "Managed/OndrelEngine/CoreModule/EventSystems/HierarchyEvents.h"

namespace OndrelEngine::EventSystems
{
// Fills a caller's list with the transforms from a game object up to the top of its hierarchy, and
// describes the dispatch class to the runtime. SendUpHierarchy walks the finished list, so a
// receiver that changes parents does not alter the path under way.
void HierarchyEvents::CollectAncestors(mr::Ref<GameObject> root, mr::Ref<TransformList> chain)
{
    // Cleared before the root test, so a null root leaves an empty chain, not the entries of an
    // earlier use.
    chain->Clear();
    if (OndrelEngine::Object::op_Equality(mr::Ref<OndrelEngine::Object>(root), nullptr))
        return;
    for (mr::Ref<Transform> t = root->get_transform(); OndrelEngine::Object::op_Inequality(mr::Ref<OndrelEngine::Object>(t), nullptr); t = t->get_parent())
        chain->Add(t);
}
} // namespace OndrelEngine::EventSystems

MR_DESCRIBE_INTERFACE(OndrelEngine::EventSystems::IEventReceiver, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.EventSystems", "IEventReceiver");
}

MR_DESCRIBE(OndrelEngine::EventSystems::HierarchyEvents, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.EventSystems", "HierarchyEvents");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, CollectAncestors, mr::Public);
    // The 1 matches the single type parameter of each template.
    c.GenericMethodDefinition("IsReceiver", 1);
    c.GenericMethodDefinition("CollectReceivers", 1);
    c.GenericMethodDefinition("SendToObject", 1);
    c.GenericMethodDefinition("SendUpHierarchy", 1);
    c.GenericMethodDefinition("FindReceiverInParents", 1);
}
