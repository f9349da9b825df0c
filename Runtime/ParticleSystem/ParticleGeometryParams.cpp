/*
 * Builds the numbers that particle quads are generated from, in two stages. On the main thread
 * SetupParticleGeometryParams copies the renderer's settings, then fills the matrices, size
 * limits, world-space camera velocity and tile counts. Later PrepareParticleRenderValues finishes
 * the same block inside the geometry job: it turns the velocity into camera space, sorts, computes
 * colours, and derives basis, flags and normals from what the setup stored. That second stage
 * rewrites fields in place, so it must run once after each setup. Its results go to the parameter
 * block and the job's scratch arrays.
 */
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace ParticleGeometryParamsDetail
{
// Uses only the upper 3x3 of the column-major matrix, so the translation in elements 12 to 14 is
// ignored. Scale in the matrix stays in the result.
Vector3f Rotate3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also takes the zero branch.
    if (!(length > 0.00001f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

void Store3(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Row 2 of m: elements 2, 6, 10, 14.
void DepthRow(const Matrix4x4f& m, float* out)
{
    out[0] = m[2];
    out[1] = m[6];
    out[2] = m[10];
    out[3] = m[14];
}

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Keys compared as the unsigned bits of their floats.
inline uint32_t KeyBits(const ParticleSortRecord& r)
{
    // Among floats of one sign the unsigned bits sort by magnitude, and the sign bit puts
    // negatives above positives. So -10 (0xC1200000) ranks above -2 (0xC0000000), which ranks
    // above 5 (0x40A00000).
    uint32_t bits;
    std::memcpy(&bits, &r.key, 4);
    return bits;
}
} // namespace ParticleGeometryParamsDetail

using namespace ParticleGeometryParamsDetail;

// ---- ParticleSystem hooks the geometry uses -------------------------------------------------------

void ParticleSystem::ComputeParticleColors(const ParticleSystemModules& modules, uint32_t* colors, const ParticleSystemParticles& particles)
{
    const size_t n = particles.GetParticleCount();
    if (n == 0)
        return;
    // The stored colours go in first and the enabled modules then work on this copy in turn,
    // colour before colour by speed. The caller's array needs room for n entries.
    std::memcpy(colors, particles.color.data(), n * sizeof(uint32_t));
    ColorRGBA32* out = reinterpret_cast<ColorRGBA32*>(colors);
    if (modules.color.enabled)
        modules.color.UpdateColors(particles, out);
    if (modules.colorBySpeed.enabled)
        modules.colorBySpeed.UpdateColors(particles, out);
}

bool ParticleSystem::HasTextureSheetFrames(const ParticleSystemModules&)
{
    // The texture-sheet animation does not hand its frames to the geometry yet.
    return false;
}

void ParticleSystem::GetUVTileCount(const ParticleSystemModules& modules, int& tilesX, int& tilesY)
{
    tilesX = tilesY = 1;
    if (!modules.uv.enabled)
        return;
    // 4095 is the largest value a 12-bit tile field of the flag word can hold. The lower bound of
    // 1 keeps the inverse tile counts finite.
    tilesX = std::clamp(modules.uv.tilesX, 1, 4095);
    tilesY = std::clamp(modules.uv.tilesY, 1, 4095);
}

void ParticleSystem::EnsureRotationAxis()
{
    // The sync comes before the particle storage is touched, so this order must stay.
    SyncJobs(true);
    m_Particles->EnsureRotationAxis();
}

// ---- records ------------------------------------------------------------------------------------

void ParticleRendererSettings::CopyFrom(const ParticleSystemRenderer& r)
{
    // The geometry job reads this copy instead of the renderer. The mesh pointers at the end are
    // copied raw, with no reference taken.
    renderMode = r.m_RenderMode;
    sortMode = r.m_SortMode;
    minParticleSize = r.m_MinParticleSize;
    maxParticleSize = r.m_MaxParticleSize;
    cameraVelocityScale = r.m_CameraVelocityScale;
    velocityScale = r.m_VelocityScale;
    lengthScale = r.m_LengthScale;
    sortingFudge = r.m_SortingFudge;
    normalDirection = r.m_NormalDirection;
    renderAlignment = r.m_RenderAlignment;
    pivot[0] = r.m_Pivot.x;
    pivot[1] = r.m_Pivot.y;
    pivot[2] = r.m_Pivot.z;
    useCustomVertexStreams = r.m_UseCustomVertexStreams;
    needsNoiseTotal = r.m_NeedsNoiseTotal != 0;
    needsNoiseStep = r.m_NeedsNoiseStep != 0;
    layoutHash = r.m_LayoutHash;
    batchKeyWord = r.m_BatchKeyWord;
    std::memcpy(customStreams, r.m_VertexStreams, kParticleStreamListSize);
    std::memcpy(activeStreams, r.m_ActiveStreams, kParticleStreamListSize);
    vertexStride = r.m_VertexStride;
    packedSize = r.m_PackedSize;
    uvStreamCount = r.m_UVStreamCount;
    largestMeshExtent = r.m_LargestMeshExtent;
    for (int i = 0; i < 4; ++i)
        meshes[i] = r.m_Meshes[i];
}

ParticleGeometryParams::ParticleGeometryParams()
{
    worldToCamera.SetIdentity();
    cameraToWorld.SetIdentity();
    particleToWorld.SetIdentity();
    particleToCamera.SetIdentity();
    alignmentRotation.SetIdentity();
    // One tile each way: 1 | (1 << 12) is 0x1001, so TilesX and TilesY both return 1 before any
    // setup.
    flags = 1u | (1u << kParticleFlagTilesYShift);
}

void ParticleGeometryParams::SetMatrices(const Matrix4x4f& cameraMatrix, const Matrix4x4f& particleToWorldMatrix, const Matrix4x4f& alignment)
{
    worldToCamera = cameraMatrix;
    particleToWorld = particleToWorldMatrix;
    alignmentRotation = alignment;
    InvertMatrix4x4Affine(worldToCamera, cameraToWorld);
    MultiplyMatrices3x4(worldToCamera, particleToWorld, particleToCamera);
    // The bottom row is written by hand so that the matrix is a complete affine one, whatever the
    // 3x4 product leaves in these four elements.
    particleToCamera[3] = particleToCamera[7] = particleToCamera[11] = 0.0f;
    particleToCamera[15] = 1.0f;
}

ParticleCameraRecord::ParticleCameraRecord()
{
    worldToCamera.SetIdentity();
}

// ---- setup (main thread) --------------------------------------------------------------------------

void SetupParticleGeometryParams(ParticleSystemRenderer& renderer, ParticleSystem& system, const ParticleCameraRecord& camera,
    const Matrix4x4f& cameraMatrix, ParticleGeometryParams& params, ParticleRendererSettings& settings, float viewWidth)
{
    // Runs before anything is copied from the renderer or the system, because it syncs the
    // system's jobs and works on the particle storage.
    if (renderer.GetRenderMode() == kParticleRenderMesh)
        system.EnsureRotationAxis();
    settings.CopyFrom(renderer);
    const ParticleSystemModules& modules = system.GetModules();
    // Changes only the copy, so the renderer keeps its own setting. It must follow CopyFrom, which
    // would overwrite it, and precede the choice of the alignment matrix below.
    if (modules.shape.enabled && modules.shape.alignToDirection)
        settings.renderAlignment = kParticleAlignLocal;
    const ParticleSystemState& state = system.GetState();
    Matrix4x4f particleToWorld;
    // With a value of 1 the stored positions are taken as world positions already; otherwise they
    // are local and go through the emitter's matrix.
    if (system.GetMainSettings().moveWithTransform == 1)
        particleToWorld.SetIdentity();
    else
        particleToWorld = state.localToWorld;
    Matrix4x4f alignment;
    if (settings.renderAlignment == kParticleAlignLocal)
        QuaternionToMatrix(state.emitterRotation, alignment);
    else
        alignment.SetIdentity();

    Matrix4x4f depth;
    // The depth row uses the camera record's matrix, while SetMatrices below gets the separate
    // cameraMatrix argument. Only row 2 is read, so the bottom row needs no repair here.
    MultiplyMatrices3x4(camera.worldToCamera, particleToWorld, depth);
    DepthRow(depth, params.depthPlane);

    // Clearing all four first leaves the pair of the unused projection at zero.
    params.perspectiveMin = params.perspectiveMax = params.orthoMin = params.orthoMax = 0.0f;
    if (camera.orthographic)
    {
        // The size settings are fractions of the view width: 0.5 of a width of 20 gives a limit of
        // 10 world units. A product that is not finite becomes 0 for the minimum and -1 for the
        // maximum.
        params.orthoMin = FiniteOr(settings.minParticleSize * viewWidth, 0.0f);
        params.orthoMax = FiniteOr(settings.maxParticleSize * viewWidth, -1.0f);
    }
    else
    {
        // The factor is negative because points in front of the camera have negative view z. With
        // a fraction of 0.5, a width of 1200 and a far plane at 1000 it is -0.6; times a z of -10
        // that gives 6, half the view's width of 12 at that depth. A zero far clip yields no
        // finite value and ends in the fallback.
        params.perspectiveMin = FiniteOr(settings.minParticleSize * (-viewWidth) / camera.farClip, 0.0f);
        params.perspectiveMax = FiniteOr(settings.maxParticleSize * (-viewWidth) / camera.farClip, -1.0f);
    }
    params.SetMatrices(cameraMatrix, particleToWorld, alignment);
    Store3(params.cameraVelocity, camera.velocity);
    Store3(params.emitterScale, state.emitterScale);
    int tilesX = 1, tilesY = 1;
    ParticleSystem::GetUVTileCount(modules, tilesX, tilesY);
    // Replaces the two tile fields and keeps the top 8 bits, which the values step rewrites. A
    // sheet of 4 by 2 tiles stores 4 | (2 << 12), or 0x2004.
    params.flags = (params.flags & 0xFF000000u) | static_cast<uint32_t>(tilesX) | (static_cast<uint32_t>(tilesY) << kParticleFlagTilesYShift);
}

// ---- values step (geometry job) ---------------------------------------------------------------------

void PrepareParticleRenderValues(const ParticleSystemModules& modules, ParticleGeometryScratch& scratch,
    const ParticleSystemParticles& particles, ParticleGeometryParams& params, const ParticleRendererSettings& settings)
{
    // Reads and writes the same field, so a second call without a new setup would rotate the
    // velocity twice.
    Store3(params.cameraVelocity,
        Rotate3x3(params.worldToCamera, Vector3f(params.cameraVelocity[0], params.cameraVelocity[1], params.cameraVelocity[2])));
    if (settings.sortMode != kParticleSortNone && scratch.drawOrder != nullptr)
    {
        Matrix4x4f cameraToParticle;
        // The inverse supplies the camera's position in particle space, which the distance sort
        // takes from its translation.
        InvertMatrix4x4Affine(params.particleToCamera, cameraToParticle);
        SortParticles(params.particleToCamera, cameraToParticle, particles, settings.sortMode, scratch.drawOrder);
    }
    if (scratch.colors != nullptr)
        ParticleSystem::ComputeParticleColors(modules, scratch.colors, particles);

    const UVModule& uv = modules.uv;
    const int tilesX = params.TilesX() > 0 ? params.TilesX() : 1;
    const int tilesY = params.TilesY() > 0 ? params.TilesY() : 1;
    // In mode 1 each sprite is a frame; otherwise a sheet of 4 by 2 tiles has 8.
    params.frameCount = uv.enabled && uv.mode == 1 ? static_cast<float>(uv.spriteFrameInfos.size()) : static_cast<float>(tilesX * tilesY);
    params.invTilesX = 1.0f / static_cast<float>(tilesX);
    params.invTilesY = 1.0f / static_cast<float>(tilesY);

    const Matrix4x4f& w2c = params.worldToCamera;
    // Unless the mode is vertical billboard, the basis lies flat in the world's XZ plane.
    Vector3f worldRight(-1.0f, 0.0f, 0.0f), worldUp(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderVerticalBillboard)
    {
        worldUp = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f z = Rotate3x3(w2c, Vector3f(0.0f, 0.0f, 1.0f));
        const float length = std::sqrt(z.z * z.z + z.x * z.x);
        // World right stays horizontal: with z at (0.6, 0, 0.8) it is (0.8, 0, -0.6). If world Z
        // maps onto the camera's y axis the length is near 0, and a zero vector avoids dividing by
        // it.
        worldRight = length > 0.00001f ? Vector3f(z.z / length, 0.0f, -z.x / length) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    const Vector3f right = Rotate3x3(w2c, worldRight);
    const Vector3f up = Rotate3x3(w2c, worldUp);
    Store3(params.right, right);
    Store3(params.up, up);

    // The texture sheet's channel mask decides whether frames and flips apply at all.
    const uint32_t mask = uv.enabled ? static_cast<uint32_t>(uv.uvChannelMask) & 0x3Fu : 0u;
    // Clears bits 24 to 31, which the setup carries over from an earlier fill, and leaves the tile
    // counts in the low 24 bits alone.
    params.flags &= ~(0x3Fu << kParticleFlagUVMaskShift | kParticleFlagFrameArray | kParticleFlagRandomFlip);
    params.flags |= mask << kParticleFlagUVMaskShift;
    if (mask != 0)
    {
        if (scratch.frameFractions != nullptr)
            params.flags |= kParticleFlagFrameArray;
        if (uv.enabled && (uv.flipU > 0.0f || uv.flipV > 0.0f))
            params.flags |= kParticleFlagRandomFlip;
    }

    // The setting blends two kinds of normal. At 1 the angle is 90 degrees, so the base normal has
    // full weight and the bend is about 0; at 0 the base normal vanishes and the bend is largest.
    // At 0.5 both sine and cosine are about 0.707, which makes the bend 0.5 for plain billboards.
    const float angle = settings.normalDirection * 90.0f * 0.017453292f;
    Vector3f d(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderHorizontalBillboard)
        d = NormalizeOrZero(Rotate3x3(w2c, NormalizeOrZero(Cross(up, right))));
    else if (settings.renderMode == kParticleRenderVerticalBillboard)
        d = NormalizeOrZero(Rotate3x3(w2c, NormalizeOrZero(Cross(right, up))));
    const float s = std::sin(angle);
    Store3(params.baseNormal, Rotate3x3(params.cameraToWorld, Vector3f(d.x * s, d.y * s, d.z * s)));
    params.normalBendFactor = std::cos(angle) * (settings.renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

// Writes an index and key per particle, sorts by the key's bits, then pads. The array must hold
// the count rounded up to 4. Records with equal keys end in no particular order, since std::sort
// is not stable.
void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, const ParticleSystemParticles& particles,
    int sortMode, ParticleSortRecord* order)
{
    const size_t n = particles.GetParticleCount();
    if (n == 0)
        return;
    if (sortMode == kParticleSortByDistance)
    {
        // Row 2 of the matrix is the camera's z axis seen from particle space. Normalizing it
        // takes out its scale, so the keys are distances in particle-space units.
        float ax = particleToCamera[2], ay = particleToCamera[6], az = particleToCamera[10];
        const float length = std::sqrt(ax * ax + ay * ay + az * az);
        if (length > 0.0f)
        {
            ax /= length;
            ay /= length;
            az /= length;
        }
        // The camera's own position along that axis; subtracting it makes the key 0 at the camera.
        const float ac = ax * cameraToParticle[12] + ay * cameraToParticle[13] + az * cameraToParticle[14];
        const float* px = particles.position[0].data();
        const float* py = particles.position[1].data();
        const float* pz = particles.position[2].data();
        for (size_t i = 0; i < n; ++i)
        {
            const float key = ax * px[i] + ay * py[i] + az * pz[i] - ac;
            // The clamp keeps keys negative, as the bit comparison needs. Particles behind the
            // camera share the nearest key and are drawn last.
            order[i] = ParticleSortRecord{static_cast<uint32_t>(i), std::min(key, -0.000001f)};
        }
    }
    else
    {
        // The key grows with the life left: age 25 with an inverse lifetime of 0.5 gives 75 / 0.5
        // = 150.
        const float* age = particles.agePercent.data();
        const float* inverse = particles.invStartLifetime.data();
        for (size_t i = 0; i < n; ++i)
            order[i] = ParticleSortRecord{static_cast<uint32_t>(i), (100.0f - age[i]) / inverse[i]};
    }
    // Later records draw over earlier ones. Ascending order puts the particles with most life left
    // last, in front; descending order puts them first, and for distance keys it puts the farthest
    // first.
    if (sortMode == kParticleSortYoungestInFront)
        std::sort(order, order + n, [](const ParticleSortRecord& a, const ParticleSortRecord& b) { return KeyBits(a) < KeyBits(b); });
    else
        std::sort(order, order + n, [](const ParticleSortRecord& a, const ParticleSortRecord& b) { return KeyBits(a) > KeyBits(b); });
    // For 5 particles the rounded count is 8, so records 5 to 7 repeat record 4. The early return
    // for 0 particles guarantees that a last record exists.
    for (size_t i = n; i < ((n + 3) & ~size_t(3)); ++i)
        order[i] = order[n - 1];
}
