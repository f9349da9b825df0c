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

    explicit GraphicsSettings(MemLabelId label);
    ~GraphicsSettings() override;

    const TypeRecord* GetType() const override;
    // Modes to 1, no preloaded collections, zero tiers, the sort and light defaults; shader
    // references, always-included shaders, the sprite material and the pipeline stay.
    void ResetFromSiblings() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(GraphicsSettings)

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
};

// The manager in slot 6 without a class check (null before the managers load); the IfExists
// form also checks the class.
GraphicsSettings* GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsIfExists();
