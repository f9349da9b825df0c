// GraphicsSettings: the project-wide manager in slot 6 that names the shaders behind the
// renderer's built-in effects, the per-tier rendering options, the shaders and variant
// collections the build keeps, transparency sorting and how light colours are computed.
// Loaded with the project settings; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/Math/Vector3.h"

using ShaderPPtr = NamedPPtr<"Shader">;

class Material;

// Which shader implements one built-in effect; mode 0 turns the effect off.
struct BuiltinShaderSettings
{
    ShaderPPtr m_Shader;
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The keyword defines of one shader-compiler platform, one 32-bit set per tier.
struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t defines[3] = {0, 0, 0};

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class GraphicsSettings final : public GlobalGameManager
{
public:
    // The built-in effects, in declaration order (the stored order swaps the two in the middle).
    enum BuiltinShader : int
    {
        kDeferred = 0,
        kDeferredReflections,
        kScreenSpaceShadows,
        kLegacyDeferred,
        kMotionVectors,
        kDepthNormals,
        kLightHalo,
        kLensFlare,
        kBuiltinShaderCount,
    };
    static constexpr int kTierCount = 3;
    static constexpr int kVersion = 12;

    // The built-in effects as their users name them (a different order from the declaration).
    enum BuiltinShaderType : int
    {
        kBuiltinDeferred = 0,
        kBuiltinDeferredReflections = 1,
        kBuiltinLegacyDeferred = 2,
        kBuiltinScreenSpaceShadows = 3,
        kBuiltinDepthNormals = 4,
        kBuiltinMotionVectors = 5,
        kBuiltinLightHalo = 6,
        kBuiltinLensFlare = 7,
    };

    explicit GraphicsSettings(MemLabelId label);
    ~GraphicsSettings() override;

    const TypeRecord* GetType() const override;
    // Modes to 1, no preloaded collections, zero tiers, the sort and light defaults; shader
    // references, always-included shaders, the sprite material and the pipeline stay.
    void ResetFromSiblings() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(GraphicsSettings)

    // The setting of a BuiltinShaderType; any other value gives the Deferred setting.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    // The settings of the device's graphics tier (the caps' active tier, clamped to 0..2).
    const TierGraphicsSettings& GetCurrentTierSettings() const;
    // The material sprite renderers take on reset: 0 when asked for none; else the script
    // pipeline's 2D default material when it gives one; else the stored sprites material.
    int32_t GetSpritesDefaultMaterial(bool askForNone) const;
    // The script pipeline asset's instance id (0 for none); it may not resolve.
    int32_t GetCustomRenderPipeline() const { return m_CustomRenderPipeline.instanceID; }

    // Graphics start-up: copies the stored defines of the device's shader-compiler platform
    // into the current defines; with no entry for it they stay as they were.
    void SelectCurrentShaderDefines();

    // Plain reads for the renderer.
    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderCount];
    std::vector<ShaderPPtr> m_AlwaysIncludedShaders;
    std::vector<NamedPPtr<"ShaderVariantCollection">> m_PreloadedShaders;
    NamedPPtr<"Material"> m_SpritesDefaultMaterial;
    NamedPPtr<"MonoBehaviour"> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    std::vector<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_CurrentShaderDefines; // zero until graphics start selects an entry
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = {0.0f, 0.0f, 1.0f};
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;

private:
    template<class TransferFunction>
    void TransferLightFlags(TransferFunction& transfer);
};

// The manager in slot 6 without a class check (null before the managers load); the IfExists
// form also checks the class.
GraphicsSettings* GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsIfExists();

// The material of a built-in effect in the caller's own slot (a material instance id, 0 while
// empty). Without a resolving shader the slot stays as it is. A shader whose active subshader has
// fewer than `minimumPasses` passes (or that has none) is reported ("This custom render path
// shader needs to have at least %i passes.") each time and the slot stays as it is. Otherwise an
// empty slot gets a new hidden material for the shader, and a slot whose material uses another
// shader is given this one. Returns the slot's material (null while it has none). A feature runs
// only with a material and a mode other than 0. Main thread.
Material* PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& setting, int32_t& materialSlot, int minimumPasses);
// Whether a built-in effect runs: its user's slot holds a material and the setting's mode is not 0.
inline bool IsBuiltinShaderFeatureOn(const BuiltinShaderSettings& setting, const Material* material)
{
    return material != nullptr && setting.m_Mode != 0;
}

// Light colours depend on the linear-intensity flag: when a read changes either light flag,
// every light recomputes its colour through this function (installed by the lighting code;
// nothing happens without one). Each returns the previous function.
using LightsColorUpdateFunction = void (*)(bool linearIntensity);
LightsColorUpdateFunction SetLightsColorUpdateFunction(LightsColorUpdateFunction function);
void ApplyLightsColorSettings(bool linearIntensity);
