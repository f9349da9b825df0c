// OndrelEngine.UI.StencilMaterialCache: the shared stencil-configured copies of materials that
// stencil masks and the graphics inside them draw with. One copy per distinct base material and
// stencil state, counted by its users and destroyed when the last one gives it back. A base
// material whose shader lacks the stencil properties is handed back as it is, after a warning.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine::UI
{
// The engine's stencil operation and comparison codes, and the colour write mask of all channels.
namespace StencilCodes
{
inline constexpr int32_t kKeep = 0;
inline constexpr int32_t kZero = 1;
inline constexpr int32_t kReplace = 2;
inline constexpr int32_t kEqual = 3;
inline constexpr int32_t kAlways = 8;
inline constexpr int32_t kAllColorChannels = 15;
} // namespace StencilCodes

namespace StencilMaterialText
{
// {0}: the material's name, {1}: the property it lacks.
inline constexpr const char* kMissingProperty = "Material {0} has no {1} property: stencil masking has no effect on it.";
// The stencil id, operation, comparison, write mask, read mask, colour mask, alpha clip and the
// base material's name.
inline constexpr const char* kCopyName =
    "Stencil id {0}, operation {1}, comparison {2}, write mask {3}, read mask {4}, colour mask {5}, alpha clip {6}, of {7}";
} // namespace StencilMaterialText

class StencilMaterialEntry : public mr::Object
{
    MR_CLASS(StencilMaterialEntry, mr::Object)
public:
    mr::Ref<Material> baseMaterial;
    mr::Ref<Material> customMaterial;
    int32_t count;
    int32_t stencilRef;
    int32_t operation;
    int32_t comparison;
    int32_t readMask;
    int32_t writeMask;
    bool alphaClip;
    int32_t colorMask;

    void ctor()
    {
        Base::ctor();
        comparison = 8;
    }
};

class StencilMaterialCache : public mr::Object
{
    MR_CLASS(StencilMaterialCache, mr::Object)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<StencilMaterialEntry>>;
    struct Statics
    {
        mr::Ref<EntryList> entries;
    };
    MR_STATICS(Statics)

public:
    static void cctor() { StaticsStorage().entries = mr::New<EntryList>(); }
    // The seven-argument form with read and write masks 255.
    static mr::Ref<Material> Acquire(mr::Ref<Material> baseMaterial, int32_t stencilId, int32_t operation, int32_t comparison, int32_t colorMask)
    {
        return Acquire(baseMaterial, stencilId, operation, comparison, colorMask, 255, 255);
    }
    // The base material itself (no stencil state needed, or it cannot carry one) or a shared
    // copy that the caller gives back with Release.
    static mr::Ref<Material> Acquire(mr::Ref<Material> baseMaterial, int32_t stencilId, int32_t operation, int32_t comparison, int32_t colorMask,
        int32_t readMask, int32_t writeMask);
    static void Release(mr::Ref<Material> customMaterial);
    // Destroys every copy; holders are not told.
    static void ReleaseAll();
    static mr::Ref<EntryList> get_Entries() { return S().entries; }
};
} // namespace OndrelEngine::UI
