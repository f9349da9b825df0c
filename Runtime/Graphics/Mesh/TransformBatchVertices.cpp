#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"

#include <cstring>

namespace TransformBatchVerticesDetail
{
inline void TransformPoint(const float* m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

inline void TransformDirection(const float* m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}
} // namespace TransformBatchVerticesDetail

void TransformBatchVertices(void* destination, const void* source, uint32_t count, uint32_t positionOffset, int normalOffset,
    int tangentOffset, uint32_t stride, uint32_t otherOffset, uint32_t otherSize, const Matrix4x4f& transform)
{
    using namespace TransformBatchVerticesDetail;
    const float* m = transform.GetPtr();
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, in += stride, out += stride)
    {
        float value[4], result[3];
        std::memcpy(value, in + positionOffset, 12);
        TransformPoint(m, value, result);
        std::memcpy(out + positionOffset, result, 12);
        if (normalOffset >= 0)
        {
            std::memcpy(value, in + normalOffset, 12);
            TransformDirection(m, value, result);
            std::memcpy(out + normalOffset, result, 12);
        }
        if (tangentOffset >= 0)
        {
            std::memcpy(value, in + tangentOffset, 16);
            TransformDirection(m, value, result);
            std::memcpy(out + tangentOffset, result, 12);
            std::memcpy(out + tangentOffset + 12, value + 3, 4);
        }
        if (otherSize != 0)
            std::memcpy(out + otherOffset, in + otherOffset, otherSize);
    }
}
