// Triangle strips to triangle lists: strip triangle j is (v[j], v[j+1], v[j+2]); a triangle with
// two equal indices is degenerate and dropped, and odd triangles swap their first two indices so
// every kept triangle keeps the strip's winding. Meshes and particle mesh rendering use it for
// strip sub-meshes. No primitive restart: every index value, 0xFFFFFFFF too, is a vertex. Any
// thread (pure functions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

/// The number of non-degenerate triangles of the strip (0 below 3 indices).
size_t CountStripTriangles16(const uint16_t* indices, size_t count);
size_t CountStripTriangles32(const uint32_t* indices, size_t count);
/// Writes the strip's kept triangles (3 × CountStripTriangles indices) to `out`.
void DestripifyIndices16(const uint16_t* indices, size_t count, uint32_t* out);
void DestripifyIndices32(const uint32_t* indices, size_t count, uint32_t* out);
/// Appends the strip's kept triangles to the array.
void AppendStripAsTriangles16(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& out);
void AppendStripAsTriangles32(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out);
