// The bindings of OndrelEngine.AnimationState and its description.
#include "Managed/OndrelEngine/AnimationModule/AnimationState.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The managed signature in the string lists no receiver, while the function pointer takes it first
// as a Ref; a change to either has to be made in both.
float AnimationState::get_normalizedTime()
{
    return MR_ICALL("OndrelEngine.AnimationState::get_normalizedTime()", float (*)(mr::Ref<AnimationState>))(mr::Ref<AnimationState>(this));
}

void AnimationState::set_normalizedTime(float value)
{
    MR_ICALL("OndrelEngine.AnimationState::set_normalizedTime(System.Single)", void (*)(mr::Ref<AnimationState>, float))(mr::Ref<AnimationState>(this), value);
}

void AnimationState::set_speed(float value)
{
    MR_ICALL("OndrelEngine.AnimationState::set_speed(System.Single)", void (*)(mr::Ref<AnimationState>, float))(mr::Ref<AnimationState>(this), value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::AnimationState, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "AnimationState").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, normalizedTime);
    // With no getter to bind, speed is described by hand: the nullptr stands in the getter's
    // place, so scripts can set the speed but not read it here.
    c.Property("speed", nullptr, c.template Method<&OndrelEngine::AnimationState::set_speed>("set_speed", mr::Public).Info());
}
