/*
 * Turns vertex channel layouts into device vertex declarations, and keeps the GPU buffers and
 * streams that mesh draws bind. The manager gives equal layouts one shared format object, and each
 * format caches its declarations by requested channels, extra format and kind of defaults. A
 * lookup first tries the cache without a lock; a miss or a new device generation goes through a
 * locked path that builds the layout and asks the device. Streams are numbered in a fixed order,
 * the mesh's own, then the extra format's, then the defaults, and draws have to append their
 * buffers in that same order.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace MeshVertexFormatDetail
{
RegisteredStatic<MeshVertexFormatManager> g_Manager(kMemDefault);

struct ManagerRegistration
{
    ManagerRegistration() { g_Manager.Init("MeshVertexFormatManager", "Managers", kRegisteredStaticCreateAtInitialize, 0); }
} g_ManagerRegistration;

// Gives the highest used stream plus one, so channels in streams 0 and 2 count as three streams. A
// layout without channels still counts as one. BuildDeclarationLayout uses the result as the first
// free stream number.
uint32_t StreamCountOf(const ChannelInfoArray& layout)
{
    uint32_t count = 0;
    for (const ChannelInfo& channel : layout.channels)
        if (channel.dimension != 0)
            count = std::max<uint32_t>(count, channel.stream + 1u);
    return std::max<uint32_t>(count, 1u);
}

ShaderChannelMask DefaultChannelMask()
{
    return static_cast<ShaderChannelMask>(GetGraphicsCaps().defaultVertexChannels);
}
} // namespace MeshVertexFormatDetail

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return MeshVertexFormatDetail::g_Manager.GetOrCreate();
}

// ---- MeshVertexFormat --------------------------------------------------------------------------

MeshVertexFormat::MeshVertexFormat(int32_t id, const ChannelInfoArray& layout, EndOfFrameCallbackQueue* retireQueue, MemLabelId label)
    : m_ID(id), m_AvailableChannels(0), m_Layout(layout), m_Cache(kEmptyKey, kDeletedKey, label, retireQueue)
{
    // A dimension of zero marks a channel the layout does not have.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout[c].dimension != 0)
            m_AvailableChannels |= 1u << c;
}

uint32_t MeshVertexFormat::GetStreamCount() const
{
    return MeshVertexFormatDetail::StreamCountOf(m_Layout);
}

// The low 24 bits hold the channels, bit 24 the float defaults and the upper half the extra
// format's id: channels 0x0B, float defaults and id 5 give 0x50100000B. Channels that cannot be
// served are masked out first, so requests that differ only in those share one entry. This
// format's own id is not needed, since the cache belongs to it.
VertexDeclarationKey MeshVertexFormat::MakeDeclarationKey(ShaderChannelMask requested, const MeshVertexFormat* extra, bool floatDefaults) const
{
    const ShaderChannelMask mask = requested & (m_AvailableChannels | MeshVertexFormatDetail::DefaultChannelMask() | kAlwaysRequestable);
    VertexDeclarationKey key = (mask & 0xFFFFFFu) | (uint64_t(floatDefaults ? 1 : 0) << 24);
    if (extra != nullptr)
        key |= uint64_t(uint32_t(extra->m_ID)) << 32;
    return key;
}

void* MeshVertexFormat::GetVertexDeclaration(ShaderChannelMask requested, const MeshVertexFormat* extra, bool floatDefaults)
{
    // Pairs with the release store in CreateAndCache: a thread that sees the current generation
    // also sees the channel mask stored before it, which is why the mask itself can be loaded
    // relaxed.
    if (m_Generation.load(std::memory_order_acquire) == GetGfxDeviceGeneration())
    {
        // The channels a request keeps, as MakeDeclarationKey finds them, saved for this device.
        const ShaderChannelMask mask = requested & m_RequestableChannels.load(std::memory_order_relaxed);
        VertexDeclarationKey key = (mask & 0xFFFFFFu) | (uint64_t(floatDefaults ? 1 : 0) << 24);
        if (extra != nullptr)
            key |= uint64_t(uint32_t(extra->m_ID)) << 32;
        if (void* const* found = m_Cache.Find(key, nullptr))
            return GfxDoubleCache<VertexDeclarationKey, void*>::Load(found);
    }
    // The key is worked out again from the current device's caps, because the saved mask may
    // belong to an earlier device.
    const VertexDeclarationKey key = MakeDeclarationKey(requested, extra, floatDefaults);
    return CreateAndCache(key, static_cast<ShaderChannelMask>(key & 0xFFu), extra, floatDefaults);
}

void* MeshVertexFormat::CreateAndCache(VertexDeclarationKey key, ShaderChannelMask mask, const MeshVertexFormat* extra, bool floatDefaults)
{
    // Serialises creation, so two threads that miss on the same key do not both ask the device for
    // a declaration. The one that waited finds the entry in the second lookup below.
    Mutex::AutoLock lock(m_Mutex);
    const uint32_t generation = GetGfxDeviceGeneration();
    if (m_Generation.load(std::memory_order_relaxed) != generation)
    {
        // The declarations belong to a device that is gone or no longer used.
        m_Cache.Clear();
        // The default channels are the device's caps, set before it was installed.
        m_RequestableChannels.store(m_AvailableChannels | MeshVertexFormatDetail::DefaultChannelMask() | kAlwaysRequestable,
            std::memory_order_relaxed);
        // Stored last: once the generation matches, other threads skip the lock, so the cache must
        // already be cleared and the mask already replaced.
        m_Generation.store(generation, std::memory_order_release);
    }
    else if (void* const* found = m_Cache.Find(key, nullptr))
        return GfxDoubleCache<VertexDeclarationKey, void*>::Load(found);
    GfxDevice* device = m_UseBackendDevice ? GetBackendGfxDevice() : GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    void* declaration = device->GetVertexDeclaration(BuildDeclarationLayout(mask, extra, floatDefaults));
    // A device without declarations answers null: nothing to cache.
    if (declaration != nullptr)
        m_Cache.Update(key, declaration);
    return declaration;
}

ChannelInfoArray MeshVertexFormat::BuildDeclarationLayout(ShaderChannelMask mask, const MeshVertexFormat* extra, bool floatDefaults) const
{
    ChannelInfoArray description;
    // Stream numbers are handed out from here on: with two own streams and one extra stream, the
    // extra channels move to stream 2 and a default stream becomes 3.
    uint32_t nextStream = GetStreamCount();
    ChannelInfoArray extraLayout;
    if (extra != nullptr)
    {
        extraLayout = extra->m_Layout;
        for (ChannelInfo& channel : extraLayout.channels)
            if (channel.dimension != 0)
                channel.stream = static_cast<uint8_t>(channel.stream + nextStream);
        nextStream += extra->GetStreamCount();
    }
    const ShaderChannelMask defaults = MeshVertexFormatDetail::DefaultChannelMask();
    // One slot for packed defaults and one for float normals and tangents. A stream number is
    // taken only when a slot is first used, so unused defaults leave no gap.
    int defaultStreams[2] = {-1, -1};
    ChannelInfo lastTexCoord;
    bool haveTexCoord = false;
    // Ends once the bit is above the whole mask: for 0x0B the last channel looked at is 3.
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= mask; ++i)
    {
        const uint32_t bit = 1u << i;
        ChannelInfo candidate = m_Layout[i];
        // Where both layouts have a channel, the extra format wins.
        if (extra != nullptr && extraLayout[i].dimension != 0)
            candidate = extraLayout[i];
        // Taken before the request test, so that a missing set reads the nearest lower one.
        const bool haveLowerTexCoord = haveTexCoord;
        // Recorded even when the set is not requested. A mesh with only set 0, asked for set 1
        // alone, therefore reads set 0 for it.
        if (IsTexCoordChannel(i) && candidate.dimension != 0)
        {
            lastTexCoord = candidate;
            haveTexCoord = true;
        }
        if ((mask & bit) == 0)
            continue;
        if (candidate.dimension != 0)
            description[i] = candidate;
        else if (IsTexCoordChannel(i) && haveLowerTexCoord)
            description[i] = lastTexCoord;
        else if ((defaults & bit) != 0)
        {
            const bool normalOrTangent = i == kShaderChannelNormal || i == kShaderChannelTangent;
            const int slot = floatDefaults && normalOrTangent ? 1 : 0;
            if (defaultStreams[slot] < 0)
                defaultStreams[slot] = static_cast<int>(nextStream++);
            ChannelInfo& channel = description[i];
            channel.stream = static_cast<uint8_t>(defaultStreams[slot]);
            // Packed defaults are four bytes each: normal at 0, tangent at 4, colour at 8 and the
            // rest at 12. Float defaults have a 12-byte normal, so the tangent follows at 12. The
            // offsets must agree with the contents of the default buffers that are bound.
            if (i == kShaderChannelNormal)
                channel.offset = 0;
            else if (i == kShaderChannelTangent)
                channel.offset = floatDefaults ? 12 : 4;
            else if (i == kShaderChannelColor)
                channel.offset = 8;
            else
                channel.offset = 12;
            channel.format = normalOrTangent && floatDefaults ? kVertexFormatFloat : kVertexFormatColor;
            channel.dimension = i == kShaderChannelNormal && floatDefaults ? 3 : 4;
        }
    }
    return description;
}

// ---- MeshVertexFormatManager -------------------------------------------------------------------

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // The manager owns the formats, so pointers handed out earlier end here. The label must be the
    // one they were allocated with.
    for (auto& entry : m_Formats)
        ONDREL_DELETE(entry.second, kMemGfxDevice);
    m_Formats.clear();
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const ChannelInfoArray& layout)
{
    // The design calls this from mesh-creating code only; the lock keeps any other caller safe.
    Mutex::AutoLock lock(m_Mutex);
    // The lower bound serves both as the lookup and as the insertion hint, so a new layout costs
    // one search of the map.
    auto found = m_Formats.lower_bound(layout);
    if (found != m_Formats.end() && found->first == layout)
        return found->second;
    // Each format gets a new id because other formats' declaration keys contain it; a repeated id
    // would make two extra formats share a declaration.
    ++m_NextID;
    MeshVertexFormat* format = ONDREL_NEW(MeshVertexFormat, kMemGfxDevice)(m_NextID, layout);
    m_Formats.emplace_hint(found, layout, format);
    return format;
}

// ---- StaticVertexFormat ------------------------------------------------------------------------

StaticVertexFormatTable& GetStaticVertexFormatTable()
{
    // Handles register from static initialisers of any unit: made on first use.
    static StaticVertexFormatTable s_Table;
    return s_Table;
}

bool StaticVertexFormatTable::Register(StaticVertexFormat* handle)
{
    // Registration can run during static initialisation, so a full table only counts the refusal
    // here, and InitializeAll logs it later.
    if (m_Count >= kCapacity)
    {
        ++m_Refused;
        return false;
    }
    m_Handles[m_Count++] = handle;
    return true;
}

void StaticVertexFormatTable::InitializeAll(MeshVertexFormatManager& manager)
{
    if (m_Refused != 0)
        ErrorString("StaticVertexFormat table full (20)");
    for (int i = 0; i < m_Count; ++i)
    {
        StaticVertexFormat& handle = *m_Handles[i];
        ChannelInfoArray layout;
        // The layout follows from the mask and the default formats alone, so two handles with the
        // same mask receive the same format pointer.
        MakeDefaultVertexChannelsInfo(handle.m_ChannelMask, kDefaultChannelFormats, layout);
        handle.m_Format = manager.GetMeshVertexFormat(layout);
    }
}

void StaticVertexFormatTable::CleanupAll()
{
    // Only the pointers are dropped, since the manager owns the formats. The handles stay
    // registered, so InitializeAll can fill them again.
    for (int i = 0; i < m_Count; ++i)
        m_Handles[i]->m_Format = nullptr;
}

StaticVertexFormat::StaticVertexFormat(ShaderChannelMask channels, StaticVertexFormatTable& table) : m_ChannelMask(channels)
{
    // The table keeps this address, so a handle has to stay where it is for as long as the table
    // is used.
    table.Register(this);
}

void StaticVertexFormat::InitializeAll()
{
    GetStaticVertexFormatTable().InitializeAll(GetMeshVertexFormatManager());
}

void StaticVertexFormat::CleanupAll()
{
    GetStaticVertexFormatTable().CleanupAll();
}

// ---- MeshBuffers -------------------------------------------------------------------------------

namespace MeshVertexFormatDetail
{
// Takes the pointer by reference and clears it, so releasing the same buffer twice does nothing
// the second time.
void DeleteBuffer(GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(buffer);
    buffer = nullptr;
}

bool CanUpdateInPlace(const GfxBuffer* buffer, const GfxBufferDesc& desc)
{
    if (buffer == nullptr)
        return false;
    // The description must match in full and the usage must allow rewriting. A dynamic buffer of
    // 1200 bytes is reused for another 1200 but replaced for 1216; a buffer of any other usage is
    // always replaced.
    const GfxBufferDesc& current = buffer->GetDesc();
    return current.size == desc.size && current.target == desc.target && current.usage == desc.usage && current.stride == desc.stride &&
        (current.usage == kGfxBufferUsageDynamic || current.usage == kGfxBufferUsageStream);
}

void UpdateBuffer(GfxBuffer*& buffer, const GfxBufferDesc& desc, const void* data)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (CanUpdateInPlace(buffer, desc))
    {
        device->UpdateBuffer(buffer, data, 0);
        return;
    }
    // The old buffer goes before the new one is made, and the caller's pointer then holds whatever
    // the device returned.
    DeleteBuffer(buffer);
    buffer = device->CreateBuffer(desc, data, 0);
}
} // namespace MeshVertexFormatDetail

void MeshBuffers::ReleaseBuffers()
{
    ReleaseIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseVertexBuffer(s);
    // The format belongs to the manager, so it is only forgotten here, not deleted.
    vertexFormat = nullptr;
}

void MeshBuffers::ReleaseIndexBuffer()
{
    MeshVertexFormatDetail::DeleteBuffer(indexBuffer);
}

void MeshBuffers::ReleaseVertexBuffer(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    MeshVertexFormatDetail::DeleteBuffer(vertexStreams[stream].buffer);
    vertexStreams[stream].stride = 0;
}

void MeshBuffers::UpdateIndexBuffer(const GfxBufferDesc& desc, const void* data)
{
    MeshVertexFormatDetail::UpdateBuffer(indexBuffer, desc, data);
}

void MeshBuffers::UpdateVertexBuffer(int stream, const GfxBufferDesc& desc, const void* data)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    MeshVertexFormatDetail::UpdateBuffer(vertexStreams[stream].buffer, desc, data);
    // A stream without a buffer keeps a stride of zero, as after ReleaseVertexBuffer.
    vertexStreams[stream].stride = vertexStreams[stream].buffer != nullptr ? desc.stride : 0;
}

// ---- draws -------------------------------------------------------------------------------------

bool MeshDrawBuffers::AppendStream(GfxBuffer* buffer, uint32_t stride)
{
    // A full list refuses the stream and stays unchanged; the caller learns it from the result.
    if (vertexStreamCount >= static_cast<uint32_t>(kMaxStreams))
        return false;
    vertexStreams[vertexStreamCount++] = VertexStreamSource{buffer, stride};
    return true;
}

void AddDefaultVertexStream(GfxDevice& device, MeshDrawBuffers& buffers, uint32_t vertexCount, ShaderChannelMask requested,
    ShaderChannelMask available)
{
    // Only channels that are requested, absent from the mesh and covered by the device's defaults
    // need the stream. It has to be appended after all other streams, because the declaration
    // numbers it last.
    const ShaderChannelMask missing = requested & ~available & MeshVertexFormatDetail::DefaultChannelMask();
    if (missing == 0)
        return;
    uint32_t stride = 0;
    // The call reports the stride of the buffer it returns, and the buffer has to cover every
    // vertex the draw can reach.
    GfxBuffer* scratch = device.GetGrowableScratchBuffer(0, vertexCount, stride);
    buffers.AppendStream(scratch, stride);
}

void AddDefaultVertexStreamForRange(GfxDevice& device, MeshDrawBuffers& buffers, const DrawBuffersRange& range, ShaderChannelMask requested,
    ShaderChannelMask available)
{
    // Default values are fetched with the same vertex numbers as the mesh, so the buffer must
    // reach the end of the range: first vertex 100, 50 vertices and base vertex 200 need 350.
    AddDefaultVertexStream(device, buffers, range.firstVertex + range.vertexCount + range.baseVertex, requested, available);
}

ShaderChannelMask GetBatchedVertexChannels(ShaderChannelMask requested, ShaderChannelMask available)
{
    const ShaderChannelMask missing = requested & ~available;
    // Keeps bits 1, 2 and 7 of the missing channels; texture coordinates are handled apart below.
    ShaderChannelMask result = missing & 0x86u;
    // Set 0 stands in for all missing sets, since a declaration reads a missing set from the
    // nearest lower one. With sets 0 and 1 requested and none present, only set 0 is added; with
    // set 0 present, nothing is.
    if ((missing & kShaderChannelMaskTexCoords) != 0 && (available & kShaderChannelMaskTexCoord0) == 0)
        result |= kShaderChannelMaskTexCoord0;
    return result;
}
