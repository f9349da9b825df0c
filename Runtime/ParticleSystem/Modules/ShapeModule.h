// The shape module: where new particles start and which way they leave (sphere, hemisphere, cone,
// cone volume, box and its shell and edges, circle, edge, donut, or a mesh source), the shape's
// own position, rotation and scale, and the modifiers of the start direction and position. Its
// settings, stored form, bindings, the per-step advance of the running radius and arc positions
// and the procedural bounds are here; the placement of new particles is ShapeEmission.cpp.
// Settings change on the main thread; Update, Start, the bounds and EndUpdate run in the system's
// update job.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeMeshSources.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class Matrix4x4f;
class Mesh;
class ParticleSystem;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;
struct SharedMeshData;
struct SkinningData;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeLegacySphereSurface = 1,
    kShapeHemisphere = 2,
    kShapeLegacyHemisphereSurface = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeFromMesh = 6,
    kShapeLegacyConeRim = 7,
    kShapeConeVolume = 8,
    kShapeLegacyConeVolumeSurface = 9,
    kShapeCircle = 10,
    kShapeLegacyCircleRim = 11,
    kShapeEdge = 12,
    kShapeFromMeshRenderer = 13,
    kShapeFromSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeTypeCount = 18,
};

// The largest distance, scale or offset a shape keeps (stored, animated or set).
constexpr float kShapeDistanceBound = kParticleCurveBound;

// Whether a type is one of the older values that stored data converts on load.
inline bool IsLegacyShapeType(int32_t type)
{
    return type == kShapeLegacySphereSurface || type == kShapeLegacyHemisphereSurface || type == kShapeLegacyConeRim ||
        type == kShapeLegacyConeVolumeSurface || type == kShapeLegacyCircleRim;
}
inline bool IsMeshShapeType(int32_t type)
{
    return type == kShapeFromMesh || type == kShapeFromMeshRenderer || type == kShapeFromSkinnedMeshRenderer;
}

// How a new particle's position along a radius or arc is chosen.
enum ShapeParameterMode : int32_t
{
    kShapeModeRandom = 0,
    kShapeModeLoop = 1,
    kShapeModePingPong = 2,
    kShapeModeBurstSpread = 3,
};

// A radius or arc of the shape: its value and how emission walks it.
struct MultiModeParameter
{
    MultiModeParameter() : speed(kMemDefault) {}
    explicit MultiModeParameter(MemLabelId label) : speed(label) {}

    bool Reset(float defaultValue)
    {
        value = defaultValue;
        mode = kShapeModeRandom;
        spread = 0.0f;
        return speed.Reset(kMinMaxCurveConstant, 1.0f);
    }
    // "mode" and "spread" clamped, the speed's polynomial form rebuilt; the value's rule belongs
    // to the field holding the record.
    void ApplyRules()
    {
        mode = ClampParticleInt(mode, kShapeModeRandom, kShapeModeBurstSpread);
        spread = ClampParticleValue(spread, 0.0f, 1.0f);
        ValidateMinMaxCurveFinite(speed);
    }

    static const char* GetTypeString() { return "MultiModeParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float value = 0.0f;
    int32_t mode = kShapeModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed;
};

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr int32_t kShapeMeshRenderer = kShapeFromMeshRenderer;
    static constexpr int32_t kShapeSkinnedMeshRenderer = kShapeFromSkinnedMeshRenderer;

    // Disabled until Reset, which enables it: a new module is an enabled cone.
    explicit ShapeModule(MemLabelId label);

    // Every stored field but the three object references to its default; the running phases and
    // the mesh caches cleared. The generator is kept.
    bool Reset();
    // The stored form (every transfer kind), ShapeModuleTransfer.h.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The stored fields' rules (after every transfer kind).
    void ApplyRules();
    // The material index within the cached mesh's submeshes, when a mesh is cached.
    void CheckConsistency();
    // Main thread: detaches from the mesh the module follows.
    void Cleanup() { m_MeshUserNode.Clear(); }
    // The owner, the mesh source resolved and its tables built, the generator from the system's
    // seed (lane i from seed + 367 × i) and the phases to 0. Main thread.
    void AfterLoad(ParticleSystem& system, const ParticleSystemMainSettings& settings);
    void ResetSeed(const ParticleSystemMainSettings& settings);
    // Once per step, on the main thread before the system's job is scheduled: a mesh source
    // checks its cache (rebuilding after a reported change), takes the mesh data for the step,
    // refreshes its colour slots and, for a skinned renderer, takes its pose relative to the
    // emitter matrix. Nothing while the data of an earlier step is still held.
    void PrepareUpdate(ParticleSystem& system, const Matrix4x4f& emitterMatrix) { PrepareMeshSource(system, emitterMatrix); }
    // Once per step while enabled: the radius and arc phases advance by dt at the speed of the
    // normalized playback time.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, float dt);
    // Places the new particles from `first` to the particle count (ShapeEmission.cpp): their
    // offsets are added to the positions the main module gave them, their unit start directions
    // written to their velocities. accumulators are the emission state's spacing and carry (the
    // birth fractions), emission the 3×3 of the simulation's emission matrix (identity in local
    // space), flag the core's emission flag (1 for ordinary emission), count the particles of this
    // emission call.
    void Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const float accumulators[2], const Matrix3x3f& emission,
        size_t first, uint8_t flag, size_t count);
    // The procedural path: every particle from 0, birth fractions 0.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix3x3f& emission);
    // Widens bounds (minimum corner, maximum corner) by the shape's box and the directions
    // particles leave it in over the distances [nearDistance, farDistance].
    void CalculateProceduralBounds(float bounds[6], const Vector3f& emitterScale, float nearDistance, float farDistance) const;
    // At the end of every step: the mesh data and skinning pose held for the step are released.
    void EndUpdate();
    // The cached mesh went away (only main-thread code reads the pointer; a job reads the held
    // data). Main thread.
    void OnMeshDeleted() { m_CachedMesh = nullptr; }
    // The mesh changed: noted here, since a job may be reading the tables, and rebuilt by the next
    // PrepareUpdate. Main thread.
    void OnMeshModified() { m_MeshChangePending.store(true); }

    // ---- mesh sources (ShapeMeshSources.cpp) ----
    // The mesh of the current type resolved and checked (readable inside the player loop), the
    // module linked into its users, the material index clamped to its submeshes; then the tables.
    void ResolveMeshSource();
    // The primitive table, total weight, corners per primitive, colour slots and buckets of the
    // cached mesh (empty without one). Bad data (indices past the vertices, bone indices past the
    // bones, non-finite positions or normals) drops the mesh with one warning.
    void BuildMeshPrimitives();
    // The colour slots from the source renderer's materials ("_Color", else "_TintColor").
    void UpdateMeshMaterialColors();
    // What the samplers read this step (no primitives without held mesh data).
    MeshSamplingSource GetMeshSamplingSource() const;
    // Places the new particles [first, count) on the mesh (ShapeEmission.cpp).
    void EmitFromMesh(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix3x3f& emission, size_t first,
        uint8_t flag);
    // The message handlers of meshes that change or go away, for particle systems.
    static void RegisterMeshMessages();

    // Stored settings, in memory order.
    int32_t type = kShapeCone;
    MultiModeParameter radius;
    float angle = 25.0f;
    float length = 5.0f;
    float radiusThickness = 1.0f;
    float donutRadius = 0.2f;
    Vector3f boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    MultiModeParameter arc;
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Rotation = Vector3f(0.0f, 0.0f, 0.0f); // Euler angles, degrees
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    int32_t placementMode = 0;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    ParticleObjectReference m_Mesh = 0;
    ParticleObjectReference m_MeshRenderer = 0;
    ParticleObjectReference m_SkinnedMeshRenderer = 0;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    bool alignToDirection = false;

    // Runtime state, never stored.
    float m_TotalWeight = 0.0f;
    int32_t m_CornersPerPrimitive = 3;
    dynamic_array<MeshPrimitive> m_Primitives;
    dynamic_array<MeshPrimitiveBucket> m_PrimitiveBuckets;
    dynamic_array<uint32_t> m_SlotColors;
    UserList m_MeshUserNode{nullptr};
    std::atomic<bool> m_MeshChangePending{false};
    Mesh* m_CachedMesh = nullptr;
    Vector3f m_MeshBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_MeshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_CachedUseMeshMaterialIndex = false;
    int32_t m_CachedMeshMaterialIndex = 0;
    bool m_CachedUseMeshColors = false;
    SharedMeshData* m_MeshData = nullptr;
    SkinningData* m_SkinningData = nullptr;
    ParticleSystem* m_System = nullptr;
    ParticleRandom4 m_Random;
    float m_RadiusPhase = 0.0f;
    float m_PreviousRadiusPhase = 0.0f;
    float m_ArcPhase = 0.0f; // turns
    float m_PreviousArcPhase = 0.0f;

private:
    void PrepareMeshSource(ParticleSystem& system, const Matrix4x4f& emitterMatrix);
    bool IsMeshCacheValid() const;
    void TakeMeshData();
    SkinningData* TakeSkinnedPose(const Matrix4x4f& emitterMatrix);
    void ClearMeshTables();
    void ReportBadMeshSource(const Mesh& mesh, const char* reason);
};

// The shape module's 32 animatable values.
class ShapeModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 32;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
