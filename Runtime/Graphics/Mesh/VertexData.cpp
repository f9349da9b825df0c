/*
 * Keeps vertex channels in one memory block and moves the bytes when the count, the channel set or
 * the formats change. ComputeLayout derives the stream and channel tables and the data size but
 * leaves the bytes alone, so its callers must reallocate or convert them afterwards. Resize has a
 * quick path for a changed count and a slower one that works from saved copies of the old tables.
 * Transfer reads count, mask and channel records first, rebuilds the layout from them, and only
 * then sizes the block for the bytes.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Utilities/Format.h"

// Indexed by channel number, so the order must follow the ShaderChannel values: bit 7 of a channel
// mask is "tangents".
const char* const kShaderChannelScriptNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};

namespace VertexDataDetail
{
// Adding 15 and clearing the low four bits gives the next multiple of 16: 72 becomes 80, and 80
// stays 80.
uint64_t RoundUp16(uint64_t value)
{
    return (value + 15) & ~uint64_t(15);
}

// A stored channel record the layout code can take: a real stream, format and count.
bool IsStoredChannelUsable(const ChannelInfo& channel)
{
    // Stream and format are later used to index the stream masks and to look up a component size,
    // so both must be in range first. Dimension 0 passes: it marks an absent channel, which the
    // caller tells apart.
    return channel.stream < kMaxVertexStreams && channel.format < kVertexFormatCount && channel.dimension <= 4;
}
} // namespace VertexDataDetail

// The stored form of a channel record: four bytes.
template<class TransferFunction>
void TransferChannelInfo(ChannelInfo& channel, TransferFunction& transfer)
{
    // The order and width of these four fields are the stored form itself; changing either makes
    // existing records unreadable.
    transfer.Transfer(channel.stream, "stream");
    transfer.Transfer(channel.offset, "offset");
    transfer.Transfer(channel.format, "format");
    transfer.Transfer(channel.dimension, "dimension");
}

template<>
struct SerializeTraits<ChannelInfo>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    // Equals the four one-byte fields of TransferChannelInfo and has to change with them.
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        TransferChannelInfo(data, transfer);
    }
};

VertexData::VertexData() : m_MemLabel(kMemVertexData)
{
}

// The label is only recorded here. Blocks are allocated and freed under kMemVertexData whatever
// label the record carries.
VertexData::VertexData(MemLabelId label) : m_MemLabel(label)
{
}

VertexData::VertexData(const VertexData& source, ShaderChannelMask channels, MemLabelId label) : m_MemLabel(label)
{
    ChannelFormat formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    // The new record has no channels yet, so everything arrives as an added channel with the
    // source's format. Masking with the source's own channels keeps out a requested channel the
    // source lacks, whose format would be (0, 0).
    ComputeLayout(source.m_VertexCount, channels & source.m_CurrentChannels, 0, source.GetStreamsLayout(), formats);
    if (source.m_Data == nullptr)
        return;
    m_Data = AllocateBlock(m_DataSize);
    if (m_Data == nullptr)
    {
        BecomeEmptyAfterRefusedBlock();
        return;
    }
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, source, *this);
}

VertexData::~VertexData()
{
    ReleaseBlock();
}

// Null has two meanings: nothing was asked for, or the allocator refused. Callers that must tell
// them apart check the size as well.
uint8_t* VertexData::AllocateBlock(uint64_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // The spare bytes are part of the allocation but not of m_DataSize, so each allocation or
    // reallocation has to add them again.
    const size_t total = static_cast<size_t>(bytes + kSpareBytes);
    uint8_t* block = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemVertexData, total, kDataAlignment));
    if (block != nullptr)
        std::memset(block, 0, total);
    return block;
}

// The allocator refused the block and has logged why: the layout is kept for no vertices, so that
// no reader finds a data size without the bytes behind it.
void VertexData::BecomeEmptyAfterRefusedBlock()
{
    // The pointer is dropped without being freed, so a caller that still holds an old block must
    // free it itself.
    m_Data = nullptr;
    m_OwnsData = true;
    ChannelFormat formats[kShaderChannelCount];
    GetChannelFormats(formats);
    // Nothing is added or removed, so the channels keep their streams and formats while count and
    // data size become 0. GetStreamsLayout returns a separate copy, which matters because
    // ComputeLayout resets m_Streams as it goes.
    ComputeLayout(0, 0, 0, GetStreamsLayout(), formats);
}

void VertexData::ReleaseBlock()
{
    // Memory taken over by WrapExternalChannel belongs to the caller and is only forgotten here.
    // The flag then returns to true, ready for the next block this record allocates.
    if (m_Data != nullptr && m_OwnsData)
        ONDREL_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_OwnsData = true;
}

void VertexData::FreeData()
{
    ReleaseBlock();
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_IsPlainFloatLayout, other.m_IsPlainFloatLayout);
    // The ownership flag must travel with the pointer, or one record would free the caller's
    // memory and the other would leak its block.
    std::swap(m_OwnsData, other.m_OwnsData);
    std::swap(m_MemLabel, other.m_MemLabel);
}

void VertexData::ComputeLayout(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
    const VertexStreamsLayout& streams, const ChannelFormat* formats)
{
    // Adding wins over removing, and bits beyond the eight channels are cut off, so callers may
    // pass an inverted mask such as ~found. Example: current 0x0B, add 0x80 and remove 0x02 give
    // 0x89.
    const ShaderChannelMask keep = (addChannels | (m_CurrentChannels & ~removeChannels)) & kShaderChannelMaskAll;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    m_VertexCount = vertexCount;
    uint64_t running = 0;
    // Streams are packed in index order and the channels inside each in channel order. A kept
    // channel that no stream mask names finds no place and drops out of the layout.
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        const ShaderChannelMask mask = keep & streams.channelMasks[s];
        // A channel named by two streams lives in the first.
        stream.channelMask = mask & ~m_CurrentChannels;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            // Only added channels take their format from the argument. Kept ones reuse what
            // m_Channels already holds, which is why that table is not cleared before the loop.
            if ((addChannels & (1u << c)) != 0)
            {
                info.format = formats[c].format;
                info.dimension = formats[c].dimension;
            }
            info.stream = static_cast<uint8_t>(s);
            info.offset = static_cast<uint8_t>(stride);
            stride += uint32_t(GetVertexFormatSize(info.format)) * info.dimension;
        }
        // Each stream starts on a 16-byte boundary. With 3 vertices, a first stream of stride 24
        // ends at 72 and the next starts at 80, so the offsets of later streams depend on the
        // vertex count. The padding counts in m_DataSize but not in m_VertexSize.
        running = VertexDataDetail::RoundUp16(running);
        stream.offset = static_cast<uint32_t>(running);
        stream.stride = static_cast<uint8_t>(stride);
        running += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
    }
    // Clearing has to wait until the streams are placed, since kept channels read their old format
    // above. Other methods take dimension 0 as the sign of an absent channel.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = running;
    UpdatePlainFloatLayout();
}

// Position, normal and tangent must be 32-bit floats where present, and the four texture
// coordinates together must fill whole 4-byte words. Absent channels have dimension 0 and add
// nothing. The sum counts, not the single channel: one set of three half floats takes 6 bytes and
// fails, two such sets take 12 and pass. Colour is not looked at.
void VertexData::UpdatePlainFloatLayout()
{
    bool plain = true;
    for (int c : {int(kShaderChannelVertex), int(kShaderChannelNormal), int(kShaderChannelTangent)})
        if (m_Channels[c].dimension != 0 && m_Channels[c].format != kVertexFormatFloat)
            plain = false;
    uint32_t texCoordBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        texCoordBytes += uint32_t(GetVertexFormatSize(m_Channels[c].format)) * m_Channels[c].dimension;
    m_IsPlainFloatLayout = plain && texCoordBytes % 4 == 0;
}

// Takes the case where the tables would come out unchanged and just the block length differs. All
// checks come before the first write, so a false return leaves the record untouched for
// ResizeLayout.
__attribute__((always_inline)) inline bool VertexData::ResizeCountOnly(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
    const VertexStreamsLayout& streams, const ChannelFormat* formats)
{
    // The packing rule would give the same channel and stream tables: every channel stays, in
    // stream 0 (so no offset depends on the count), in its format.
    const ShaderChannelMask current = m_CurrentChannels;
    if (m_Data == nullptr || !m_OwnsData || vertexCount == 0 || current == 0 || (removeChannels & current) != 0 ||
        (addChannels & ~current & kShaderChannelMaskAll) != 0 || m_Streams[0].channelMask != current ||
        (streams.channelMasks[0] & current) != current)
        return false;
    // Naming a channel that is already present also asks for its format, so a different format or
    // dimension means converting bytes and is left to ResizeLayout. Each turn handles the lowest
    // set bit and then clears it.
    for (ShaderChannelMask left = addChannels & kShaderChannelMaskAll; left != 0; left &= left - 1)
    {
        const int c = __builtin_ctz(left);
        if (formats[c].format != m_Channels[c].format || formats[c].dimension != m_Channels[c].dimension)
            return false;
    }
    const uint64_t oldSize = m_DataSize;
    m_VertexCount = vertexCount;
    m_DataSize = uint64_t(vertexCount) * m_Streams[0].stride;
    ReallocateBlock(m_Data, oldSize);
    return true;
}

// m_DataSize must already hold the new size, with the old one passed in, because the two decide
// what gets cleared. On failure the layout falls back to zero vertices.
void VertexData::ReallocateBlock(uint8_t* oldData, uint64_t oldSize)
{
    m_Data = static_cast<uint8_t*>(ONDREL_REALLOC_ALIGNED(kMemVertexData, oldData, static_cast<size_t>(m_DataSize + kSpareBytes), kDataAlignment));
    if (m_Data == nullptr)
    {
        // Out of memory: the old block goes too, rather than being lost.
        ONDREL_FREE(kMemVertexData, oldData);
        BecomeEmptyAfterRefusedBlock();
        return;
    }
    // Everything past the old size: the vertices a growth added and the spare bytes in one clear;
    // after a shrink the spare bytes alone (a fixed-size clear that needs no call into the library).
    if (m_DataSize > oldSize)
        std::memset(m_Data + oldSize, 0, static_cast<size_t>(m_DataSize - oldSize) + kSpareBytes);
    else
        std::memset(m_Data + m_DataSize, 0, kSpareBytes);
}

void VertexData::Resize(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
    const VertexStreamsLayout& streams, const ChannelFormat* formats)
{
    if (!ResizeCountOnly(vertexCount, addChannels, removeChannels, streams, formats))
        ResizeLayout(vertexCount, addChannels, removeChannels, streams, formats);
}

// Rebuilds the tables first and then brings the bytes into line: released for an empty result,
// resized in place when the tables match, otherwise converted into a new block.
void VertexData::ResizeLayout(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
    const VertexStreamsLayout& streams, const ChannelFormat* formats)
{
    // ComputeLayout overwrites the tables in place while the bytes still lie in the old
    // arrangement, so the conversion below needs these copies to find them.
    const ChannelInfoArray oldChannels = m_Channels;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;
    const uint32_t oldCount = m_VertexCount;
    const ShaderChannelMask oldMask = m_CurrentChannels;
    const uint64_t oldSize = m_DataSize;

    ComputeLayout(vertexCount, addChannels, removeChannels, streams, formats);
    if (vertexCount == 0 || m_DataSize == 0)
    {
        // m_Data and m_OwnsData still describe the old block here, so this frees it, or just lets
        // go of wrapped memory. The channel tables stay, ready for a later growth.
        ReleaseBlock();
        return;
    }
    const bool sameLayout = oldChannels == m_Channels && std::equal(oldStreams, oldStreams + kMaxVertexStreams, m_Streams);
    if (oldData != nullptr && ownedOld && sameLayout)
    {
        // Only the count changed and everything is in stream 0: the surviving vertices keep their bytes.
        ReallocateBlock(oldData, oldSize);
        return;
    }
    m_Data = AllocateBlock(m_DataSize);
    m_OwnsData = true;
    // Size 0 has already returned above, so null can only mean a refused allocation.
    const bool refused = m_Data == nullptr;
    // Only what exists on both sides is carried over: going from 10 to 4 vertices copies 4, from 4
    // to 10 also 4. The remaining bytes keep the zeros from AllocateBlock.
    if (oldData != nullptr && !refused)
        CopyVertexDataChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels.channels, oldData,
            m_Streams, m_Channels.channels, m_Data);
    // The old block goes even when the new one was refused, so a failed resize loses the contents.
    // Wrapped memory is left to its caller; from here on the record works on its own copy.
    if (oldData != nullptr && ownedOld)
        ONDREL_FREE(kMemVertexData, oldData);
    if (refused)
        BecomeEmptyAfterRefusedBlock();
}

void VertexData::CopyChannels(uint32_t vertexCount, ShaderChannelMask channels, const VertexData& source, VertexData& destination)
{
    if (source.m_Data == nullptr || destination.m_Data == nullptr)
        return;
    // Clamped to both records, so a count that is too large reads and writes no vertex beyond
    // either one.
    vertexCount = std::min({vertexCount, source.m_VertexCount, destination.m_VertexCount});
    CopyVertexDataChannels(vertexCount, channels, source.m_Streams, source.m_Channels.channels, source.m_Data, destination.m_Streams,
        destination.m_Channels.channels, destination.m_Data);
}

// Replaces the whole layout with one tightly packed channel at offset 0 of stream 0. The caller
// must keep the memory alive while this record points to it. No spare bytes are added, so what
// lies behind the last vertex is up to the caller. A channel outside the valid range leaves the
// pointer set but no channels and a data size of 0.
void VertexData::WrapExternalChannel(void* data, uint32_t vertexCount, ShaderChannel channel, ChannelFormat format)
{
    ReleaseBlock();
    m_Channels = ChannelInfoArray();
    std::fill(m_Streams, m_Streams + kMaxVertexStreams, StreamInfo());
    m_Data = static_cast<uint8_t*>(data);
    m_OwnsData = false;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    m_DataSize = 0;
    if (channel >= 0 && channel < kShaderChannelCount)
    {
        const uint32_t stride = GetChannelByteSize(format);
        m_Channels[channel] = ChannelInfo{0, 0, format.format, format.dimension};
        m_Streams[0].channelMask = 1u << channel;
        m_Streams[0].stride = static_cast<uint8_t>(stride);
        m_VertexSize = stride;
        m_DataSize = uint64_t(vertexCount) * stride;
        m_CurrentChannels = 1u << channel;
    }
    UpdatePlainFloatLayout();
}

void VertexData::GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        out[c] = info.dimension != 0 ? ChannelFormat{info.format, info.dimension} : ChannelFormat{0, 0};
    }
}

VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// The highest used stream index plus one, so gaps count: channels in streams 0 and 2 alone give 3.
uint32_t VertexData::GetStreamCount() const
{
    uint32_t count = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            count = std::max<uint32_t>(count, m_Channels[c].stream + 1u);
    return count;
}

// Adds the stream start, the channel's offset in the vertex and the stride steps: with stream
// offset 80, channel offset 12 and stride 24, vertex 2 is at 80 + 12 + 48 = 140. The index is
// widened before multiplying so that large blocks do not wrap at 32 bits. It is not checked
// against the vertex count; that is the caller's duty.
uint8_t* VertexData::ChannelPointer(int channel, uint32_t vertexIndex) const
{
    if (channel < 0 || channel >= kShaderChannelCount || m_Data == nullptr || m_Channels[channel].dimension == 0)
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    return m_Data + stream.offset + info.offset + size_t(vertexIndex) * stream.stride;
}

void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = m_Channels[c];
            if ((stream.channelMask & (1u << c)) == 0 || info.dimension == 0)
                continue;
            // Other formats are left as they are; only float and half components have their bytes
            // turned round.
            if (info.format != kVertexFormatFloat && info.format != kVertexFormatFloat16)
                continue;
            const int size = GetVertexFormatSize(info.format);
            uint8_t* p = m_Data + stream.offset + info.offset;
            // Each component is reversed on its own, so their order stays: the float bytes 3F 80
            // 00 00 become 00 00 80 3F. Running the method twice restores the data.
            for (uint32_t v = 0; v < m_VertexCount; ++v, p += stream.stride)
                for (int k = 0; k < info.dimension; ++k)
                    std::reverse(p + k * size, p + (k + 1) * size);
        }
    }
}

// Keeps stream, format and dimension of each usable record and computes the offsets anew. The
// vertex count must already be set, since stream offsets and the data size follow from it.
void VertexData::RebuildLayoutFromStoredChannels()
{
    using VertexDataDetail::IsStoredChannelUsable;
    VertexStreamsLayout streams;
    ChannelFormat formats[kShaderChannelCount];
    ShaderChannelMask found = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!IsStoredChannelUsable(info))
        {
            ErrorString(Format("Invalid vertex channel %d (stream %d, format %d, dimension %d)", c, info.stream, info.format, info.dimension));
            // A bad record costs just its own channel; the others are still laid out.
            continue;
        }
        if (info.dimension == 0)
            continue;
        found |= 1u << c;
        streams.channelMasks[info.stream] |= 1u << c;
        formats[c] = ChannelFormat{info.format, info.dimension};
    }
    // Saved before the reset because the mask is the fallback: it is used only when no record
    // names a channel, and then with the default streams and formats.
    const ShaderChannelMask stored = m_CurrentChannels & kShaderChannelMaskAll;
    m_Channels = ChannelInfoArray();
    m_CurrentChannels = 0;
    if (found != 0)
        ComputeLayout(m_VertexCount, found, ~found, streams, formats);
    else
        ComputeLayout(m_VertexCount, stored, ~stored, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
}

// Reads the stored data size: the bytes that a block of the layout's size (or the stored size,
// when larger) receives.
void VertexData::ReadData(uint64_t storedBytes, uint8_t*& target)
{
    ReleaseBlock();
    target = nullptr;
    const uint64_t packed = m_DataSize;
    uint64_t size = storedBytes;
    // With a layout of 72 bytes and 60 stored, the block gets 72 and the last 12 stay zero. With
    // 80 stored, block and m_DataSize both become 80.
    if (storedBytes < packed)
    {
        ErrorString(Format("VertexData: the stored data holds %llu bytes, its layout needs %llu; the rest is zero",
            static_cast<unsigned long long>(storedBytes), static_cast<unsigned long long>(packed)));
        // Without this limit, a short record with a huge vertex count would ask for that much
        // zeroed memory.
        if (packed > kMaxZeroExtendedBytes)
        {
            ErrorString(Format("VertexData: %u vertices of %u bytes cannot be made from %llu stored bytes; the vertex data is empty",
                m_VertexCount, m_VertexSize, static_cast<unsigned long long>(storedBytes)));
            // No channel is added, so the formats argument is not read; the channels stay and the
            // count becomes 0.
            ComputeLayout(0, 0, 0, GetStreamsLayout(), kDefaultChannelFormats);
            size = 0;
        }
        else
            size = packed;
    }
    m_DataSize = size;
    m_Data = AllocateBlock(size);
    if (m_Data == nullptr && size != 0)
        BecomeEmptyAfterRefusedBlock();
    target = m_Data;
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // The record holds no object references, so there is nothing to remap.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        SInt32 currentChannels = static_cast<SInt32>(m_CurrentChannels);
        UInt32 vertexCount = m_VertexCount;
        // A dynamic array rather than the fixed table, because stored records may hold eight, six
        // or no entries.
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
            channels.assign(m_Channels.channels, m_Channels.channels + kShaderChannelCount);
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            m_VertexCount = vertexCount;
            m_CurrentChannels = static_cast<uint32_t>(currentChannels);
            m_Channels = ChannelInfoArray();
            if (channels.size() == kShaderChannelCount)
                std::copy(channels.begin(), channels.end(), m_Channels.channels);
            else if (channels.size() == 6)
            {
                // The older table: one texture-coordinate pair set before the tangent.
                std::copy(channels.begin(), channels.begin() + 5, m_Channels.channels);
                // Entries 0 to 4 have the same channel numbers in both tables; the sixth moves to
                // the tangent's present slot.
                m_Channels[kShaderChannelTangent] = channels[5];
                // A channel's size is its component size times its dimension, so the colour is set
                // to four components whatever the record held.
                if (m_Channels[kShaderChannelColor].format == kVertexFormatColor)
                    m_Channels[kShaderChannelColor].dimension = 4;
            }
            else if (channels.empty())
            {
                // The oldest form: a mask only, whose bit 5 was the tangent.
                m_CurrentChannels = (m_CurrentChannels & 0x1F) | ((m_CurrentChannels & 0x20) << 2);
            }
            else
            {
                ErrorString("Unknown shader channel count");
                // The table is already empty, so with the mask cleared no channel remains. The
                // data bytes are still consumed below, which keeps the reader in step.
                m_CurrentChannels = 0;
            }
            // Must come before ReadData, which compares the stored size with the m_DataSize
            // computed here.
            RebuildLayoutFromStoredChannels();
        }

        // A record whose bytes were freed writes size 0 but keeps its layout.
        unsigned byteSize = m_Data != nullptr ? static_cast<unsigned>(m_DataSize) : 0u;
        transfer.TransferTypeless(&byteSize, "m_DataSize", kNoTransferMetaFlags);
        if constexpr (TransferFunction::IsReading())
        {
            uint8_t* target = nullptr;
            ReadData(byteSize, target);
            // The bytes of a refused layout are skipped (a null target).
            transfer.TransferTypelessData(byteSize, target);
        }
        else
            transfer.TransferTypelessData(byteSize, m_Data);
    }
}

// The template body lives in this source file, so each transfer type used elsewhere needs a line
// here or linking fails.
template void VertexData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void VertexData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void VertexData::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void VertexData::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void VertexData::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void VertexData::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// A channel in both masks takes the override format. Channels are packed without padding: three
// floats of position and two of uv give offsets 0 and 12 and stride 20.
uint32_t MakeVertexChannelsInfo(ShaderChannelMask overrideChannels, const ChannelFormat* overrideFormats, ShaderChannelMask otherChannels,
    const ChannelFormat* defaultFormats, ChannelInfoArray& out)
{
    const ShaderChannelMask channels = overrideChannels | otherChannels;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelFormat& format = (overrideChannels & (1u << c)) != 0 ? overrideFormats[c] : defaultFormats[c];
        out[c] = ChannelInfo{0, static_cast<uint8_t>(stride), format.format, format.dimension};
        stride += GetChannelByteSize(format);
    }
    return stride;
}

uint32_t MakeDefaultVertexChannelsInfo(ShaderChannelMask channels, const ChannelFormat* formats, ChannelInfoArray& out)
{
    // With an empty override mask the first formats argument is not read; it only fills the
    // parameter.
    return MakeVertexChannelsInfo(0, formats, channels, formats, out);
}

uint32_t CalculateVertexChannelOffsets(ShaderChannelMask channels, const ChannelFormat* formats, uint32_t* offsets)
{
    uint32_t total = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        // Offsets of channels outside the mask are not written, so the caller must not read them
        // without setting them first.
        if (offsets != nullptr)
            offsets[c] = total;
        total += GetChannelByteSize(formats[c]);
    }
    return total;
}

void FillDefaultVertexChannels(uint32_t firstVertex, uint32_t vertexCount, ShaderChannelMask channels, VertexData& vertexData)
{
    // Summed in 64 bits so that a large firstVertex cannot wrap round and pass the check. A range
    // past the end writes nothing at all rather than being shortened.
    const uint64_t end = uint64_t(firstVertex) + vertexCount;
    if (vertexData.GetDataPtr() == nullptr || end > vertexData.GetVertexCount())
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0 || !vertexData.HasChannel(c))
            continue;
        const ChannelInfo& info = vertexData.GetChannel(c);
        const uint32_t bytes = uint32_t(GetVertexFormatSize(info.format)) * info.dimension;
        StrideIterator<uint8_t> it = vertexData.MakeStrideIterator<uint8_t>(static_cast<ShaderChannel>(c), firstVertex);
        // Applied byte by byte, so a colour with 8-bit components gets 255 in each.
        const uint8_t value = c == kShaderChannelColor ? 0xFF : 0x00;
        // Steps by the stream's stride but writes only this channel's bytes, so the other channels
        // of an interleaved vertex keep their values.
        for (uint32_t v = 0; v < vertexCount; ++v, ++it)
            std::memset(&*it, value, bytes);
    }
}
