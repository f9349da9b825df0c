// What animation clips may drive on a renderer: the material references of "m_Materials"
// (RendererAnimationBinding), material properties animated per renderer, which land in the
// renderer's own property sheet and never in the shared material
// (RendererMaterialAnimationBinding), and the receive-shadows flag. Registered with the
// animation module by the renderer's class initialisation when that module exists. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"

// The custom binding types the renderer's bindings register under.
inline constexpr int kRendererMaterialReferenceBindingType = 21;
inline constexpr int kRendererMaterialPropertyBindingType = 22;
inline constexpr int kRendererReceiveShadowsBindingType = 26;

/// "m_Materials.Array.data[N]" reference curves; the attribute word is the material index.
class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float ReadFloat(const BoundProperty&) const override { return 0.0f; }
    void WriteFloat(const BoundProperty&, float) const override {}
    void WriteReference(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t ReadReference(const BoundProperty& bound) const override;
    /// Reference curves only; the index must be a decimal number 0 to 2147483647 closed by "]".
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;
};

/// "material.<name>" (a float) and "material.<name>.<c>" with c one of r, g, b, a (a colour
/// component) or x, y, z, w (a vector component). Attribute word: bits 0-27 the low 28 bits of
/// the name's CRC-32 (its property id once bound), bits 28-29 the component, bits 30-31 the kind.
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    enum Kind : uint32_t
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloat = 2,
        kNone = 3,
    };
    static uint32_t MakeAttribute(uint32_t nameBits, uint32_t component, uint32_t kind)
    {
        return (nameBits & 0x0FFFFFFFu) | ((component & 3u) << 28) | ((kind & 3u) << 30);
    }
    static uint32_t NameBits(uint32_t attribute) { return attribute & 0x0FFFFFFFu; }
    static uint32_t Component(uint32_t attribute) { return (attribute >> 28) & 3u; }
    static uint32_t KindOf(uint32_t attribute) { return attribute >> 30; }

    float ReadFloat(const BoundProperty& bound) const override;
    void WriteFloat(const BoundProperty& bound, float value) const override;
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;
};

/// Creates the three bindings and registers them for the Renderer type (nothing without the
/// animation module, or when they exist already); the clean-up frees them.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
