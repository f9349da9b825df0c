// The ribbon builder shared by trails and lines: turns a list of world positions into a triangle
// strip of vertex pairs with the width, colour, corner, cap, alignment and texture rules of the
// line parameters. Pure function of its inputs; any thread (geometry jobs call it).
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;

// Vertex sizes: position, 8-bit colour, UV; with lighting data also a normal and a tangent.
constexpr uint32_t kLineVertexStride = 24;
constexpr uint32_t kLineVertexStrideWithLighting = 52;

// Vertices of an open ribbon through n positions: 2n + 2(n - 2)·max(corners, 0), plus
// 4·caps + 8 when caps >= 1. Negative counts count as 0.
uint32_t CalculateLineVertexCount(int positionCount, int numCornerVertices, int numCapVertices);

// Writes exactly CalculateLineVertexCount(n', corners, caps) vertices to `destination` (n' = n,
// or n + 1 for a closed loop, which returns to the first position) and returns that count. The
// ribbon is built in the space of `worldToView` and written back through `viewToWorld`.
uint32_t BuildLineGeometry(void* destination, const LineParameters& parameters, const Matrix4x4f& worldToView,
    const Matrix4x4f& viewToWorld, const Vector3f* positions, int positionCount, bool closedLoop);
