#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
bool Physics2D::get_queriesHitTriggers()
{
    return MR_ICALL("OndrelEngine.Physics2D::get_queriesHitTriggers()", bool (*)())();
}

mr::Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return MR_ICALL("OndrelEngine.Collider2D::get_attachedRigidbody()", mr::Ref<Rigidbody2D> (*)(mr::Ref<Collider2D>))(mr::Ref<Collider2D>(this));
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Physics2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Physics2D");
    c.Property("queriesHitTriggers", c.template Method<&OndrelEngine::Physics2D::get_queriesHitTriggers>("get_queriesHitTriggers", mr::Public).Info(),
        nullptr);
}
MR_DESCRIBE(OndrelEngine::Rigidbody2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Rigidbody2D");
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(OndrelEngine::Collider2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Collider2D");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, attachedRigidbody);
}
