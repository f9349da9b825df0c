// Mesh particles: every particle is drawn as a copy of one of the renderer's meshes, placed by the
// particle's position, alignment, rotation, size and the renderer pivot. The generators stream
// each vertex of the chosen mesh through the particle's transform into the job's vertex range and
// append the mesh's triangles, offset by the vertices written so far, into its index range. Mesh
// channels a mesh lacks (or keeps in a format other than the one read here) take defaults; no
// write ever leaves the job's reserve. Runs inside a geometry job.
#include "Runtime/ParticleSystem/MeshParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#define ONDREL_MESH_PARTICLES_SSE2 1
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/ParticleSystem/BoundedRangeWriter.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

namespace MeshParticleGeometryDetail
{
constexpr size_t kMaxVertexBytes = 512;
constexpr size_t kStackRecordBytes = 1999;
// The largest eight-copy index list kept per mesh (bigger meshes write their copies one by one).
constexpr size_t kMaxOctetIndexBytes = 8192;

struct V3
{
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 NormalizeOr(V3 v, V3 fallback)
{
    const float l = std::sqrt(Dot(v, v));
    return l > 1e-5f ? v * (1.0f / l) : fallback;
}

// A 3 × 4 affine transform by columns.
struct Affine
{
    V3 c[4];
    V3 Rotate(V3 v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
    V3 Apply(V3 v) const { return Rotate(v) + c[3]; }
};
inline Affine FromMatrix(const Matrix4x4f& m)
{
    Affine a;
    for (int k = 0; k < 4; ++k)
        a.c[k] = V3{m[k * 4], m[k * 4 + 1], m[k * 4 + 2]};
    return a;
}
inline Affine Multiply(const Affine& a, const Affine& b)
{
    Affine r;
    for (int k = 0; k < 3; ++k)
        r.c[k] = a.Rotate(b.c[k]);
    r.c[3] = a.Apply(b.c[3]);
    return r;
}

inline uint32_t Modulate(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t x = (a >> (8 * k)) & 0xFFu, y = (b >> (8 * k)) & 0xFFu;
        out |= ((x * (y + 1)) >> 8) << (8 * k);
    }
    return out;
}

// One mesh channel as read here: float components (or packed colour bytes), null when absent.
struct Channel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    int dimension = 0;
};
Channel ReadChannel(const VertexData& vertices, ShaderChannel channel, int format, int minimum)
{
    Channel out;
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!info.IsValid() || info.format != format || info.dimension < minimum)
        return out;
    const StrideIterator<uint8_t> it = vertices.MakeStrideIterator<uint8_t>(channel);
    if (it.IsNull())
        return out;
    out.data = it.pointer;
    out.stride = it.stride;
    out.dimension = info.dimension;
    return out;
}
inline const float* At(const Channel& c, uint32_t v)
{
    return reinterpret_cast<const float*>(c.data + size_t(v) * c.stride);
}

struct MeshChannels
{
    Channel position, normal, tangent, color, uv[4];
    uint32_t vertexCount = 0;
};
void ReadMeshChannels(const SharedMeshData& mesh, MeshChannels& out)
{
    const VertexData& v = mesh.m_VertexData;
    out.vertexCount = mesh.GetVertexCount();
    out.position = ReadChannel(v, kShaderChannelVertex, kVertexFormatFloat, 3);
    out.normal = ReadChannel(v, kShaderChannelNormal, kVertexFormatFloat, 3);
    out.tangent = ReadChannel(v, kShaderChannelTangent, kVertexFormatFloat, 4);
    out.color = ReadChannel(v, kShaderChannelColor, kVertexFormatColor, 4);
    for (int k = 0; k < 4; ++k)
        out.uv[k] = ReadChannel(v, static_cast<ShaderChannel>(kShaderChannelTexCoord0 + k), kVertexFormatFloat, 2);
}

// Which of the fixed streams the resolved list holds.
struct ListedStreams
{
    bool normal = false, color = false, tangent = false;
};
ListedStreams ScanList(const uint8_t* list)
{
    ListedStreams out;
    for (int k = 0; k < kParticleStreamListSize && list[k] != kParticleStreamEnd; ++k)
    {
        out.normal |= list[k] == kParticleStreamNormal;
        out.color |= list[k] == kParticleStreamColor;
        out.tangent |= list[k] == kParticleStreamTangent;
    }
    return out;
}

// The bytes of a vertex written without custom streams, tangents or animated UVs: position,
// then the normal and colour when listed, then each UV stream (the second with its blend pair).
size_t PlainLayoutSize(const ListedStreams& listed, int uvStreams)
{
    size_t size = 12 + (listed.normal ? 12 : 0) + (listed.color ? 4 : 0);
    for (int s = 0; s < uvStreams && s < 4; ++s)
        size += s == 1 ? 16 : 8;
    return size;
}

// Whether every vertex colour of the mesh is white (or it has none): the particle's colour is
// then written as it is, which is what modulating by white gives.
bool MeshColoursAreWhite(const MeshChannels& mesh)
{
    if (mesh.color.data == nullptr)
        return true;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    {
        uint32_t c;
        std::memcpy(&c, mesh.color.data + size_t(v) * mesh.color.stride, 4);
        if (c != 0xFFFFFFFFu)
            return false;
    }
    return true;
}

// A mesh's positions and normals by lanes (x of every vertex, then y, ...), padded to a whole
// number of eight-vertex blocks with copies of the last vertex.
struct MeshLanes
{
    dynamic_array<float, 16> storage{kMemTempAlloc};
    const float* position[3] = {};
    const float* normal[3] = {};
    uint32_t vertexCount = 0;
    bool hasNormals = false;

    bool Usable() const { return vertexCount > 0; }
    void Fill(const MeshChannels& mesh, bool normals)
    {
        const uint32_t count = mesh.vertexCount;
        if (count == 0 || mesh.position.data == nullptr)
            return;
        const size_t padded = (size_t(count) + 7) & ~size_t(7);
        storage.resize_uninitialized(6 * padded);
        float* at = storage.data();
        hasNormals = normals && mesh.normal.data != nullptr;
        for (int axis = 0; axis < 3; ++axis)
        {
            float* p = at + axis * padded;
            float* q = at + (3 + axis) * padded;
            for (size_t v = 0; v < padded; ++v)
            {
                const uint32_t from = v < count ? uint32_t(v) : count - 1;
                p[v] = At(mesh.position, from)[axis];
                q[v] = hasNormals ? At(mesh.normal, from)[axis] : 0.0f;
            }
            position[axis] = p;
            normal[axis] = q;
        }
        vertexCount = count;
    }
};

// sin and cos of one angle; the C library's joint form where it has one (its values are the
// separate functions' own).
inline void SineAndCosine(float x, float& s, float& c)
{
#if defined(__GLIBC__)
    sincosf(x, &s, &c);
#else
    s = std::sin(x);
    c = std::cos(x);
#endif
}

// The 3 × 3 rotation of a unit quaternion by columns (r[3k … 3k + 2] is column k), with the
// operations of QuaternionToMatrix in its order.
inline void RotationColumns(const Quaternionf& q, float r[9])
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    r[0] = 1.0f - (yy + zz);
    r[1] = xy + wz;
    r[2] = xz - wy;
    r[3] = xy - wz;
    r[4] = 1.0f - (xx + zz);
    r[5] = yz + wx;
    r[6] = xz + wy;
    r[7] = yz - wx;
    r[8] = 1.0f - (xx + yy);
}

// A block of particles' placements by component: the size-scaled matrix (columns 0 to 2, then
// the world position), the orientation (the same columns unscaled), the pivot offset, the colour,
// the particle and its mesh, and the inputs the lane pass computes them from.
struct Placements
{
    static constexpr size_t kBlock = 64;
    alignas(16) float m[12][kBlock];
    alignas(16) float o[9][kBlock];
    alignas(16) float pivot[3][kBlock];
    // The inputs of the lane pass.
    alignas(16) float position[3][kBlock];
    alignas(16) float size[3][kBlock];
    alignas(16) float quaternion[4][kBlock];
    alignas(16) float alignment[9][kBlock]; // columns, where the alignment varies by particle
    uint32_t colour[kBlock];
    uint32_t index[kBlock];
    int mesh[kBlock];

    void ClearInputs(size_t b)
    {
        for (int k = 0; k < 3; ++k)
            position[k][b] = size[k][b] = 0.0f;
        for (int k = 0; k < 4; ++k)
            quaternion[k][b] = 0.0f;
        for (int k = 0; k < 9; ++k)
            alignment[k][b] = 0.0f;
    }
    Affine Matrix(size_t b) const
    {
        Affine a;
        for (int k = 0; k < 4; ++k)
            a.c[k] = V3{m[3 * k][b], m[3 * k + 1][b], m[3 * k + 2][b]};
        return a;
    }
    Affine Orientation(size_t b) const
    {
        Affine a;
        for (int k = 0; k < 3; ++k)
            a.c[k] = V3{o[3 * k][b], o[3 * k + 1][b], o[3 * k + 2][b]};
        a.c[3] = V3{0, 0, 0};
        return a;
    }
};

// One float, or four in a register: the lane pass is written once for both.
struct Lane1
{
    float v;
    static Lane1 Load(const float* p) { return {*p}; }
    static Lane1 Set(float x) { return {x}; }
    void Store(float* p) const { *p = v; }
};
inline Lane1 operator+(Lane1 a, Lane1 b) { return {a.v + b.v}; }
inline Lane1 operator-(Lane1 a, Lane1 b) { return {a.v - b.v}; }
inline Lane1 operator*(Lane1 a, Lane1 b) { return {a.v * b.v}; }
#if defined(ONDREL_MESH_PARTICLES_SSE2)
struct Lane4
{
    __m128 v;
    static Lane4 Load(const float* p) { return {_mm_load_ps(p)}; }
    static Lane4 Set(float x) { return {_mm_set1_ps(x)}; }
    void Store(float* p) const { _mm_store_ps(p, v); }
};
inline Lane4 operator+(Lane4 a, Lane4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lane4 operator-(Lane4 a, Lane4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Lane4 operator*(Lane4 a, Lane4 b) { return {_mm_mul_ps(a.v, b.v)}; }
#endif
#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
// Eight floats as a plain vector type: inlined into a function compiled for AVX it is one
// register, and its element-wise operations are those of the narrower lanes.
struct Lane8
{
    typedef float Vector [[gnu::vector_size(32), gnu::aligned(16)]];
    Vector v;
    [[gnu::always_inline]] static Lane8 Load(const float* p)
    {
        Lane8 out;
        std::memcpy(&out.v, p, sizeof(Vector));
        return out;
    }
    [[gnu::always_inline]] static Lane8 Set(float x) { return {Vector{x, x, x, x, x, x, x, x}}; }
    [[gnu::always_inline]] void Store(float* p) const { std::memcpy(p, &v, sizeof(Vector)); }
};
[[gnu::always_inline]] inline Lane8 operator+(Lane8 a, Lane8 b) { return {a.v + b.v}; }
[[gnu::always_inline]] inline Lane8 operator-(Lane8 a, Lane8 b) { return {a.v - b.v}; }
[[gnu::always_inline]] inline Lane8 operator*(Lane8 a, Lane8 b) { return {a.v * b.v}; }
#endif

// The placements of the particles in lanes b …: the world position, the rotation's columns
// turned by the alignment, then scaled by size and emitter scale, and the pivot offset. Every
// value takes the operations, in the order, of the per-particle form (Affine::Apply and Rotate,
// QuaternionToMatrix, Multiply), so the bytes are the same in any lane width.
template<class L>
[[gnu::always_inline]] inline void PlaceLanes(Placements& P, size_t b, const Affine& base, bool perParticleAlignment, const Affine& p2w,
    V3 emitterScale, const float pivot[3])
{
    const L px = L::Load(&P.position[0][b]), py = L::Load(&P.position[1][b]), pz = L::Load(&P.position[2][b]);
    const float* w = &p2w.c[0].x;
    for (int j = 0; j < 3; ++j)
    {
        const L world = ((L::Set(w[j]) * px + L::Set(w[3 + j]) * py) + L::Set(w[6 + j]) * pz) + L::Set(w[9 + j]);
        world.Store(&P.m[9 + j][b]);
    }
    const L qx = L::Load(&P.quaternion[0][b]), qy = L::Load(&P.quaternion[1][b]), qz = L::Load(&P.quaternion[2][b]);
    const L qw = L::Load(&P.quaternion[3][b]);
    const L two = L::Set(2.0f), one = L::Set(1.0f);
    const L x2 = qx * two, y2 = qy * two, z2 = qz * two;
    const L xx = qx * x2, yy = qy * y2, zz = qz * z2;
    const L xy = qx * y2, xz = qx * z2, yz = qy * z2;
    const L wx = qw * x2, wy = qw * y2, wz = qw * z2;
    const L r[9] = {one - (yy + zz), xy + wz, xz - wy, xy - wz, one - (xx + zz), yz + wx, xz + wy, yz - wx, one - (xx + yy)};
    L a[9];
    for (int k = 0; k < 9; ++k)
        a[k] = perParticleAlignment ? L::Load(&P.alignment[k][b]) : L::Set((&base.c[0].x)[k]);
    const L sizes[3] = {L::Load(&P.size[0][b]), L::Load(&P.size[1][b]), L::Load(&P.size[2][b])};
    const float scales[3] = {emitterScale.x, emitterScale.y, emitterScale.z};
    for (int k = 0; k < 3; ++k)
    {
        const L scale = sizes[k] * L::Set(scales[k]);
        for (int j = 0; j < 3; ++j)
        {
            const L column = (a[j] * r[3 * k] + a[3 + j] * r[3 * k + 1]) + a[6 + j] * r[3 * k + 2];
            column.Store(&P.o[3 * k + j][b]);
            (column * scale).Store(&P.m[3 * k + j][b]);
        }
    }
    (L::Set(pivot[0]) * sizes[0]).Store(&P.pivot[0][b]);
    (L::Set(-pivot[2]) * sizes[1]).Store(&P.pivot[1][b]);
    (L::Set(pivot[1]) * sizes[2]).Store(&P.pivot[2][b]);
}

#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
// The placements of lanes 0 … laneEnd - 1 (a multiple of eight) eight at a time.
[[gnu::target("avx")]] void PlaceBlockAvx(Placements& P, size_t laneEnd, const Affine& base, bool perParticleAlignment, const Affine& p2w,
    V3 emitterScale, const float pivot[3])
{
    for (size_t b = 0; b < laneEnd; b += 8)
        PlaceLanes<Lane8>(P, b, base, perParticleAlignment, p2w, emitterScale, pivot);
}
#endif

// A mesh's index list in the output width, offset by nothing, padded with zeros to whole lanes of
// sixteen: a particle's copy adds its base vertex to every lane. Narrowing and the additions wrap
// as the element-wise copy does (the low bits of a sum are the sum of the low bits), and the slots
// of a trailing incomplete triangle hold 0, so they get the base vertex as there.
struct PreparedIndices
{
    dynamic_array<uint8_t, 16> storage{kMemTempAlloc};
    uint32_t count = 0;

    void Fill(const ParticleMeshEntry& entry, bool output32)
    {
        count = entry.indexCount > 0 ? static_cast<uint32_t>(entry.indexCount) : 0u;
        const size_t size = output32 ? 4 : 2;
        const size_t padded = (size_t(count) + 15) & ~size_t(15);
        storage.resize_initialized(padded * size, 0);
        if (entry.indices == nullptr || count == 0)
            return;
        const uint32_t whole = count - count % 3;
        if (output32)
        {
            uint32_t* out = reinterpret_cast<uint32_t*>(storage.data());
            if (entry.indexFormat == 1)
                std::memcpy(out, entry.indices, size_t(whole) * 4);
            else
                for (uint32_t k = 0; k < whole; ++k)
                    out[k] = static_cast<const uint16_t*>(entry.indices)[k];
        }
        else
        {
            uint16_t* out = reinterpret_cast<uint16_t*>(storage.data());
            if (entry.indexFormat == 1)
                for (uint32_t k = 0; k < whole; ++k)
                    out[k] = static_cast<uint16_t>(static_cast<const uint32_t*>(entry.indices)[k]);
            else
                std::memcpy(out, entry.indices, size_t(whole) * 2);
        }
    }

    // Eight copies of one back to back, copy q offset by q × vertices: eight particles of the mesh
    // then take one offset copy (the sums wrap as the single copies' do).
    void FillOctet(const PreparedIndices& one, uint32_t vertices, bool output32)
    {
        count = one.count * 8;
        const size_t size = output32 ? 4 : 2;
        storage.resize_initialized(((size_t(count) + 15) & ~size_t(15)) * size, 0);
        for (uint32_t q = 0; q < 8; ++q)
            for (uint32_t k = 0; k < one.count; ++k)
                if (output32)
                    reinterpret_cast<uint32_t*>(storage.data())[q * one.count + k] = reinterpret_cast<const uint32_t*>(one.storage.data())[k] + q * vertices;
                else
                    reinterpret_cast<uint16_t*>(storage.data())[q * one.count + k] =
                        static_cast<uint16_t>(reinterpret_cast<const uint16_t*>(one.storage.data())[k] + q * vertices);
    }

    // One copy offset by base through the writer, in runs of whole lanes.
    template<class To>
    void Write(BoundedRangeWriter& out, uint32_t base) const
    {
        constexpr uint32_t kRun = static_cast<uint32_t>(BoundedRangeWriter::kMaxReserve / sizeof(To)) & ~7u;
        const To* source = reinterpret_cast<const To*>(storage.data());
        for (uint32_t first = 0; first < count; first += kRun)
        {
            const uint32_t n = std::min(kRun, count - first);
            const uint32_t lanes = (n + 7) & ~7u;
            uint8_t* at = out.Reserve(size_t(lanes) * sizeof(To));
#if defined(ONDREL_MESH_PARTICLES_SSE2)
            const __m128i b = sizeof(To) == 2 ? _mm_set1_epi16(static_cast<short>(base)) : _mm_set1_epi32(static_cast<int>(base));
            const uint8_t* from = reinterpret_cast<const uint8_t*>(source + first);
            for (size_t k = 0; k < size_t(lanes) * sizeof(To); k += 16)
            {
                const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(from + k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k), sizeof(To) == 2 ? _mm_add_epi16(v, b) : _mm_add_epi32(v, b));
            }
#else
            for (uint32_t k = 0; k < n; ++k)
            {
                const To value = static_cast<To>(source[first + k] + base);
                std::memcpy(at + size_t(k) * sizeof(To), &value, sizeof(To));
            }
#endif
            out.Commit(size_t(n) * sizeof(To));
        }
    }
};

#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
// Four-by-four transposes inside each 128-bit half: vertex q of the block in the low halves,
// vertex 4 + q in the high ones.
[[gnu::target("avx")]] inline void TransposeHalves(__m256& a, __m256& b, __m256& c, __m256& d)
{
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
    const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_shuffle_ps(t0, t2, 0x44);
    b = _mm256_shuffle_ps(t0, t2, 0xEE);
    c = _mm256_shuffle_ps(t1, t3, 0x44);
    d = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The lane writer eight vertices at a time (see WriteLaneVertices): the same operations in the
// same order on wider registers, so the bytes agree.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 Broadcast(const float& x)
{
    return _mm256_broadcast_ss(&x);
}

// Row j of placed columns (c[j], c[3 + j], c[6 + j]) applied to (x, y, z): (c0 x + c1 y) + c2 z,
// the order of Affine::Rotate.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 RotateRow(const float (*columns)[Placements::kBlock], int j, size_t b, __m256 x, __m256 y,
    __m256 z)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(Broadcast(columns[j][b]), x), _mm256_mul_ps(Broadcast(columns[3 + j][b]), y)),
        _mm256_mul_ps(Broadcast(columns[6 + j][b]), z));
}

// kStride, where not 0, is the stride known when compiling (the common 28-byte layout): the rows'
// addresses are then constant offsets.
template<size_t kStride>
[[gnu::target("avx"), gnu::always_inline]] inline void WriteLaneVerticesWide(BoundedRangeWriter& out, size_t anyStride, const MeshLanes& mesh,
    const Placements& P, size_t b, const ListedStreams& listed)
{
    const size_t stride = kStride != 0 ? kStride : anyStride;
    // The placement's values are broadcast where they are used, block by block: kept in
    // registers across the blocks they would be spilled, a store each, beside the vertex stores.
    // The 28-byte plain layout is position, normal and colour.
    const bool normals = kStride == 28 || listed.normal, rotateNormals = mesh.hasNormals;
    // Local copies: the vertex stores could otherwise be taken to change them.
    const float* const positionX = mesh.position[0];
    const float* const positionY = mesh.position[1];
    const float* const positionZ = mesh.position[2];
    const float* const normalX = mesh.normal[0];
    const float* const normalY = mesh.normal[1];
    const float* const normalZ = mesh.normal[2];
    const uint32_t vertexCount = mesh.vertexCount;
    const __m256 c = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(P.colour[b])));
    const uint32_t run = static_cast<uint32_t>((BoundedRangeWriter::kMaxReserve - 16) / (8 * stride)) * 8;
    for (uint32_t first = 0; first < vertexCount; first += run)
    {
        const uint32_t count = std::min(run, vertexCount - first);
        uint8_t* at = out.Reserve(((size_t(count) + 7) & ~size_t(7)) * stride + 16);
        for (uint32_t v = first; v < first + count; v += 8, at += 8 * stride)
        {
            const __m256 sx = _mm256_add_ps(_mm256_loadu_ps(positionX + v), Broadcast(P.pivot[0][b]));
            const __m256 sy = _mm256_add_ps(_mm256_loadu_ps(positionY + v), Broadcast(P.pivot[1][b]));
            const __m256 sz = _mm256_add_ps(_mm256_loadu_ps(positionZ + v), Broadcast(P.pivot[2][b]));
            __m256 X = _mm256_add_ps(RotateRow(P.m, 0, b, sx, sy, sz), Broadcast(P.m[9][b]));
            __m256 Y = _mm256_add_ps(RotateRow(P.m, 1, b, sx, sy, sz), Broadcast(P.m[10][b]));
            __m256 Z = _mm256_add_ps(RotateRow(P.m, 2, b, sx, sy, sz), Broadcast(P.m[11][b]));
            if (!normals)
            {
                __m256 W = c;
                TransposeHalves(X, Y, Z, W);
                const __m256 rows[4] = {X, Y, Z, W};
                // In vertex order: without a colour each 16-byte store runs into the next vertex.
                for (int q = 0; q < 4; ++q)
                    _mm_storeu_ps(reinterpret_cast<float*>(at + q * stride), _mm256_castps256_ps128(rows[q]));
                for (int q = 0; q < 4; ++q)
                    _mm_storeu_ps(reinterpret_cast<float*>(at + (4 + q) * stride), _mm256_extractf128_ps(rows[q], 1));
                continue;
            }
            __m256 NX = _mm256_setzero_ps(), NY = _mm256_setzero_ps(), NZ = _mm256_setzero_ps();
            if (rotateNormals)
            {
                const __m256 nx = _mm256_loadu_ps(normalX + v), ny = _mm256_loadu_ps(normalY + v), nz = _mm256_loadu_ps(normalZ + v);
                NX = RotateRow(P.o, 0, b, nx, ny, nz);
                NY = RotateRow(P.o, 1, b, nx, ny, nz);
                NZ = RotateRow(P.o, 2, b, nx, ny, nz);
            }
            // An eight-by-eight transpose: row q is vertex q's [x y z nx ny nz colour colour],
            // stored whole; its last 4 (with a colour) or 8 bytes run into the next vertex, which
            // is written after it.
            const __m256 t0 = _mm256_unpacklo_ps(X, Y), t1 = _mm256_unpackhi_ps(X, Y);
            const __m256 t2 = _mm256_unpacklo_ps(Z, NX), t3 = _mm256_unpackhi_ps(Z, NX);
            // The colour is the same in every lane, so it needs no transposing: it is blended or
            // shuffled straight into the rows' last pairs.
            const __m256 t4 = _mm256_unpacklo_ps(NY, NZ), t5 = _mm256_unpackhi_ps(NY, NZ);
            const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
            const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
            const __m256 s4 = _mm256_blend_ps(t4, c, 0xCC), s5 = _mm256_shuffle_ps(t4, c, 0xEE);
            const __m256 s6 = _mm256_blend_ps(t5, c, 0xCC), s7 = _mm256_shuffle_ps(t5, c, 0xEE);
            float* row = reinterpret_cast<float*>(at);
            const size_t step = stride / sizeof(float);
            _mm256_storeu_ps(row, _mm256_permute2f128_ps(s0, s4, 0x20));
            _mm256_storeu_ps(row + step, _mm256_permute2f128_ps(s1, s5, 0x20));
            _mm256_storeu_ps(row + 2 * step, _mm256_permute2f128_ps(s2, s6, 0x20));
            _mm256_storeu_ps(row + 3 * step, _mm256_permute2f128_ps(s3, s7, 0x20));
            _mm256_storeu_ps(row + 4 * step, _mm256_permute2f128_ps(s0, s4, 0x31));
            _mm256_storeu_ps(row + 5 * step, _mm256_permute2f128_ps(s1, s5, 0x31));
            _mm256_storeu_ps(row + 6 * step, _mm256_permute2f128_ps(s2, s6, 0x31));
            _mm256_storeu_ps(row + 7 * step, _mm256_permute2f128_ps(s3, s7, 0x31));
        }
        out.Commit(size_t(count) * stride);
    }
}

// PreparedIndices::Write with 32-byte stores (two 16-byte sums each).
template<class To>
[[gnu::target("avx"), gnu::always_inline]] inline void WritePreparedIndicesAvx(BoundedRangeWriter& out, const PreparedIndices& prepared,
    uint32_t base)
{
    constexpr uint32_t kRun = static_cast<uint32_t>(BoundedRangeWriter::kMaxReserve / sizeof(To)) & ~15u;
    constexpr uint32_t kLane = 32 / sizeof(To);
    const __m128i b = sizeof(To) == 2 ? _mm_set1_epi16(static_cast<short>(base)) : _mm_set1_epi32(static_cast<int>(base));
    const uint8_t* source = prepared.storage.data();
    for (uint32_t first = 0; first < prepared.count; first += kRun)
    {
        const uint32_t n = std::min(kRun, prepared.count - first);
        const size_t bytes = size_t((n + kLane - 1) / kLane) * 32;
        uint8_t* at = out.Reserve(bytes);
        const uint8_t* from = source + size_t(first) * sizeof(To);
        for (size_t k = 0; k < bytes; k += 32)
        {
            const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(from + k));
            const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(from + k + 16));
            const __m128i sumLo = sizeof(To) == 2 ? _mm_add_epi16(lo, b) : _mm_add_epi32(lo, b);
            const __m128i sumHi = sizeof(To) == 2 ? _mm_add_epi16(hi, b) : _mm_add_epi32(hi, b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + k), _mm256_set_m128i(sumHi, sumLo));
        }
        out.Commit(size_t(n) * sizeof(To));
    }
}

// What the block writer needs besides the placements: the ranges, the meshes by lanes and their
// prepared indices, the limits, and the counts written so far.
struct LaneBlockTarget
{
    BoundedRangeWriter& vertexOut;
    BoundedRangeWriter& indexOut;
    size_t stride;
    const MeshLanes* lanes;
    const PreparedIndices* prepared;
    const PreparedIndices* octets; // per mesh, empty where eight copies are not kept
    const ParticleMeshEntry* entries;
    uint32_t limit, vertexCapacity, indexCapacity;
    bool output32;
    ListedStreams listed;
    uint32_t written, indexCursor;
};

// Whether particles b … b + 7 show the same mesh.
inline bool SameMesh(const Placements& P, size_t b)
{
    for (size_t q = 1; q < 8; ++q)
        if (P.mesh[b + q] != P.mesh[b])
            return false;
    return true;
}

// Particles begin … end - 1 of a block whose meshes have eight or more lane-copied vertices, one
// after the other: the vertices, then the indices. Returns the first that would pass a limit
// (end when none does); it and the rest are not written.
[[gnu::target("avx")]] size_t WriteLaneBlockAvx(LaneBlockTarget& t, const Placements& P, size_t begin, size_t end)
{
    for (size_t b = begin; b < end; ++b)
    {
        const int chosen = P.mesh[b];
        const MeshLanes& mesh = t.lanes[chosen];
        const uint32_t meshIndices = t.entries[chosen].indexCount > 0 ? static_cast<uint32_t>(t.entries[chosen].indexCount) : 0u;
        // Eight particles of one mesh that all fit: their vertices, then one offset copy of the
        // mesh's eight-copy index list.
        const uint64_t eightVertices = 8 * uint64_t(mesh.vertexCount);
        if (b + 8 <= end && t.octets[chosen].count != 0 && t.written + eightVertices < t.limit && t.written + eightVertices <= t.vertexCapacity &&
            t.indexCursor + 8 * uint64_t(meshIndices) <= t.indexCapacity && SameMesh(P, b))
        {
            if (t.stride == 28 && t.listed.normal && t.listed.color)
                for (size_t q = 0; q < 8; ++q)
                    WriteLaneVerticesWide<28>(t.vertexOut, t.stride, mesh, P, b + q, t.listed);
            else
                for (size_t q = 0; q < 8; ++q)
                    WriteLaneVerticesWide<0>(t.vertexOut, t.stride, mesh, P, b + q, t.listed);
            if (t.output32)
                t.octets[chosen].Write<uint32_t>(t.indexOut, t.written);
            else
                t.octets[chosen].Write<uint16_t>(t.indexOut, t.written);
            t.written += 8 * mesh.vertexCount;
            t.indexCursor += 8 * meshIndices;
            b += 7;
            continue;
        }
        if (static_cast<uint64_t>(t.written) + mesh.vertexCount >= t.limit || static_cast<uint64_t>(t.written) + mesh.vertexCount > t.vertexCapacity ||
            static_cast<uint64_t>(t.indexCursor) + meshIndices > t.indexCapacity)
            return b;
        WriteLaneVerticesWide<0>(t.vertexOut, t.stride, mesh, P, b, t.listed);
        if (t.output32)
            WritePreparedIndicesAvx<uint32_t>(t.indexOut, t.prepared[chosen], t.written);
        else
            WritePreparedIndicesAvx<uint16_t>(t.indexOut, t.prepared[chosen], t.written);
        t.indexCursor += meshIndices;
        t.written += mesh.vertexCount;
    }
    return end;
}
#endif

template<class From, class To>
To* CopyIndices(To* destination, const From* source, int32_t count, uint32_t base)
{
    const int32_t whole = count - count % 3;
    int32_t k = 0;
#if defined(ONDREL_MESH_PARTICLES_SSE2)
    // Eight indices at a time where both sides have the same width, or 16-bit ones widened; the
    // sums wrap as the scalar ones do.
    if constexpr (sizeof(From) == 2 && sizeof(To) == 2)
    {
        const __m128i b = _mm_set1_epi16(static_cast<short>(base));
        for (; k + 8 <= whole; k += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k),
                _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k)), b));
    }
    else if constexpr (sizeof(From) == 2 && sizeof(To) == 4)
    {
        const __m128i b = _mm_set1_epi32(static_cast<int>(base)), zero = _mm_setzero_si128();
        for (; k + 8 <= whole; k += 8)
        {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k), _mm_add_epi32(_mm_unpacklo_epi16(in, zero), b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k + 4), _mm_add_epi32(_mm_unpackhi_epi16(in, zero), b));
        }
    }
    else if constexpr (sizeof(From) == 4 && sizeof(To) == 4)
    {
        const __m128i b = _mm_set1_epi32(static_cast<int>(base));
        for (; k + 4 <= whole; k += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k),
                _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k)), b));
    }
#endif
    // The ranges need not be aligned to the index size (a writer's cursor may sit anywhere), so
    // single indices move through memcpy.
    for (; k < whole; ++k)
    {
        From index;
        std::memcpy(&index, source + k, sizeof(From));
        const To value = static_cast<To>(index + base);
        std::memcpy(destination + k, &value, sizeof(To));
    }
    // A trailing incomplete triangle is not copied; its slots draw nothing (all at the base).
    const To unused = static_cast<To>(base);
    for (k = whole; k < count; ++k)
        std::memcpy(destination + k, &unused, sizeof(To));
    return destination + (count > 0 ? count : 0);
}

struct Generator
{
    const ParticleMeshDrawData& meshes;
    const ParticleGeometryParams& params;
    const ParticleSystemParticles& particles;
    const ParticleGeometryScratch& scratch;
    const ParticleRendererSettings& settings;
    const ParticleSystemModules& modules;
    uint8_t* vertices;
    uint32_t vertexCapacity;
    void* indices;
    uint32_t indexCapacity;

    void Run(bool randomMesh)
    {
        const size_t count = particles.GetParticleCount();
        const int n = meshes.meshCount > kParticleMaxMeshes ? kParticleMaxMeshes : meshes.meshCount;
        if (count == 0 || n < 1 || vertices == nullptr)
            return;
        MeshChannels channels[kParticleMaxMeshes];
        for (int m = 0; m < n; ++m)
        {
            if (meshes.meshes[m].sharedData == nullptr)
                return;
            ReadMeshChannels(*meshes.meshes[m].sharedData, channels[m]);
        }
        const size_t stride = settings.vertexStride;
        if (stride == 0 || stride > kMaxVertexBytes)
            return;
        const bool custom = settings.useCustomVertexStreams;
        const size_t packed = custom ? settings.packedSize : 0;
        const ListedStreams listed = ScanList(settings.activeStreams);
        const bool hasFrames = (params.flags & kParticleFlagFrameArray) != 0 && scratch.frameFractions != nullptr;
        const uint32_t animatedMask = hasFrames ? params.UVChannelMask() : 0u;

        // Packed per-particle records of a custom layout.
        const size_t padded = (count + 3) & ~size_t(3);
        alignas(16) uint8_t stackRecords[kStackRecordBytes + 1];
        dynamic_array<uint8_t, 16> heapRecords(kMemTempAlloc);
        uint8_t* records = nullptr;
        ParticleStreamSlots slots{};
        if (custom)
        {
            const size_t bytes = (packed > 0 ? packed : 1) * padded + 15;
            if (bytes <= kStackRecordBytes)
                records = stackRecords;
            else
            {
                heapRecords.resize_uninitialized(bytes);
                records = heapRecords.data();
            }
            FillPackedParticleStreams(settings.activeStreams, records, packed, particles.has3DRotation, params, particles,
                hasFrames ? scratch.frameFractions : nullptr, slots);
        }

        // The alignment matrix (replaced per particle for facing and velocity alignment).
        Affine base = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        const Affine cameraToWorld = FromMatrix(params.cameraToWorld);
        if (settings.renderAlignment == kParticleAlignLocal)
            base = FromMatrix(params.alignmentRotation);
        else if (settings.renderAlignment == kParticleAlignView)
        {
            // The camera's axes turned half a turn about their z: x and y kept, z reversed.
            base.c[0] = cameraToWorld.c[0];
            base.c[1] = cameraToWorld.c[1];
            base.c[2] = cameraToWorld.c[2] * -1.0f;
        }
        base.c[3] = V3{0, 0, 0};
        const V3 cameraPosition = cameraToWorld.c[3];
        const V3 cameraUp = cameraToWorld.c[1];
        const Affine p2w = FromMatrix(params.particleToWorld);
        const V3 emitterScale = {params.emitterScale[0], params.emitterScale[1], params.emitterScale[2]};
        const uint32_t limit = GetGraphicsCaps().has32BitIndexBuffer ? 0xFFFFFFFFu : 0xFFFFu;
        const bool output32 = meshes.indexFormat == 1;
        const bool negateEuler = modules.shape.enabled && modules.shape.alignToDirection;
        const ParticleFloatArray* sizes = particles.hasSize ? particles.size : particles.startSize;
        const ParticleSortRecord* order = scratch.drawOrder;
        const UVModule& uv = modules.uv;
        const bool spriteMode = uv.enabled && uv.mode == 1;

        // The plain layout is written straight into the range, four lanes at a time where SSE2 is
        // there; other layouts go through a staging vertex.
        const int uvStreams = settings.uvStreamCount < 4 ? settings.uvStreamCount : 4;
        const bool plain = !custom && !listed.tangent && animatedMask == 0 && PlainLayoutSize(listed, uvStreams) == stride;
        bool whiteMesh[kParticleMaxMeshes];
        for (int k = 0; k < n; ++k)
            whiteMesh[k] = MeshColoursAreWhite(channels[k]);

#if defined(ONDREL_MESH_PARTICLES_SSE2)
        // Meshes whose plain vertices have no UVs and a single colour are written four vertices
        // at a time from copies of their channels by lanes.
        MeshLanes lanes[kParticleMaxMeshes];
        // Meshes of fewer than eight vertices keep the four-lane writer.
        [[maybe_unused]] const bool haveAvx = ProcessorHasAvx();
        if (plain && uvStreams == 0)
            for (int k = 0; k < n; ++k)
                if (whiteMesh[k])
                    lanes[k].Fill(channels[k], listed.normal);
        // Every mesh written eight lanes at a time: blocks go to the wide writer whole.
        [[maybe_unused]] bool wholeBlocks = plain && uvStreams == 0 && haveAvx;
        for (int k = 0; k < n; ++k)
            wholeBlocks = wholeBlocks && lanes[k].Usable() && lanes[k].vertexCount >= 8;
#endif
        // Each mesh's index list once in the output width, whole lanes long (see PreparedIndices).
        PreparedIndices prepared[kParticleMaxMeshes];
        for (int k = 0; k < n; ++k)
            prepared[k].Fill(meshes.meshes[k], output32);
        // And eight copies of the short ones for the wide writer, which takes eight particles of a
        // mesh at a time.
        PreparedIndices octets[kParticleMaxMeshes];
#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
        for (int k = 0; k < n && wholeBlocks; ++k)
            if (size_t(prepared[k].count) * 8 * (output32 ? 4 : 2) <= kMaxOctetIndexBytes)
                octets[k].FillOctet(prepared[k], lanes[k].vertexCount, output32);
#endif

        uint32_t written = 0;
        uint32_t indexCursor = 0;
        alignas(16) uint8_t vertex[kMaxVertexBytes];
        // The plain layouts' writers; the staging path writes each vertex on its own.
        BoundedRangeWriter vertexOut(vertices, size_t(vertexCapacity) * stride);
        BoundedRangeWriter indexOut(static_cast<uint8_t*>(indices), size_t(indexCapacity) * (output32 ? 4 : 2));
        // Particles go in blocks: first every placement of the block, then its vertices. Kept apart,
        // the placement's loads never wait behind the previous particle's vertex stores.
        Placements placements;
        const bool perParticleAlignment = settings.renderAlignment == kParticleAlignVelocity || settings.renderAlignment == kParticleAlignFacing;
        bool stopped = false;
        // sin and cos of the last half roll angle met (its bits), ready for a run of equal angles.
        uint32_t lastHalfBits = 0;
        float lastSine = 0.0f, lastCosine = 1.0f;
        for (size_t blockStart = 0; blockStart < count && !stopped; blockStart += Placements::kBlock)
        {
            const size_t blockCount = std::min(Placements::kBlock, count - blockStart);
            Placements& P = placements;
            // The half roll angles' sines and cosines first, call after call with nothing
            // waiting on them; a particle of the previous one's angle takes its values.
            alignas(16) float halfSine[Placements::kBlock], halfCosine[Placements::kBlock];
            if (!particles.has3DRotation)
                for (size_t b = 0; b < blockCount; ++b)
                {
                    const size_t i = order != nullptr ? order[blockStart + b].index : blockStart + b;
                    const float half = particles.rotation[2][i] * 0.5f;
                    uint32_t bits;
                    std::memcpy(&bits, &half, 4);
                    if (bits != lastHalfBits)
                    {
                        SineAndCosine(half, lastSine, lastCosine);
                        lastHalfBits = bits;
                    }
                    halfSine[b] = lastSine, halfCosine[b] = lastCosine;
                }
            // The inputs field by field, in loops without branches (straight copies where the
            // particles go in storage order); then what needs a call or a branch, particle by
            // particle: the alignment where it varies, a three-axis or axis rotation, the mesh.
            const auto gather = [&](auto storageOrder) {
                constexpr bool kStorageOrder = decltype(storageOrder)::value;
                const auto at = [&](size_t b) { return kStorageOrder ? blockStart + b : size_t(P.index[b]); };
                for (int k = 0; k < 3; ++k)
                {
                    const float* const from = particles.position[k].data();
                    float* const to = P.position[k];
                    for (size_t b = 0; b < blockCount; ++b)
                        to[b] = from[at(b)];
                }
                const float* const size0 = sizes[0].data();
                const float* const size1 = particles.has3DSize ? sizes[1].data() : size0;
                const float* const size2 = particles.has3DSize ? sizes[2].data() : size0;
                const float* const age = particles.agePercent.data();
                for (size_t b = 0; b < blockCount; ++b)
                {
                    const size_t i = at(b);
                    const bool alive = age[i] < 100.0f;
                    P.size[0][b] = alive ? size0[i] : 0.0f;
                    P.size[1][b] = alive ? size1[i] : 0.0f;
                    P.size[2][b] = alive ? size2[i] : 0.0f;
                }
                const uint32_t* const colours = scratch.colors != nullptr ? scratch.colors : particles.color.data();
                for (size_t b = 0; b < blockCount; ++b)
                    P.colour[b] = colours[at(b)];
            };
            if (order != nullptr)
            {
                for (size_t b = 0; b < blockCount; ++b)
                    P.index[b] = order[blockStart + b].index;
                gather(std::false_type{});
            }
            else
            {
                for (size_t b = 0; b < blockCount; ++b)
                    P.index[b] = static_cast<uint32_t>(blockStart + b);
                gather(std::true_type{});
            }
            if (!particles.has3DRotation && !particles.hasRotationAxis)
                for (size_t b = 0; b < blockCount; ++b)
                {
                    // The roll about the default axis (0, 1, 0).
                    const float s = halfSine[b];
                    P.quaternion[0][b] = 0.0f * s, P.quaternion[1][b] = 1.0f * s, P.quaternion[2][b] = 0.0f * s;
                    P.quaternion[3][b] = halfCosine[b];
                }
            else
                for (size_t b = 0; b < blockCount; ++b)
                {
                    const size_t i = P.index[b];
                    Quaternionf q;
                    if (particles.has3DRotation)
                    {
                        Vector3f euler(particles.rotation[0][i], particles.rotation[1][i], particles.rotation[2][i]);
                        if (negateEuler)
                            euler = Vector3f(-euler.x, -euler.y, -euler.z);
                        q = EulerToQuaternion(euler, 4);
                    }
                    else
                    {
                        const V3 axis =
                            NormalizeOr(V3{particles.rotationAxis[0][i], particles.rotationAxis[1][i], particles.rotationAxis[2][i]}, V3{0, 1, 0});
                        const float s = halfSine[b], c = halfCosine[b];
                        q = Quaternionf(axis.x * s, axis.y * s, axis.z * s, c);
                    }
                    P.quaternion[0][b] = q.x, P.quaternion[1][b] = q.y, P.quaternion[2][b] = q.z, P.quaternion[3][b] = q.w;
                }
            for (size_t b = 0; perParticleAlignment && b < blockCount; ++b)
            {
                const size_t i = P.index[b];
                const V3 p = {P.position[0][b], P.position[1][b], P.position[2][b]};
                V3 d, right;
                if (settings.renderAlignment == kParticleAlignVelocity)
                {
                    const V3 velocity = {particles.velocity[0][i] + particles.animatedVelocity[0][i],
                        particles.velocity[1][i] + particles.animatedVelocity[1][i], particles.velocity[2][i] + particles.animatedVelocity[2][i]};
                    d = NormalizeOr(p2w.Rotate(velocity), V3{0, 0, 1});
                    right = NormalizeOr(Cross(V3{0, 1, 0}, d), V3{1, 0, 0});
                }
                else
                {
                    d = NormalizeOr(p2w.Apply(p) - cameraPosition, V3{0, 0, 1});
                    right = NormalizeOr(Cross(cameraUp, d), V3{1, 0, 0});
                }
                const V3 up = Cross(d, right);
                P.alignment[0][b] = right.x, P.alignment[1][b] = right.y, P.alignment[2][b] = right.z;
                P.alignment[3][b] = up.x, P.alignment[4][b] = up.y, P.alignment[5][b] = up.z;
                P.alignment[6][b] = d.x, P.alignment[7][b] = d.y, P.alignment[8][b] = d.z;
            }
            // The mesh: the same rule the vertex budget used.
            for (size_t b = 0; b < blockCount; ++b)
                P.mesh[b] = randomMesh && n > 1 ? ChooseParticleMesh(ParticleStreamRandom(particles.randomSeed[P.index[b]], kParticleMeshChoiceOffset), n)
                                                : 0;
            // The arithmetic, a lane per particle (lanes past the block's particles compute
            // from zeros and are never read).
#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
            const size_t laneEnd = haveAvx ? (blockCount + 7) & ~size_t(7) : (blockCount + 3) & ~size_t(3);
#else
            const size_t laneEnd = (blockCount + 3) & ~size_t(3);
#endif
            for (size_t b = blockCount; b < laneEnd; ++b)
                P.ClearInputs(b);
#if defined(ONDREL_MESH_PARTICLES_SSE2)
#if ONDREL_RUNTIME_AVX
            if (haveAvx)
                PlaceBlockAvx(P, laneEnd, base, perParticleAlignment, p2w, emitterScale, settings.pivot);
            else
#endif
                for (size_t b = 0; b < laneEnd; b += 4)
                    PlaceLanes<Lane4>(P, b, base, perParticleAlignment, p2w, emitterScale, settings.pivot);
#else
            for (size_t b = 0; b < blockCount; ++b)
                PlaceLanes<Lane1>(P, b, base, perParticleAlignment, p2w, emitterScale, settings.pivot);
#endif

#if defined(ONDREL_MESH_PARTICLES_SSE2) && ONDREL_RUNTIME_AVX
            if (wholeBlocks)
            {
                LaneBlockTarget target{vertexOut, indexOut, stride, lanes, prepared, octets, meshes.meshes, limit, vertexCapacity, indexCapacity, output32,
                    listed, written, indexCursor};
                stopped = WriteLaneBlockAvx(target, P, 0, blockCount) < blockCount;
                written = target.written, indexCursor = target.indexCursor;
                continue;
            }
#endif
            for (size_t b = 0; b < blockCount; ++b)
            {
                const size_t i = P.index[b];
                const int chosen = P.mesh[b];
                const ParticleMeshEntry& entry = meshes.meshes[chosen];
                const MeshChannels& mesh = channels[chosen];
                const uint32_t meshVertices = mesh.vertexCount;
                const uint32_t meshIndices = entry.indexCount > 0 ? static_cast<uint32_t>(entry.indexCount) : 0u;
                if (static_cast<uint64_t>(written) + meshVertices >= limit || static_cast<uint64_t>(written) + meshVertices > vertexCapacity ||
                    static_cast<uint64_t>(indexCursor) + meshIndices > indexCapacity)
                {
                    stopped = true; // this particle and the rest are not drawn
                    break;
                }
                const uint32_t colour = P.colour[b];

                bool laneWritten = false;
#if defined(ONDREL_MESH_PARTICLES_SSE2)
                if (plain && lanes[chosen].Usable())
                {
#if ONDREL_RUNTIME_AVX
                    if (haveAvx && lanes[chosen].vertexCount >= 8)
                    {
                        LaneBlockTarget one{vertexOut, indexOut, stride, lanes, prepared, octets, meshes.meshes, limit, vertexCapacity, indexCapacity,
                            output32, listed, written, indexCursor};
                        WriteLaneBlockAvx(one, P, b, b + 1);
                        written = one.written, indexCursor = one.indexCursor;
                        continue;
                    }
                    else
#endif
                        WriteLaneVertices(vertexOut, stride, lanes[chosen], P, b, listed);
                    laneWritten = true;
                }
#endif
                if (laneWritten)
                {
                    if (output32)
                        prepared[chosen].Write<uint32_t>(indexOut, written);
                    else
                        prepared[chosen].Write<uint16_t>(indexOut, written);
                    indexCursor += meshIndices;
                    written += meshVertices;
                    continue;
                }
                const Affine m = P.Matrix(b), orientation = P.Orientation(b);
                const V3 pivot = {P.pivot[0][b], P.pivot[1][b], P.pivot[2][b]};
                uint8_t* record = custom ? records + i * packed : nullptr;
                if (custom)
                {
                    const float speed = particles.hasSpeedModifier ? particles.speedModifier[i] : 1.0f;
                    const V3 velocity = {particles.velocity[0][i] + particles.animatedVelocity[0][i],
                        particles.velocity[1][i] + particles.animatedVelocity[1][i], particles.velocity[2][i] + particles.animatedVelocity[2][i]};
                    const V3 wv = orientation.Rotate(velocity * speed);
                    const float length = std::sqrt(Dot(wv, wv));
                    const size_t shift = i * packed;
                    const V3 world = m.c[3];
                    if (uint8_t* slot = slots.slot[kParticleStreamVelocity])
                        std::memcpy(slot + shift, &wv, 12);
                    if (uint8_t* slot = slots.slot[kParticleStreamSpeed])
                        std::memcpy(slot + shift, &length, 4);
                    if (uint8_t* slot = slots.slot[kParticleStreamCenter])
                        std::memcpy(slot + shift, &world, 12);
                }
                const float frame = hasFrames ? params.frameCount * scratch.frameFractions[i] : 0.0f;
                if (plain)
                {
                    // Through the range writer in runs that fit its stage.
                    const uint32_t run = static_cast<uint32_t>(BoundedRangeWriter::kMaxReserve / stride);
                    for (uint32_t first = 0; first < meshVertices; first += run)
                    {
                        const uint32_t n = std::min(run, meshVertices - first);
                        WritePlainVertices(vertexOut.Reserve(size_t(n) * stride), stride, mesh, first, n, m, orientation, pivot, colour,
                            whiteMesh[chosen], listed, uvStreams);
                        vertexOut.Commit(size_t(n) * stride);
                    }
                }
                for (uint32_t v = 0; !plain && v < meshVertices; ++v)
                {
                    uint8_t* at = vertex;
                    const V3 local = mesh.position.data != nullptr ? V3{At(mesh.position, v)[0], At(mesh.position, v)[1], At(mesh.position, v)[2]}
                                                                   : V3{0, 0, 0};
                    const V3 position = m.Apply(local + pivot);
                    std::memcpy(at, &position, 12);
                    at += 12;
                    if (listed.normal)
                    {
                        const V3 normal = mesh.normal.data != nullptr
                            ? orientation.Rotate(V3{At(mesh.normal, v)[0], At(mesh.normal, v)[1], At(mesh.normal, v)[2]})
                            : V3{0, 0, 0};
                        std::memcpy(at, &normal, 12);
                        at += 12;
                    }
                    if (listed.color)
                    {
                        uint32_t meshColour = 0xFFFFFFFFu;
                        if (mesh.color.data != nullptr)
                            std::memcpy(&meshColour, mesh.color.data + size_t(v) * mesh.color.stride, 4);
                        const uint32_t c = Modulate(colour, meshColour);
                        std::memcpy(at, &c, 4);
                        at += 4;
                    }
                    float previous[2] = {0.0f, 0.0f};
                    for (int s = 0; s < settings.uvStreamCount && s < 4; ++s)
                    {
                        float uvValue[2] = {previous[0], previous[1]};
                        if (mesh.uv[s].data != nullptr)
                        {
                            uvValue[0] = At(mesh.uv[s], v)[0];
                            uvValue[1] = At(mesh.uv[s], v)[1];
                        }
                        previous[0] = uvValue[0];
                        previous[1] = uvValue[1];
                        const bool animated = (animatedMask & (1u << s)) != 0;
                        if (animated)
                            AnimateUV(uvValue, frame, s > 0, spriteMode, uv);
                        if (!custom)
                        {
                            std::memcpy(at, uvValue, 8);
                            at += 8;
                            if (s == 1)
                            {
                                const float blend[2] = {animated ? frame - std::trunc(frame) : 0.0f, animated ? frame : 0.0f};
                                std::memcpy(at, blend, 8);
                                at += 8;
                            }
                        }
                        else if (uint8_t* slot = slots.slot[kParticleStreamTexCoord0 + s])
                            std::memcpy(slot + i * packed, uvValue, 8);
                    }
                    if (custom)
                    {
                        if (uint8_t* slot = slots.slot[kParticleStreamCornerIndex])
                        {
                            const float corner = static_cast<float>(v);
                            std::memcpy(slot + i * packed, &corner, 4);
                        }
                        if (packed > 0 && at + packed <= vertex + kMaxVertexBytes)
                        {
                            std::memcpy(at, record, packed);
                            at += packed;
                        }
                    }
                    if (listed.tangent && at + 16 <= vertex + kMaxVertexBytes)
                    {
                        float tangent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                        if (mesh.tangent.data != nullptr)
                        {
                            const float* t = At(mesh.tangent, v);
                            const V3 r = orientation.Rotate(V3{t[0], t[1], t[2]});
                            tangent[0] = r.x, tangent[1] = r.y, tangent[2] = r.z, tangent[3] = t[3];
                        }
                        std::memcpy(at, tangent, 16);
                        at += 16;
                    }
                    // Exactly one layout vertex: what the streams did not fill reads as zeros.
                    const size_t filled = static_cast<size_t>(at - vertex);
                    uint8_t* destination = vertices + size_t(written + v) * stride;
                    std::memcpy(destination, vertex, std::min(filled, stride));
                    if (filled < stride)
                        std::memset(destination + filled, 0, stride - filled);
                }
                if (output32)
                    StreamIndices<uint32_t>(indexOut, entry, written);
                else
                    StreamIndices<uint16_t>(indexOut, entry, written);
                indexCursor += meshIndices;
                written += meshVertices;
            }
        }
        // Particles past a limit leave the rest of the reserve: it draws degenerate triangles.
        if (written < vertexCapacity)
            std::memset(vertices + size_t(written) * stride, 0, size_t(vertexCapacity - written) * stride);
        if (indices != nullptr && indexCursor < indexCapacity)
            std::memset(static_cast<uint8_t*>(indices) + size_t(indexCursor) * (output32 ? 4 : 2), 0,
                size_t(indexCapacity - indexCursor) * (output32 ? 4 : 2));
    }

    // One mesh entry's indices offset by base, in the output format, through the writer in runs of
    // whole triangles (so that only the list's own trailing partial triangle is dropped).
    template<class To>
    static void StreamIndices(BoundedRangeWriter& out, const ParticleMeshEntry& entry, uint32_t base)
    {
        constexpr int32_t kRun = int32_t(BoundedRangeWriter::kMaxReserve / sizeof(To)) / 3 * 3;
        for (int32_t first = 0; first < entry.indexCount; first += kRun)
        {
            const int32_t n = std::min(kRun, entry.indexCount - first);
            To* at = reinterpret_cast<To*>(out.Reserve(size_t(n) * sizeof(To)));
            if (entry.indexFormat == 1)
                CopyIndices(at, static_cast<const uint32_t*>(entry.indices) + first, n, base);
            else
                CopyIndices(at, static_cast<const uint16_t*>(entry.indices) + first, n, base);
            out.Commit(size_t(n) * sizeof(To));
        }
    }

#if defined(ONDREL_MESH_PARTICLES_SSE2)
    // One particle's copy of a lane-copied mesh in a plain layout without UVs (position, then the
    // normal and colour when listed: 12, 16, 24 or 28 bytes), four vertices at a time with the
    // arithmetic of WritePlainVertices in the same order, so the bytes agree.
    static void WriteLaneVertices(BoundedRangeWriter& out, size_t stride, const MeshLanes& mesh, const Placements& P, size_t b,
        const ListedStreams& listed)
    {
        const Affine m = P.Matrix(b), o = P.Orientation(b);
        const V3 pivot = {P.pivot[0][b], P.pivot[1][b], P.pivot[2][b]};
        const uint32_t colour = P.colour[b];
        const __m128 m0x = _mm_set1_ps(m.c[0].x), m0y = _mm_set1_ps(m.c[0].y), m0z = _mm_set1_ps(m.c[0].z);
        const __m128 m1x = _mm_set1_ps(m.c[1].x), m1y = _mm_set1_ps(m.c[1].y), m1z = _mm_set1_ps(m.c[1].z);
        const __m128 m2x = _mm_set1_ps(m.c[2].x), m2y = _mm_set1_ps(m.c[2].y), m2z = _mm_set1_ps(m.c[2].z);
        const __m128 m3x = _mm_set1_ps(m.c[3].x), m3y = _mm_set1_ps(m.c[3].y), m3z = _mm_set1_ps(m.c[3].z);
        const __m128 px = _mm_set1_ps(pivot.x), py = _mm_set1_ps(pivot.y), pz = _mm_set1_ps(pivot.z);
        const __m128 c = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(colour)));
        const bool normals = listed.normal, colours = listed.color, rotateNormals = mesh.hasNormals;
        // Whole blocks per stage run, with room for the last block's lanes past the mesh.
        const uint32_t run = static_cast<uint32_t>((BoundedRangeWriter::kMaxReserve - 16) / (4 * stride)) * 4;
        for (uint32_t first = 0; first < mesh.vertexCount; first += run)
        {
            const uint32_t count = std::min(run, mesh.vertexCount - first);
            uint8_t* at = out.Reserve(((size_t(count) + 3) & ~size_t(3)) * stride + 16);
            for (uint32_t v = first; v < first + count; v += 4, at += 4 * stride)
            {
                const __m128 sx = _mm_add_ps(_mm_load_ps(mesh.position[0] + v), px);
                const __m128 sy = _mm_add_ps(_mm_load_ps(mesh.position[1] + v), py);
                const __m128 sz = _mm_add_ps(_mm_load_ps(mesh.position[2] + v), pz);
                __m128 X = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0x, sx), _mm_mul_ps(m1x, sy)), _mm_mul_ps(m2x, sz)), m3x);
                __m128 Y = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0y, sx), _mm_mul_ps(m1y, sy)), _mm_mul_ps(m2y, sz)), m3y);
                __m128 Z = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0z, sx), _mm_mul_ps(m1z, sy)), _mm_mul_ps(m2z, sz)), m3z);
                if (!normals)
                {
                    __m128 W = c;
                    _MM_TRANSPOSE4_PS(X, Y, Z, W);
                    // 16 bytes a vertex with its colour, else 12 with the next vertex overwriting the rest.
                    _mm_storeu_ps(reinterpret_cast<float*>(at), X);
                    _mm_storeu_ps(reinterpret_cast<float*>(at + stride), Y);
                    _mm_storeu_ps(reinterpret_cast<float*>(at + 2 * stride), Z);
                    _mm_storeu_ps(reinterpret_cast<float*>(at + 3 * stride), W);
                    continue;
                }
                __m128 NX = _mm_setzero_ps(), NY = _mm_setzero_ps(), NZ = _mm_setzero_ps();
                if (rotateNormals)
                {
                    const __m128 nx = _mm_load_ps(mesh.normal[0] + v), ny = _mm_load_ps(mesh.normal[1] + v), nz = _mm_load_ps(mesh.normal[2] + v);
                    NX = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(o.c[0].x), nx), _mm_mul_ps(_mm_set1_ps(o.c[1].x), ny)),
                        _mm_mul_ps(_mm_set1_ps(o.c[2].x), nz));
                    NY = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(o.c[0].y), nx), _mm_mul_ps(_mm_set1_ps(o.c[1].y), ny)),
                        _mm_mul_ps(_mm_set1_ps(o.c[2].y), nz));
                    NZ = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(o.c[0].z), nx), _mm_mul_ps(_mm_set1_ps(o.c[1].z), ny)),
                        _mm_mul_ps(_mm_set1_ps(o.c[2].z), nz));
                }
                __m128 A = X, B = Y, C = Z, D = NX;
                _MM_TRANSPOSE4_PS(A, B, C, D);
                __m128 E = NY, F = NZ, G = c, H = c;
                _MM_TRANSPOSE4_PS(E, F, G, H);
                // [x y z nx] then [ny nz colour] (or [ny nz] without a colour); each vertex's
                // second store runs into the next vertex, which is written after it.
                const __m128 first4[4] = {A, B, C, D}, second4[4] = {E, F, G, H};
                for (int q = 0; q < 4; ++q)
                {
                    uint8_t* vertex = at + q * stride;
                    _mm_storeu_ps(reinterpret_cast<float*>(vertex), first4[q]);
                    if (colours)
                        _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), second4[q]);
                    else
                        _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 16), second4[q]);
                }
            }
            out.Commit(size_t(count) * stride);
        }
    }
#endif

    // One particle's copy of the mesh in the plain layout: the same arithmetic as the staging
    // path, in the same order, so the bytes agree.
    static void WritePlainVertices(uint8_t* out, size_t stride, const MeshChannels& mesh, uint32_t first, uint32_t count, const Affine& m,
        const Affine& orientation, V3 pivot, uint32_t colour, bool whiteMesh, const ListedStreams& listed, int uvStreams)
    {
        const uint32_t end = first + count;
        const size_t colourAt = 12 + (listed.normal ? 12 : 0);
        const size_t uvAt = colourAt + (listed.color ? 4 : 0);
#if defined(ONDREL_MESH_PARTICLES_SSE2)
        const __m128 m0 = _mm_setr_ps(m.c[0].x, m.c[0].y, m.c[0].z, 0.0f), m1 = _mm_setr_ps(m.c[1].x, m.c[1].y, m.c[1].z, 0.0f);
        const __m128 m2 = _mm_setr_ps(m.c[2].x, m.c[2].y, m.c[2].z, 0.0f), m3 = _mm_setr_ps(m.c[3].x, m.c[3].y, m.c[3].z, 0.0f);
        const __m128 o0 = _mm_setr_ps(orientation.c[0].x, orientation.c[0].y, orientation.c[0].z, 0.0f);
        const __m128 o1 = _mm_setr_ps(orientation.c[1].x, orientation.c[1].y, orientation.c[1].z, 0.0f);
        const __m128 o2 = _mm_setr_ps(orientation.c[2].x, orientation.c[2].y, orientation.c[2].z, 0.0f);
        // A 16-byte store may run past a 12-byte field only into the bytes written after it.
        const bool widePosition = stride >= 16;
        const bool wideNormal = stride >= 28;
#endif
        for (uint32_t v = first; v < end; ++v, out += stride)
        {
            const V3 local = mesh.position.data != nullptr ? V3{At(mesh.position, v)[0], At(mesh.position, v)[1], At(mesh.position, v)[2]} : V3{0, 0, 0};
            const V3 shifted = local + pivot;
#if defined(ONDREL_MESH_PARTICLES_SSE2)
            const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, _mm_set1_ps(shifted.x)), _mm_mul_ps(m1, _mm_set1_ps(shifted.y))),
                                            _mm_mul_ps(m2, _mm_set1_ps(shifted.z))),
                m3);
            if (widePosition)
                _mm_storeu_ps(reinterpret_cast<float*>(out), p);
            else
            {
                _mm_storel_pi(reinterpret_cast<__m64*>(out), p);
                _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(p, p));
            }
#else
            const V3 position = m.Apply(shifted);
            std::memcpy(out, &position, 12);
#endif
            if (listed.normal)
            {
                const V3 source = mesh.normal.data != nullptr ? V3{At(mesh.normal, v)[0], At(mesh.normal, v)[1], At(mesh.normal, v)[2]} : V3{0, 0, 0};
#if defined(ONDREL_MESH_PARTICLES_SSE2)
                __m128 normal = _mm_setzero_ps();
                if (mesh.normal.data != nullptr)
                    normal = _mm_add_ps(_mm_add_ps(_mm_mul_ps(o0, _mm_set1_ps(source.x)), _mm_mul_ps(o1, _mm_set1_ps(source.y))),
                        _mm_mul_ps(o2, _mm_set1_ps(source.z)));
                if (wideNormal)
                    _mm_storeu_ps(reinterpret_cast<float*>(out + 12), normal);
                else
                {
                    _mm_storel_pi(reinterpret_cast<__m64*>(out + 12), normal);
                    _mm_store_ss(reinterpret_cast<float*>(out + 20), _mm_movehl_ps(normal, normal));
                }
#else
                const V3 normal = mesh.normal.data != nullptr ? orientation.Rotate(source) : V3{0, 0, 0};
                std::memcpy(out + 12, &normal, 12);
#endif
            }
            if (listed.color)
            {
                uint32_t c = colour;
                if (!whiteMesh)
                {
                    uint32_t meshColour;
                    std::memcpy(&meshColour, mesh.color.data + size_t(v) * mesh.color.stride, 4);
                    c = Modulate(colour, meshColour);
                }
                std::memcpy(out + colourAt, &c, 4);
            }
            uint8_t* at = out + uvAt;
            float previous[2] = {0.0f, 0.0f};
            for (int s = 0; s < uvStreams; ++s)
            {
                if (mesh.uv[s].data != nullptr)
                {
                    previous[0] = At(mesh.uv[s], v)[0];
                    previous[1] = At(mesh.uv[s], v)[1];
                }
                std::memcpy(at, previous, 8);
                at += 8;
                if (s == 1)
                {
                    std::memset(at, 0, 8);
                    at += 8;
                }
            }
        }
    }

    void AnimateUV(float uvValue[2], float frame, bool next, bool sprite, const UVModule& uvModule) const
    {
        const float f = std::trunc(frame) + (next ? 1.0f : 0.0f);
        if (sprite)
        {
            const size_t sprites = uvModule.spriteFrameInfos.size();
            if (sprites == 0)
                return;
            float last = std::trunc(params.frameCount) - 1.0f;
            float pick = std::min(last, f);
            size_t s = pick < 0.0f ? 0 : static_cast<size_t>(pick);
            if (s >= sprites)
                s = sprites - 1;
            const SpriteFrameInfo& info = uvModule.spriteFrameInfos[s];
            uvValue[0] = info.uvMin[0] + (info.uvMax[0] - info.uvMin[0]) * uvValue[0];
            uvValue[1] = info.uvMin[1] + (info.uvMax[1] - info.uvMin[1]) * uvValue[1];
            return;
        }
        const int tilesX = params.TilesX() > 0 ? params.TilesX() : 1;
        const int tilesY = params.TilesY() > 0 ? params.TilesY() : 1;
        const int64_t frameIndex = f < 0.0f ? 0 : static_cast<int64_t>(f);
        const float column = static_cast<float>(frameIndex % tilesX), row = static_cast<float>(frameIndex / tilesX);
        uvValue[0] = uvValue[0] / static_cast<float>(tilesX) + column / static_cast<float>(tilesX);
        uvValue[1] = uvValue[1] / static_cast<float>(tilesY) + 1.0f - 1.0f / static_cast<float>(tilesY) - row / static_cast<float>(tilesY);
    }
};
} // namespace MeshParticleGeometryDetail

using namespace MeshParticleGeometryDetail;

int ChooseParticleMesh(float x, int meshCount)
{
    const float step = 1.0f / static_cast<float>(meshCount);
    for (int j = 0; j < meshCount; ++j)
        if (static_cast<float>(j) * step <= x && x <= static_cast<float>(j + 1) * step)
            return j;
    return 0;
}

uint32_t* CopyMeshIndices32To32(uint32_t* destination, const uint32_t* source, int32_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}
uint16_t* CopyMeshIndices32To16(uint16_t* destination, const uint32_t* source, int32_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}
uint32_t* CopyMeshIndices16To32(uint32_t* destination, const uint16_t* source, int32_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}
uint16_t* CopyMeshIndices16To16(uint16_t* destination, const uint16_t* source, int32_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}

void GenerateSingleMeshParticles(const ParticleMeshDrawData& meshes, const ParticleGeometryParams& params, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch, const ParticleRendererSettings& settings, const ParticleSystemModules& modules, uint8_t* vertices,
    uint32_t vertexCapacity, void* indices, uint32_t indexCapacity)
{
    Generator{meshes, params, particles, scratch, settings, modules, vertices, vertexCapacity, indices, indexCapacity}.Run(false);
}

void GenerateRandomMeshParticles(const ParticleMeshDrawData& meshes, const ParticleGeometryParams& params, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch, const ParticleRendererSettings& settings, const ParticleSystemModules& modules, uint8_t* vertices,
    uint32_t vertexCapacity, void* indices, uint32_t indexCapacity)
{
    Generator{meshes, params, particles, scratch, settings, modules, vertices, vertexCapacity, indices, indexCapacity}.Run(true);
}
