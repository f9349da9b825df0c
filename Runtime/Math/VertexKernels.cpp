/*
 * Transforms, generates and skins vertices with four-lane arithmetic, using templates so that the
 * channel choices are settled at compile time instead of per vertex. Each loop counts its
 * vertices, loads matrix columns and writes channels in ascending address order, because a 16-byte
 * store spills four bytes into the channel that follows. Strided and skinning loops handle their
 * last vertex separately with exact loads and stores. Function tables expose the instantiations,
 * and their order must match the index arithmetic used to look them up.
 */
#include "Runtime/Math/VertexKernels.h"

#include <cstring>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Math/Matrix4x4.h"

using simd::float4;

namespace
{
// A matrix as four column vectors; c3 is the translation.
struct VertexColumns
{
    float4 c0, c1, c2, c3;
};

// Expects 16 consecutive floats in column order, so column k starts at float 4·k.
inline VertexColumns LoadVertexColumns(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    return {simd::Load(p), simd::Load(p + 4), simd::Load(p + 8), simd::Load(p + 12)};
}

inline const float* AsFloats(const uint8_t* p) { return reinterpret_cast<const float*>(p); }
inline float* AsFloats(uint8_t* p) { return reinterpret_cast<float*>(p); }

// Three floats from p. Away from the end of a stream a 16-byte load is used, whose fourth lane
// is ignored; the last element loads exactly its 12 bytes.
template <bool Exact>
inline float4 Load3(const uint8_t* p)
{
    return Exact ? simd::Load3(AsFloats(p)) : simd::Load(AsFloats(p));
}

// Three floats to p. Away from the end a 16-byte store is used; the following channel or vertex
// overwrites the fourth lane. The last element stores exactly 12 bytes.
template <bool Exact>
inline void Store3(uint8_t* p, float4 v)
{
    if (Exact)
        simd::Store3(AsFloats(p), v);
    else
        simd::Store(AsFloats(p), v);
}

// column 3 + column 0·x + column 1·y + column 2·z, added in that order.
inline float4 TransformPoint(const VertexColumns& m, float4 p)
{
    float4 r = simd::MulAdd(m.c0, simd::SplatLane<0>(p), m.c3);
    r = simd::MulAdd(m.c1, simd::SplatLane<1>(p), r);
    return simd::MulAdd(m.c2, simd::SplatLane<2>(p), r);
}

// Leaves out c3, so translation has no effect. The result is not renormalised: a matrix that
// scales by 2 doubles the length of a normal.
inline float4 TransformDirection(const VertexColumns& m, float4 d)
{
    float4 r = simd::Mul(m.c0, simd::SplatLane<0>(d));
    r = simd::MulAdd(m.c1, simd::SplatLane<1>(d), r);
    return simd::MulAdd(m.c2, simd::SplatLane<2>(d), r);
}

size_t CountVertices(const void* begin, const void* end, size_t stride)
{
    const uint8_t* b = static_cast<const uint8_t*>(begin);
    const uint8_t* e = static_cast<const uint8_t*>(end);
    if (stride == 0 || b == nullptr || e <= b)
        return 0;
    // Rounds up so that a last vertex without its full stride still counts: 50 bytes at stride 20
    // give (50 + 19) / 20 = 3.
    return (size_t(e - b) + stride - 1) / stride;
}

// ---- strided transforms ----

template <int Row, int K, bool Exact>
inline void TransformOneVertex(const VertexColumns& m, const uint8_t* v, const uint8_t* extra, const uint8_t* tangent, uint8_t* o)
{
    // The output must not overlap the source: this store can write 16 bytes, and the normal and
    // extra words are read only afterwards.
    Store3<Exact>(o, TransformPoint(m, Load3<Exact>(v)));
    o += 12;
    if constexpr (Row >= 1)
    {
        Store3<Exact>(o, TransformDirection(m, Load3<Exact>(v + 12)));
        o += 12;
    }
    if constexpr (K > 0)
    {
        // A byte copy keeps the bits unchanged whatever the words hold, and needs no alignment.
        std::memcpy(o, extra, 4 * K);
        o += 4 * K;
    }
    if constexpr (Row == 2)
    {
        // A tangent fills all four lanes, so full-width access is exact even for the last vertex.
        // Its w is carried over from the source, since the matrix applies only to xyz.
        const float4 t = simd::Load(AsFloats(tangent));
        simd::Store(AsFloats(o), simd::SetLane3(TransformDirection(m, t), simd::GetLane<3>(t)));
    }
}

template <int Row, int K>
void TransformVerticesStrided(const void* begin, const void* end, const void* extra, const Matrix4x4f& matrix, void* out,
                              int stride, const void* tangents)
{
    // The sign is tested before the cast, as a negative stride would turn into a huge unsigned
    // one.
    const size_t count = stride > 0 ? CountVertices(begin, end, size_t(stride)) : 0;
    if (count == 0)
        return;
    const VertexColumns m = LoadVertexColumns(matrix);
    const uint8_t* v = static_cast<const uint8_t*>(begin);
    const uint8_t* e = static_cast<const uint8_t*>(extra);
    const uint8_t* t = static_cast<const uint8_t*>(tangents);
    uint8_t* o = static_cast<uint8_t*>(out);
    constexpr int kOutSize = TransformVerticesOutputSize(Row, K);
    // Stops one short of the end; count is at least 1 here, so the exact call after the loop
    // always has a vertex to process.
    for (size_t i = 0; i + 1 < count; ++i)
    {
        TransformOneVertex<Row, K, false>(m, v, e, t, o);
        v += stride;
        // Advanced only when the instantiation copies extra words; with K = 0 the pointer is never
        // read. The same holds for tangents outside row 2.
        if constexpr (K > 0)
            e += stride;
        if constexpr (Row == 2)
            t += stride;
        o += kOutSize;
    }
    TransformOneVertex<Row, K, true>(m, v, e, t, o);
}

// ---- sprites ----

constexpr size_t kSpriteSourceStride = 20;

template <int Variant>
void TransformSpriteVertices(const void* begin, const void* end, const Matrix4x4f& matrix, void* out, uint32_t colour)
{
    const size_t count = CountVertices(begin, end, kSpriteSourceStride);
    if (count == 0)
        return;
    const VertexColumns m = LoadVertexColumns(matrix);
    // One normal and one tangent serve every vertex, taken straight from the matrix: the negated
    // third column, and the first column with w set to -1. Neither is normalised, so they carry
    // the matrix scale.
    const float4 normal = simd::Neg(m.c2);
    const float4 tangent = simd::SetLane3(m.c0, -1.0f);
    const uint8_t* v = static_cast<const uint8_t*>(begin);
    uint8_t* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i, v += kSpriteSourceStride)
    {
        // The source vertex always has the uv after its position, so the 16-byte load stays
        // inside it; each 16-byte store is followed by a channel that overwrites its last lane.
        simd::Store(AsFloats(o), TransformPoint(m, simd::Load(AsFloats(v))));
        o += 12;
        if constexpr (Variant >= kSpriteVerticesPN)
        {
            simd::Store(AsFloats(o), normal);
            o += 12;
        }
        // Colour lands on the four bytes spilled by the previous store, so it has to be written
        // after it.
        std::memcpy(o, &colour, 4);
        std::memcpy(o + 4, v + 12, 8);
        o += 12;
        if constexpr (Variant == kSpriteVerticesPNT)
        {
            // The tangent comes last and uses all 16 bytes, so nothing spills past the vertex.
            simd::Store(AsFloats(o), tangent);
            o += 16;
        }
    }
}

// ---- skinning ----

template <int Bones>
inline VertexColumns BlendBones(const Matrix4x4f* bones, const uint8_t* record)
{
    if constexpr (Bones == 1)
    {
        // Copied out bytewise, so the record needs no particular alignment. A single bone has no
        // weight and its matrix is used unchanged.
        uint32_t index;
        std::memcpy(&index, record, 4);
        return LoadVertexColumns(bones[index]);
    }
    else
    {
        // All weights precede all indices in a record; with two bones the indices start at byte 8.
        float weights[Bones];
        uint32_t indices[Bones];
        std::memcpy(weights, record, sizeof(weights));
        std::memcpy(indices, record + sizeof(weights), sizeof(indices));
        VertexColumns b = LoadVertexColumns(bones[indices[0]]);
        // Matrices are blended column by column: weights 0.75 and 0.25 on translations 4 and 8
        // give 3 + 2 = 5. Weights that do not add up to 1 scale the result, translation included.
        float4 w = simd::Splat(weights[0]);
        b = {simd::Mul(b.c0, w), simd::Mul(b.c1, w), simd::Mul(b.c2, w), simd::Mul(b.c3, w)};
        for (int k = 1; k < Bones; ++k)
        {
            const VertexColumns n = LoadVertexColumns(bones[indices[k]]);
            w = simd::Splat(weights[k]);
            b = {simd::MulAdd(n.c0, w, b.c0), simd::MulAdd(n.c1, w, b.c1), simd::MulAdd(n.c2, w, b.c2), simd::MulAdd(n.c3, w, b.c3)};
        }
        return b;
    }
}

template <int Bones, bool Normals, bool Tangents, bool Exact>
inline void SkinOneVertex(const Matrix4x4f* bones, const uint8_t* v, const uint8_t* record, uint8_t* o)
{
    // Blending the matrices first means position, normal and tangent share one combined matrix.
    const VertexColumns b = BlendBones<Bones>(bones, record);
    // The three products are summed first and the translation added last.
    Store3<Exact>(o, simd::Add(TransformDirection(b, Load3<Exact>(v)), b.c3));
    // A normal followed by a tangent may spill even on the last vertex, because the tangent store
    // then covers those bytes. Without a tangent the normal ends the vertex and must be stored
    // exactly.
    if constexpr (Normals)
        Store3<Exact && !Tangents>(o + 12, TransformDirection(b, Load3<Exact>(v + 12)));
    if constexpr (Tangents)
    {
        const float4 t = simd::Load(AsFloats(v + 24));
        simd::Store(AsFloats(o + 24), simd::SetLane3(TransformDirection(b, t), simd::GetLane<3>(t)));
    }
}

template <int Bones, bool Normals, bool Tangents>
void SkinVerticesMember(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out)
{
    // The tangent is read and written at fixed offset 24, which is right only when a normal
    // occupies bytes 12 to 23.
    static_assert(Normals || !Tangents, "tangents need normals");
    constexpr size_t kStride = 12 + (Normals ? 12 : 0) + (Tangents ? 16 : 0);
    // Gives 4, 16 or 32 bytes for one, two or four bones.
    constexpr size_t kRecordSize = Bones == 1 ? 4 : Bones * 8;
    const size_t count = CountVertices(in, inEnd, kStride);
    if (count == 0)
        return;
    const uint8_t* v = static_cast<const uint8_t*>(in);
    const uint8_t* r = static_cast<const uint8_t*>(influences);
    uint8_t* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i + 1 < count; ++i, v += kStride, r += kRecordSize, o += kStride)
        SkinOneVertex<Bones, Normals, Tangents, false>(bones, v, r, o);
    SkinOneVertex<Bones, Normals, Tangents, true>(bones, v, r, o);
}

// Slot 0 is null so that the "unsupported" result of SelectSkinVerticesMember finds no function.
// The other entries must keep the order that function computes: three per bone count.
const SkinVerticesFunc kSkinMembers[10] = {
    nullptr,
    &SkinVerticesMember<1, true, false>,
    &SkinVerticesMember<1, false, false>,
    &SkinVerticesMember<1, true, true>,
    &SkinVerticesMember<2, true, false>,
    &SkinVerticesMember<2, false, false>,
    &SkinVerticesMember<2, true, true>,
    &SkinVerticesMember<4, true, false>,
    &SkinVerticesMember<4, false, false>,
    &SkinVerticesMember<4, true, true>,
};
} // namespace

// Expands to the six entries of one row, k rising from 0 to 5.
#define ONDREL_STRIDED_ROW(row)                                                                                  \
    &TransformVerticesStrided<row, 0>, &TransformVerticesStrided<row, 1>, &TransformVerticesStrided<row, 2>,      \
        &TransformVerticesStrided<row, 3>, &TransformVerticesStrided<row, 4>, &TransformVerticesStrided<row, 5>

// Row 2 with three extra words is entry 2·6 + 3 = 15.
const TransformVerticesStridedFunc TransformVerticesStridedTable[kTransformVerticesRowCount * kTransformVerticesExtraWords] = {
    ONDREL_STRIDED_ROW(0), ONDREL_STRIDED_ROW(1), ONDREL_STRIDED_ROW(2)};
#undef ONDREL_STRIDED_ROW

// Ordered by the SpriteVerticesVariant values, which serve as the index.
const TransformSpriteVerticesFunc TransformSpriteVerticesTable[3] = {
    &TransformSpriteVertices<kSpriteVerticesP>, &TransformSpriteVertices<kSpriteVerticesPN>,
    &TransformSpriteVertices<kSpriteVerticesPNT>};

SkinVerticesFunc GetSkinVerticesMember(int member)
{
    return (member >= 1 && member <= 9) ? kSkinMembers[member] : nullptr;
}

int SelectSkinVerticesMember(int bonesPerVertex, bool hasNormals, bool hasTangents)
{
    if (hasTangents && !hasNormals)
        return 0;
    // The first member of the bone count's group of three. Two bones without normals give 4 + 1 =
    // 5; four bones with normals and tangents give 7 + 2 = 9.
    int first;
    switch (bonesPerVertex)
    {
        case 1: first = 1; break;
        case 2: first = 4; break;
        case 4: first = 7; break;
        default: return 0;
    }
    // Within a bone count: position + normal, position only, position + normal + tangent.
    if (!hasNormals)
        return first + 1;
    return hasTangents ? first + 2 : first;
}

// An empty vertex range still returns true, as the result reports only whether the combination is
// supported.
bool SkinVertices(int bonesPerVertex, bool hasNormals, bool hasTangents, const Matrix4x4f* bones, const void* in,
                  const void* inEnd, const void* influences, void* out)
{
    const SkinVerticesFunc member = GetSkinVerticesMember(SelectSkinVerticesMember(bonesPerVertex, hasNormals, hasTangents));
    if (member == nullptr)
        return false;
    member(bones, in, inEnd, influences, out);
    return true;
}
