// The vocabulary every piece of vertex code shares: the component formats and their sizes, the
// eight shader channels and their masks, and the small records that describe where a channel
// lives (ChannelInfo, the eight of a layout, streams). Plain values: any thread.
#pragma once

#include <cstdint>
#include <cstring>

// Format of one component of a vertex channel.
enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatColor = 2, // an unsigned normalized byte of a packed 32-bit colour (dimension 4)
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

// Bytes of one component; 0 for a number outside the table (stored data may hold one).
inline int GetVertexFormatSize(int format)
{
    static constexpr uint8_t kSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format >= 0 && format < kVertexFormatCount ? kSizes[format] : 0;
}

// The vertex channels; bit n of a ShaderChannelMask stands for channel n.
enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

using ShaderChannelMask = uint32_t;
inline constexpr ShaderChannelMask kShaderChannelMaskVertex = 0x01;
inline constexpr ShaderChannelMask kShaderChannelMaskNormal = 0x02;
inline constexpr ShaderChannelMask kShaderChannelMaskColor = 0x04;
inline constexpr ShaderChannelMask kShaderChannelMaskTexCoord0 = 0x08;
inline constexpr ShaderChannelMask kShaderChannelMaskTexCoords = 0x78; // all four sets
inline constexpr ShaderChannelMask kShaderChannelMaskTangent = 0x80;
inline constexpr ShaderChannelMask kShaderChannelMaskAll = 0xFF;

constexpr bool IsTexCoordChannel(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

// The channels' names as scripts know them ("vertices", "normals", ...), indexed by channel.
extern const char* const kShaderChannelScriptNames[kShaderChannelCount];

// Format and component count of one channel; an array of eight describes a whole layout.
struct ChannelFormat
{
    uint8_t format = kVertexFormatFloat;
    uint8_t dimension = 0;
};

// Where one channel lives: stream, byte offset inside a vertex of that stream, component format
// and count. Dimension 0 is an absent channel, and then all four bytes are 0.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& other) const
    {
        return stream == other.stream && offset == other.offset && format == other.format && dimension == other.dimension;
    }
};

// The eight channels of a layout, 32 bytes, compared by their bytes; ordered as four 64-bit
// words read the last word first (the key order of the format and declaration maps).
struct ChannelInfoArray
{
    ChannelInfo channels[kShaderChannelCount];

    ChannelInfo& operator[](int channel) { return channels[channel]; }
    const ChannelInfo& operator[](int channel) const { return channels[channel]; }

    bool operator<(const ChannelInfoArray& other) const
    {
        uint64_t a[4], b[4];
        std::memcpy(a, channels, sizeof(a));
        std::memcpy(b, other.channels, sizeof(b));
        for (int i = 3; i >= 0; --i)
            if (a[i] != b[i])
                return a[i] < b[i];
        return false;
    }
    bool operator==(const ChannelInfoArray& other) const { return std::memcmp(channels, other.channels, sizeof(channels)) == 0; }
    bool operator!=(const ChannelInfoArray& other) const { return !(*this == other); }
};
static_assert(sizeof(ChannelInfoArray) == 32, "a channel layout is 32 bytes");

inline constexpr int kMaxVertexStreams = 4;

// One stream of a vertex block: its channels, where its first vertex starts and its stride.
struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;

    bool operator==(const StreamInfo& other) const
    {
        return channelMask == other.channelMask && offset == other.offset && stride == other.stride;
    }
};

// The requested assignment of channels to streams 0 to 3; a channel in no mask is dropped.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams] = {};
};

// Every channel in stream 0.
inline constexpr VertexStreamsLayout kDefaultVertexStreamsLayout = {{kShaderChannelMaskAll, 0, 0, 0}};
// Position, normal and tangent in stream 0 (what skinning and blend shapes rewrite), colour and
// texture coordinates in stream 1.
inline constexpr VertexStreamsLayout kSplitVertexStreamsLayout = {{0x83, 0x7C, 0, 0}};

// The default format of each channel: floats (3 for position and normal, 2 for texture
// coordinates, 4 for the tangent) and a 32-bit colour.
inline constexpr ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatColor, 4}, {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4},
};
