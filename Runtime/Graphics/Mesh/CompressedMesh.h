#pragma once
// The compressed storage of a mesh's geometry: positions, texture coordinates, normal and tangent
// x and y with their z signs, colours, bone weights in 31ths with their bone indices and the index
// buffer as 16-bit words, each a bit-packed vector. Packing reads a mesh at one bit-size row;
// unpacking rebuilds the mesh's index buffer, vertex data (the default channel formats) and bone
// weights, or refuses a record whose counts or bit sizes do not fit together and changes nothing.
// Main thread, like every change of a mesh.
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    UInt32 m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

// Bits per item of one compression level: positions, normals and tangents, texture coordinates, colours.
struct MeshCompressionBits
{
    int position;
    int normal;
    int uv;
    int color;
};
/// The row of a level 1 to 3 (levels outside clamp to the nearest).
MeshCompressionBits GetMeshCompressionBits(int level);

// A decoded mesh larger than this (any one array) is taken for corrupt data.
constexpr uint64_t kMaxDecompressedArrayBytes = uint64_t(1) << 28;

/// The count rules between the members: 3 items per vertex, normals 2 and one sign per vertex,
/// tangents 2 and two signs, colours 4 (each of the last three may be empty).
bool IsCompressedMeshConsistent(const CompressedMesh& compressed);
/// Fills the record from the mesh's geometry at the given bits.
void CompressMeshData(CompressedMesh& compressed, const Mesh& mesh, const MeshCompressionBits& bits);
/// Rebuilds index buffer, vertex data and bone weights of the mesh (keeping its index format).
/// False, with "Corrupt compressed mesh" logged and the mesh unchanged, for a record whose counts
/// disagree, whose bit sizes or data lengths do not fit its items, whose texture coordinates or
/// bone indices are fewer than its channels or weights need, or that decodes to more than
/// kMaxDecompressedArrayBytes in one array.
bool DecompressMeshData(const CompressedMesh& compressed, Mesh& mesh);
