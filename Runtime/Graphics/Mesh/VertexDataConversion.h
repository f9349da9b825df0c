// Moving vertex channels between two layouts, converting their component formats and counts on
// the way: the one place where vertex data changes format. Floats, halves and 8-bit normalized
// formats convert among each other, integer formats among each other, nothing else; an
// unsupported pair is reported and that channel skipped. Any thread (pure function of its inputs).
#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexFormat.h"

/// Converts the channels of `channels` (ascending) for the first vertexCount vertices. Both
/// layouts should hold every channel of the mask; one that either lacks is skipped. Destination
/// bytes of other channels, and of a channel whose conversion is unsupported, are untouched.
void CopyVertexDataChannels(uint32_t vertexCount, ShaderChannelMask channels, const StreamInfo* sourceStreams,
    const ChannelInfo* sourceChannels, const uint8_t* sourceData, const StreamInfo* destinationStreams,
    const ChannelInfo* destinationChannels, uint8_t* destinationData);

/// Whether CopyVertexDataChannels converts components of one format into the other.
bool IsVertexFormatConversionSupported(int sourceFormat, int destinationFormat);

// The byte-to-half tables (256 entries, built on first use): entry b is the half nearest to
// b / 255 (unsigned) or to the byte read as signed / 127 (signed, no clamp to -1).
const uint16_t* GetUNorm8ToHalfTable();
const uint16_t* GetSNorm8ToHalfTable();
