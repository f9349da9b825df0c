// The formats of one vertex channel's components and their sizes in bytes. Any thread.
#pragma once

#include <cstdint>

enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatUNorm8 = 2,
    kVertexFormatSNorm8 = 3,
    kVertexFormatUNorm16 = 4,
    kVertexFormatSNorm16 = 5,
    kVertexFormatUInt8 = 6,
    kVertexFormatSInt8 = 7,
    kVertexFormatUInt16 = 8,
    kVertexFormatSInt16 = 9,
    kVertexFormatUInt32 = 10,
    kVertexFormatSInt32 = 11,
    kVertexFormatCount = 12,
};

// Bytes of one component; 0 for an unknown format.
inline int GetVertexFormatSize(int format)
{
    static constexpr uint8_t kSizes[kVertexFormatCount] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format >= 0 && format < kVertexFormatCount ? kSizes[format] : 0;
}

// The vertex channels: position, normal, colour, four texture coordinates, tangent.
enum VertexChannel : int
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord3 = 6,
    kVertexChannelTangent = 7,
};
