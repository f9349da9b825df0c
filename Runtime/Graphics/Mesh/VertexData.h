// VertexData: the CPU vertex store of meshes and sprite meshes. A vertex count, the channels
// present, where each lives (stream, offset, format, dimension) and one block holding every
// stream one after the other. The layout is never stored on its own: one packing rule computes
// it from the count, the channel set, the channels' streams and their formats, so equal inputs
// give byte-identical layouts. Owned by one shared mesh record, written by one thread at a time
// (the owner copies it before changing it while shared); any thread may read a held copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Memory/MemoryLabels.h"

class ReferenceRemapTransfer;

// A pointer into one channel of a vertex block with its stream's stride; {null, 1} for none.
template<class T>
struct StrideIterator
{
    T* pointer = nullptr;
    uint32_t stride = 1;

    bool IsNull() const { return pointer == nullptr; }
    T& operator*() const { return *pointer; }
    T* operator->() const { return pointer; }
    T& operator[](size_t index) const { return *Advance(index); }
    StrideIterator& operator++()
    {
        pointer = Advance(1);
        return *this;
    }

private:
    T* Advance(size_t count) const
    {
        using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(pointer) + count * stride);
    }
};

class VertexData
{
public:
    // Bytes after the data that every block has (zeroed): vector code may read whole 16-byte
    // units past a stream's last component.
    static constexpr size_t kSpareBytes = 16;
    static constexpr size_t kDataAlignment = 32;
    // A stored record whose layout needs more bytes than it stores is zero-extended up to this
    // size; a larger one is refused (its vertex count becomes 0).
    static constexpr uint64_t kMaxZeroExtendedBytes = 256u * 1024u * 1024u;

    VertexData();
    explicit VertexData(MemLabelId label);
    // A copy holding only `channels` (those the source has), with the source's streams and
    // formats, under `label`. A source without bytes gives a copy without bytes.
    VertexData(const VertexData& source, ShaderChannelMask channels, MemLabelId label);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    /// Frees the bytes; the layout and vertex count stay.
    void FreeData();
    /// Exchanges every field with other, the bytes included.
    void Swap(VertexData& other);

    /// The packing rule: layout fields only, never the bytes. `formats` holds eight entries.
    void ComputeLayout(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
        const VertexStreamsLayout& streams, const ChannelFormat* formats);
    /// A new layout by the packing rule; surviving channels of surviving vertices keep their
    /// values (converted when their format changed); new channels and vertices are zero.
    void Resize(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
        const VertexStreamsLayout& streams, const ChannelFormat* formats);
    /// Converts the channels in the mask of the first vertexCount vertices from source to destination.
    static void CopyChannels(uint32_t vertexCount, ShaderChannelMask channels, const VertexData& source, VertexData& destination);
    /// Makes this empty record a one-channel view of caller memory (never freed by this record).
    void WrapExternalChannel(void* data, uint32_t vertexCount, ShaderChannel channel, ChannelFormat format);

    /// The eight channels' formats ((0, 0) for absent ones).
    void GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const;
    VertexStreamsLayout GetStreamsLayout() const;

    /// {pointer to the channel of vertex vertexIndex, its stream's stride}; {null, 1} when the
    /// channel is absent, -1, or there are no bytes.
    template<class T>
    StrideIterator<T> MakeStrideIterator(ShaderChannel channel, uint32_t vertexIndex = 0) const
    {
        uint8_t* p = ChannelPointer(channel, vertexIndex);
        if (p == nullptr)
            return StrideIterator<T>();
        return StrideIterator<T>{reinterpret_cast<T*>(p), m_Streams[m_Channels[channel].stream].stride};
    }

    /// Byte-swaps the float and half components of every present channel in place.
    void SwapEndianess();

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    uint32_t GetVertexCount() const { return m_VertexCount; }
    ShaderChannelMask GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return channel >= 0 && channel < kShaderChannelCount && m_Channels[channel].dimension != 0; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    const ChannelInfoArray& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetStreamCount() const;
    bool IsPlainFloatLayout() const { return m_IsPlainFloatLayout; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    void SetMemoryLabel(MemLabelId label) { m_MemLabel = label; }

private:
    uint8_t* ChannelPointer(int channel, uint32_t vertexIndex) const;
    void UpdatePlainFloatLayout();
    // A zeroed block of `bytes` plus the spare bytes; null for 0 bytes.
    static uint8_t* AllocateBlock(uint64_t bytes);
    // Resize when only the count changes and everything is in stream 0; false (nothing done) otherwise.
    bool ResizeCountOnly(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
        const VertexStreamsLayout& streams, const ChannelFormat* formats);
    // Resize when the layout changes or there is no owned block yet (everything but ResizeCountOnly),
    // kept apart so that a count change does not pay for its frame.
    __attribute__((noinline)) void ResizeLayout(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
        const VertexStreamsLayout& streams, const ChannelFormat* formats);
    // The owned block resized to m_DataSize plus the spare bytes, zero past the old size.
    void ReallocateBlock(uint8_t* oldData, uint64_t oldSize);
    void ReleaseBlock();
    void BecomeEmptyAfterRefusedBlock();
    // Rebuilds the layout from channel records just read (the stored offsets are not trusted).
    void RebuildLayoutFromStoredChannels();
    void ReadData(uint64_t storedBytes, uint8_t*& target);

    ChannelInfoArray m_Channels;
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    ShaderChannelMask m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool m_IsPlainFloatLayout = true;
    bool m_OwnsData = true;
    MemLabelId m_MemLabel;
};

// Bytes of one channel of one vertex in a format.
inline uint32_t GetChannelByteSize(const ChannelFormat& format)
{
    return uint32_t(GetVertexFormatSize(format.format)) * format.dimension;
}

/// Single-stream interleaved layout of `channels` in channel order with `formats`; writes only
/// the entries of channels in the mask and returns the stride.
uint32_t MakeDefaultVertexChannelsInfo(ShaderChannelMask channels, const ChannelFormat* formats, ChannelInfoArray& out);
/// The same over overrideChannels | otherChannels, the first taking overrideFormats, the rest defaultFormats.
uint32_t MakeVertexChannelsInfo(ShaderChannelMask overrideChannels, const ChannelFormat* overrideFormats, ShaderChannelMask otherChannels,
    const ChannelFormat* defaultFormats, ChannelInfoArray& out);
/// Running byte offsets of the channels (offsets may be null); returns one packed vertex's size.
uint32_t CalculateVertexChannelOffsets(ShaderChannelMask channels, const ChannelFormat* formats, uint32_t* offsets);
/// Sets the channels of vertices firstVertex.. (vertexCount of them) to 0xFF bytes for colour, 0 for the rest.
void FillDefaultVertexChannels(uint32_t firstVertex, uint32_t vertexCount, ShaderChannelMask channels, VertexData& vertexData);
