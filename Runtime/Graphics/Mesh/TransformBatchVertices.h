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
