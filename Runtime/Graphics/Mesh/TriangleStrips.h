// Triangle strips as triangle lists: the count of a strip's non-degenerate triangles (windows of
// three indices that all differ) and the conversion that skips the degenerate windows and swaps
// the first two indices of odd windows, so that every triangle keeps the strip's winding. 16- and
// 32-bit indices; pure functions, any thread.
#pragma once

#include <cstdint>

template<class Index>
uint32_t CountTrianglesInStrip(const Index* strip, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
        if (strip[i] != strip[i + 1] && strip[i] != strip[i + 2] && strip[i + 1] != strip[i + 2])
            ++triangles;
    return triangles;
}

// Writes 3 × CountTrianglesInStrip(strip, count) indices to out.
template<class Index, class Out>
void ConvertStripToTriangleList(const Index* strip, uint32_t count, Out* out)
{
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        const bool odd = (i & 1u) != 0;
        *out++ = Out(odd ? b : a);
        *out++ = Out(odd ? a : b);
        *out++ = Out(c);
    }
}
