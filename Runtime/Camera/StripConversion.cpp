#include "Runtime/Camera/StripConversion.h"

#include <limits>

#include "Runtime/Graphics/Mesh/TriangleStrips.h"

namespace StripConversionDetail
{
// The strip helpers count in 32 bits; a longer strip is converted up to what they can count.
inline uint32_t ClampCount(size_t count)
{
    return count > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(count);
}

template <class T>
size_t Count(const T* indices, size_t count)
{
    return indices != nullptr && count >= 3 ? CountTrianglesInStrip(indices, ClampCount(count)) : 0;
}

template <class T>
void Destripify(const T* indices, size_t count, uint32_t* out)
{
    if (indices != nullptr && count >= 3)
        ConvertStripToTriangleList(indices, ClampCount(count), out);
}

template <class T>
void Append(const T* indices, size_t count, dynamic_array<uint32_t>& out)
{
    const size_t triangles = Count(indices, count);
    if (triangles == 0)
        return;
    const size_t start = out.size();
    out.resize_initialized(start + 3 * triangles);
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
void AppendStripAsTriangles32(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out)
{
    StripConversionDetail::Append(indices, count, out);
}
