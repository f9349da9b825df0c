/*
 * Implements the graphics device on Metal: creation and capability detection, the frame cycle, and
 * the surface, buffer and texture calls, many of which forward to backend objects. A static
 * registration offers the factory, which takes the MTLDevice from the installed display interface,
 * fills the caps and only then constructs the device. From then on PresentFrame submits the
 * current frame and opens the next one on the display's surfaces. The active targets, back-buffer
 * surfaces, command queue and frame counters are process-wide, so the constructor and destructor
 * reset them.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPluginTextureUpdate.h"
#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace GfxDeviceMetalDetail
{
// Borrowed, not owned. It must be installed before a device is created, or creation returns null.
MetalDisplayInterface* g_Display = nullptr;
NSRef<MTLDevice> g_MetalDevice; // the process-wide device object while a device exists
// Set by the constructor and cleared by the destructor only if it still points to the device being
// destroyed.
GfxDeviceMetal* g_Device = nullptr;

const char* const kDescriptorClassNames[] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor", "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor", "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor", "MTLVertexDescriptor", "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor", "MTLCompileOptions",
};

// Only the text is lowered, so the word must be given in lower case. Taking unsigned char keeps
// tolower defined for bytes above 127.
bool ContainsNoCase(const std::string& text, const char* word)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

int VideoMemoryEstimateMB()
{
    const long long physical = 4096; // the stand-in device's memory when the shell reports none
    // Rounds up to a power of two and reports a quarter of it: 4096 is already one, so the result
    // is 1024. A value of 6000 would round to 8192 and give 2048.
    long long p = 1;
    while (p < physical)
        p <<= 1;
    return int(p / 4);
}

// The argument is ignored because the factory is registered for a single renderer.
GfxDevice* CreateForRenderer(int)
{
    return CreateGfxDeviceMetal();
}

// The constructor of the static instance does the registering during static initialisation, so no
// explicit call is needed.
struct FactoryRegistration
{
    FactoryRegistration()
    {
        const int renderer = kGfxRendererMetal;
        RegisterRealGfxDeviceFactory(&renderer, 1, &CreateForRenderer);
    }
} g_FactoryRegistration;

} // namespace GfxDeviceMetalDetail

MetalDisplayInterface* GetMetalDisplayInterface()
{
    return GfxDeviceMetalDetail::g_Display;
}

// Returns the former interface so that a caller can put it back later; neither one is freed here.
MetalDisplayInterface* SetMetalDisplayInterface(MetalDisplayInterface* display)
{
    MetalDisplayInterface* previous = GfxDeviceMetalDetail::g_Display;
    GfxDeviceMetalDetail::g_Display = display;
    return previous;
}

MTLCommandBuffer* GetCurrentMetalCommandBuffer()
{
    return GfxDeviceMetalDetail::g_Device != nullptr ? GfxDeviceMetalDetail::g_Device->GetCommandContext().GetCommandBuffer() : nullptr;
}

// A borrowed pointer, null while no device exists; a caller that keeps it must retain it.
MTLDevice* GetMetalBackendDevice()
{
    return GfxDeviceMetalDetail::g_MetalDevice.Get();
}

int GetMetalOSVersionNumber()
{
    int major = 0, minor = 0, patch = 0;
    // Parts missing from the string stay 0. "10.13.3" becomes 101303 and "8.1" becomes 80100, so
    // versions compare as plain integers as long as minor and patch stay below 100.
    std::sscanf(GetMTLStandInProfile().osVersion.c_str(), "%d.%d.%d", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

void InitMetalCaps(GraphicsCaps& caps, MTLDevice* device)
{
    using namespace GfxDeviceMetalDetail;
    const std::string name = device->Name();
    ConsoleWrite(0, "Initializing Metal device caps: %s\n", name.c_str());
    const bool family2 = device->SupportsFeatureSet(1);
    const bool family3 = device->SupportsFeatureSet(4);
    const bool family3v2 = device->SupportsFeatureSet(7);
    const int os = GetMetalOSVersionNumber();
    GraphicsCapsMetal& metal = caps.metal;

    // The vendor is judged from the device name alone; the Intel flag is used again below for
    // 32-bit indices.
    metal.vendorIsAMD = ContainsNoCase(name, "amd");
    metal.vendorIsApple = ContainsNoCase(name, "apple");
    metal.vendorIsIntel = ContainsNoCase(name, "intel");
    metal.vendorIsNVIDIA = ContainsNoCase(name, "nvidia");

    caps.rendererString = name.c_str();
    caps.vendorString = "Apple";
    caps.driverVersionString = "Metal";
    caps.fixedVersionString = "Metal";
    // With family 2 the extra bit gives 0x20CFF7, otherwise the value stays 0xCFF7.
    caps.shaderCaps = 0xCFF7u | (family2 ? 0x200000u : 0u);
    caps.activeTier = 1;
    caps.defaultVertexChannels = 134;
    caps.videoMemoryMB = VideoMemoryEstimateMB();
    caps.usesReverseZ = true;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = 31;
    caps.maxConstantBufferSize = 65536;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = family2 ? 8 : 4;
    caps.maxRandomWrites = 8;
    caps.usesTopDownTextureCoords = true;
    caps.hasAnisoFilter = caps.hasMipMaxLevel = caps.hasMultiSample = caps.hasSeparateMRTBlend = true;
    // Computed from the resolve flag as it stands before it is set below (false on a fresh record).
    caps.supportsMemorylessMSAA = os >= 100000 && metal.hasStoreAndMultisampleResolve != 0;
    // True from version 10.0.0 on, which encodes as 100000.
    caps.supportsMemoryless = os > 99999;
    // Intel devices lose 32-bit indices up to and including 10.13.3 (101303); 10.13.4 has them.
    caps.has32BitIndexBuffer = !(metal.vendorIsIntel && os <= 101303);
    caps.hasTimerQuery = false;
    caps.hasMirrorOnceWrap = false;
    caps.has3DTextures = true;
    caps.npotSupport = caps.npotRenderTextureSupport = 2;
    caps.hasSRGBReadWrite = true;
    caps.supportsWideColor = family3v2;
    caps.has3DAndArrayTextures = caps.hasNativeDepthTexture = caps.hasStencilInDepthTexture = true;
    caps.isDesktop = false;
    caps.hasNativeRenderPass = true;
    caps.singlePassStereo = 0;
    caps.copyTextureSupport = 31;
    caps.isES2 = false;

    // Both ends are inclusive, and the second loop condition keeps a range from writing past the
    // table.
    auto setFormats = [&](int first, int last, bool value) {
        for (int f = first; f <= last && f < int(std::size(caps.supportsTextureFormat)); ++f)
            caps.supportsTextureFormat[f] = value;
    };
    // Formats that no range here names, such as 23, keep whatever the caps record already held.
    const int supported[][2] = {{1, 9}, {13, 22}, {30, 34}, {41, 47}, {62, 63}, {66, 72}, {74, 74}, {76, 85}, {88, 91}};
    for (const auto& range : supported)
        setFormats(range[0], range[1], true);
    setFormats(48, 59, family2);
    setFormats(92, 93, family3v2);
    const int unsupported[][2] = {{10, 12}, {24, 27}, {105, 105}, {111, 113}, {118, 118}};
    for (const auto& range : unsupported)
        setFormats(range[0], range[1], false);

    // Bit n stands for n samples: support for 1, 2 and 4 gives binary 10110, or 22. Bit 32 is why
    // the mask is 64 bits wide.
    uint64_t samples = 0;
    for (int n = 1; n <= 32; ++n)
        if (device->SupportsTextureSampleCount(n))
            samples |= uint64_t(1) << n;
    // The device is asked about sample counts without regard to format, so each entry gets the
    // same mask.
    for (auto& row : caps.renderTextureSampleCounts)
        for (uint64_t& mask : row)
            mask = samples;
    for (uint64_t& mask : caps.depthSampleCounts)
        mask = samples;

    // Version 9.0.0 or later; the next line is true for versions before 8.1.0.
    metal.hasComputePipelineDescriptor = os > 89999;
    metal.swapStencilFacesWhenFlipped = os < 80100;
    metal.resetMultisampleFlagsOnTargetSwitch = !family3v2 && !family3;
    metal.hasDepthResolve = family3;
    metal.hasGPUIndirectArgs = family3;
    metal.hasStoreAndMultisampleResolve = family3v2;
    metal.hasFeatureSetFamily2 = family2;
    metal.useUnknownStoreAction = 0;
    // Asks the runtime whether the method exists instead of inferring it from the OS version.
    metal.hasSetBufferOffset = MTLProtocolHasInstanceMethod("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:");
    metal.hasTextureViewSliceLevel = MTLProtocolHasInstanceMethod("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:");
}

GfxDevice* CreateGfxDeviceMetal()
{
    using namespace GfxDeviceMetalDetail;
    // Checked before the display is touched, so a missing class leaves nothing to undo.
    for (const char* className : kDescriptorClassNames)
        if (MTLClassNamed(className) == nullptr)
        {
            ErrorString(Format("Metal: class %s not found", className));
            return nullptr;
        }
    MetalDisplayInterface* display = GetMetalDisplayInterface();
    if (display == nullptr)
        return nullptr;
    // The display is initialised before it is asked for its device; a null device ends creation.
    display->InitMainDisplayRendering();
    MTLDevice* device = display->GetDisplayMetalDevice();
    if (device == nullptr)
        return nullptr;
    display->InstallMetalCompatibilityMethods(device);
    // The caps must be filled before the device runs, since starting a frame reads them to decide
    // whether to clear the back-buffer flags.
    InitMetalCaps(GetGraphicsCaps(), device);
    return ONDREL_NEW_ALIGNED(GfxDeviceMetal, kMemGfxDevice, 16)(device);
}

// ---- life ----------------------------------------------------------------------------------------
GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : GfxThreadableDevice(kGfxRendererMetal), m_Device(device), m_Context(*this), m_PipelineCache(kMemGfxDevice)
{
    // The global holds its own reference to the Metal device, dropped at the end of the
    // destructor.
    GfxDeviceMetalDetail::g_MetalDevice = m_Device;
    GfxDeviceMetalDetail::g_Device = this;
    SetMaxBufferedFrames(4);
    SetStateChanged();

    // The semaphore outlives any one device, so its count is zeroed first and then raised once per
    // buffered frame, up to the four set above. A count left from an earlier device would
    // otherwise add to it.
    gMetalFrameSemaphore.count.store(0, std::memory_order_release);
    gMetalFrameSemaphore.maximum = 4;
    for (int i = 0; i < GetMaxBufferedFrames(); ++i)
        SemaphoreSignal(gMetalFrameSemaphore, 1);

    ResetBackBufferSurfacesMetal();
    MetalActiveTargets = MetalActiveTargetsRecord();

    // Created before the constant-buffer state, which is built on a reference to it; the
    // destructor releases the two in the opposite order.
    m_ScratchBuffer = ONDREL_NEW(MetalScratchBuffer, kMemGfxDevice)(*this, 0, 0x400000u, 16, 4);
    m_Constants = std::make_unique<MetalConstantBufferState>(*this, *m_ScratchBuffer);
    m_ClearShader = std::make_unique<MetalClearShader>();

    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();

    InitializeFloatToHalfTable();
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributes = m_Device->NewBufferWithBytes(ones, sizeof(ones), 0);

    CreateScratchBuffers();
    InitStereoSupport(this);
    // Sent last, so plugins hear of the device once its own members are set up.
    NotifyGfxDeviceEventToPlugins(m_Device.Get(), kGfxRendererMetal, kGfxDeviceEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // Plugins are told first, while the device's resources still exist, and are passed null
    // instead of the Metal device.
    NotifyGfxDeviceEventToPlugins(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    // The open pass goes before the resources it may be using are released.
    EndCurrentRenderPass(true);
    ReleaseDynamicVBO();
    ReleaseBaseResources();
    m_VertexDeclarations.DestroyAllDeclarations();
    m_ClearShader->Release(*this);
    ReleasePipelineCaches();
    ClearSamplerCache();
    MetalFinalBlit::Get().Release();
    m_TextureBindings.fallbackRecord = TextureRecordMetal();
    m_TextureBindings.fallbackTexture.Reset();
    // The program pointers are only forgotten; nothing is deleted in this loop.
    for (GpuProgram*& program : m_Programs)
        program = nullptr;
    // Must go before the scratch buffer that it refers to.
    m_Constants.reset();
    ONDREL_DELETE(m_ScratchBuffer, kMemGfxDevice);
    m_ScratchBuffer = nullptr;
    // Passing true frees the retired pages whatever frame they belong to.
    FreeRetiredPages(true);
    m_ComputeBuffers.clear();
    m_DefaultAttributes.Reset();
    m_Context.ReleaseAll();
    // The process-wide records hold nothing of this device afterwards.
    gMetalCommandQueue.Reset();
    MetalActiveTargets = MetalActiveTargetsRecord();
    ResetBackBufferSurfacesMetal();
    if (GfxDeviceMetalDetail::g_Device == this)
        GfxDeviceMetalDetail::g_Device = nullptr;
    GfxDeviceMetalDetail::g_MetalDevice.Reset();
}

void GfxDeviceMetal::FreeRetiredPages(bool all)
{
    const int32_t completed = gMetalCompletedFrameIndex.load(std::memory_order_acquire);
    for (auto it = m_RetiredPages.begin(); it != m_RetiredPages.end();)
    {
        // A page is freed only when its frame lies strictly before the completed index: with 7
        // completed, a page of frame 6 goes and one of frame 7 stays. This keeps memory that the
        // GPU may still read.
        if (all || (*it)->frame < completed)
        {
            ONDREL_DELETE(*it, kMemGfxDevice);
            it = m_RetiredPages.erase(it);
        }
        else
            ++it;
    }
}

// ---- frames --------------------------------------------------------------------------------------
void GfxDeviceMetal::BeginFrame()
{
    // Only marks the state; the work of opening a frame on the drawable is done at the end of
    // PresentFrame.
    SetInsideFrame(true);
    SetStateChanged();
}

void GfxDeviceMetal::EndFrame()
{
    SetInsideFrame(false);
    SetStateChanged();
}

void GfxDeviceMetal::PresentFrame()
{
    // Order matters from here on: the pass is closed, the display finishes its frame, the work is
    // submitted, and only then does the next frame begin.
    EndCurrentRenderPass(false);
    MetalDisplayInterface* display = GetMetalDisplayInterface();
    MetalFrameStatistics statistics;
    statistics.draw = GetFrameStats().GetDrawStats();
    if (display != nullptr)
    {
        display->ReportFramePresent(statistics);
        display->EndFrameRendering();
    }
    SubmitFrame();
    // Without a display a new frame still starts, on the back-buffer records as they stand.
    if (display != nullptr)
    {
        display->StartFrameRendering();
        BeginFrameOnDrawable(display->GetMainDisplayColorSurface(), display->GetMainDisplayDepthSurface());
    }
    else
        BeginFrameOnDrawable(nullptr, nullptr);
}

void GfxDeviceMetal::BeginFrameOnDrawable(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Advanced before any other work, so what is stamped with the frame index below belongs to the
    // new frame.
    gMetalFrameIndex.fetch_add(1, std::memory_order_seq_cst);
    m_Context.EnsureCommandBuffer();
    // The main-thread surfaces stand for the display's own; the backend's are behind them.
    GfxDevice* mainDevice = GetGfxDevice();
    if (mainDevice != nullptr && mainDevice != this)
    {
        color = mainDevice->GetRealRenderSurface(color);
        depth = mainDevice->GetRealRenderSurface(depth);
    }
    // With both surfaces null, the back-buffer records keep their earlier description.
    if (color != nullptr || depth != nullptr)
        SetBackBufferColorDepthSurface(color, depth);
    RenderColorSurfaceMetal& backColor = GetBackBufferColorSurfaceMetal();
    RenderDepthSurfaceMetal& backDepth = GetBackBufferDepthSurfaceMetal();
    // Each frame begins by clearing both back-buffer surfaces; the actions travel to the pass
    // through the setup filled below.
    backColor.loadAction = kGfxLoadActionClear;
    backDepth.loadAction = kGfxLoadActionClear;
    if (GetGraphicsCaps().metal.hasDepthResolve)
        backColor.metalFlags = backDepth.metalFlags = 0;

    RenderTargetSetup setup;
    setup.color[0] = &backColor;
    setup.depth = &backDepth;
    setup.colorCount = 1;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    setup.flags = 0;
    // The surfaces' pending actions move into the setup.
    setup.colorLoadAction[0] = backColor.loadAction;
    setup.colorStoreAction[0] = backColor.storeAction;
    setup.depthLoadAction = backDepth.loadAction;
    setup.depthStoreAction = backDepth.storeAction;
    // The clear is used up once copied. Binding the back buffer again later in the frame then
    // loads its contents instead of wiping what was drawn.
    backColor.loadAction = backDepth.loadAction = kGfxLoadActionLoad;
    // A frame always installs its targets, with the frame's load actions, even when they equal
    // the ones the last frame ended on.
    EndCurrentRenderPass(false);
    // No real setup has a count of -1, so the comparison with the active targets cannot find them
    // equal and skip the bind.
    MetalActiveTargets.setup.colorCount = -1;
    SetRenderTargets(setup);
    OnFrameStart();
}

void GfxDeviceMetal::OnFrameStart()
{
    m_ScratchBuffer->FrameUpdate();
    m_Constants->ResetForFrame();
    // Retired pages are looked at on every tenth frame index only (10, 20, 30), so a page can
    // outlive its last use by several frames.
    if (gMetalFrameIndex.load(std::memory_order_acquire) % 10 == 0)
        FreeRetiredPages(false);
    m_VertexDeclarations.MergePendingDeclarations();
}

void GfxDeviceMetal::OnCommandBufferSubmit()
{
    // Both members are null early in construction and late in destruction, hence the checks.
    if (m_Constants)
        m_Constants->DropStorage();
    if (m_ScratchBuffer != nullptr)
        m_ScratchBuffer->CommitWrites();
}

void GfxDeviceMetal::Flush()
{
    // Metal requires an encoder to be ended before its command buffer is committed.
    EndCurrentRenderPass(true);
    m_Context.Submit(false);
}

void GfxDeviceMetal::Finish()
{
    Flush();
    // Flush alone does not promise an open command buffer; this makes sure that later work has
    // one.
    m_Context.EnsureCommandBuffer();
}

// ---- passes --------------------------------------------------------------------------------------
void GfxDeviceMetal::ResetTargetsToBackBuffer()
{
    EndCurrentRenderPass(false);
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    ClearImpl(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The device's back-buffer records are the backend's two static ones.
    if (color != nullptr)
        CopyRenderSurfaceDesc(&GetBackBufferColorSurfaceMetal(), color);
    if (depth != nullptr)
        CopyRenderSurfaceDesc(&GetBackBufferDepthSurfaceMetal(), depth);
    // Set again after the copies, since the description copied in may come from a surface without
    // the mark.
    GetBackBufferColorSurfaceMetal().backBuffer = 1;
    GetBackBufferDepthSurfaceMetal().backBuffer = 1;
    // The open pass may still use the former surfaces, so it is ended and the next one picks up
    // the new description.
    EndCurrentRenderPass(false);
}

RenderSurfaceBase* GfxDeviceMetal::GetBackBufferColorSurface()
{
    // The address is that of a static record and stays the same when the display's surfaces
    // change, because only the description is copied into it.
    return &GetBackBufferColorSurfaceMetal();
}

RenderSurfaceBase* GfxDeviceMetal::GetBackBufferDepthSurface()
{
    return &GetBackBufferDepthSurfaceMetal();
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    // An index outside the colour slots gives null instead of reading past the array.
    return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? MetalActiveTargets.setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return MetalActiveTargets.setup.depth;
}

int GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return MetalActiveTargets.setup.colorCount;
}

// ---- render surfaces -----------------------------------------------------------------------------
size_t GfxDeviceMetal::GetRenderSurfaceStructSize(bool isColor) const
{
    return isColor ? sizeof(RenderColorSurfaceMetal) : sizeof(RenderDepthSurfaceMetal);
}

RenderSurfaceBase* GfxDeviceMetal::AllocRenderSurface(bool isColor)
{
    RenderSurfaceBase* surface = isColor ? static_cast<RenderSurfaceBase*>(ONDREL_NEW_ALIGNED(RenderColorSurfaceMetal, kMemGfxDevice, 16)())
                                         : static_cast<RenderSurfaceBase*>(ONDREL_NEW_ALIGNED(RenderDepthSurfaceMetal, kMemGfxDevice, 16)());
    surface->samples = 1;
    // This flag is the only record of the concrete type; DeallocRenderSurface relies on it to
    // delete the surface as the right class.
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // The two back-buffer records are static objects and must never reach the delete below.
    if (surface == nullptr || surface == &GetBackBufferColorSurfaceMetal() || surface == &GetBackBufferDepthSurfaceMetal())
        return;
    ReleaseSurfaceTextures(surface);
    if (surface->colorSurface != 0)
        ONDREL_DELETE(static_cast<RenderColorSurfaceMetal*>(surface), kMemGfxDevice);
    else
        ONDREL_DELETE(static_cast<RenderDepthSurfaceMetal*>(surface), kMemGfxDevice);
}

// The backend argument names the surface's texture kind (2 2D, 3 3D, 4 cube, 5 2D array; others 2D).
bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    auto* s = static_cast<RenderColorSurfaceMetal*>(surface);
    s->dimension = backendArgument >= kSurfaceDimension2D && backendArgument <= kSurfaceDimension2DArray ? backendArgument : kSurfaceDimension2D;
    CreateColorSurfaceTextures(m_Device.Get(), s, s->format);
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    auto* s = static_cast<RenderDepthSurfaceMetal*>(surface);
    s->dimension = backendArgument >= kSurfaceDimension2D && backendArgument <= kSurfaceDimension2DArray ? backendArgument : kSurfaceDimension2D;
    CreateDepthSurfaceTextures(m_Device.Get(), s, s->format);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // Each slot is checked, since one surface may sit in several. The pass is ended before the
    // textures go, and the slot is cleared so that no dangling pointer remains.
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        if (MetalActiveTargets.setup.color[i] == surface)
            EndCurrentRenderPass(false), MetalActiveTargets.setup.color[i] = nullptr;
    if (MetalActiveTargets.setup.depth == surface)
        EndCurrentRenderPass(false), MetalActiveTargets.setup.depth = nullptr;
    DestroySurfaceTextures(this, surface);
}

// ---- buffers -------------------------------------------------------------------------------------
GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    BufferMetal* buffer = ONDREL_NEW(BufferMetal, kMemGfxDevice)(*this, desc, initialData, false);
    // A buffer that could not be set up is deleted before it is linked, so the device's list holds
    // only valid ones.
    if (!buffer->IsValid())
    {
        ONDREL_DELETE(buffer, kMemGfxDevice);
        return nullptr;
    }
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    // The whole buffer is replaced, so data must hold at least as many bytes as the description's
    // size.
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->Update(data, buffer->GetDesc().size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    // A null buffer gives a null pointer; a write that was begun is closed with EndBufferWrite.
    return buffer != nullptr ? static_cast<BufferMetal*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->EndWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked first, so that the device's list never points to a freed buffer.
    UnlinkBuffer(buffer);
    ONDREL_DELETE(static_cast<BufferMetal*>(buffer), kMemGfxDevice);
}

void* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return ONDREL_NEW(MetalDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->SetComputeData(data, size, offset);
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->GetComputeData(destination, size, offset);
}

void GfxDeviceMetal::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->SetCounter(value);
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    // Stamps the range with the current frame, because a caller holding the native pointer may use
    // it in this frame unseen by the device.
    metal->GetRange().frame = gMetalFrameIndex.load(std::memory_order_acquire);
    MTLBuffer* native = metal->GetMTLBuffer();
    // Retain followed by autorelease keeps the object alive until the current autorelease pool
    // drains, even if the buffer is deleted meanwhile. The caller need not release it.
    if (native != nullptr)
        native->Retain()->Autorelease();
    return native;
}

// ---- textures ------------------------------------------------------------------------------------
void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
    int mipCount, uint32_t uploadFlags)
{
    // An empty texture is ignored, and no texture is created for the id here.
    if (width == 0 || height == 0)
        return;
    // The size is passed twice because a 2D texture has one element, whose size is the whole. The
    // cube and array uploads pass the size of one face or slice instead.
    UploadTextureMetal(m_Device.Get(), texture, dimension, format, data, dataSize, dataSize, width, height, 1, mipCount,
        (uploadFlags & kUploadTextureSRGB) != 0 ? 1 : 0);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
    int format)
{
    UploadSubRectMetal(texture, data, dataSize, mipLevel, rect.x, rect.y, rect.width, rect.height, format);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
    int format, int mipCount, uint32_t uploadFlags)
{
    UploadTextureMetal(m_Device.Get(), texture, kSurfaceDimensionCube, format, data, dataSize, faceDataSize, faceSize, faceSize, 1,
        mipCount, (uploadFlags & kUploadTextureSRGB) != 0 ? 1 : 0);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
    int format, int mipCount, uint32_t)
{
    // The upload flags are ignored for 3D textures, which are uploaded with the sRGB argument at
    // 0.
    UploadTextureMetal(m_Device.Get(), texture, kSurfaceDimension3D, format, data, dataSize, dataSize, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width,
    int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    UploadTextureMetal(m_Device.Get(), texture, kSurfaceDimension2DArray, format, data, dataSize, elementSize, width, height,
        sliceCount, mipCount, (uploadFlags & kUploadTextureSRGB) != 0 ? 1 : 0);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
    int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags)
{
    UploadTextureMetal(m_Device.Get(), texture, kSurfaceDimensionCubeArray, format, data, dataSize, faceDataSize, faceSize, faceSize,
        cubeCount, mipCount, (uploadFlags & kUploadTextureSRGB) != 0 ? 1 : 0);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    UnregisterMetalTexture(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    // The handle is cast unchecked, so it must be a pointer to an MTLTexture.
    RegisterMetalTexture(texture, reinterpret_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    UnregisterMetalTexture(texture);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    MTLTexture* native = GetMetalTexture(texture);
    // As with native buffers, the returned pointer lasts until the autorelease pool drains.
    if (native != nullptr)
        native->Retain()->Autorelease();
    return native;
}

void GfxDeviceMetal::IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update)
{
    MTLTexture* native = GetMetalTexture(TextureID(update.textureID));
    if (native == nullptr || update.callback == nullptr)
        return;
    GfxPluginTextureUpdateParams params;
    params.userData = update.userData;
    params.textureID = update.textureID;
    params.format = MetalToTextureFormat(native->PixelFormat());
    params.width = native->Width();
    params.height = native->Height();
    params.bpp = uint32_t(GetBytesPerPixel(params.format));
    // Cleared before the first callback, so a plugin that has nothing to upload can simply leave
    // it null.
    params.texData = nullptr;
    update.callback(kGfxPluginTextureUpdateBegin, &params);
    if (params.texData != nullptr)
    {
        const bool sRGB = GetActiveColorSpace() != 1;
        // Size, format and bytes per pixel are read after the callback, so changes made by the
        // plugin count. A 256 by 256 texture at 4 bytes takes 262144; starting from size_t keeps
        // the product from wrapping at 32 bits.
        const size_t bytes = size_t(params.width) * params.height * params.bpp;
        UploadTexture2D(TextureID(update.textureID), kSurfaceDimension2D, static_cast<const uint8_t*>(params.texData), bytes,
            int(params.width), int(params.height), params.format, 1, sRGB ? 1u : 0u);
    }
    // Called even when no data was supplied, so each begin has its end. The plugin must keep its
    // pixels valid until this call.
    update.callback(kGfxPluginTextureUpdateEnd, &params);
}

// ---- debug names and formats ---------------------------------------------------------------------
void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr || name == nullptr)
        return;
    // A multisampled texture named "Shadow" is labelled "Shadow MSAA", and its resolve texture,
    // which builds on that label, "Shadow MSAA resolved".
    if (record->texture)
        record->texture->SetLabel(Format("%s%s", name, record->texture->SampleCount() > 1 ? " MSAA" : "").c_str());
    if (record->resolvedTexture)
        record->resolvedTexture->SetLabel(Format("%s resolved", record->texture ? record->texture->Label().c_str() : name).c_str());
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // Back-buffer surfaces are never relabelled, as their records stand for the display's own
    // surfaces.
    if (surface == nullptr || name == nullptr || surface->backBuffer != 0)
        return;
    const char* msaa = surface->samples > 1 ? " MSAA" : "";
    if (surface->colorSurface != 0)
    {
        auto* s = static_cast<RenderColorSurfaceMetal*>(surface);
        if (s->texture)
        {
            s->texture->SetLabel(Format("%s%s", name, msaa).c_str());
            if (s->resolveTexture)
                s->resolveTexture->SetLabel(Format("%s resolved", s->texture->Label().c_str()).c_str());
        }
        return;
    }
    auto* s = static_cast<RenderDepthSurfaceMetal*>(surface);
    if (s->texture)
        s->texture->SetLabel(Format("%s%s", name, msaa).c_str());
    if (s->stencilTexture)
        s->stencilTexture->SetLabel(Format("%s%s", name, msaa).c_str());
    // The resolved label is built from the main texture's label, so both textures must exist and
    // the main one must be named first.
    if (s->singleSampleDepthTexture && s->texture)
        s->singleSampleDepthTexture->SetLabel(Format("%s resolved", s->texture->Label().c_str()).c_str());
    if (s->singleSampleStencilTexture && s->stencilTexture)
        s->singleSampleStencilTexture->SetLabel(Format("%s resolved", s->stencilTexture->Label().c_str()).c_str());
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->SetLabel(name);
}

int GfxDeviceMetal::GetDefaultRTFormat() const
{
    MetalDisplayInterface* display = GetMetalDisplayInterface();
    // Without a display the answer is 0, the same as for any gamut other than 3.
    return display != nullptr && display->GetActiveColorGamut() == 3 ? 27 : 0;
}
