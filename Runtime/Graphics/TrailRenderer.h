// TrailRenderer: the renderer component that leaves a ribbon behind a moving game object. It
// records the world positions its transform passes through (in change-dispatch jobs), keeps each
// for a lifetime, forgets expired ones, and keeps the bounds of the rest. Main thread, except the
// point-recording job and the transform handler, which reach a component only through its own
// transform (one job per component at a time).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;
class RendererScene;
struct TransformAccess;
class RenderNodeQueue;
struct RenderNodeContext;
struct RenderNodePrepareContext;

struct TrailPoint
{
    Vector3f position; // world space
    float time;        // game time of recording, seconds
};

// The ring of points, shared with geometry jobs by reference count and copied on write. The
// array's size (not its capacity) is the ring length.
struct TrailPointBuffer
{
    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    dynamic_array<TrailPoint> points;

    explicit TrailPointBuffer(MemLabelId label) : memLabel(label), refCount(1), points(label) {}

    static TrailPointBuffer* Create(MemLabelId label);
    // The buffer itself when nobody else holds it; otherwise a private copy (count 1) that drops
    // one reference of the shared one.
    static TrailPointBuffer* Unshare(TrailPointBuffer* buffer);
    static void Retain(TrailPointBuffer* buffer);
    // The last reference frees the buffer and its array.
    static void Release(TrailPointBuffer* buffer);
};

// Where the last geometry preparation put this trail's vertices.
// Vertex channels of the two trail layouts (bits: 0 position, 1 normal, 2 colour, 3 first
// texture coordinate, 7 tangent).
constexpr uint32_t kTrailChannelMask = 0x1 | 0x4 | 0x8;
constexpr uint32_t kTrailChannelMaskWithLighting = kTrailChannelMask | 0x2 | 0x80;

struct TrailRendererDrawData
{
    DynamicVBOChunkHandle chunk;
    int32_t firstVertexByteOffset = 0;
    bool lightingData = false;
};

// A trail node's custom data: its range of the chunk all visible trails were built into.
using TrailDrawData = LineRenderNodeData;

class TrailRenderer : public Renderer
{
public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddedToScene() override;
    void RemovedFromScene() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;

    // Records a point unless it lies within m_MinVertexDistance of the newest one.
    void AddPoint(const Vector3f& position);
    // Forgets expired points; with allowAutodestruct (main thread only) an emptied trail may
    // schedule its game object's destruction.
    void ExpirePoints(bool allowAutodestruct);
    // Extends the point bounds by the newest point, or recomputes them when they are dirty.
    void UpdatePointBounds();
    // Asks for the lines AddPoint, ExpirePoints and UpdatePointBounds read first: the fields, and
    // (once those are here) the newest and oldest points.
    void PrefetchPointState() const;
    void PrefetchPoints() const;

    int GetPointCount() const { return m_Count; }
    int GetOldest() const { return m_Oldest; }
    int GetNewest() const { return m_Newest; }
    const TrailPointBuffer* GetPointBuffer() const { return m_Points; }
    TrailPointBuffer* GetPointBufferInternal() { return m_Points; }
    const Vector3f& GetPointBoundsMin() const { return m_PointBoundsMin; }
    const Vector3f& GetPointBoundsMax() const { return m_PointBoundsMax; }
    // The shared record; writers go through GetParametersForWriting.
    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters* GetParametersInternal() { return m_Parameters; }
    // Makes the parameters private first.
    LineParameters& GetParametersForWriting();
    TrailRendererDrawData& GetDrawData() { return m_DrawData; }
    const TrailRendererDrawData& GetDrawData() const { return m_DrawData; }
    // A node's draw data for N positions (point count + 1).
    void FillDrawData(TrailDrawData& out, int positionCount) const;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    bool HadLivePoint() const { return m_HadLivePoint; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();
    // The change-dispatch system "gTrailRendererAddPointSystem"; -1 before class initialisation.
    static int GetAddPointSystem();

    ONDREL_DECLARE_OBJECT_SERIALIZE(TrailRenderer)

private:
    bool m_BoundsDirty = true;
    bool m_HadLivePoint = false;
    TrailPointBuffer* m_Points = nullptr;
    int32_t m_Newest = 0;
    int32_t m_Oldest = 0;
    int32_t m_Count = 0;
    Vector3f m_PointBoundsMin;
    Vector3f m_PointBoundsMax;
    LineParameters* m_Parameters = nullptr;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    TrailRendererDrawData m_DrawData;
};

// The batch callback of "gTrailRendererAddPointSystem" (job workers): records a point for each
// trail on the changed transforms, expires old ones and keeps the bounds.
void TrailRendererAddPointsJob(void* userData, unsigned jobIndex, const TransformAccess* transforms,
    const uint64_t* changed, uint32_t count);
// Renderer-update hooks of type 6: points first, then the default job data; one renderer alone;
// and the handler that writes transform information and scene bounds.
void* TrailRendererPrepareTransformUpdate(RendererScene& scene, MemLabelId label);
void* TrailRendererUpdateSingleTransform(RendererScene& scene, Renderer& renderer, MemLabelId label);
void TrailRendererUpdateTransformInfo(void* userData, unsigned jobIndex, const TransformAccess* transforms,
    const uint64_t* changed, uint32_t count);

// Inverse of a 3x3 matrix that tolerates degenerate scale: columns scaled by the reciprocal
// root-mean-square axis length; zero below a mean square of 1e-30; the cofactor inverse when the
// scaled determinant exceeds 1e-6 in magnitude, else a pseudo-inverse that drops scale factors
// below 1e-6; finally the scaling undone.
Matrix3x3f InvertMatrix3x3Tolerant(const Matrix3x3f& m);

// Geometry preparation (the type-6 list of EngineCallbackLists::rendererTypeVisible).
struct CameraCullingParameters;
void TrailRendererPrepareGeometry(BaseRenderer** renderers, int count, const CameraCullingParameters* camera,
    const Matrix4x4f& worldToView);
void TrailRendererGeometryJob(void* jobBlock, unsigned index);
void TrailRendererFreeGeometryJobData(void* jobBlock);
void TrailRendererAddRenderNodes(RenderNodePrepareContext& context);
void TrailRendererAddRenderNodesThreaded(RenderNodePrepareContext& context);
class RenderNodeQueue;
struct RenderNodeBatch;
void DrawTrailNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
void DrawTrailNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);
