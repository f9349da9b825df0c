// Cubemap rendering and filtering: the camera's render into the six faces of a cube (declared on
// Camera as RenderToCubemap), the cross-fade of two cubemaps, the blurred mip chain rough
// reflections sample, and the copy of one cube render texture into another. Each face is drawn
// as one immediate-mode quad whose texture coordinates are the cube directions of that face,
// through the built-in "Hidden/CubeBlend", "Hidden/CubeBlur" and "Hidden/CubeCopy" materials
// (made on first use, hide flags 61). Also installs these as the reflection probes' renderer.
// Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;
class Texture;

inline constexpr int kCubeFaceCount = 6;
inline constexpr int kCubeFaceMaskAll = 63;
// The answer of ConvolveCubemap when a texture or a shader is missing.
inline constexpr uint32_t kConvolveCubemapFailed = 0xFFFFFFFFu;
// ConvolveCubemap's flag: the work texture already holds the level before the first one.
inline constexpr uint32_t kConvolveSourceInWork = 1;

/// The rotation a camera looks along face `face` (0..5: +X, -X, +Y, -Y, +Z, -Z) with, as the
/// world-to-camera matrix without translation.
Matrix4x4f GetCubeFaceViewBasis(int face);
/// The cube direction of quad corner `corner` (0: (0, 0), 1: (1, 0), 2: (1, 1), 3: (0, 1)) of a face.
Vector3f GetCubeFaceCornerDirection(int face, int corner);

/// Draws one face quad of the prepared pass into `destination` at the mip and face: binds the
/// target, applies `sheet` and empties it (memory kept), then the quad at depth `z`. `channels`
/// are the prepared pass's.
void DrawCubeFace(GfxDevice& device, ShaderPropertySheet& sheet, int channels, RenderTexture& destination, int mip, int face, float z);

/// Cross-fades A into B by `blend` (clamped to 0..1) into every face of the cube render texture,
/// every mip level it has (only level 0 when it makes its own mips). False without the blend
/// shader or the textures.
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float blend);

/// Builds the blurred mip chain of cube render texture A (its level 0 the picture) with B, a cube
/// render texture of the same size and mips, as the work texture: levels `first` to `last` are
/// blurred from the level before, alternately into B (odd levels) and A (even levels), for the
/// faces of `mask`. Without `specular` the odd levels are then copied back into A; with it the
/// whole chain goes to B and A's levels are refilled from B at a rougher level each. 1 when the
/// chain was completed in this call, 0 otherwise, kConvolveCubemapFailed without a texture or a
/// shader. Completion needs face -Z (bit 5) in the mask: a caller splitting the faces over
/// several calls must not wait for a 1 from a call whose mask lacks it, since none comes.
uint32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t flags, int mask, int first, int last, bool specular);

/// Copies every face and every mip level both have of the cube render texture `source` into
/// the cube render texture `destination` (a 2D pair: one plain copy). False when nothing was copied.
bool CopyCubemap(RenderTexture& source, RenderTexture& destination);

/// Forgets the cached cube materials, destroying them (run-time clean-up, and between tests).
void ClearCubemapMaterials();
/// Installs the camera's cubemap rendering, the convolution and the copy as what draws
/// reflection probes (done at run-time start-up; undone at clean-up).
void InstallReflectionProbeRendering();
void RemoveReflectionProbeRendering();
