// Moving vertices into a batch: positions (and normals and tangents where present) transformed
// by a matrix, the other channels copied as one block. Used by dynamic batching on the thread
// that builds the batch.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

// Where the channels of one interleaved vertex stream sit (byte offsets inside a vertex).
struct BatchVertexLayout
{
    uint32_t stride = 0;
    uint32_t positionOffset = 0;
    int32_t normalOffset = -1;  // -1: no normal
    int32_t tangentOffset = -1; // -1: no tangent
    uint32_t otherOffset = 0;   // the block of the remaining channels
    uint32_t otherSize = 0;
};

// Writes `count` vertices of `stride` bytes: position (3 floats) transformed as a point, normal (3
// floats) and tangent (xyz of 4 floats, w kept) transformed as directions, the other block copied.
void TransformBatchVertices(void* destination, const void* source, uint32_t count, uint32_t positionOffset, int normalOffset,
    int tangentOffset, uint32_t stride, uint32_t otherOffset, uint32_t otherSize, const Matrix4x4f& transform);

// ---- packed batch output ----------------------------------------------------------------------
// Flags of the packed form (low 32 bits of `flagsAndColour`; the high 32 bits are the constant
// colour, four 8-bit components in memory order).
enum BatchTransformFlags : uint32_t
{
    kBatchWriteNormal = 0x01,   // write a normal even when the source has none
    kBatchWriteColor = 0x02,    // write the constant colour
    kBatchWriteZero = 0x04,     // write 8 zero bytes
    kBatchWriteTangent = 0x08,  // write a tangent even when the source has none
    kBatchNormalInverseTranspose = 0x10, // normals by the inverse transpose of the 3x3 part
    kBatchSuppliedBackFacing = 0x20,     // supplied normals and tangents point the other way
    kBatchMirrorX = 0x40,       // mirror positions on x
    kBatchMirrorY = 0x80,       // mirror positions on y
};

// One batch copy: `count` source vertices `sourceStride` bytes apart (position first), normal and
// tangent at byte offsets (-1: absent), an extra block of `extraSize` bytes (rounded down to
// words; null: none) `extraStride` bytes apart, possibly in another stream.
struct BatchTransformSource
{
    const void* vertices = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;
    int32_t normalOffset = -1;
    int32_t tangentOffset = -1;
    const void* extra = nullptr;
    uint32_t extraSize = 0;
    uint32_t extraStride = 0;
};

// A packed copy handed to GfxDevice::DynamicBatchMesh (with kDynamicBatchPackedSource): the
// source from its first vertex and the flags and colour word.
struct PackedBatchSource
{
    BatchTransformSource source;
    uint64_t flagsAndColour = 0;
};

// Output per vertex, packed in this order: position (12), normal (12; source normal or flag
// 0x01), colour (4; 0x02), extra words, 8 zero bytes (0x04), tangent (16; source tangent or
// 0x08). Returns the output vertex size. Uses the SIMD kernels where they give the same bytes.
uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& matrix, const BatchTransformSource& source, uint64_t flagsAndColour);
// The per-vertex rule every path must match.
uint32_t TransformBatchVerticesGeneric(void* destination, const Matrix4x4f& matrix, const BatchTransformSource& source, uint64_t flagsAndColour);
// The size of one output vertex for the source and flags.
uint32_t GetBatchVertexOutputSize(const BatchTransformSource& source, uint32_t flags);

// Which path a copy takes (for tests and benchmarks): 0 generic, 1 sprite kernel, 2 plain kernel.
enum BatchTransformPath
{
    kBatchPathGeneric = 0,
    kBatchPathSprite = 1,
    kBatchPathPlain = 2,
};
BatchTransformPath SelectBatchTransformPath(const BatchTransformSource& source, uint32_t flags);
