/*
 * Writes lightmap and shadow-mask state for a draw to three places: textures and the mask selector
 * go to the device's built-in parameters, keywords and decode vectors to the pass context.
 * Built-in writes also mark the parameter values as changed. Keywords are set or cleared
 * explicitly on each call, so a renderer without lightmaps does not inherit the previous one's.
 * SetupShadowMask combines the per-light and per-renderer halves, which can also be called
 * separately. The replacement-subshader lookup at the end stands apart and touches no device
 * state.
 */
#include "Runtime/Camera/Lighting/LightmapBindings.h"

#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettingsSharedData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
FastPropertyName g_BindingsLightmapHDR;
FastPropertyName g_BindingsDynamicLightmapHDR;

void LightmapInitNames()
{
    // Both names are set up together on first use, so testing one is enough.
    if (!g_BindingsLightmapHDR.IsValid())
    {
        g_BindingsLightmapHDR.Init("ondrel_Lightmap_HDR");
        g_BindingsDynamicLightmapHDR.Init("ondrel_DynamicLightmap_HDR");
    }
}

// Goes through the dimension check, so a slot declared with another dimension logs an error under
// the slot's own name, yet still receives the texture.
void LightmapBindSlot(GfxDevice& device, int slot, TextureID id, int dimension)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    SetTexturePropertyWithDimensionCheck(values.GetWritableTexEnvParam(slot), id, dimension, 0, 0, GetBuiltinTexEnvParamName(slot));
    values.SetChanged(true);
}

void LightmapSetBuiltinVectorByName(GfxDevice& device, const char* name, const Vector4f& v)
{
    int index = -1;
    // A name that is not a built-in vector is ignored without a message, and the values are not
    // marked as changed.
    if (!FindBuiltinVectorParam(name, index) || index < 0)
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{v.x, v.y, v.z, v.w};
    device.GetBuiltinParamValues().SetChanged(true);
}

void LightmapSetKeyword(ShaderPassContext& context, int keyword, bool on)
{
    if (on)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

// Returns a default id when the built-in white texture does not exist.
TextureID LightmapWhiteTextureID()
{
    const Texture2D* white = GetBuiltinWhiteTexture();
    return white != nullptr ? white->GetTextureID() : TextureID();
}
} // namespace

void SetTexturePropertyWithDimensionCheck(BuiltinTextureBinding& slot, TextureID texture, int dimension, int value, int flag,
    const char* propertyName)
{
    slot.textureID = texture;
    slot.textureDimension = dimension;
    // The slot has already been written here, so a mismatch is only reported. Clearing a slot with
    // an invalid id and kTexDimNone is silent whatever it declares, and a slot declared kTexDimAny
    // accepts every dimension.
    if ((texture.IsValid() || dimension != kTexDimNone) && slot.declaredDimension != kTexDimAny && slot.declaredDimension != dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match", GetTextureDimensionName(dimension),
            GetTextureDimensionName(slot.declaredDimension), propertyName != nullptr ? propertyName : ""));
    slot.value = value;
    // Only 1 counts as set; any other value, such as 2, is stored as 0.
    slot.flag = flag == 1 ? 1 : 0;
}

void SetupLightmaps(GfxDevice& device, const LightmapSettingsSharedData& data, uint16_t bakedIndex, uint16_t realtimeIndex,
    ShaderPassContext& context)
{
    const bool baked = IsValidLightmapIndex(bakedIndex);
    const bool realtime = IsValidLightmapIndex(realtimeIndex);
    // Either kind of lightmap is enough for the directional keyword, but the mode must be combined
    // directional. With baked index 3 and realtime index 65535 in that mode, this keyword and the
    // baked one go on and the dynamic one goes off.
    LightmapSetKeyword(context, kKeywordDirLightmapCombined, (baked || realtime) && data.m_LightmapsMode == kLightmapsModeCombinedDirectional);
    LightmapSetKeyword(context, kKeywordLightmapOn, baked);
    // Without a valid index the slots keep whatever was bound before; the keyword alone tells the
    // shader not to use them.
    if (baked)
    {
        const LightmapTextureIDs ids = data.GetBaked(bakedIndex);
        LightmapBindSlot(device, kLightmapSlotLightmap, ids.ids[0], kTexDim2D);
        LightmapBindSlot(device, kLightmapSlotLightmapInd, ids.ids[1], kTexDim2D);
    }
    LightmapSetKeyword(context, kKeywordDynamicLightmapOn, realtime);
    if (realtime)
    {
        const LightmapTextureIDs ids = data.GetRealtime(realtimeIndex);
        LightmapBindSlot(device, kLightmapSlotDynamicLightmap, ids.ids[0], kTexDim2D);
        // The second realtime texture is bound only in a directional mode, unlike the second baked
        // one, which is bound in every mode.
        if (data.m_LightmapsMode != kLightmapsModeNonDirectional)
            LightmapBindSlot(device, kLightmapSlotDynamicDirectionality, ids.ids[1], kTexDim2D);
    }
}

void SetupLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context)
{
    LightmapInitNames();
    context.properties.SetVector(g_BindingsLightmapHDR, baked, 0);
    context.properties.SetVector(g_BindingsDynamicLightmapHDR, realtime, 0);
}

// Both conditions are needed: a mixed light with another mixing mode, or a light of another bake
// type, gives false.
bool IsShadowMaskLight(const SharedLightData& light)
{
    const LightmapBakeMode mode = light.GetLightmapBakeMode();
    return mode.lightmapBakeType == kLightBakeMixed && mode.mixedLightingMode == 2;
}

void SetupLightShadowMask(GfxDevice& device, bool mixing, const SharedLightData& light, ShaderPassContext& context)
{
    const int channel = light.m_BakingOutput.occlusionMaskChannel;
    // The channel picks one component of the selector: channel 2 gives (0, 0, 1, 0). A channel
    // outside 0 to 3 writes nothing here, which also keeps the index inside the vector.
    if (channel >= 0 && channel < 4)
    {
        Vector4f selector(0.0f, 0.0f, 0.0f, 0.0f);
        selector[channel] = 1.0f;
        LightmapSetBuiltinVectorByName(device, "ondrel_OcclusionMaskSelector", selector);
    }
    // Returning here keeps the selector written above; every other light goes on to have it
    // replaced by the first channel.
    if (IsShadowMaskLight(light))
    {
        context.keywords.Enable(kKeywordShadowsShadowmask);
        LightmapSetKeyword(context, kKeywordLightmapShadowMixing, mixing);
        return;
    }
    LightmapSetBuiltinVectorByName(device, "ondrel_OcclusionMaskSelector", Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    context.keywords.Disable(kKeywordShadowsShadowmask);
    // For a light that is not a shadow-mask light the mixing argument is ignored, and the light's
    // baked kind alone decides this keyword.
    LightmapSetKeyword(context, kKeywordLightmapShadowMixing, light.GetBakedKind() != 0);
}

void SetupShadowMaskTexture(GfxDevice& device, bool use, const LightmapSettingsSharedData& data, uint16_t bakedIndex,
    ShaderPassContext& context)
{
    LightmapSetKeyword(context, kKeywordShadowsShadowmask, use);
    TextureID id;
    if (use)
        id = data.GetBaked(bakedIndex).ids[2];
    // Covers both an unused mask and a baked entry without one, so the slot gets the white texture
    // instead of keeping the last renderer's mask.
    if (!id.IsValid())
        id = LightmapWhiteTextureID();
    LightmapBindSlot(device, kLightmapSlotShadowMask, id, kTexDim2D);
}

void SetupShadowMask(GfxDevice& device, bool mixing, const SharedLightData& light, const LightmapSettingsSharedData& data,
    uint16_t bakedIndex, ShaderPassContext& context)
{
    // Both calls set the shadow-mask keyword, and they agree because both take it from
    // IsShadowMaskLight. Passing a different value to the second would override the first.
    SetupLightShadowMask(device, mixing, light, context);
    SetupShadowMaskTexture(device, IsShadowMaskLight(light), data, bakedIndex, context);
}

int FindReplacementSubShader(const RuntimeShader* shader, const RuntimeShader* replacement, int32_t tagID, int32_t tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (tagID <= 0)
        return 0;
    // No value was given, so the shader's active subshader supplies it; if that subshader lacks
    // the tag there is nothing to match, and the result is -1.
    if (tagValue <= 0)
    {
        const SubShader* active = shader != nullptr ? shader->GetActiveSubShader() : nullptr;
        if (active == nullptr || active->GetTags().count(tagID) == 0)
            return -1;
        tagValue = active->GetTag(tagID);
    }
    for (int k = 0; k < replacement->GetSubShaderCount(); ++k)
    {
        // The tag's presence is tested before its value, so a subshader without the tag cannot
        // match. If three subshaders hold 7, 5 and 5 and the wanted value is 5, the result is 1.
        const SubShader* sub = replacement->GetSubShader(k);
        if (sub != nullptr && sub->GetTags().count(tagID) != 0 && sub->GetTag(tagID) == tagValue)
            return k;
    }
    return -1;
}
