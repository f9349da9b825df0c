// The animation binding of script components: a float curve on "m_Enabled" switches a
// MonoBehaviour on and off. One stateless instance, made by the class initialisation when the
// animation module is present and freed by the class clean-up. Main thread.
#pragma once

#include "Runtime/Animation/AnimationBinding.h"

class MonoBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    // The custom binding kind script components are registered under.
    static constexpr int kCustomBindingType = 24;

    virtual ~MonoBehaviourPropertyBinding() = default;

    // 1 when the target behaviour is enabled, else 0.
    float ReadFloat(const BoundProperty& bound) const override;
    // Values within ±0.001 (ends included) disable.
    void WriteFloat(const BoundProperty& bound, float value) const override;
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    // Only "m_Enabled" on a curve that is not an object-reference curve; the binding record is
    // left as the caller prepared it.
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    // Answers the "bool" type record and writes nothing.
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;

    static void InitializeClass();
    static void CleanupClass();
    // The registered instance, or null without the animation module.
    static MonoBehaviourPropertyBinding* Get();
};
