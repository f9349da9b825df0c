// Vectorised vertex loops for the CPU paths of the mesh, sprite and skinned-mesh renderers:
// strided transforms of position / normal / tangent streams with a verbatim copy of extra words,
// sprite vertex generation and one-, two- and four-bone skinning. Output is packed and the last
// vertex writes exactly its own bytes. Leaf routines over caller-owned memory; any thread, one
// output range per concurrent call. An empty range writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Strided vertex transform. Source vertices start at begin, stride bytes apart, until end; each
// starts with a position and (rows 1 and 2) the normal at offset 12. Extra words and tangents
// are read from their own pointers with the same stride. Output per vertex: position, normal
// (rows 1-2), 4·k extra bytes, tangent (row 2).
using TransformVerticesStridedFunc = void (*)(const void* begin, const void* end, const void* extra, const Matrix4x4f& matrix,
                                              void* out, int stride, const void* tangents);

enum
{
    kTransformVerticesRowCount = 3,   // position; position + normal; position + normal + tangent
    kTransformVerticesExtraWords = 6, // k = 0-5 copied 4-byte words
};

// Entry row·6 + k.
extern const TransformVerticesStridedFunc TransformVerticesStridedTable[kTransformVerticesRowCount * kTransformVerticesExtraWords];

// Size in bytes of one packed output vertex of TransformVerticesStridedTable[row·6 + k].
constexpr int TransformVerticesOutputSize(int row, int k)
{
    return 12 + (row >= 1 ? 12 : 0) + 4 * k + (row == 2 ? 16 : 0);
}

// Sprite vertices: 20-byte sources (position, uv). colour is a packed 32-bit colour written as is.
using TransformSpriteVerticesFunc = void (*)(const void* begin, const void* end, const Matrix4x4f& matrix, void* out, uint32_t colour);

enum SpriteVerticesVariant
{
    kSpriteVerticesP = 0,   // position, colour, uv: 24 bytes
    kSpriteVerticesPN = 1,  // position, normal, colour, uv: 36 bytes
    kSpriteVerticesPNT = 2, // position, normal, colour, uv, tangent: 52 bytes
};

extern const TransformSpriteVerticesFunc TransformSpriteVerticesTable[3];

// Skinning over packed vertices (position, then normal and tangent when present); influences hold
// one record per vertex: {uint32 bone}, {float w0, w1; uint32 i0, i1} or {float w0-w3; uint32 i0-i3}.
// Weights are used as stored. Bone indices are trusted: they must select entries of bones.
using SkinVerticesFunc = void (*)(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);

// The nine skinning members, numbered 1-9; null for any other number.
SkinVerticesFunc GetSkinVerticesMember(int member);
// Member for 1, 2 or 4 bones per vertex and the channels present; 0 when the combination is not
// supported (tangents without normals, another bone count).
int SelectSkinVerticesMember(int bonesPerVertex, bool hasNormals, bool hasTangents);
// Selects a member and runs it; false, with nothing written, when the combination is unsupported.
bool SkinVertices(int bonesPerVertex, bool hasNormals, bool hasTangents, const Matrix4x4f* bones, const void* in,
                  const void* inEnd, const void* influences, void* out);
