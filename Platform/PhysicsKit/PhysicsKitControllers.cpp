/*
 * Creates a controller manager for a scene, but only while a foundation exists, and destroys it
 * through KitDelete.
 */
#include "Platform/PhysicsKit/PhysicsKitControllers.h"

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
ControllerManager* ControllerManager::create(Scene& scene)
{
    if (Foundation::get() == nullptr)
        return nullptr;
    return PHYSICS_KIT_NEW(ControllerManager, scene);
}

void ControllerManager::release()
{
    KitDelete(this);
}
} // namespace PhysicsKit
