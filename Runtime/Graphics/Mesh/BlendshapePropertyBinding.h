#pragma once
// The animation binding of skinned mesh renderers' blend-shape weights: curves whose attribute is
// "blendShape." and a channel name drive the renderer's weight of that channel. No state of its
// own; one instance lives while the skinned mesh renderer class is registered. Main thread.
#include "Runtime/Animation/AnimationBinding.h"

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kCustomBindingType = 20;

    float ReadFloat(const BoundProperty& bound) const override;
    void WriteFloat(const BoundProperty& bound, float value) const override;
    void WriteReference(const BoundProperty& bound, int32_t instanceID) const override {}
    int32_t ReadReference(const BoundProperty& bound) const override { return 0; }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;
    core::string AttributeFromPropertyPath(Object* target, const core::string& propertyPath) const override;
    core::string PropertyPathFromBinding(const BoundProperty& bound) const override;
};

/// Creates and registers the binding when the animation module is present; the cleanup frees it.
void InitializeBlendshapePropertyBinding();
void CleanupBlendshapePropertyBinding();
