// The animation binding of rect transforms: eleven float properties (the local z, the anchored
// position, anchors, size delta and pivot components) keyed by the CRC-32 of their names.
// Created by the rect transform's class initialisation when the animation module is present.
#pragma once

#include "Runtime/Animation/GenericPropertyBinding.h"

class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    RectTransformPropertyBinding();
    virtual ~RectTransformPropertyBinding() = default;

    float ReadFloat(const BoundProperty& bound) const override { return m_Properties.ReadFloat(bound); }
    void WriteFloat(const BoundProperty& bound, float value) const override { m_Properties.WriteFloat(bound, value); }
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override
    {
        return m_Properties.ResolveAttribute(attribute, isObjectReference, binding);
    }
    // Null for a target that is not a rect transform.
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;

    const GenericPropertyBinding& GetProperties() const { return m_Properties; }

private:
    GenericPropertyBinding m_Properties;
};
