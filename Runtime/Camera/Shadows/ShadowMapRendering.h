// Drawing a light's shadow casters into its shadow map: the per-light shadow-pass parameters
// (bias and projection values), how the caster parts are cut into device jobs per cascade, face
// or spot frustum, and the sorted, batched draw of one job's casters. The functions here are pure
// or draw through a ShadowCasterDrawSink, so they run on whichever thread the device gives a job.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Math/Rect.h"

struct RenderNode;
class ShaderPropertySheet;

// 16 bytes per caster range to draw: its key, part and range.
struct ShadowCasterSortItem
{
    uint64_t key;
    int32_t partIndex;
    int32_t rangeIndex;
};

// What the sort key of one caster range is built from.
struct ShadowSortKeyInput
{
    bool twoSided = false;          // the node's cast-shadows mode is 2
    uint32_t shaderIdentity = 0;    // low 23 bits used
    uint16_t batchingField = 0;
    int32_t subMeshIndex = 0;       // low 8 bits used
    uint32_t explicitOrder = 0;     // used (low 24 bits) when its upper half is nonzero
    float depth = 0.0f;             // z / w of the bounds centre under the camera
};
uint64_t BuildShadowSortKey(const ShadowSortKeyInput& input);
// z / w of a point under the view-projection; NaN (w = 0) counts as 0 in the key.
float ShadowSortDepth(const Matrix4x4f& viewProjection, const Vector3f& point);
// The key fields of a node and range.
ShadowSortKeyInput MakeShadowSortKeyInput(const RenderNode& node, const ShadowCasterRange& range, const Matrix4x4f& viewProjection);

// Appends one item per caster range of the part.
void CollectCasterItems(const ShadowCasterPart& part, int partIndex, const RenderNode* renderNodes,
    const ShadowCasterRange* casterRanges, const Matrix4x4f& viewProjection, int& count, ShadowCasterSortItem* items);
// Appends the items of every part whose filter (cullMasks[i] when given, else the part's cascade
// mask) has a bit of splitMask, in part order, each the same as CollectCasterItems makes; returns
// the count. Depths are computed four parts at a time.
int CollectShadowCasterItems(int splitMask, const ShadowCasterPart* casterParts, int partCount, const int32_t* cullMasks,
    const RenderNode* renderNodes, const ShadowCasterRange* casterRanges, const Matrix4x4f& viewProjection, ShadowCasterSortItem* items);
// Ascending by key, unsigned: median-of-three quicksort (ninther above 64 items), insertion sort
// at 31 items or fewer, heap sort when the depth budget (the count, × 3/4 per level) runs out.
void SortShadowCasterItems(ShadowCasterSortItem* items, int count);

// The state of the batch being drawn, as ShadowBatchBreakReason tests it.
struct ShadowBatchState
{
    bool passModeSet = false;
    uint32_t passMode = 0;       // bits 1–2 of the pass flags recorded
    uint32_t batchGroup = 0;
    bool passHasInstancingLayout = false;
    bool passSupportsInstancing = false;
    const ShaderPropertySheet* lastProperties = nullptr;
    bool lastPropertiesTested = false;
    bool lastCompatible = true;
};
// Batch break reasons of shadow drawing.
enum ShadowBatchBreak : int
{
    kShadowBatchJoins = 0,
    kShadowBatchBreakPassMode = 1,    // also: same shader, different material key fields
    kShadowBatchBreakTwoSided = 9,
    kShadowBatchBreakShader = 10,
    kShadowBatchBreakNoInstancingLayout = 12,
    kShadowBatchBreakProperties = 13,
};
using InstancingCompatibilityTest = bool (*)(const ShaderPropertySheet* properties, void* userData);
// 0 when the node may join the batch, else the reason it may not.
int ShadowBatchBreakReason(ShadowBatchState& batch, const RenderNode& node, uint32_t passFlags,
    InstancingCompatibilityTest isCompatible, void* userData);

// What drawing a job's casters does to the device; the render loop's sink draws, a test records.
class ShadowCasterDrawSink
{
public:
    virtual ~ShadowCasterDrawSink() = default;
    virtual void SetDepthBias(float bias, float slopeBias) = 0;
    virtual void SetShadowBias(const Vector4f& bias) = 0;
    virtual void SetNegativeScale(bool negative) = 0;
    virtual void SetForceCullOff(bool off) = 0;
    // Breaks the current batch with the reason (no batch yet: reason is passed all the same).
    virtual void BreakBatch(int reason) = 0;
    // Starts a batch with the range's shadow-caster pass; fills the pass's instancing facts.
    virtual void StartBatch(const ShadowCasterRange& range, const RenderNode& node, ShadowBatchState& state) = 0;
    virtual void AddToBatch(uint32_t nodeIndex, uint32_t subMeshIndex) = 0;
    virtual void FlushBatch() = 0;
    virtual uint32_t GetPassFlags() const { return 0; }
    virtual bool IsInstancingCompatible(const ShaderPropertySheet*) { return true; }
};

struct ShadowDrawStats
{
    int items = 0;
};

// Draws one job's casters of split splitIndex: the parts whose filter (cullMasks[i] when given,
// else their cascade mask) has bit splitIndex, sorted and batched. currentBias is the loaded
// "ondrel_LightShadowBias".
void DrawShadowCasters(int splitIndex, const CameraShadowParams& camera, const ShadowCasterPart* casterParts, int partCount,
    const ShadowCasterRange* casterRanges, const RenderNode* renderNodes, const int32_t* cullMasks, const Vector4f& currentBias,
    ShadowCasterDrawSink& sink, ShadowDrawStats* stats = nullptr);

// The depth buffer a shadow map gets: 24-bit only when asked and the renderer kind is 2, 13,
// 18, 22 or 23 and no VR device in mode 1 is present.
int ChooseShadowMapDepthFormat(int requested, int rendererKind, bool vrModeOne);
int ShadowMapPassMask(int lightType);
// Device jobs per split: min(preferred, ceil(parts / 128)); 0 without parts.
int ShadowCasterJobsPerSplit(int partCount, int devicePreferred);
// The first part and count of job j of jobsPerSplit over partCount parts.
void ShadowCasterJobRun(int partCount, int jobsPerSplit, int job, int& first, int& count);

// Point lights: "_LightProjectionParams" (f / (n − f), f n / (n − f), bias, 0.97) with f = range ×
// 1.01, n = max(min(range × 0.01, 0.1), nearPlane); "_LightPositionRange" (position, 1 / range);
// "ondrel_LightShadowBias" (bias × k, 0, 0, 0), k = 2 with a −1..1 clip depth, else 1.
struct PointShadowPassParams
{
    Vector4f lightProjectionParams, lightPositionRange, lightShadowBias;
};
PointShadowPassParams ComputePointShadowPassParams(const Vector3f& position, float range, float nearPlane, float bias,
    bool openGLDepthRange);
// Whether a directional light's cascades use the wide soft filter's 3.65 × normal bias.
bool UsesWideSoftNormalBias(const ShadowMapJobHeader& header, const ShadowDeviceCaps& caps);
// A cascade's "ondrel_LightShadowBias": (−bias × P[2][2], 1, normalBias' × max texel, 0).
Vector4f ComputeCascadeShadowBias(float bias, const Matrix4x4f& deviceProjection, float normalBias, bool wideSoft,
    float texelWidth, float texelHeight);
// A spot light's: (bias × k × s, 0, 0, 0), s = −1 with reversed depth.
Vector4f ComputeSpotShadowBias(float bias, bool openGLDepthRange, bool reversedDepth);
// The four side planes of a point-light face (left, right, bottom, top of projection × view).
void GetCubeFaceSidePlanes(const Matrix4x4f& projection, const Matrix4x4f& view, Plane outPlanes[4]);
// Per part, 1 when its bounds pass the face's side planes, else 0.
void CullCasterPartsForFace(const ShadowCasterPart* parts, int partCount, const Plane sidePlanes[4], int32_t* outMasks);

// One device job's share of a split: parts [firstPart, firstPart + partCount) of the header.
struct ShadowCasterJobRange
{
    int splitIndex = 0; // cascade (directional), face (point) or 0 (spot)
    int firstPart = 0;
    int partCount = 0;
};
// The per-job draw: a directional light's cascade by the parts' cascade masks, a point light's
// face by the parts that pass the face's four side planes, a spot light's frustum by the masks.
// The header's set-up job must have run. The sink's wireframe state is its own concern.
void ShadowCasterJob(const ShadowMapJobHeader& header, const ShadowCasterJobRange& range, const RenderNode* renderNodes,
    const Vector4f& currentBias, ShadowCasterDrawSink& sink, ShadowDrawStats* stats = nullptr);

// Where cascade c of a directional light's atlas is drawn: the atlas is filled row by row, each
// cascade in a cascadeWidth × cascadeHeight tile. A map of a single cascade is also scissored one
// pixel inside its tile, so the cleared depth 1.0 stays as a border and lookups clamped past the
// edge read "not shadowed". False for a cascade the atlas does not hold.
struct ShadowCascadeRects
{
    RectInt viewport{0, 0, 0, 0};
    bool scissor = false;
    RectInt scissorRect{0, 0, 0, 0};
};
bool GetShadowCascadeRects(const ShadowMapJobHeader& header, int cascade, ShadowCascadeRects& out);
