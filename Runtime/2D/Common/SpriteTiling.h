// Sliced and tiled sprite geometry: the mesh a sprite renderer in sliced or tiled draw mode draws
// in place of the sprite's own mesh. The sprite rectangle is cut into up to nine slices by its
// border; each slice is stretched (sliced) or repeated (tiled, continuous or adaptive) over the
// renderer's size. The mesh is sized on the main thread from the counts and written by a job
// that holds its own reference to it. The registry lists every live renderer's own render data
// so that their device buffers can be released before the device goes. Main thread, except the
// fill, which runs on a job worker (or inline without workers).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Sprite;
class SpriteRenderData;
struct SharedMeshData;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

enum SpriteTileMode : int32_t
{
    kSpriteTileModeContinuous = 0,
    kSpriteTileModeAdaptive = 1,
};

constexpr int kMaxSpriteSlices = 9;
// The generated mesh has 16-bit indices: at most this many vertices and indices.
constexpr int32_t kMaxSlicedSpriteVertices = 65534;
constexpr int32_t kMaxSlicedSpriteIndices = 196604;

// One cell of the nine-slice grid, in local units.
struct SpriteSlice
{
    int32_t cell;                 // column + 3 x row: 0 bottom-left, 8 top-right
    Vector2f sourcePosition;      // inside the sprite rectangle, from its bottom-left corner
    Vector2f sourceSize;
    Vector2f destinationPosition; // bottom-left corner in the renderer's local space
    Vector2f destinationSize;
};

// What the fill job reads; one allocation (TempJobAlloc) from preparation to the job's end.
struct alignas(16) SlicedMeshJobData
{
    Vector4f outerUV{0.0f, 0.0f, 1.0f, 1.0f}; // (uA, vA, uB, vB) at the rectangle's corners
    float threshold[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f spriteSize{0.0f, 0.0f};          // rectangle width and height in units
    SharedMeshData* mesh = nullptr;           // one reference held by the job
    int32_t drawMode = kSpriteDrawModeSliced;
    int32_t sliceCount = 0;
    uint8_t adaptive = 0;
    SpriteSlice slices[kMaxSpriteSlices];
};

// Vertex and index counts of a generation. Counts that do not fit an int (or come from values
// that are not finite) read as INT32_MAX, which is past both limits.
struct SlicedGeometryCount
{
    int32_t vertices = 0;
    int32_t indices = 0;
};

/// Cuts the rectangle `spriteSize` with `border` (left, bottom, right, top; all in units) for a
/// renderer of `size` with `pivot`; borders shrink together when they do not fit the size.
/// Writes at most kMaxSpriteSlices slices and returns how many.
int ComputeNineSlices(const Vector4f& border, const Vector2f& spriteSize, const Vector2f& size, const Vector2f& pivot, SpriteSlice* slices);

/// The whole number of tiles of one slice on each axis: 1 when sliced; ceil(n) for continuous
/// tiling; the adaptive rule's count otherwise (n = destination / source). Values past the
/// geometry limits (or not finite) are clamped to kMaxTilesPerAxis.
constexpr uint32_t kMaxTilesPerAxis = 1u << 24;
void GetSliceTileCounts(const SpriteSlice& slice, int drawMode, bool adaptive, float threshold, uint32_t tiles[2]);

/// The counts the fill will write for the job data's slices.
SlicedGeometryCount CountSlicedOrTiledGeometry(const SlicedMeshJobData& data);

/// Writes the slices' tiles into the job data's mesh (sized from CountSlicedOrTiledGeometry);
/// stops with an error at the first slice that would pass its vertex or index count.
void FillSlicedOrTiledMesh(const SlicedMeshJobData& data);
/// The job: fill, release the mesh reference, free the job data.
void FillSlicedOrTiledMeshJob(void* data);

/// Sizes `mesh` (one reference handed over) for the sprite's slices at `size` and schedules the
/// fill into `fence`: true. Out of the limits it writes one quad of `size` over the whole sprite
/// at once, drops the reference and returns false. Readers wait on the fence first.
bool GenerateSlicedOrTiledSpriteMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& size, int drawMode, bool adaptive,
    const Sprite& sprite, float threshold);

// The own render data of every live sprite renderer, each at most once. Main thread.
class NineSliceRenderDataRegistry
{
public:
    NineSliceRenderDataRegistry();

    /// Appends; warns and adds nothing when the render data is listed already.
    void Add(SpriteRenderData* renderData);
    /// Swaps with the last entry; nothing when it is not listed.
    void Remove(SpriteRenderData* renderData);
    bool Contains(const SpriteRenderData* renderData) const;
    size_t size() const { return m_Entries.size(); }
    SpriteRenderData* operator[](size_t index) const { return m_Entries[index]; }

private:
    dynamic_array<SpriteRenderData*> m_Entries;
};

/// The process's registry (made on first use, freed at shutdown).
NineSliceRenderDataRegistry& GetNineSliceRenderDataRegistry();
