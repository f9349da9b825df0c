// The bindings of OndrelEngine.Animator's layer queries, triggers and boolean parameters, and the
// descriptions.
#include "Managed/OndrelEngine/AnimationModule/Animator.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// layerIndex goes to the engine as given; no range check happens on this side.
bool Animator::IsInTransition(int32_t layerIndex)
{
    return MR_ICALL("OndrelEngine.Animator::IsInTransition(System.Int32)", bool (*)(mr::Ref<Animator>, int32_t))(mr::Ref<Animator>(this), layerIndex);
}

// The engine returns the whole struct by value, so the order and the four-byte size of its nine
// fields are part of the call's contract. The result is a snapshot: a coroutine waiting for the
// normalised time to reach 1.0 has to call again for each look.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return MR_ICALL("OndrelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", AnimatorStateInfo (*)(mr::Ref<Animator>, int32_t))(
        mr::Ref<Animator>(this), layerIndex);
}

bool Animator::get_hasBoundPlayables()
{
    return MR_ICALL("OndrelEngine.Animator::get_hasBoundPlayables()", bool (*)(mr::Ref<Animator>))(mr::Ref<Animator>(this));
}

// Reached through the SetTrigger overload that takes a name; the overload that takes an identifier
// ends in SetTriggerID instead.
void Animator::SetTriggerString(mr::String name)
{
    MR_ICALL("OndrelEngine.Animator::SetTriggerString(System.String)", void (*)(mr::Ref<Animator>, mr::String))(mr::Ref<Animator>(this), name);
}

void Animator::ResetTriggerString(mr::String name)
{
    MR_ICALL("OndrelEngine.Animator::ResetTriggerString(System.String)", void (*)(mr::Ref<Animator>, mr::String))(mr::Ref<Animator>(this), name);
}
// SetBool forwards here. The identifier must come from StringToHash of the parameter's name.
void Animator::SetBoolID(int32_t id, bool value)
{
    MR_ICALL("OndrelEngine.Animator::SetBoolID(System.Int32,System.Boolean)", void (*)(mr::Ref<Animator>, int32_t, bool))(mr::Ref<Animator>(this), id, value);
}

void Animator::SetIntegerID(int32_t id, int32_t value)
{
    MR_ICALL("OndrelEngine.Animator::SetIntegerID(System.Int32,System.Int32)", void (*)(mr::Ref<Animator>, int32_t, int32_t))(mr::Ref<Animator>(this), id, value);
}

void Animator::SetTriggerID(int32_t id)
{
    MR_ICALL("OndrelEngine.Animator::SetTriggerID(System.Int32)", void (*)(mr::Ref<Animator>, int32_t))(mr::Ref<Animator>(this), id);
}

void Animator::set_speed(float value)
{
    MR_ICALL("OndrelEngine.Animator::set_speed(System.Single)", void (*)(mr::Ref<Animator>, float))(mr::Ref<Animator>(this), value);
}

// Static, so unlike the other calls it passes no receiver and needs no animator. A script can hash
// a name once, keep the number and pass it to SetBool, SetInteger or SetTrigger.
int32_t Animator::StringToHash(mr::String name)
{
    return MR_ICALL("OndrelEngine.Animator::StringToHash(System.String)", int32_t (*)(mr::String))(name);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::AnimatorStateInfo, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "AnimatorStateInfo");
    // The fields follow the order of the struct. The speed, speed multiplier and tag are described
    // as private fields without a property.
    MR_FIELD(c, m_Name, mr::Private);
    MR_FIELD(c, m_Path, mr::Private);
    MR_FIELD(c, m_FullPath, mr::Private);
    MR_FIELD(c, m_NormalizedTime, mr::Private);
    MR_FIELD(c, m_Length, mr::Private);
    MR_FIELD(c, m_Speed, mr::Private);
    MR_FIELD(c, m_SpeedMultiplier, mr::Private);
    MR_FIELD(c, m_Tag, mr::Private);
    MR_FIELD(c, m_Loop, mr::Private);
    MR_PROPERTY_GET(c, normalizedTime);
    MR_PROPERTY_GET(c, length);
    MR_PROPERTY_GET(c, loop);
    // Reads the same field as loop, so the two agree: an m_Loop of 0 gives false for both, 1 gives
    // true for both.
    MR_PROPERTY_GET(c, stateFlag);
    MR_PROPERTY_GET(c, fullPathHash);
    MR_PROPERTY_GET(c, shortNameHash);
}

MR_DESCRIBE(OndrelEngine::Animator, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "Animator").Sealed();
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsInTransition, mr::Public);
    MR_METHOD(c, GetCurrentAnimatorStateInfo, mr::Public);
    MR_PROPERTY_GET(c, hasBoundPlayables);
    // SetTrigger is overloaded, so its name alone does not say which method is meant; the
    // signature picks one, and each overload needs its own line.
    MR_METHOD_SIG(c, SetTrigger, mr::Public, void(mr::String));
    MR_METHOD_SIG(c, SetTrigger, mr::Public, void(int32_t));
    MR_METHOD(c, SetTriggerID, mr::Private);
    MR_METHOD(c, SetInteger, mr::Public);
    MR_METHOD(c, SetIntegerID, mr::Private);
    // Write-only: the nullptr fills the getter's place.
    c.Property("speed", nullptr, c.template Method<&OndrelEngine::Animator::set_speed>("set_speed", mr::Public).Info());
    MR_METHOD(c, ResetTrigger, mr::Public);
    MR_METHOD(c, SetTriggerString, mr::Private);
    MR_METHOD(c, ResetTriggerString, mr::Private);
    MR_METHOD(c, SetBool, mr::Public);
    MR_METHOD(c, SetBoolID, mr::Private);
    MR_STATIC_METHOD(c, StringToHash, mr::Public);
}
