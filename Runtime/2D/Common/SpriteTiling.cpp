/*
 * Turns a sprite's border, rectangle and pivot and a target size into a sliced or tiled quad mesh.
 * Generation splits the area into at most nine slices, counts their tiles, sizes the mesh on the
 * calling thread and schedules a job that writes vertices and indices into it. Counting and
 * filling both take their tiles from GetSliceTileCounts and must keep doing so, because the first
 * sizes the buffers that the second writes. A target with no slices, or one past the vertex or
 * index limits, gets a single plain quad at once and no job. Separately, a registry created on
 * first access lists render data by plain pointers.
 */
#include "Runtime/2D/Common/SpriteTiling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace SpriteTilingDetail
{
// One stretch of an axis in units: where it lies in the sprite and where it lands in the target,
// both measured from the low edge. The index is 0 for the first border, 1 for the centre and 2 for
// the second border, and it survives when other bands are dropped.
struct Band
{
    float sourceOffset;
    float sourceLength;
    float destinationOffset;
    float destinationLength;
    int index;
};

bool IsPositive(float v)
{
    return v > 0.0f; // false for NaN as well: such a band has no extent
}

// The kept bands of one axis: first border, centre, second border.
int ComputeBands(float first, float second, float sourceSize, float size, Band* bands)
{
    // A negative size is laid out by its magnitude; ComputeNineSlices moves the result to the
    // negative side afterwards.
    const float length = std::fabs(size);
    const float borders = first + second;
    // Borders wider than the target shrink together so that they just fill it. Borders of 1 and 1
    // on a target of 1 give k = 0.5, so each border lands 0.5 long and the centre's destination
    // length, 1 - 2 = -1, drops it.
    const float k = borders > length ? length / borders : 1.0f;
    const float source[3] = {first, sourceSize - borders, second};
    const float destination[3] = {k * first, length - borders, k * second};
    float sourceOffset = 0.0f;
    float destinationOffset = 0.0f;
    int count = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!IsPositive(source[i]) || !IsPositive(destination[i]))
        {
            // A dropped band still moves the offsets by whatever positive extent it has. With
            // borders of 1 and 1, a sprite of 4 and a target of 1, the dropped centre adds 2 to
            // the source offset, so the second border still samples from 3.
            sourceOffset += IsPositive(source[i]) ? source[i] : 0.0f;
            destinationOffset += IsPositive(destination[i]) ? destination[i] : 0.0f;
            continue;
        }
        bands[count++] = Band{sourceOffset, source[i], destinationOffset, destination[i], i};
        sourceOffset += source[i];
        destinationOffset += destination[i];
    }
    return count;
}

// The real number of tiles of one axis, before rounding.
float RealTileCount(const SpriteSlice& slice, int axis)
{
    // Slices from ComputeNineSlices have positive source lengths, so this does not divide by zero
    // for them. The quotient can still overflow to infinity, which callers have to handle.
    const float source = axis == 0 ? slice.sourceSize.x : slice.sourceSize.y;
    const float destination = axis == 0 ? slice.destinationSize.x : slice.destinationSize.y;
    return destination / source;
}

uint32_t ClampTiles(double tiles)
{
    // Not finite or past any count the limits allow: clamped so that products stay in 64 bits
    // and the count check fails, never converted as it is.
    if (!std::isfinite(tiles) || tiles >= double(kMaxTilesPerAxis))
        return kMaxTilesPerAxis;
    // The cast truncates, so callers round first. Even a slice much smaller than its source gets
    // one tile.
    return tiles < 1.0 ? 1u : static_cast<uint32_t>(tiles);
}

// An infinite target size passes the positive test in ComputeBands, so slices can carry infinities
// this far; counting rejects them here before any tile arithmetic.
bool IsFiniteSlice(const SpriteSlice& slice)
{
    return std::isfinite(slice.sourcePosition.x) && std::isfinite(slice.sourcePosition.y) && std::isfinite(slice.sourceSize.x) &&
        std::isfinite(slice.sourceSize.y) && std::isfinite(slice.destinationPosition.x) && std::isfinite(slice.destinationPosition.y) &&
        std::isfinite(slice.destinationSize.x) && std::isfinite(slice.destinationSize.y);
}

// Clamping instead of wrapping keeps an oversized count above the mesh limits, where a plain cast
// could turn it negative or small and let it through.
int32_t SaturateCount(uint64_t count)
{
    return count > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(count);
}

// The index count of the mesh's index bytes in its own format.
uint64_t MeshIndexCapacity(const SharedMeshData& mesh)
{
    return mesh.m_IndexBuffer.size() / mesh.GetIndexSize();
}

// "at" counts indices, not bytes, and is not checked here: the caller has already compared it with
// the capacity. In the 16-bit format a value above 65535 would lose its high bits.
void WriteIndex(SharedMeshData& mesh, uint64_t at, uint32_t value)
{
    uint8_t* bytes = mesh.m_IndexBuffer.data();
    if (mesh.m_IndexFormat == kMeshIndexFormat32)
    {
        std::memcpy(bytes + at * 4, &value, 4);
        return;
    }
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(bytes + at * 2, &v, 2);
}

// Replaces the whole submesh list with one triangle range over the full buffers. The bounds stay
// zero here, so they are not a measure of the geometry.
void SetSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh sub;
    sub.firstByte = 0;
    sub.indexCount = indexCount;
    sub.topology = kPrimitiveTriangles;
    sub.baseVertex = 0;
    sub.firstVertex = 0;
    sub.vertexCount = vertexCount;
    sub.localAABB = AABB::zero;
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(sub);
}

// Leaves the mesh with positions and one set of texture coordinates and drops the other channels.
// The index bytes are uninitialized afterwards, so whoever calls this must write every index
// before the mesh is drawn.
void ResizeMesh(SharedMeshData& mesh, uint32_t vertices, uint32_t indices)
{
    const ShaderChannelMask keep = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    mesh.m_VertexData.Resize(vertices, keep, kShaderChannelMaskAll & ~keep, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    mesh.m_IndexFormat = kMeshIndexFormat16;
    mesh.m_IndexBuffer.resize_uninitialized(size_t(indices) * 2);
    SetSingleSubMesh(mesh, indices, vertices);
}

// The texture coordinates of the sprite rectangle's corners A (bottom-left) and B (top-right).
Vector4f ComputeOuterUV(const Sprite& sprite)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    Texture* texture = rd.GetUsableTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Rectf& rect = sprite.GetRect();
    const Vector2f& pivot = sprite.GetPivot();
    const float ppu = sprite.GetPixelsToUnits();
    // Position and texture coordinate sit side by side, so both iterators below step by the size
    // of the whole struct. Positions are in units from the pivot: a rectangle 100 pixels wide at
    // 100 pixels per unit with pivot 0.5 runs from -0.5 to 0.5.
    struct Corner
    {
        Vector3f position;
        Vector2f uv;
    } corners[2] = {
        {Vector3f(-pivot.x * rect.width / ppu, -pivot.y * rect.height / ppu, 0.0f), Vector2f(0.0f, 0.0f)},
        {Vector3f((1.0f - pivot.x) * rect.width / ppu, (1.0f - pivot.y) * rect.height / ppu, 0.0f), Vector2f(1.0f, 1.0f)},
    };
    StrideIterator<Vector2f> uv{&corners[0].uv, sizeof(Corner)};
    StrideIterator<Vector2f> uvEnd{&corners[0].uv + 0, sizeof(Corner)};
    // The end is one past the second corner, reached in bytes because a Vector2f step would land
    // inside the struct.
    uvEnd.pointer = reinterpret_cast<Vector2f*>(reinterpret_cast<uint8_t*>(&corners[0].uv) + 2 * sizeof(Corner));
    StrideIterator<Vector3f> position{&corners[0].position, sizeof(Corner)};
    GenerateSpriteTexCoords(uv, uvEnd, position, float(texture->GetGLWidth()), float(texture->GetGLHeight()), pivot, rect, rd.uvTransform,
        rd.textureRect, rd.downscaleMultiplier, rd.textureRectOffset, GetSpritePackingRotation(rd.settingsRaw));
    return Vector4f(corners[0].uv.x, corners[0].uv.y, corners[1].uv.x, corners[1].uv.y);
}

// The data was built with placement new in memory from the same label, so the destructor has to be
// called by hand before the memory goes back.
void FreeJobData(SlicedMeshJobData* data)
{
    data->~SlicedMeshJobData();
    ONDREL_FREE(kMemTempJobAlloc, data);
}

struct RegistryHolder
{
    NineSliceRenderDataRegistry registry;
};

RegisteredStatic<RegistryHolder> g_NineSliceRegistry(kMemSprites);

// Registers the holder during static initialization. It has to stay below g_NineSliceRegistry,
// since objects in one source file are constructed in the order of their definitions.
struct NineSliceRegistryRegistration
{
    NineSliceRegistryRegistration()
    {
        g_NineSliceRegistry.Init("NineSliceRenderDataRegistry", "Sprite", kRegisteredStaticCreateOnFirstAccess, 0);
    }
} g_NineSliceRegistryRegistration;
} // namespace SpriteTilingDetail

// Crosses the kept columns with the kept rows, bottom row first, and returns how many slices it
// wrote. The caller provides room for nine. Zero is a normal result, for example for a size of 0
// on either axis.
int ComputeNineSlices(const Vector4f& border, const Vector2f& spriteSize, const Vector2f& size, const Vector2f& pivot, SpriteSlice* slices)
{
    using namespace SpriteTilingDetail;
    Band columns[3];
    Band rows[3];
    const int columnCount = ComputeBands(border.x, border.z, spriteSize.x, size.x, columns);
    const int rowCount = ComputeBands(border.y, border.w, spriteSize.y, size.y, rows);
    const Vector2f origin(-pivot.x * size.x, -pivot.y * size.y);
    // Shifts a negative size back over its own area. Size -4 with pivot 0.5 gives origin 2 and
    // shift -4, so the slices cover -2 to 2; with pivot 0 they cover -4 to 0. Destination sizes
    // stay positive, so the winding does not change.
    const Vector2f mirror(size.x < 0.0f ? size.x : 0.0f, size.y < 0.0f ? size.y : 0.0f);
    int count = 0;
    for (int r = 0; r < rowCount; ++r)
    {
        for (int c = 0; c < columnCount; ++c)
        {
            SpriteSlice& slice = slices[count++];
            // Cells are numbered by row from the bottom left: 0 is that corner, 4 the centre and 8
            // the top right. Dropped bands leave gaps, so the cell is not the slice's place in the
            // array.
            slice.cell = columns[c].index + 3 * rows[r].index;
            slice.sourcePosition = Vector2f(columns[c].sourceOffset, rows[r].sourceOffset);
            slice.sourceSize = Vector2f(columns[c].sourceLength, rows[r].sourceLength);
            slice.destinationSize = Vector2f(columns[c].destinationLength, rows[r].destinationLength);
            slice.destinationPosition =
                Vector2f(origin.x + columns[c].destinationOffset + mirror.x, origin.y + rows[r].destinationOffset + mirror.y);
        }
    }
    return count;
}

// Decides the whole tiles per axis for one slice. Borders and corners go through the same rule as
// the centre, so in tiled mode a border repeats along its length.
void GetSliceTileCounts(const SpriteSlice& slice, int drawMode, bool adaptive, float threshold, uint32_t tiles[2])
{
    using namespace SpriteTilingDetail;
    for (int axis = 0; axis < 2; ++axis)
    {
        if (drawMode != kSpriteDrawModeTiled)
        {
            tiles[axis] = 1;
            continue;
        }
        const double n = RealTileCount(slice, axis);
        if (!std::isfinite(n))
        {
            tiles[axis] = kMaxTilesPerAxis;
            continue;
        }
        if (!adaptive)
        {
            // Continuous tiling rounds up so that the remainder gets its own cropped tile: a
            // source of 2 over a destination of 5 is 2.5, hence 3 tiles.
            tiles[axis] = ClampTiles(std::ceil(n));
            continue;
        }
        // The fractional part is compared with the source length times the threshold.
        const float source = axis == 0 ? slice.sourceSize.x : slice.sourceSize.y;
        const double whole = std::floor(n);
        const double count = (n - whole) > double(source) * double(threshold) ? whole + 1.0 : whole;
        tiles[axis] = ClampTiles(std::max(1.0, count));
    }
}

SlicedGeometryCount CountSlicedOrTiledGeometry(const SlicedMeshJobData& data)
{
    using namespace SpriteTilingDetail;
    uint64_t tileTotal = 0;
    const int sliceCount = std::clamp(data.sliceCount, 0, kMaxSpriteSlices);
    for (int s = 0; s < sliceCount; ++s)
    {
        const SpriteSlice& slice = data.slices[s];
        // One non-finite slice condemns the whole mesh: both counts become the largest value,
        // which sends generation to its plain quad.
        if (!IsFiniteSlice(slice))
            return SlicedGeometryCount{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
        uint32_t tiles[2];
        GetSliceTileCounts(slice, data.drawMode, data.adaptive != 0, data.threshold[0], tiles);
        tileTotal += uint64_t(tiles[0]) * tiles[1];
    }
    // Each tile owns four vertices and six indices and shares none with its neighbours. A sliced
    // sprite with all nine slices therefore needs 36 vertices and 54 indices.
    return SlicedGeometryCount{SaturateCount(tileTotal * 4), SaturateCount(tileTotal * 6)};
}

// Writes quads into buffers that are already sized and never grows them. "m" and "j" are the next
// free vertex and index and advance by 4 and 6 per tile. It checks the capacities again itself, so
// a mesh that is too small ends in an error message and not in a write past the end.
void FillSlicedOrTiledMesh(const SlicedMeshJobData& data)
{
    using namespace SpriteTilingDetail;
    if (data.mesh == nullptr)
        return;
    SharedMeshData& mesh = *data.mesh;
    VertexData& vertices = mesh.m_VertexData;
    if (!vertices.HasChannel(kShaderChannelVertex) || !vertices.HasChannel(kShaderChannelTexCoord0) || vertices.GetDataPtr() == nullptr)
        return;
    StrideIterator<Vector3f> position = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uv = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    const uint64_t vertexCapacity = vertices.GetVertexCount();
    const uint64_t indexCapacity = MeshIndexCapacity(mesh);
    const bool adaptive = data.adaptive != 0;
    const float uA = data.outerUV.x, vA = data.outerUV.y, uB = data.outerUV.z, vB = data.outerUV.w;
    uint64_t m = 0;
    uint64_t j = 0;
    // 16-bit indices (what generation makes) are written directly; others through the format.
    uint16_t* indices16 = mesh.m_IndexFormat == kMeshIndexFormat16 ? reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data()) : nullptr;
    // Texture distance per unit of sprite. With outer coordinates 0 to 1 and a sprite 2 units wide
    // this is 0.5, so a slice from 0.5 to 1.5 samples 0.25 to 0.75.
    const float su = (uB - uA) / data.spriteSize.x;
    const float sv = (vB - vA) / data.spriteSize.y;
    const int sliceCount = std::clamp(data.sliceCount, 0, kMaxSpriteSlices);
    if (data.drawMode != kSpriteDrawModeTiled)
    {
        // One stretched tile per slice: the slices that fit are written, then the first that does
        // not is reported, as the tile loop below would.
        const uint64_t fitting = std::min<uint64_t>({uint64_t(sliceCount), vertexCapacity / 4, indexCapacity / 6});
        uint8_t* positionBytes = reinterpret_cast<uint8_t*>(position.pointer);
        uint8_t* uvBytes = reinterpret_cast<uint8_t*>(uv.pointer);
        const size_t positionStride = position.stride, uvStride = uv.stride;
        // Writes through raw bytes because the channels may be interleaved, so consecutive
        // vertices lie one stride apart.
        const auto put = [&](uint64_t vertex, float x, float y, float u, float v) {
            float* p = reinterpret_cast<float*>(positionBytes + vertex * positionStride);
            p[0] = x, p[1] = y, p[2] = 0.0f;
            float* t = reinterpret_cast<float*>(uvBytes + vertex * uvStride);
            t[0] = u, t[1] = v;
        };
        for (uint64_t s = 0; s < fitting; ++s, m += 4, j += 6)
        {
            const SpriteSlice& slice = data.slices[s];
            const float uMin = uA + slice.sourcePosition.x * su;
            const float vMin = vA + slice.sourcePosition.y * sv;
            const float uMax = uA + (slice.sourcePosition.x + slice.sourceSize.x) * su;
            const float vMax = vA + (slice.sourcePosition.y + slice.sourceSize.y) * sv;
            const float x0 = slice.destinationPosition.x, y0 = slice.destinationPosition.y;
            const float x1 = x0 + slice.destinationSize.x, y1 = y0 + slice.destinationSize.y;
            put(m, x0, y0, uMin, vMin);
            put(m + 1, x1, y0, uMax, vMin);
            put(m + 2, x1, y1, uMax, vMax);
            put(m + 3, x0, y1, uMin, vMax);
            const uint32_t base = static_cast<uint32_t>(m);
            // The corners run bottom left, bottom right, top right, top left; this index order
            // makes both triangles clockwise when seen with x to the right and y up.
            const uint32_t quad[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
            if (indices16 != nullptr)
                for (int k = 0; k < 6; ++k)
                    indices16[j + k] = uint16_t(quad[k]);
            else
                for (int k = 0; k < 6; ++k)
                    WriteIndex(mesh, j + k, quad[k]);
        }
        if (fitting < uint64_t(sliceCount))
            ErrorString(Format("Only allocated %d,%d but needs %d, %d for Sprite tiling generation", SaturateCount(vertexCapacity),
                SaturateCount(indexCapacity), SaturateCount(m + 4), SaturateCount(j + 6)));
        return;
    }
    for (int s = 0; s < sliceCount; ++s)
    {
        const SpriteSlice& slice = data.slices[s];
        uint32_t tiles[2] = {1, 1};
        GetSliceTileCounts(slice, data.drawMode, adaptive, data.threshold[0], tiles);
        // Continuous tiling keeps whole source-sized tiles and crops the last one: the real
        // count gives its fraction. The whole count bounds the loops, as it sized the mesh.
        float count[2];
        // Adaptive tiles are stretched or squeezed to fill the slice exactly: 3 tiles over a
        // length of 5 are each 5/3 long and none is cropped.
        Vector2f tileSize;
        if (adaptive)
        {
            count[0] = float(tiles[0]);
            count[1] = float(tiles[1]);
            tileSize = Vector2f(slice.destinationSize.x / count[0], slice.destinationSize.y / count[1]);
        }
        else
        {
            count[0] = RealTileCount(slice, 0);
            count[1] = RealTileCount(slice, 1);
            tileSize = slice.sourceSize;
        }
        // The room for the whole slice is checked before its first write, so a slice is written
        // completely or not at all. Slices written earlier stay in the mesh.
        const uint64_t tileCount = uint64_t(tiles[0]) * tiles[1];
        if (m + tileCount * 4 > vertexCapacity || j + tileCount * 6 > indexCapacity)
        {
            ErrorString(Format("Only allocated %d,%d but needs %d, %d for Sprite tiling generation", SaturateCount(vertexCapacity),
                SaturateCount(indexCapacity), SaturateCount(m + tileCount * 4), SaturateCount(j + tileCount * 6)));
            return;
        }
        const float uMin = uA + slice.sourcePosition.x * su;
        const float vMin = vA + slice.sourcePosition.y * sv;
        const float uMax = uA + (slice.sourcePosition.x + slice.sourceSize.x) * su;
        const float vMax = vA + (slice.sourcePosition.y + slice.sourceSize.y) * sv;
        for (uint32_t r = 0; r < tiles[1]; ++r)
        {
            // The part of this row that is shown. With a real count of 2.5, rows 0 and 1 give 1
            // and row 2 gives 0.5. A count of exactly 1 also falls into the subtraction and still
            // gives 1.
            const float fy = (count[1] - float(r) > 1.0f || adaptive) ? 1.0f : count[1] - float(r);
            const float top = float(r) + fy;
            // The texture is cut by the same fraction as the quad, so a cropped tile keeps its
            // scale: at 0.5 the top coordinate lies halfway between vMin and vMax.
            const float vTop = vMax * fy + vMin * (1.0f - fy);
            for (uint32_t c = 0; c < tiles[0]; ++c)
            {
                const float fx = (count[0] - float(c) > 1.0f || adaptive) ? 1.0f : count[0] - float(c);
                const float right = float(c) + fx;
                const float uRight = uMax * fx + uMin * (1.0f - fx);
                const float x0 = slice.destinationPosition.x + float(c) * tileSize.x;
                // "right" is in tiles from the slice's left edge. For the third tile of a source
                // of 2 over 5 it is 2 + 0.5, so the quad ends at 2.5 * 2 = 5, exactly on the
                // slice's edge.
                const float x1 = slice.destinationPosition.x + right * tileSize.x;
                const float y0 = slice.destinationPosition.y + float(r) * tileSize.y;
                const float y1 = slice.destinationPosition.y + top * tileSize.y;
                position[m] = Vector3f(x0, y0, 0.0f);
                position[m + 1] = Vector3f(x1, y0, 0.0f);
                position[m + 2] = Vector3f(x1, y1, 0.0f);
                position[m + 3] = Vector3f(x0, y1, 0.0f);
                uv[m] = Vector2f(uMin, vMin);
                uv[m + 1] = Vector2f(uRight, vMin);
                uv[m + 2] = Vector2f(uRight, vTop);
                uv[m + 3] = Vector2f(uMin, vTop);
                const uint32_t base = static_cast<uint32_t>(m);
                if (indices16 != nullptr)
                {
                    uint16_t* out = indices16 + j;
                    out[0] = uint16_t(base);
                    out[1] = uint16_t(base + 2);
                    out[2] = uint16_t(base + 1);
                    out[3] = uint16_t(base);
                    out[4] = uint16_t(base + 3);
                    out[5] = uint16_t(base + 2);
                }
                else
                {
                    const uint32_t quad[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
                    for (int k = 0; k < 6; ++k)
                        WriteIndex(mesh, j + k, quad[k]);
                }
                m += 4;
                j += 6;
            }
        }
    }
}

// Job entry that owns its data and one reference to the mesh. The reference is dropped only after
// the fill, so the mesh outlives a renderer that goes away meanwhile, and the data is freed last
// because it holds the mesh pointer.
void FillSlicedOrTiledMeshJob(void* userData)
{
    SlicedMeshJobData* data = static_cast<SlicedMeshJobData*>(userData);
    FillSlicedOrTiledMesh(*data);
    if (data->mesh != nullptr)
        data->mesh->Release();
    SpriteTilingDetail::FreeJobData(data);
}

// Returns true when a job was scheduled on the fence, and false for a null mesh or when the plain
// quad was written directly. Any non-null mesh must come with a reference that this call uses up:
// the job releases it in one case, the quad path in the other. After true, the mesh must not be
// read until the fence has completed.
bool GenerateSlicedOrTiledSpriteMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& size, int drawMode, bool adaptive,
    const Sprite& sprite, float threshold)
{
    using namespace SpriteTilingDetail;
    if (mesh == nullptr)
        return false;
    const float ppu = sprite.GetPixelsToUnits();
    const Vector4f& borderPixels = sprite.GetBorder();
    const Rectf& rect = sprite.GetRect();
    // Everything below works in units: a border of 20 pixels at 100 pixels per unit becomes 0.2.
    const Vector4f border(borderPixels.x / ppu, borderPixels.y / ppu, borderPixels.z / ppu, borderPixels.w / ppu);
    const Vector2f spriteSize(rect.width / ppu, rect.height / ppu);
    const Vector2f& pivot = sprite.GetPivot();
    const Vector2f origin(-pivot.x * size.x, -pivot.y * size.y);

    // Allocated before it is known whether a job will run, because counting reads the slices from
    // it. Each way out from here must hand the data to the job or free it.
    void* memory = ONDREL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SlicedMeshJobData), 16);
    SlicedMeshJobData* data = new (memory) SlicedMeshJobData();
    data->sliceCount = ComputeNineSlices(border, spriteSize, size, pivot, data->slices);
    data->drawMode = drawMode;
    data->adaptive = adaptive ? 1 : 0;
    for (float& t : data->threshold)
        t = threshold;
    const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(*data);
    // Worked out here and copied in, so the job reads only its own data and the mesh and does not
    // touch the sprite or its texture.
    const Vector4f outer = ComputeOuterUV(sprite);

    if (counts.vertices >= 1 && counts.vertices <= kMaxSlicedSpriteVertices && counts.indices >= 1 &&
        counts.indices <= kMaxSlicedSpriteIndices)
    {
        data->outerUV = outer;
        data->spriteSize = spriteSize;
        data->mesh = mesh;
        // The buffers get their final size before the job is scheduled, since the job takes its
        // pointers and capacities from them.
        ResizeMesh(*mesh, uint32_t(counts.vertices), uint32_t(counts.indices));
        ScheduleJob(fence, &FillSlicedOrTiledMeshJob, data);
        return true;
    }

    // Zero counts mean that there was nothing to slice, which is no error, so only oversized or
    // non-finite targets are reported. Both cases go on to the quad.
    if (counts.vertices != 0 && counts.indices != 0)
        ErrorString(Format("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices",
            counts.vertices, counts.indices));
    ResizeMesh(*mesh, 4, 6);
    StrideIterator<Vector3f> position = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uv = mesh->m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    // This quad lists its corners as bottom left, top left, top right, bottom right for a positive
    // size, unlike the tiles. The different index list below gives the same clockwise winding.
    position[0] = Vector3f(origin.x, origin.y, 0.0f);
    position[1] = Vector3f(origin.x, origin.y + size.y, 0.0f);
    position[2] = Vector3f(origin.x + size.x, origin.y + size.y, 0.0f);
    position[3] = Vector3f(origin.x + size.x, origin.y, 0.0f);
    uv[0] = Vector2f(outer.x, outer.y);
    uv[1] = Vector2f(outer.x, outer.w);
    uv[2] = Vector2f(outer.z, outer.w);
    uv[3] = Vector2f(outer.z, outer.y);
    const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    mesh->Release();
    FreeJobData(data);
    return false;
}

NineSliceRenderDataRegistry::NineSliceRenderDataRegistry() : m_Entries(kMemSprites)
{
}

// Stores the pointer without taking ownership, so an entry has to be removed before its render
// data is freed. Null is ignored.
void NineSliceRenderDataRegistry::Add(SpriteRenderData* renderData)
{
    if (renderData == nullptr)
        return;
    // Removal takes out one entry: a second would be left pointing at freed render data.
    if (Contains(renderData))
    {
        WarningString("Attempt to insert 9Slice RenderData twice");
        return;
    }
    // Doubling the capacity (1, 2, 4, 8) keeps repeated additions from reallocating each time.
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(std::max<size_t>(1, m_Entries.capacity() * 2));
    m_Entries.push_back(renderData);
}

// Fills the gap with the last entry, so the order is not kept, and a loop that removes while it
// walks by index would skip the moved entry. A pointer that is not listed changes nothing.
void NineSliceRenderDataRegistry::Remove(SpriteRenderData* renderData)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i] != renderData)
            continue;
        m_Entries[i] = m_Entries.back();
        m_Entries.pop_back();
        return;
    }
}

// A linear search that compares addresses only and does not read the render data. Add runs it each
// time, so adding costs time in proportion to the entries.
bool NineSliceRenderDataRegistry::Contains(const SpriteRenderData* renderData) const
{
    return std::find(m_Entries.begin(), m_Entries.end(), renderData) != m_Entries.end();
}

NineSliceRenderDataRegistry& GetNineSliceRenderDataRegistry()
{
    return SpriteTilingDetail::g_NineSliceRegistry.GetOrCreate().registry;
}
