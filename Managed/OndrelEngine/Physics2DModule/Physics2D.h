// The 2D physics module's managed faces ("OndrelEngine.Physics2DModule.dll") as far as scripts
// reach them so far: whether 2D queries report triggers, and the rigid body a 2D collider
// belongs to. Rigidbody2D is the wrapper class of the engine's 2D bodies. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace OndrelEngine
{
inline constexpr const char* kPhysics2DModuleAssembly = "OndrelEngine.Physics2DModule.dll";

class Physics2D : public mr::Object
{
    MR_CLASS(Physics2D, mr::Object)
public:
    static bool get_queriesHitTriggers();
};

class Rigidbody2D : public Component
{
    MR_CLASS(Rigidbody2D, Component)
public:
    void ctor() { Base::ctor(); }
};

class Collider2D : public Behaviour
{
    MR_CLASS(Collider2D, Behaviour)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<Rigidbody2D> get_attachedRigidbody();
};
} // namespace OndrelEngine
