// The small textures the engine makes in code when graphics start: plain colours, the neutral
// normal map, the grayscale ramp, the halo, the light attenuation ramp, the random-rotation
// noise, the specular (NdotH by roughness) lookup, the dither masks and one default texture per
// texture dimension. They are bound as the device's global built-in texture properties and as
// the default binding of each dimension, and are handed out by getter. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

class Texture;
class Texture2D;
class Cubemap;

/// Writes the pixel at (x, y) of a width x height level; called in row order, x fastest.
using BuiltinTextureFillFunction = void (*)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);
/// The same for 16-bit formats: the pointer is to the pixel's first 16-bit unit.
using BuiltinTextureFillFunction16 = void (*)(Texture2D* texture, uint16_t* pixel, int x, int y, int width, int height);

/// A 2D built-in: made from code with hide flags 125, filled level 0 by the function, then
/// uploaded (with its mip levels rebuilt when a chain is wanted). colorSpace 1 is sRGB.
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, int format, BuiltinTextureFillFunction fill, int colorSpace,
    bool mipChain);
Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, int format, BuiltinTextureFillFunction16 fill,
    int colorSpace, bool mipChain);
/// A 1 x 1 RGBA32 cube map (hide flags 61) with every face the colour, clamped on all axes.
Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color);

/// Creates every built-in texture, the default bindings and the global built-in properties once
/// per graphics start; a second call before ResetBuiltinTextures does nothing.
void CreateBuiltinTextures();
/// Forgets the textures (the object model destroys them) and empties the default bindings.
void ResetBuiltinTextures();
bool AreBuiltinTexturesCreated();

// Null before CreateBuiltinTextures.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Cubemap* GetBuiltinBlackCubeTexture();
TextureID GetBuiltinBlackTextureID();
TextureID GetBuiltinBlackCubeTextureID();
/// The default texture of a dimension (0 to 6; 1 answers the 2D default); null when none.
Texture* GetBuiltinDefaultTexture(int dimension);

/// Number of bytes of the 2D dither mask: sixteen 4 x 4 patterns stacked vertically.
inline constexpr int kBuiltinDitherMaskBytes = 256;
/// Fills the sixteen dither patterns (pattern k at bytes 16k to 16k + 15).
void FillBuiltinDitherMask(uint8_t (&bytes)[kBuiltinDitherMaskBytes]);

/// The random-rotation generator (xorshift, 32-bit state). It lives as long as the process, so a
/// second graphics start continues its sequence; tests read and set it.
struct BuiltinRandomRotationState
{
    uint32_t x, y, z, w;
};
inline constexpr BuiltinRandomRotationState kBuiltinRandomRotationStart = {0u, 1u, 0x6C078966u, 0x714ACB3Fu};
BuiltinRandomRotationState GetBuiltinRandomRotationState();
void SetBuiltinRandomRotationState(const BuiltinRandomRotationState& state);
