// Skybox geometry and set-up: the six textured cube faces of a six-sided sky and the finely
// tessellated unit sphere of procedural skies, the sun values procedural sky shaders read, and
// the world and infinite-far projection matrices that put the sky around the camera at the far
// end of the depth range. Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class GfxDevice;
class Light;
class Material;
struct ShaderPassContext;

struct SkyboxCubeVertex
{
    Vector3f position;
    uint32_t color; // white
    Vector2f uv;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "a cube vertex is 24 bytes");

inline constexpr int kSkyboxCubeVertexCount = 36;

// Face i is vertices 6i to 6i + 5, drawn with pass i: +z, -z, +x, -x, +y, -y.
const SkyboxCubeVertex* GetSkyboxCubeVertices();
// The sphere's triangle list (positions on the unit sphere) into `out`: the octahedron, three uniform passes, then two horizon passes.
void TessellateSkyboxSphere(dynamic_array<Vector3f>& out);

// The sun's colour and direction (black and (0, 0, -1) without a sun; black colour while a
// reflection probe renders), no vertex lights and a zero ambient probe.
void SetupSkyboxLighting(GfxDevice& device, const Light* sun, bool probeRendering);

// Uniform scale by far x 10 around the camera.
Matrix4x4f GetSkyboxWorldMatrix(const Vector3f& cameraPosition, float farPlane);
// The camera's projection made infinite: [10] = e - 1, [11] = -1, [14] = near' (e - 2), with
// e = epsilonFactor x 1e-6. `projection` is the camera's projection computed with near'.
Matrix4x4f GetSkyboxProjectionMatrix(const Matrix4x4f& projection, float nearPrime, float epsilonFactor);

// Makes pass `passIndex` of the material's subshader current for a sky draw: the vertex
// channels the pass reads, or -1 when it cannot be applied (nothing is drawn then).
using SkyboxApplyPass = int (*)(Material& material, int passIndex, int subShaderIndex, ShaderPassContext& passContext);
int ApplySkyboxPass(Material& material, int passIndex, int subShaderIndex, ShaderPassContext& passContext);

// What a sky draw did: draws issued and vertices drawn (for the callers' statistics and tests).
struct SkyboxDrawStats
{
    int draws = 0;
    int vertices = 0;
};

// Draws the camera's sky with `material` on the main device: six cube faces, one pass each, for
// a six-pass material, else the sphere once per pass of light mode Always, Vertex or
// ForwardBase; the device's matrices are put back afterwards. Nothing without a material or device.
SkyboxDrawStats RenderSkybox(Material* material, Camera& camera, SkyboxApplyPass applyPass = &ApplySkyboxPass);
// The number of vertices of the sky sphere (tessellated on first use).
int GetSkyboxSphereVertexCount();
// Forgets the sky's vertex buffers (deleting them on the device that made them, if it still runs).
void ReleaseSkyboxBuffers();
