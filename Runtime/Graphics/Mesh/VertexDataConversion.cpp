#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Utilities/Format.h"

namespace VertexDataConversionDetail
{
// The half nearest to x (x finite, well inside the half range): the float rounding may land a
// neighbour off, so the two neighbours are compared in double precision.
uint16_t NearestHalf(double x)
{
    const uint16_t guess = FloatToHalf(static_cast<float>(x));
    uint16_t best = guess;
    double bestError = std::fabs(double(HalfToFloat(guess)) - x);
    for (int delta : {-1, 1})
    {
        const uint16_t candidate = static_cast<uint16_t>(guess + delta);
        if ((candidate & 0x7C00u) == 0x7C00u)
            continue;
        const double error = std::fabs(double(HalfToFloat(candidate)) - x);
        if (error < bestError)
        {
            best = candidate;
            bestError = error;
        }
    }
    return best;
}

struct ByteToHalfTables
{
    uint16_t unsignedTable[256];
    uint16_t signedTable[256];
    ByteToHalfTables()
    {
        for (int b = 0; b < 256; ++b)
        {
            unsignedTable[b] = NearestHalf(b / 255.0);
            signedTable[b] = NearestHalf(static_cast<int8_t>(static_cast<uint8_t>(b)) / 127.0);
        }
    }
};

const ByteToHalfTables& Tables()
{
    // Built from the float-to-half table, which start-up fills; made sure of here (idempotent),
    // since a table built before it would stay wrong.
    static const bool s_FloatTable = (InitializeFloatToHalfTable(), true);
    (void)s_FloatTable;
    static const ByteToHalfTables s_Tables;
    return s_Tables;
}

enum FormatGroup
{
    kGroupReal,       // float, half
    kGroupNormalized, // colour, unsigned and signed normalized bytes
    kGroupInteger,
    kGroupNone,
};

FormatGroup GroupOf(int format)
{
    if (format == kVertexFormatFloat || format == kVertexFormatFloat16)
        return kGroupReal;
    if (format == kVertexFormatColor || format == kVertexFormatUNorm8 || format == kVertexFormatSNorm8)
        return kGroupNormalized;
    if (format >= kVertexFormatUInt8 && format <= kVertexFormatSInt32)
        return kGroupInteger;
    return kGroupNone;
}

bool IsUnsignedByteNormalized(int format)
{
    return format == kVertexFormatColor || format == kVertexFormatUNorm8;
}

// One component read as a float (real and normalized sources).
float ReadReal(const uint8_t* p, int format)
{
    switch (format)
    {
    case kVertexFormatFloat:
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case kVertexFormatFloat16:
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kVertexFormatSNorm8: return static_cast<int8_t>(*p) * 0.007874016f;
    default: return *p / 255.0f;
    }
}

uint8_t FloatToUNorm8(float x)
{
    const float clamped = !(x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

uint8_t FloatToSNorm8(float x)
{
    if (std::isnan(x))
        return 0;
    const float v = std::clamp(x, -1.0f, 1.0f) * 127.0f + 0.5f;
    return static_cast<uint8_t>(static_cast<int8_t>(std::floor(v)));
}

// One component written from a float (real and normalized destinations).
void WriteReal(uint8_t* p, int format, float x)
{
    switch (format)
    {
    case kVertexFormatFloat: std::memcpy(p, &x, 4); break;
    case kVertexFormatFloat16:
    {
        const uint16_t h = FloatToHalf(x);
        std::memcpy(p, &h, 2);
        break;
    }
    case kVertexFormatSNorm8: *p = FloatToSNorm8(x); break;
    default: *p = FloatToUNorm8(x); break;
    }
}

int64_t ReadInteger(const uint8_t* p, int format)
{
    switch (format)
    {
    case kVertexFormatUInt8: return *p;
    case kVertexFormatSInt8: return static_cast<int8_t>(*p);
    case kVertexFormatUInt16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case kVertexFormatSInt16:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case kVertexFormatUInt32:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void WriteInteger(uint8_t* p, int format, int64_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    std::memcpy(p, &bits, static_cast<size_t>(GetVertexFormatSize(format)));
}

// The fourth component a widened real or normalized channel gets: 1 for positions, 0 otherwise.
void WriteDefaultW(uint8_t* p, int format, int channel)
{
    const float w = channel == kShaderChannelVertex ? 1.0f : 0.0f;
    WriteReal(p, format, w);
}

struct Column
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint8_t* destination;
    uint32_t destinationStride;
};

template<uint32_t kBytes>
void CopyFixedColumn(const Column& column, uint32_t count)
{
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
        std::memcpy(d, s, kBytes);
}

void CopySameFormat(const Column& column, uint32_t count, uint32_t sourceBytes, uint32_t destinationBytes)
{
    const uint32_t copy = std::min(sourceBytes, destinationBytes);
    const uint32_t clear = destinationBytes - copy;
    if (clear == 0)
    {
        // The common widths get a copy of constant size.
        switch (copy)
        {
        case 4: CopyFixedColumn<4>(column, count); return;
        case 8: CopyFixedColumn<8>(column, count); return;
        case 12: CopyFixedColumn<12>(column, count); return;
        case 16: CopyFixedColumn<16>(column, count); return;
        default: break;
        }
    }
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        std::memcpy(d, s, copy);
        if (clear != 0)
            std::memset(d + copy, 0, clear);
    }
}

// Floats to halves: the common case (positions and normals narrowed), kept branch-light.
void CopyFloatToHalf(const Column& column, uint32_t count, int n, int dimension, int channel)
{
    const uint16_t w = channel == kShaderChannelVertex ? uint16_t(0x3C00) : uint16_t(0);
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        uint16_t out[4] = {0, 0, 0, 0};
        float in[4];
        std::memcpy(in, s, size_t(n) * 4);
        for (int k = 0; k < n; ++k)
            out[k] = FloatToHalf(in[k]);
        if (dimension == 4 && n < 4)
            out[3] = w;
        std::memcpy(d, out, size_t(dimension) * 2);
    }
}

void ConvertColumn(const Column& column, uint32_t count, int sourceFormat, int sourceDimension, int destinationFormat,
    int destinationDimension, int channel)
{
    const int n = std::min(sourceDimension, destinationDimension);
    const int sourceSize = GetVertexFormatSize(sourceFormat);
    const int destinationSize = GetVertexFormatSize(destinationFormat);
    if (GroupOf(sourceFormat) == kGroupInteger)
    {
        const uint8_t* s = column.source;
        uint8_t* d = column.destination;
        for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
        {
            for (int k = 0; k < n; ++k)
                WriteInteger(d + k * destinationSize, destinationFormat, ReadInteger(s + k * sourceSize, sourceFormat));
            std::memset(d + n * destinationSize, 0, size_t(destinationDimension - n) * destinationSize);
        }
        return;
    }
    if (sourceFormat == kVertexFormatFloat && destinationFormat == kVertexFormatFloat16)
    {
        CopyFloatToHalf(column, count, n, destinationDimension, channel);
        return;
    }
    const uint16_t* byteToHalf = nullptr;
    if (destinationFormat == kVertexFormatFloat16 && IsUnsignedByteNormalized(sourceFormat))
        byteToHalf = Tables().unsignedTable;
    else if (destinationFormat == kVertexFormatFloat16 && sourceFormat == kVertexFormatSNorm8)
        byteToHalf = Tables().signedTable;
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        for (int k = 0; k < n; ++k)
        {
            uint8_t* target = d + k * destinationSize;
            if (byteToHalf != nullptr)
                std::memcpy(target, &byteToHalf[s[k]], 2);
            else
                WriteReal(target, destinationFormat, ReadReal(s + k * sourceSize, sourceFormat));
        }
        for (int k = n; k < destinationDimension; ++k)
        {
            uint8_t* target = d + k * destinationSize;
            if (k == 3)
                WriteDefaultW(target, destinationFormat, channel);
            else
                std::memset(target, 0, static_cast<size_t>(destinationSize));
        }
    }
}
} // namespace VertexDataConversionDetail

const uint16_t* GetUNorm8ToHalfTable()
{
    return VertexDataConversionDetail::Tables().unsignedTable;
}

const uint16_t* GetSNorm8ToHalfTable()
{
    return VertexDataConversionDetail::Tables().signedTable;
}

bool IsVertexFormatConversionSupported(int sourceFormat, int destinationFormat)
{
    using namespace VertexDataConversionDetail;
    if (sourceFormat < 0 || sourceFormat >= kVertexFormatCount || destinationFormat < 0 || destinationFormat >= kVertexFormatCount)
        return false;
    if (sourceFormat == destinationFormat)
        return true;
    const FormatGroup from = GroupOf(sourceFormat);
    const FormatGroup to = GroupOf(destinationFormat);
    if (from == kGroupReal)
        return to == kGroupReal || to == kGroupNormalized;
    if (from == kGroupNormalized)
        return to == kGroupReal;
    return from == kGroupInteger && to == kGroupInteger;
}

void CopyVertexDataChannels(uint32_t vertexCount, ShaderChannelMask channels, const StreamInfo* sourceStreams,
    const ChannelInfo* sourceChannels, const uint8_t* sourceData, const StreamInfo* destinationStreams,
    const ChannelInfo* destinationChannels, uint8_t* destinationData)
{
    using namespace VertexDataConversionDetail;
    if (vertexCount == 0 || sourceData == nullptr || destinationData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        if (from.dimension == 0 || to.dimension == 0 || from.stream >= kMaxVertexStreams || to.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& sourceStream = sourceStreams[from.stream];
        const StreamInfo& destinationStream = destinationStreams[to.stream];
        const Column column{sourceData + sourceStream.offset + from.offset, sourceStream.stride,
            destinationData + destinationStream.offset + to.offset, destinationStream.stride};
        const bool dimensionsUsable = from.dimension <= 4 && to.dimension <= 4;
        if (dimensionsUsable && from.format == to.format && from.format < kVertexFormatCount)
        {
            const uint32_t size = uint32_t(GetVertexFormatSize(from.format));
            CopySameFormat(column, vertexCount, size * from.dimension, size * to.dimension);
            continue;
        }
        if (!dimensionsUsable || !IsVertexFormatConversionSupported(from.format, to.format))
        {
            ErrorString(Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", from.format, to.format,
                from.dimension, to.dimension));
            continue;
        }
        ConvertColumn(column, vertexCount, from.format, from.dimension, to.format, to.dimension, c);
    }
}
