/*
 * Lets a float animation curve drive the enabled state of a bound object. ResolveAttribute decides
 * whether the curve is accepted and BindTarget reports its value type; ReadFloat and WriteFloat
 * then reach the target through one shared checked cast. InitializeClass makes and registers the
 * instance that Get returns, and CleanupClass deletes it.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
MonoBehaviourPropertyBinding* g_MonoBehaviourPropertyBinding = nullptr;

// Gives null both for a missing target and for an object of another type, so one test is enough
// for callers. The static_cast is valid only because IsDerivedFrom has been checked first.
Behaviour* BoundBehaviour(const BoundProperty& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->IsDerivedFrom(&ClassType::Behaviour) ? static_cast<Behaviour*>(target) : nullptr;
}
} // namespace

float MonoBehaviourPropertyBinding::ReadFloat(const BoundProperty& bound) const
{
    Behaviour* behaviour = BoundBehaviour(bound);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::WriteFloat(const BoundProperty& bound, float value) const
{
    // The sign does not matter: -1 enables just as 1 does, and 0.0005 disables. NaN fails both
    // comparisons, so it disables too.
    if (Behaviour* behaviour = BoundBehaviour(bound))
        behaviour->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding&) const
{
    return !isObjectReference && attribute == "m_Enabled";
}

const TypeRecord* MonoBehaviourPropertyBinding::BindTarget(Object*, const GenericBinding&, BoundProperty&) const
{
    return &MessageParameterType::Bool;
}

void MonoBehaviourPropertyBinding::InitializeClass()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call keeps the first instance, so it is registered once.
    if (animation == nullptr || g_MonoBehaviourPropertyBinding != nullptr)
        return;
    g_MonoBehaviourPropertyBinding = ONDREL_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(&ClassType::MonoBehaviour, kCustomBindingType, g_MonoBehaviourPropertyBinding);
}

void MonoBehaviourPropertyBinding::CleanupClass()
{
    if (g_MonoBehaviourPropertyBinding == nullptr)
        return;
    ONDREL_DELETE(g_MonoBehaviourPropertyBinding, kMemAnimation);
    // Reset so that a later InitializeClass can make a new instance.
    g_MonoBehaviourPropertyBinding = nullptr;
}

MonoBehaviourPropertyBinding* MonoBehaviourPropertyBinding::Get()
{
    return g_MonoBehaviourPropertyBinding;
}
