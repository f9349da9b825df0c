// The per-frame records of particle geometry: a copy of the renderer's settings and the parameter
// block the quad generators read (camera matrices, size limits, texture-sheet words, basis and
// normals), filled on the main thread for each camera and finished at the start of each geometry
// job, and the sort of particles by distance or age. The setup runs on the main thread; the values
// step and the sort on the system's geometry job.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

class Mesh;
class ParticleSystem;
class ParticleSystemModules;
class ParticleSystemParticles;
class ParticleSystemRenderer;
struct ParticleGeometryScratch;

struct ParticleRendererSettings
{
    uint16_t renderMode = 0;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0;
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    bool useCustomVertexStreams = false;
    bool needsNoiseTotal = false;
    bool needsNoiseStep = false;
    uint32_t layoutHash = 0;
    uint32_t batchKeyWord = 0;
    uint8_t customStreams[kParticleStreamListSize] = {};
    uint8_t activeStreams[kParticleStreamListSize] = {};
    uint16_t vertexStride = 0;
    uint16_t packedSize = 0;
    uint16_t uvStreamCount = 0;
    float largestMeshExtent = 0.0f;
    Mesh* meshes[4] = {};

    void CopyFrom(const ParticleSystemRenderer& renderer);
};

// Flag-word fields of the parameter block.
constexpr uint32_t kParticleFlagTilesXMask = 0xFFFu;
constexpr uint32_t kParticleFlagTilesYShift = 12;
constexpr uint32_t kParticleFlagUVMaskShift = 24;
constexpr uint32_t kParticleFlagFrameArray = 1u << 30;
constexpr uint32_t kParticleFlagRandomFlip = 1u << 31;

struct ParticleGeometryParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f particleToWorld;
    Matrix4x4f particleToCamera;
    Matrix4x4f alignmentRotation;
    float cameraVelocity[3] = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    float depthPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float perspectiveMin = 0.0f; // per-depth size factors (perspective cameras)
    float perspectiveMax = 0.0f;
    float orthoMin = 0.0f; // constant sizes (orthographic cameras)
    float orthoMax = 0.0f;
    float frameCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    float right[3] = {0.0f, 0.0f, 0.0f}; // camera space
    float up[3] = {0.0f, 0.0f, 0.0f};
    float normalBendFactor = 0.0f;
    float baseNormal[3] = {0.0f, 0.0f, 0.0f}; // world space
    float emitterScale[3] = {1.0f, 1.0f, 1.0f};

    ParticleGeometryParams();
    // Stores the three matrices, then the camera-to-world inverse and particle-to-camera.
    void SetMatrices(const Matrix4x4f& cameraMatrix, const Matrix4x4f& particleToWorldMatrix, const Matrix4x4f& alignment);

    int TilesX() const { return static_cast<int>(flags & kParticleFlagTilesXMask); }
    int TilesY() const { return static_cast<int>((flags >> kParticleFlagTilesYShift) & kParticleFlagTilesXMask); }
    uint32_t UVChannelMask() const { return (flags >> kParticleFlagUVMaskShift) & 0x3Fu; }
};

// What the render preparation knows of the camera drawing.
struct ParticleCameraRecord
{
    bool orthographic = false;
    float farClip = 1000.0f;
    Matrix4x4f worldToCamera;
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);

    ParticleCameraRecord();
};

// One entry of a sorted draw order.
struct ParticleSortRecord
{
    uint32_t index;
    float key;
};
static_assert(sizeof(ParticleSortRecord) == 8, "draw-order entries are 8 bytes");

// The settings copy and the setup fields, on the main thread. viewWidth is the width of the
// camera's view at its far plane in world units.
void SetupParticleGeometryParams(ParticleSystemRenderer& renderer, ParticleSystem& system, const ParticleCameraRecord& camera,
    const Matrix4x4f& cameraMatrix, ParticleGeometryParams& params, ParticleRendererSettings& settings, float viewWidth);
// The values step at the start of a geometry job: camera-space velocity, the sort, colours, frame
// count, basis, texture-sheet flags and normals.
void PrepareParticleRenderValues(const ParticleSystemModules& modules, ParticleGeometryScratch& scratch,
    const ParticleSystemParticles& particles, ParticleGeometryParams& params, const ParticleRendererSettings& settings);
// Fills `order` with count rounded up to 4 records (the tail repeats the last) in draw order.
void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, const ParticleSystemParticles& particles,
    int sortMode, ParticleSortRecord* order);
