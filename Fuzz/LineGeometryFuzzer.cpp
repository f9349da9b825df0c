// Builds line geometry from fuzzed points and parameters: the first bytes choose the counts,
// flags and width, the rest are the points. The output must stay inside the counted room.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/MatrixKernels.h"

// Turns one input into one line build. A 16-byte header sets the parameters, the remaining whole
// points feed CalculateLineVertexCount, and its result sizes the buffer BuildLineGeometry fills.
// Both calls must get the same parameters, count and loop flag, or the final comparison would
// prove nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    struct Header
    {
        int32_t corners, caps;
        float width;
        uint8_t flags, textureMode, pad[2];
    } header;
    if (size < sizeof(header))
        return 0;
    std::memcpy(&header, data, sizeof(header));
    data += sizeof(header);
    size -= sizeof(header);
    // The division drops a trailing partial point, and the cap bounds the work per input.
    const int count = static_cast<int>(std::min<size_t>(size / sizeof(Vector3f), 4096));
    // The spare element keeps data() a valid pointer when count is zero.
    std::vector<Vector3f> points(static_cast<size_t>(count) + 1);
    std::memcpy(points.data(), data, sizeof(Vector3f) * static_cast<size_t>(count));

    LineParameters* params = LineParameters::Create(kMemDefault);
    params->numCornerVertices = header.corners;
    params->numCapVertices = header.caps;
    params->widthMultiplier = header.width;
    params->alignment = header.flags & 1;
    params->generateLightingData = (header.flags & 2) != 0;
    params->textureMode = header.textureMode & 3;
    // For example, flags 6 gives alignment 0, lighting data on and a closed loop.
    const bool loop = (header.flags & 4) != 0;
    const uint32_t stride = params->generateLightingData ? kLineVertexStrideWithLighting : kLineVertexStride;
    const uint32_t vertices = CalculateLineVertexCount(*params, count, loop);
    // Widening before the multiplication keeps the product from wrapping at 32 bits. The spare
    // byte lies past the end pointer given to the builder.
    std::vector<uint8_t> out(size_t(vertices) * stride + 1);
    const uint32_t written = BuildLineGeometry(out.data(), out.data() + size_t(vertices) * stride, *params, MathConstants::Identity4x4(),
        MathConstants::Identity4x4(), points.data(), count, loop);
    if (written > vertices)
        __builtin_trap();
    LineParameters::Release(params);
    return 0;
}
