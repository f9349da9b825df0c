/*
 * Implements a graphics device that keeps its bookkeeping but issues no GPU work. A static object
 * registers a creation callback; creation fills the graphics caps, then constructs the device,
 * which gives itself a small back buffer. Buffers and dynamic vertex chunks are real host
 * allocations, so code that fills them gets usable pointers, while clears, uploads and draws do
 * nothing. State that can be queried, such as the viewport, scissor and render targets, is stored
 * and read back. Buffers go away through DeleteBuffer or the destructor, and both unlink them from
 * the base class before the memory is freed.
 */
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace GfxDeviceNullDetail
{
// A chunk's memory lasts until the frame advances; the base class keeps the chunk protocol.
class NullDynamicVBO final : public DynamicVBO
{
public:
    // m_Chunks is destroyed before the base destructor runs, so the wait on the fences has to
    // happen here, while the chunk memory still exists.
    ~NullDynamicVBO() override
    {
        SyncAllChunkFences();
    }
    void NewFrame(uint32_t frame) override
    {
        // Fences first, memory second: work that is still filling a chunk would otherwise write
        // into a freed block.
        SyncAllChunkFences();
        m_Chunks.clear();
        DynamicVBO::NewFrame(frame);
    }

protected:
    void* AllocateVertexMemory(uint32_t bytes, DynamicVBOChunkHandle&) override { return Allocate(bytes); }
    void* AllocateIndexMemory(uint32_t bytes, DynamicVBOChunkHandle&) override { return Allocate(bytes); }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    // Returns a zero-filled block of the requested length, valid until NewFrame or destruction. A
    // zero-byte request may yield null, since an empty vector has no storage to point at.
    void* Allocate(uint32_t bytes)
    {
        // Moving the outer vector keeps each block's memory where it is.
        m_Chunks.emplace_back(bytes);
        return m_Chunks.back().data();
    }
    // One inner vector per request, vertex and index memory alike.
    std::vector<std::vector<uint8_t>> m_Chunks;
};

// Pairs the base record with zeroed storage of desc.size bytes. Nothing in this device resizes
// data, so pointers from BeginBufferWrite stay valid until the buffer is deleted.
class NullGfxBuffer final : public GfxBuffer
{
public:
    explicit NullGfxBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), data(static_cast<size_t>(desc.size)) {}
    std::vector<uint8_t> data;
};

class GfxDeviceNull final : public GfxThreadableDevice
{
public:
    GfxDeviceNull() : GfxThreadableDevice(kGfxRendererNull)
    {
        // SetBackBufferColorDepthSurface copies these two records into ones the base class holds,
        // so both can be released straight afterwards. AllocRenderSurface asks a virtual method
        // for the record size; that already reaches this class's override because the call is made
        // from its own constructor body.
        RenderSurfaceBase* color = AllocRenderSurface(true);
        RenderSurfaceBase* depth = AllocRenderSurface(false);
        color->width = depth->width = 64;
        color->height = depth->height = 64;
        SetBackBufferColorDepthSurface(color, depth);
        DeallocRenderSurface(color);
        DeallocRenderSurface(depth);
        InitStereoSupport(nullptr);
        CreateScratchBuffers();
    }
    ~GfxDeviceNull() override
    {
        // The teardown runs here and not in the base destructor, where virtual calls would no
        // longer reach this class. m_Buffers frees its objects after this body, so the loop has to
        // unlink each one first, or the base class would be left with links to freed buffers.
        EndGeometryJobFrame();
        ReleaseBaseResources();
        ReleaseDynamicVBO();
        for (std::unique_ptr<NullGfxBuffer>& buffer : m_Buffers)
            UnlinkBuffer(buffer.get());
    }

    void Clear(uint32_t, const ColorRGBAf&, float, int) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override { return Keep<DeviceBlendState>(state); }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override { return Keep<DeviceDepthState>(state); }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override { return Keep<DeviceStencilState>(state); }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override { return Keep<DeviceRasterState>(state); }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool on) override { m_SRGBWrite = on; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool) override {}
    void SetForceCullMode(int) override {}
    void SetWireframe(bool on) override { m_Wireframe = on; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool) override {}
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override
    {
        // Setting a rectangle also turns scissoring on. DisableScissor clears just the flag, so
        // GetScissorRect goes on returning the last rectangle.
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplingParams&) override {}
    void ApplyShaderProperties(const ShaderPropertySheet&) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t) override
    {
        // The device owns the buffer and the caller borrows the pointer. If initialData is given
        // it must supply desc.size bytes, because the copy length is the buffer's own size;
        // without it the contents stay zero.
        m_Buffers.push_back(std::make_unique<NullGfxBuffer>(desc));
        NullGfxBuffer* buffer = m_Buffers.back().get();
        if (initialData != nullptr && !buffer->data.empty())
            std::memcpy(buffer->data.data(), initialData, buffer->data.size());
        LinkBuffer(buffer);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        // Replaces the whole contents, so data must cover the buffer's full size. Null data, or a
        // buffer this device does not hold, is ignored.
        if (NullGfxBuffer* b = Find(buffer); b != nullptr && data != nullptr && !b->data.empty())
            std::memcpy(b->data.data(), data, b->data.size());
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        NullGfxBuffer* b = Find(buffer);
        if (b == nullptr)
            return nullptr;
        // Offset 0 with size 0 asks for the whole buffer; a zero size at another offset stays an
        // empty range.
        const size_t length = offset == 0 && size == 0 ? b->data.size() : size;
        // Comparing against the remaining space avoids offset + length, which could wrap. In a
        // 256-byte buffer, offset 200 with size 56 fits exactly, while size 57 exceeds the 56
        // bytes left and returns null.
        if (offset > b->data.size() || length > b->data.size() - offset)
            return nullptr;
        return b->data.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        for (size_t i = 0; i < m_Buffers.size(); ++i)
            if (m_Buffers[i].get() == buffer)
            {
                UnlinkBuffer(buffer);
                // The last entry fills the gap, so removal does not keep order. If the buffer is
                // not last, this move frees it; if it is last, the self-move leaves it in place
                // and pop_back frees it. Unlinking comes first because it needs the live object.
                m_Buffers[i] = std::move(m_Buffers.back());
                m_Buffers.pop_back();
                return;
            }
    }

    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override
    {
        // Slots at or beyond the bound count give null, as does a negative index.
        return index >= 0 && index < m_ActiveCount ? m_ActiveColor[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveCount; }
    // AllocRenderSurface rejects sizes below the common head; with no backend fields to add, the
    // head itself is enough.
    size_t GetRenderSurfaceStructSize(bool) const override { return sizeof(RenderSurfaceBase); }
    // Reporting success keeps CreateRenderColorSurface from marking the surface with
    // kSurfaceCreateFailed.
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}

    void UploadTexture2D(TextureID, int, const uint8_t*, size_t, int, int, int, int, uint32_t) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, const RectInt&, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, size_t, size_t, int, int, int, uint32_t) override {}
    void UploadTexture3D(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}

    bool QueryFrameReady() override { return true; }
    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override {}
    void Finish() override {}
    bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) override
    {
        if (rgba32 == nullptr || area.width <= 0 || area.height <= 0)
            return false;
        // Four bytes per pixel, all zero, alpha included: a 64x64 area writes 16384 bytes. The
        // casts widen before multiplying, so a large area does not overflow int.
        std::memset(rgba32, 0, size_t(area.width) * size_t(area.height) * 4);
        return true;
    }
    bool ReadbackImage(ImageRef&, const RectInt&, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, const RectInt&) override {}
    void BeforeDrawCall() override {}
    DynamicVBO* CreateDynamicVBO() override { return ONDREL_NEW(NullDynamicVBO, kMemGfxDevice)(); }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        // Clamps the count to the array's bounds. With two colours, slots 0 and 1 are filled and
        // the rest become null, so no pointer from an earlier binding remains.
        const int count = setup.colorCount < 0 ? 0 : std::min(setup.colorCount, int(RenderTargetSetup::kMaxColorSurfaces));
        for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
            m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
        m_ActiveDepth = setup.depth;
        m_ActiveCount = count;
    }

private:
    // One object per distinct description, as a GPU device's state caches answer.
    template <typename Object, typename Desc>
    Object* Keep(const Desc& state)
    {
        // Looks for a stored description with the same bytes, one by one. Requests for A, B and A
        // again store two records, and the third call returns the first pointer.
        for (const std::unique_ptr<uint8_t[]>& kept : m_StateObjects[Index<Desc>()])
            if (std::memcmp(kept.get(), &state, sizeof(Desc)) == 0)
                return reinterpret_cast<Object*>(kept.get());
        m_StateObjects[Index<Desc>()].emplace_back(new uint8_t[sizeof(Desc)]);
        std::memcpy(m_StateObjects[Index<Desc>()].back().get(), &state, sizeof(Desc));
        // The handle points at the stored description itself. When the list grows, the owning
        // pointers move but the blocks do not, so handles last as long as the device.
        return reinterpret_cast<Object*>(m_StateObjects[Index<Desc>()].back().get());
    }
    // Selects the list for a description type. Types must not share one, because Keep compares
    // sizeof(Desc) bytes and would read past the end of a smaller record.
    template <typename Desc>
    static constexpr int Index()
    {
        if constexpr (std::is_same_v<Desc, GfxBlendState>)
            return 0;
        else if constexpr (std::is_same_v<Desc, GfxDepthState>)
            return 1;
        else if constexpr (std::is_same_v<Desc, GfxStencilState>)
            return 2;
        else
            return 3;
    }
    NullGfxBuffer* Find(GfxBuffer* buffer) const
    {
        // Compares addresses without dereferencing the argument, so null or a foreign pointer
        // simply finds nothing.
        for (const std::unique_ptr<NullGfxBuffer>& b : m_Buffers)
            if (b.get() == buffer)
                return b.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<NullGfxBuffer>> m_Buffers;
    std::vector<std::unique_ptr<uint8_t[]>> m_StateObjects[4];
    RenderSurfaceBase* m_ActiveColor[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveCount = 0;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
};

void SetNullCaps(GraphicsCaps& caps)
{
    caps.rendererString = "Null Device";
    caps.vendorString = "Ondrel";
    caps.versionString = "NULL 1.0 [1.0]";
    caps.driverVersionString = "1.0";
    caps.activeTier = 0;
    caps.supportedGpuProgramTypeCount = 0;
    caps.maxMRTs = 1;
    caps.maxTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    caps.maxRenderTextureSize = 16384;
    caps.has32BitIndexBuffer = true;
}

// Factory callback: null for other renderer kinds.
GfxDevice* CreateForRenderer(int renderer)
{
    return renderer == kGfxRendererNull ? CreateGfxDeviceNull() : nullptr;
}

struct FactoryRegistration
{
    // Runs during static initialisation, through the global object below.
    FactoryRegistration()
    {
        const int renderer = kGfxRendererNull;
        RegisterRealGfxDeviceFactory(&renderer, 1, &CreateForRenderer);
    }
} g_FactoryRegistration;
} // namespace GfxDeviceNullDetail

GfxDevice* CreateGfxDeviceNull()
{
    // Caps are set before construction, so constructor code that reads them sees the null device's
    // values.
    GfxDeviceNullDetail::SetNullCaps(GetGraphicsCaps());
    return ONDREL_NEW(GfxDeviceNullDetail::GfxDeviceNull, kMemGfxDevice)();
}
