// The ribbon builder shared by trails and lines: turns a polyline into a triangle strip of vertex
// pairs with per-point width, colour and texture coordinate, mitred or rounded joins and optional
// rounded caps. Pure function of its inputs; any thread (geometry jobs call it).
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;
struct ColorRGBA32;

// Vertex sizes: position, 8-bit colour, UV; with lighting data also a normal and a tangent.
constexpr uint32_t kLineVertexStride = 24;
constexpr uint32_t kLineVertexStrideWithLighting = 52;
// Corner and cap vertex counts are clamped to 0 to this.
constexpr int kMaxLineRoundVertices = 64;

// Vertices BuildLineGeometry writes for the point count and the corner and cap settings: 0 for
// fewer than 2 points (3 with loop); open: 2n + 2(n - 2)·corners, plus 4·caps + 8 with caps;
// looped (no caps): 2 + 2(n - 1)(corners + 1) with corners, else 2n.
uint32_t CalculateLineVertexCount(int pointCount, int numCornerVertices, int numCapVertices, bool loop = false);
// The same for a parameter record; 0 when its width multiplier is not above 0.
uint32_t CalculateLineVertexCount(const LineParameters& parameters, int pointCount, bool loop = false);

// Where the builder writes: advanced in place, never past `end` (reaching it is reported).
struct LineVertexCursor
{
    uint8_t* at;
    uint8_t* end;
    bool full = false;
};

// The working arrays of one build, for `slotCount` points (the point count, plus 2 with loop).
struct LineBuildData
{
    struct Float2
    {
        float x, y;
    };
    float (*positions)[4] = nullptr; // line space, w = 1
    float* segmentLengths = nullptr; // 3D distance to the previous point
    float* relativeLengths = nullptr; // xy distance to the previous point / (2 · width multiplier)
    Float2* sides = nullptr;          // unit, perpendicular to the segment arriving at the point
    Float2* miters = nullptr;         // interior points only
    int cornerVertices = 0;
    int capVertices = 0;
    int pointCount = 0; // as given to the builder
    int slotCount = 0;
    int alignment = 0;
    bool loop = false;

    /// Bytes of the one block the arrays live in.
    static size_t GetBlockSize(int slotCount);
    /// Lays the arrays out in `block` (GetBlockSize bytes, 16-byte aligned).
    void Attach(void* block, int slots);
};

/// Fills the working arrays (slot count, corner, cap, alignment and loop fields set by the
/// caller) from the points through the line-space matrix; writes the total length (at least
/// 1e-6). False, with nothing usable, for non-finite points or a width multiplier not above 0.
bool PrepareLinePoints(LineBuildData& data, float& totalLength, const Matrix4x4f& lineSpace, const Vector3f* points,
    float widthMultiplier);

/// One 24-byte vertex: position through the output matrix, colour, texture coordinate.
void PushLineVertex(LineVertexCursor& cursor, const Matrix4x4f& output, const float position[3], ColorRGBA32 color, float u, float v);
/// One 52-byte vertex: also the normal (the output matrix's third column) and the tangent made
/// from the side vector (output column 0 · side.y - column 1 · side.x, w = 1).
void PushLitLineVertex(LineVertexCursor& cursor, const Matrix4x4f& output, const float position[3], ColorRGBA32 color, float u, float v,
    const float side[2]);

/// Writes the strip for the points (see CalculateLineVertexCount for how many vertices) between
/// `destination` and `destinationEnd` and returns the count written. With loop, the first
/// pointCount - 1 points form the loop and the strip returns to the first. The ribbon is built in
/// the space of `lineSpace` and written through `output`. Too few points, a width multiplier not
/// above 0 or non-finite points write nothing.
uint32_t BuildLineGeometry(void* destination, void* destinationEnd, const LineParameters& parameters, const Matrix4x4f& lineSpace,
    const Matrix4x4f& output, const Vector3f* points, int pointCount, bool loop);
