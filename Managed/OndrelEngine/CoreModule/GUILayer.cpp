// The binding of OndrelEngine.GUILayer, the GUI state-object cache and the descriptions of
// GUIElement, GUILayer and GUIStateObjects.
#include "Managed/OndrelEngine/CoreModule/GUILayer.h"

#include "Platform/ManagedRuntime/Corlib/Reflection/Activator.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The name string, the function type and the arguments must agree. The managed by-reference
// parameter is passed as a pointer, hence the address of screenPosition.
mr::Ref<GUIElement> GUILayer::INTERNAL_CALL_HitTest(mr::Ref<GUILayer> self, Vector3& screenPosition)
{
    return MR_ICALL("OndrelEngine.GUILayer::INTERNAL_CALL_HitTest(OndrelEngine.GUILayer,OndrelEngine.Vector3&)",
        mr::Ref<GUIElement> (*)(mr::Ref<GUILayer>, Vector3*))(self, &screenPosition);
}

// Asking for control 7 with another type discards its earlier state, so one ID keeps state of one
// type at a time.
mr::Ref<mr::Object> GUIStateObjects::GetStateObject(mr::Ref<System::Type> t, int32_t controlID)
{
    mr::Ref<StateCache> cache = S().s_StateCache;
    mr::Ref<mr::Object> instance;
    // The order matters: the lookup fills instance, and the null test guards GetType. A derived
    // type does not count as a match.
    if (!cache->TryGetValue(controlID, instance) || instance.ObjectStart() == nullptr ||
        instance->GetType().ObjectStart() != t.ObjectStart())
    {
        instance = System::Activator::CreateInstance(t);
        // Overwrites an existing entry, where Add would throw on the duplicate key.
        cache->set_Item(controlID, instance);
    }
    return instance;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUIElement, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "GUIElement");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::GUILayer, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "GUILayer").Sealed();
    MR_CTOR(c, ctor);
    MR_METHOD(c, HitTest, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_HitTest, mr::Private);
}

// The cache field is described as well as the method, so the runtime knows of the static
// reference.
MR_DESCRIBE(OndrelEngine::GUIStateObjects, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "GUIStateObjects");
    MR_STATIC_FIELD(c, s_StateCache, mr::Private);
    MR_STATIC_METHOD(c, GetStateObject, mr::Internal);
}
