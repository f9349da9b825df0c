// Test assemblies named like the animation and physics modules, holding only some of the
// classes and methods their native class tables look up, so that the tables meet both present
// and missing entries.
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace ModuleClassTablesFixture
{
inline constexpr const char* kAnimationAssembly = "OndrelEngine.AnimationModule.dll";
inline constexpr const char* kPhysicsAssembly = "OndrelEngine.PhysicsModule.dll";

class AnimationEvent : public mr::Object
{
    MR_CLASS(AnimationEvent, mr::Object)
};
class Animator : public mr::Object
{
    MR_CLASS(Animator, mr::Object)
};
class StateMachineBehaviour : public mr::Object
{
    MR_CLASS(StateMachineBehaviour, mr::Object)
};
class AnimatorClipPlayable : public mr::Object
{
    MR_CLASS(AnimatorClipPlayable, mr::Object)
};
class Collider : public mr::Object
{
    MR_CLASS(Collider, mr::Object)
};
class Physics : public mr::Object
{
    MR_CLASS(Physics, mr::Object)
public:
    static bool Raycast() { return false; }
};
} // namespace ModuleClassTablesFixture

using namespace ModuleClassTablesFixture;

MR_DESCRIBE(AnimationEvent, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine", "AnimationEvent");
}
MR_DESCRIBE(Animator, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine", "Animator");
}
MR_DESCRIBE(StateMachineBehaviour, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine", "StateMachineBehaviour");
}
// The clip playable's name in the namespace of the playables.
MR_DESCRIBE(AnimatorClipPlayable, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine.Animations", "AnimationClipPlayable");
}
MR_DESCRIBE(Collider, c)
{
    c.Name(kPhysicsAssembly, "OndrelEngine", "Collider");
}
MR_DESCRIBE(Physics, c)
{
    c.Name(kPhysicsAssembly, "OndrelEngine", "Physics");
    MR_STATIC_METHOD(c, Raycast, mr::Public);
}
