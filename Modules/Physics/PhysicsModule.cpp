#include "Modules/Physics/PhysicsModule.h"

#include "Modules/Physics/Collider.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"

namespace PhysicsModuleDetail
{
void StaticallyLinkedModuleStartup()
{
    if (GetIPhysics() == nullptr)
        SetIPhysics(ONDREL_NEW(PhysicsModule, kMemPhysics)());
}

void NothingToDo()
{
}

void StaticallyLinkedModuleShutdown()
{
    IPhysics* module = GetIPhysics();
    if (module == nullptr)
        return;
    SetIPhysics(nullptr);
    ONDREL_DELETE(module, kMemPhysics);
}

const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("Physics", &StaticallyLinkedModuleStartup, &NothingToDo, &StaticallyLinkedModuleShutdown);
} // namespace PhysicsModuleDetail

bool PhysicsModule::GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents)
{
    if (!collider.IsDerivedFrom(&ClassType::Collider))
        return false;
    const AABB bounds = static_cast<Collider&>(collider).GetBounds();
    center = bounds.m_Center;
    extents = bounds.m_Extent;
    return true;
}
