/*
 * Holds the project's rendering settings, reads and writes them, and keeps the materials of
 * built-in effects in step with the shaders they name. Transfer moves the stored fields and
 * finishes with the light flags, whose changes go out through one installed function. The defines
 * for the running device are not part of that data: SelectCurrentShaderDefines has to copy them
 * once a device exists and the settings are loaded. PrepareBuiltinShaderMaterial works on an id
 * slot owned by its caller, so it keeps no state here.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/Format.h"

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

// The initialiser does the work, attaching the factory, the object size and the two class hooks
// during static initialisation.
const bool kGraphicsSettingsAttached = AttachClassImplementation(ClassType::GraphicsSettings,
    ClassImplementation{&GraphicsSettings::Produce, static_cast<int32_t>(sizeof(GraphicsSettings)), &InitializeGraphicsSettingsClass,
        nullptr, &CleanupGraphicsSettingsClass});

constexpr int kGraphicsSettingsIndex = 6;

// Null until SetLightsColorUpdateFunction installs something, and ApplyLightsColorSettings does
// nothing until then.
LightsColorUpdateFunction g_LightsColorUpdate = nullptr;

// Shader-compiler platforms of the renderer kinds this program's devices report (-1: none).
int ShaderCompilerPlatformOfRenderer(int renderer)
{
    switch (renderer)
    {
    case 8: return 5;   // OpenGL ES 2
    case 11: return 9;  // OpenGL ES 3
    case 16: return 14; // Metal
    case 17: return 15; // desktop OpenGL
    default: return -1;
    }
}

// One 32-bit define set, stored as a "fixed_bitset": an "Array" holding one "unsigned int".
struct GraphicsSettingsBitset
{
    // A reference, so a read writes straight into the caller's variable. The wrapper must not
    // outlive that variable.
    uint32_t& value;

    static const char* GetTypeString() { return "fixed_bitset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Writing emits exactly one element. Reading may resize the vector: an empty array gives
        // 0, and words after the first are dropped.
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
    // The mode is transferred before the shader although the struct declares them the other way
    // round. The order of these calls sets the stored order, not the declaration.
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
    // Closes the run of four bools, so that whatever is stored next starts at an aligned position.
    transfer.Align();
}

template<class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, shaderPlatform, "shaderPlatform");
    // Indexed by tier, so the order of the names must match the order of the sets in defines.
    static const char* const kNames[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
    for (int tier = 0; tier < 3; ++tier)
    {
        if constexpr (TransferFunction::IsReading())
        {
            // Read into a copy so that corrupt data leaves the set as it was.
            uint32_t copy = defines[tier];
            GraphicsSettingsBitset read{copy};
            // An error from an earlier field skips the read. If reading tier 2 fails and the error
            // stays set, tier 1 has its new value while tiers 2 and 3 keep their old ones.
            if (TransferHasReadError(transfer))
                continue;
            transfer.Transfer(read, kNames[tier]);
            // Asked again because this very transfer may have failed, in which case the copy may
            // hold a partial result.
            if (!TransferHasReadError(transfer))
                defines[tier] = copy;
        }
        else
        {
            // Writing can bind the field directly, since the wrapper assigns to its value only
            // when reading.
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
    // Only the mode is reset. The shader reference beside it is left alone, so assigning a
    // default-constructed setting here would lose it.
    for (BuiltinShaderSettings& setting : m_BuiltinShaders)
        setting.m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    // Assigned directly, so the light colour function is not called from here. Within this class
    // only a read that changes a flag calls it.
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // BuiltinShaderType order to declaration order.
    static const BuiltinShader kDeclared[] = {kDeferred, kDeferredReflections, kLegacyDeferred, kScreenSpaceShadows, kDepthNormals,
        kMotionVectors, kLightHalo, kLensFlare};
    if (type < 0 || type >= kBuiltinShaderCount)
        return m_BuiltinShaders[kDeferred];
    return m_BuiltinShaders[kDeclared[type]];
}

const TierGraphicsSettings& GraphicsSettings::GetCurrentTierSettings() const
{
    // A tier outside the array is pulled to the nearest end: -1 reads entry 0 and 5 reads entry 2.
    const int tier = GetGraphicsCaps().activeTier;
    return m_TierSettings[tier < 0 ? 0 : tier >= kTierCount ? kTierCount - 1 : tier];
}

int32_t GraphicsSettings::GetSpritesDefaultMaterial(bool askForNone) const
{
    if (askForNone)
        return 0;
    // The script pipeline is asked on each call and its answer is not stored, so a change of
    // pipeline shows up at the next call.
    if (Object* pipelineMaterial = CallScriptablePipelineMaterialGetter("GetDefault2DMaterial"))
        return pipelineMaterial->GetInstanceID();
    return m_SpritesDefaultMaterial.instanceID;
}

void GraphicsSettings::SelectCurrentShaderDefines()
{
    // Without a device the platform is unknown, and the current defines keep their values.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const int platform = ShaderCompilerPlatformOfRenderer(device->GetRenderer());
    // The first matching entry wins if a platform is listed twice. On Metal, renderer 16 maps to
    // platform 14 and the entry with shaderPlatform 14 is used. It is copied, so later edits to
    // the list have no effect until this runs again.
    for (const PlatformShaderDefines& defines : m_ShaderDefinesPerShaderCompiler)
    {
        if (defines.shaderPlatform == platform)
        {
            m_CurrentShaderDefines = defines;
            return;
        }
    }
}

template<class TransferFunction>
void GraphicsSettings::TransferLightFlags(TransferFunction& transfer)
{
    if constexpr (!TransferFunction::IsReading())
    {
        TransferField(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        TransferField(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
    else
    {
        // Read into temporaries: a flag that was present and changes is stored and makes every
        // light recompute its colour.
        bool linear = m_LightsUseLinearIntensity, temperature = m_LightsUseColorTemperature;
        // Only the checked reader can tell whether a field was present. For other readers both
        // stay true, and the comparison with the current value decides alone.
        bool hasLinear = true, hasTemperature = true;
        TransferField(transfer, linear, "m_LightsUseLinearIntensity");
        // The question is about the last field transferred, so it must be asked before the next
        // TransferField call.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            hasLinear = transfer.DidReadLastProperty();
        TransferField(transfer, temperature, "m_LightsUseColorTemperature");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            hasTemperature = transfer.DidReadLastProperty();
            // Data from before the light-colour options existed computes light colours the old way.
            if (transfer.IsVersionSmallerOrEqual(10))
            {
                // Both flags are marked as present so that the forced false is applied even when
                // the data has no such fields. With linear intensity on in memory, reading version
                // 10 data turns it off and updates the lights.
                linear = temperature = false;
                hasLinear = hasTemperature = true;
            }
        }
        // After a read error neither flag is stored and no light is updated, since the temporaries
        // may hold bad values.
        if (TransferHasReadError(transfer))
            return;
        // Stored before the call, so an update function that looks at these settings finds the new
        // value.
        if (hasLinear && linear != m_LightsUseLinearIntensity)
        {
            m_LightsUseLinearIntensity = linear;
            ApplyLightsColorSettings(m_LightsUseLinearIntensity);
        }
        // During the call above this flag still had its old value, so a change of both flags needs
        // this second call. The function takes only the linear flag, which is why that one is
        // passed here too.
        if (hasTemperature && temperature != m_LightsUseColorTemperature)
        {
            m_LightsUseColorTemperature = temperature;
            ApplyLightsColorSettings(m_LightsUseLinearIntensity);
        }
    }
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Declared before this class's own fields. TransferLightFlags later compares the version of
    // the data being read with 10.
    transfer.SetVersion(kVersion);
    // Each effect is named by its enumerator because the stored order differs from the array
    // order: screen-space shadows, index 2, come before legacy deferred, index 3, but depth
    // normals, index 5, come before motion vectors, index 4. A loop over the array would change
    // the stored layout.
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
    // The tiers are written out one by one under separate names, so raising kTierCount also needs
    // a new line here.
    TransferField(transfer, m_TierSettings[0], "m_TierSettings_Tier1");
    TransferField(transfer, m_TierSettings[1], "m_TierSettings_Tier2");
    TransferField(transfer, m_TierSettings[2], "m_TierSettings_Tier3");
    // Only the full list is stored. m_CurrentShaderDefines is not, so a read leaves it unchanged
    // until SelectCurrentShaderDefines runs.
    TransferAlignedArray(transfer, m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    // Comes last because it can call the light colour function, which then finds all the other
    // fields already read.
    TransferLightFlags(transfer);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    return static_cast<GraphicsSettings*>(GetGameManager(kGraphicsSettingsIndex));
}

GraphicsSettings* GetGraphicsSettingsIfExists()
{
    // Passes the expected class along with the slot, while GetGraphicsSettings casts whatever the
    // slot holds.
    return GetGameManagerIfExistsAs<GraphicsSettings>(kGraphicsSettingsIndex, ClassType::GraphicsSettings);
}

Material* PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& setting, int32_t& materialSlot, int minimumPasses)
{
    // An id that no longer resolves, or that belongs to something other than a material, gives
    // null. The slot is then emptied, so a stale id does not stay behind even if the function
    // returns early.
    Material* current = dynamic_cast<Material*>(Object::IDToPointer(materialSlot));
    if (current == nullptr)
        materialSlot = 0;
    Object* resolved = setting.m_Shader.Dereference();
    Shader* shader = resolved != nullptr && resolved->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(resolved) : nullptr;
    // A material made earlier is still returned, so an effect keeps its last material while its
    // shader reference does not resolve.
    if (shader == nullptr)
        return current;
    const RuntimeShader* form = shader->GetRuntimeShader();
    const SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    // The null tests come before the pass count because a shader may have no runtime form or no
    // active subshader. With minimumPasses 2, an active subshader of one pass is reported and the
    // old material is returned.
    if (form == nullptr || form->GetSubShaderCount() == 0 || active == nullptr || active->GetPassCount() < minimumPasses)
    {
        ErrorStringObject(Format("This custom render path shader needs to have at least %i passes.", minimumPasses), shader->GetInstanceID());
        return current;
    }
    // A new material is made only for an empty slot. An existing one is switched to the new shader
    // in place, so its instance id and the caller's slot stay valid, and comparing ids avoids
    // setting the same shader again on each call.
    if (current == nullptr)
    {
        current = Material::CreateMaterial(*shader, kBuiltinMaterialHideFlags);
        // If creation fails the slot stays 0, and the next call tries again.
        materialSlot = current != nullptr ? current->GetInstanceID() : 0;
    }
    else if (current->GetShaderInstanceID() != shader->GetInstanceID())
        current->SetShaderInstanceID(shader->GetInstanceID());
    return current;
}

LightsColorUpdateFunction SetLightsColorUpdateFunction(LightsColorUpdateFunction function)
{
    // Swaps and returns the old function in one step, so a caller can put it back later. Passing
    // null turns the updates off.
    return std::exchange(g_LightsColorUpdate, function);
}

void ApplyLightsColorSettings(bool linearIntensity)
{
    if (g_LightsColorUpdate != nullptr)
        g_LightsColorUpdate(linearIntensity);
}
