// Blits between textures: a full-target quad drawn into a render texture (or the back buffer)
// that samples a source texture through a material's passes, the blit copy materials made from
// the built-in blit shaders, and the copy of the current target's area into a render texture
// when there is no source. Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Material;
class RenderTexture;
class Texture;

namespace ImageFilters
{
// The built-in blit shaders, by the kind GetBlitCopyMaterial takes.
enum BlitCopyKind : int
{
    kBlitCopy = 0,
    kBlitCopyDepth = 2,
};

/// The cached material of a built-in blit shader ("Hidden/BlitCopy", "Hidden/BlitCopyDepth"),
/// made on first use; null, with "Unable to blit. Shader is not yet initialized!", when the
/// shader is not found.
Material* GetBlitCopyMaterial(int kind);
/// Releases the cached blit materials (at shutdown, and between tests).
void ReleaseBlitCopyMaterials();

/// Makes `dest` the target when `setRT` (null: the back buffer) and draws a quad over the whole
/// target whose texture coordinates run from `offset` over `scale`, sampling `source` as the
/// material's "_MainTex" through pass `pass` (-1: every pass). Without a source and with a
/// destination, copies the current camera's viewport of the current target (the destination's
/// size at the origin without a current camera) into the destination instead.
void Blit(Texture* source, RenderTexture* dest, int slice, Material& material, int pass, bool setRT, const Vector2f& scale,
    const Vector2f& offset);
/// The copy of `source` into `dest` with the blit copy material (all passes, no scale or offset);
/// nothing when both are the same object.
void Blit(Texture* source, RenderTexture* dest);
/// A blit whose material averages the source sampled at the offsets (in texels): the material's
/// "_MainTex" and each offset in turn as "_BlitOffset", every pass once per offset.
void BlitMultiTap(Texture* source, RenderTexture* dest, int slice, Material& material, int offsetCount, const Vector2f* offsets);
} // namespace ImageFilters
