/*
 * Turns triangle strips of 16- or 32-bit indices into lists of separate triangles with 32-bit
 * indices, dropping those that repeat an index. Counting and conversion apply the same test, so
 * three times the count is exactly the room a conversion fills, and appending relies on this to
 * grow its array just once.
 */
#include "Runtime/Camera/StripConversion.h"

namespace StripConversionDetail
{
template <class T>
inline bool IsDegenerate(T a, T b, T c)
{
    return a == b || b == c || a == c;
}

template <class T>
size_t Count(const T* indices, size_t count)
{
    if (indices == nullptr || count < 3)
        return 0;
    size_t triangles = 0;
    // Adding 2 to j, not subtracting from count, keeps the unsigned bound from wrapping. The strip
    // 5 5 6 7 counts 1: 5 5 6 is dropped and 5 6 7 stays.
    for (size_t j = 0; j + 2 < count; ++j)
        triangles += IsDegenerate(indices[j], indices[j + 1], indices[j + 2]) ? 0 : 1;
    return triangles;
}

// Checks no capacity: out must have room for three indices per counted triangle. The strip 0 1 2 3
// becomes 0 1 2, 2 1 3.
template <class T>
void Destripify(const T* indices, size_t count, uint32_t* out)
{
    if (indices == nullptr || count < 3)
        return;
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = indices[j], b = indices[j + 1], c = indices[j + 2];
        // Parity follows j, not the triangles written, so a dropped one still flips the winding of
        // the next.
        if (IsDegenerate(a, b, c))
            continue;
        // Odd triangles of a strip run the other way round.
        const bool odd = (j & 1) != 0;
        *out++ = odd ? b : a;
        *out++ = odd ? a : b;
        *out++ = c;
    }
}

template <class T>
void Append(const T* indices, size_t count, dynamic_array<uint32_t>& out)
{
    const size_t triangles = Count(indices, count);
    if (triangles == 0)
        return;
    // Every new element is written by the conversion, so the growth need not clear them first.
    const size_t start = out.size();
    out.resize_uninitialized(start + 3 * triangles);
    Destripify(indices, count, out.data() + start);
}
} // namespace StripConversionDetail

size_t CountStripTriangles16(const uint16_t* indices, size_t count)
{
    return StripConversionDetail::Count(indices, count);
}
size_t CountStripTriangles32(const uint32_t* indices, size_t count)
{
    return StripConversionDetail::Count(indices, count);
}
void DestripifyIndices16(const uint16_t* indices, size_t count, uint32_t* out)
{
    StripConversionDetail::Destripify(indices, count, out);
}
void DestripifyIndices32(const uint32_t* indices, size_t count, uint32_t* out)
{
    StripConversionDetail::Destripify(indices, count, out);
}
void AppendStripAsTriangles16(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& out)
{
    StripConversionDetail::Append(indices, count, out);
}
// The indices must not lie inside out, whose growth may move its storage before they are read.
void AppendStripAsTriangles32(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out)
{
    StripConversionDetail::Append(indices, count, out);
}
