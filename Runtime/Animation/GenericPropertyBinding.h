// A table of named float properties of one component type, bound to animation curves by the
// CRC-32 of the attribute name. Filled once at class initialisation; main thread.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"

class GenericPropertyBinding : public IAnimationBinding
{
public:
    using Getter = float (*)(Object* target);
    using Setter = void (*)(Object* target, float value);
    static constexpr int kMaxProperties = 16;

    virtual ~GenericPropertyBinding() = default;

    // Adds a property keyed by the CRC-32 of name; false (with an error) when the table is full.
    bool RegisterProperty(const char* name, const TypeRecord* valueType, Getter getter, Setter setter);
    int GetPropertyCount() const { return m_Count; }

    float ReadFloat(const BoundProperty& bound) const override;
    void WriteFloat(const BoundProperty& bound, float value) const override;
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;

private:
    int32_t m_Count = 0;
    uint32_t m_Hashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    const TypeRecord* m_Types[kMaxProperties] = {};
};
