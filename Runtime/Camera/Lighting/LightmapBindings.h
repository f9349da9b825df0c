// What the render loops bind per renderer for baked and realtime lightmaps and the baked shadow
// mask: the device's built-in lightmap slots, their keywords and decode vectors, the per-light
// occlusion-mask selector, and the replacement-subshader choice of a shader. Main thread, or the
// thread that owns the device and the pass context it is given.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class RuntimeShader;
class SharedLightData;
struct BuiltinTextureBinding;
struct LightmapSettingsSharedData;
struct ShaderPassContext;

// Built-in texture slots of the lightmap textures.
enum LightmapTextureSlot : int
{
    kLightmapSlotLightmap = 10,
    kLightmapSlotLightmapInd = 11,
    kLightmapSlotShadowMask = 12,
    kLightmapSlotDynamicLightmap = 13,
    kLightmapSlotDynamicDirectionality = 14,
};

// Stores the texture and its dimension in the slot; logs the dimension error when the slot
// declares another dimension (a texture is still stored then).
void SetTexturePropertyWithDimensionCheck(BuiltinTextureBinding& slot, TextureID texture, int dimension, int value, int flag,
    const char* propertyName);

// Binds a renderer's baked and realtime lightmaps (indices 65534 and 65535: none) on the device's
// built-in slots and switches the lightmap keywords of the context.
void SetupLightmaps(GfxDevice& device, const LightmapSettingsSharedData& data, uint16_t bakedIndex, uint16_t realtimeIndex,
    ShaderPassContext& context);
void SetupLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context);

// The light's occlusion-mask selector and its shadow-mask keywords.
void SetupLightShadowMask(GfxDevice& device, bool mixing, const SharedLightData& light, ShaderPassContext& context);
// Binds the renderer's baked shadow mask (the white texture when it has none, or when unused).
void SetupShadowMaskTexture(GfxDevice& device, bool use, const LightmapSettingsSharedData& data, uint16_t bakedIndex,
    ShaderPassContext& context);
void SetupShadowMask(GfxDevice& device, bool mixing, const SharedLightData& light, const LightmapSettingsSharedData& data,
    uint16_t bakedIndex, ShaderPassContext& context);
// True when the light is mixed with the shadow-mask mixing mode.
bool IsShadowMaskLight(const SharedLightData& light);

// The subshader of `replacement` to draw `shader` with: without a replacement the shader's
// active subshader; with a tag id <= 0 the first; else the first whose tag holds the value (a
// value <= 0 is taken from the shader's active subshader); -1 when none matches.
int FindReplacementSubShader(const RuntimeShader* shader, const RuntimeShader* replacement, int32_t tagID, int32_t tagValue);
