#include "Runtime/Camera/GraphicsSettings.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

namespace
{
// The render manager lives as long as the graphics settings' class.
void InitializeGraphicsSettingsClass()
{
    CreateRenderManager();
}

void CleanupGraphicsSettingsClass()
{
    DestroyRenderManager();
}

const bool kGraphicsSettingsAttached = AttachClassImplementation(ClassType::GraphicsSettings,
    ClassImplementation{&GraphicsSettings::Produce, static_cast<int32_t>(sizeof(GraphicsSettings)), &InitializeGraphicsSettingsClass,
        nullptr, &CleanupGraphicsSettingsClass});

constexpr int kGraphicsSettingsIndex = 6;

// One 32-bit define set, stored as a "fixed_bitset": an "Array" holding one "unsigned int".
struct GraphicsSettingsBitset
{
    uint32_t& value;

    static const char* GetTypeString() { return "fixed_bitset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::vector<uint32_t> words(1, value);
        transfer.TransferSTLStyleArray(words);
        if constexpr (TransferFunction::IsReading())
            value = words.empty() ? 0u : words[0];
    }
};
} // namespace

template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, m_Mode, "m_Mode");
    TransferField(transfer, m_Shader, "m_Shader");
}

template<class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, renderingPath, "renderingPath");
    TransferField(transfer, hdrMode, "hdrMode");
    TransferField(transfer, realtimeGICPUUsage, "realtimeGICPUUsage");
    TransferField(transfer, useCascadedShadowMaps, "useCascadedShadowMaps");
    TransferField(transfer, prefer32BitShadowMaps, "prefer32BitShadowMaps");
    TransferField(transfer, enableLPPV, "enableLPPV");
    TransferField(transfer, useHDR, "useHDR");
    transfer.Align();
}

template<class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, shaderPlatform, "shaderPlatform");
    static const char* const kNames[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
    for (int tier = 0; tier < 3; ++tier)
    {
        if constexpr (TransferFunction::IsReading())
        {
            // Read into a copy so that corrupt data leaves the set as it was.
            uint32_t copy = defines[tier];
            GraphicsSettingsBitset read{copy};
            if (TransferHasReadError(transfer))
                continue;
            transfer.Transfer(read, kNames[tier]);
            if (!TransferHasReadError(transfer))
                defines[tier] = copy;
        }
        else
        {
            GraphicsSettingsBitset bitset{defines[tier]};
            transfer.Transfer(bitset, kNames[tier]);
        }
    }
    transfer.Align();
}

GraphicsSettings::GraphicsSettings(MemLabelId label) : GlobalGameManager(label)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

Object* GraphicsSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(GraphicsSettings, label)(label);
}

const TypeRecord* GraphicsSettings::GetType() const
{
    return &ClassType::GraphicsSettings;
}

void GraphicsSettings::ResetFromSiblings()
{
    GlobalGameManager::ResetFromSiblings();
    for (BuiltinShaderSettings& setting : m_BuiltinShaders)
        setting.m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kVersion);
    TransferField(transfer, m_BuiltinShaders[kDeferred], "m_Deferred");
    TransferField(transfer, m_BuiltinShaders[kDeferredReflections], "m_DeferredReflections");
    TransferField(transfer, m_BuiltinShaders[kScreenSpaceShadows], "m_ScreenSpaceShadows");
    TransferField(transfer, m_BuiltinShaders[kLegacyDeferred], "m_LegacyDeferred");
    TransferField(transfer, m_BuiltinShaders[kDepthNormals], "m_DepthNormals");
    TransferField(transfer, m_BuiltinShaders[kMotionVectors], "m_MotionVectors");
    TransferField(transfer, m_BuiltinShaders[kLightHalo], "m_LightHalo");
    TransferField(transfer, m_BuiltinShaders[kLensFlare], "m_LensFlare");
    TransferAlignedArray(transfer, m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    TransferAlignedArray(transfer, m_PreloadedShaders, "m_PreloadedShaders");
    TransferField(transfer, m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    TransferField(transfer, m_CustomRenderPipeline, "m_CustomRenderPipeline");
    TransferField(transfer, m_TransparencySortMode, "m_TransparencySortMode");
    TransferField(transfer, m_TransparencySortAxis, "m_TransparencySortAxis");
    TransferField(transfer, m_TierSettings[0], "m_TierSettings_Tier1");
    TransferField(transfer, m_TierSettings[1], "m_TierSettings_Tier2");
    TransferField(transfer, m_TierSettings[2], "m_TierSettings_Tier3");
    TransferAlignedArray(transfer, m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    TransferField(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    TransferField(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        // Data from before the light-colour options existed computes light colours the old way.
        if (transfer.IsVersionSmallerOrEqual(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    return static_cast<GraphicsSettings*>(GetGameManager(kGraphicsSettingsIndex));
}

GraphicsSettings* GetGraphicsSettingsIfExists()
{
    return GetGameManagerIfExistsAs<GraphicsSettings>(kGraphicsSettingsIndex, ClassType::GraphicsSettings);
}
