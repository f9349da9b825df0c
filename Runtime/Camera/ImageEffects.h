// Blits: a full-target quad drawn into a render texture (or the back buffer) through a
// material's passes, sampling a source texture as "_MainTex"; the eight built-in blit materials
// made from their hidden shaders on first use; the multi-tap blit of blur filters; the copy of
// the active target into a render texture when there is no source; and the target preparation of
// image-effect chains. A blit leaves the device's matrices, wireframe flag, single-pass stereo
// mode and the pass context's keywords as it found them; the target it binds stays bound.
// Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Material;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

// Indices into the table of built-in blit shaders. The array-slice shaders are looked up like the
// others; this platform has no stereo texture arrays and ships none of them.
enum BuiltinBlitMaterial : int
{
    kBuiltinBlitCopy = 0,                         // "Hidden/BlitCopy"
    kBuiltinBlitTexArraySlice = 1,                // "Hidden/VR/BlitTexArraySlice"
    kBuiltinBlitCopyDepth = 2,                    // "Hidden/BlitCopyDepth"
    kBuiltinBlitConvertTexture = 3,               // "Hidden/ConvertTexture"
    kBuiltinBlitToDepth = 4,                      // "Hidden/BlitToDepth"
    kBuiltinBlitToDepthMSAA = 5,                  // "Hidden/BlitToDepth_MSAA"
    kBuiltinBlitTexArraySliceToDepth = 6,         // "Hidden/VR/BlitTexArraySliceToDepth"
    kBuiltinBlitTexArraySliceToDepthMSAA = 7,     // "Hidden/VR/BlitTexArraySliceToDepth_MSAA"
    kBuiltinBlitMaterialCount = 8,
};

// Bits of the blit flags.
enum BlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1, // bind the destination
    kBlitBindMainTex = 2,     // bind the source as "_MainTex"
    kBlitKeepViewport = 4,    // keep the current viewport when the destination is bound
};

/// The shader name of a built-in blit material, or null outside the table.
const char* GetBuiltinBlitShaderName(int index);
/// The cached built-in material (hide flags 61), made on first use; null, with "Unable to blit.
/// Shader is not yet initialized!", when its shader is not found (tried again on the next call).
Material* GetBuiltinBlitMaterial(int index);
/// Forgets and destroys the built-in materials (run-time clean-up, and between tests).
void ClearBuiltinBlitMaterials();

/// The plain copy. No source: the active target's area (the current camera's target rectangle,
/// or the whole destination without one) is grabbed into the destination. Source equal to the
/// destination (both null included): nothing. Otherwise "Hidden/BlitCopy" (or
/// "Hidden/BlitCopyDepth" for a depth-format source) draws every pass into the destination.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, const Vector2f& scale,
    const Vector2f& offset, bool keepViewport);
/// A blit through the material; `pass` -1 draws every pass. `flags` are BlitFlags; `cubeFace`
/// -1 for none.
void BlitMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material, int pass,
    uint32_t flags, int cubeFace, const Vector2f& scale, const Vector2f& offset);
/// A blit through the material with one texture coordinate set per tap (offsets in texels), every
/// pass once; the first offset also goes into the material's "_BlurOffsets".
void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
    int offsetCount, const Vector2f* offsets, int cubeFace);
/// The shared core of the blits: validates the pass against the shader's first subshader, binds
/// the target, writes the quad and draws the passes; every device state it changes is restored.
void DrawBlitPasses(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, SharedMaterialData& materialData,
    const char* materialName, Shader& shader, int pass, uint32_t flags, int cubeFace, const Vector2f& scale, const Vector2f& offset);

/// Marks a multisampled target's colour (and depth) surface for resolve (`on`) or clears the mark;
/// null: the back buffer.
void SetTargetResolveFlags(RenderTexture* target, bool on);
/// Discards the target's colour contents (never the back buffer's); nothing for a render texture
/// that cannot be created.
void DiscardTargetContents(RenderTexture* target);
