// The device-independent side of render surfaces, render targets and render passes: surface
// records and their life, validated binding, the back-buffer copies and the emulation of
// render passes on plain render targets (clears and framebuffer-input textures).
#include "Runtime/GfxDevice/RenderSurface.h"

#include <cstring>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace RenderSurfaceDetail
{
// DestroyRenderSurface repeats this test to decide whether to unregister. A surface's flags and
// colour kind must therefore not change in a way that alters the answer, or a freed record could
// stay registered.
void RegisterIfScalable(RenderSurfaceBase* surface)
{
    if (DynamicResolutionState::SurfaceFollowsScale(surface->flags, surface->colorSurface != 0))
        GetDynamicResolutionState().RegisterScalableSurface(surface);
}

// No attachment uses it as colour: later than any subpass.
constexpr int kNeverUsed = 0x7FFFFFFF;

// Clear and don't-care apply up to the subpass that first uses the attachment; afterwards the
// contents must be loaded. A clearing attachment first used in subpass 1 gets Clear there (1 <= 1)
// and Load in subpass 2. Other actions become Load.
uint8_t EmulatedLoadAction(int32_t action, int subPass, int firstUse)
{
    if (action == kGfxLoadActionClear || action == kGfxLoadActionDontCare)
        return static_cast<uint8_t>(subPass <= firstUse ? action : kGfxLoadActionLoad);
    return kGfxLoadActionLoad;
}

// Resolve actions become a plain store here, because EndRenderPassImpl does the resolve at the end
// of the pass and needs the contents. An attachment that any subpass reads as input is stored as
// well.
uint8_t EmulatedStoreAction(int32_t action, int subPass, int firstUse, bool usedAsInput)
{
    if (action == kGfxStoreActionDontCare && subPass <= firstUse && !usedAsInput)
        return kGfxStoreActionDontCare;
    return kGfxStoreActionStore;
}

bool IndexInRange(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}
} // namespace RenderSurfaceDetail

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool isColor)
{
    // A backend may return a larger size to append its own fields after the common head, but not a
    // smaller one, since the head is constructed in this memory.
    const size_t size = GetRenderSurfaceStructSize(isColor);
    if (size < sizeof(RenderSurfaceBase))
    {
        ErrorString("The device's render surface record is smaller than the common surface head");
        return nullptr;
    }
    void* memory = ONDREL_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    // Zeroes the backend's part too, which the constructor below does not reach. It has to come
    // first, or it would wipe what the constructor sets.
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->samples = 1;
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

// Frees the record's memory and nothing else: platform objects and the dynamic-resolution
// registration are DestroyRenderSurface's work. Null is accepted.
void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ONDREL_FREE(kMemGfxDevice, surface);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Copies the whole backend record, with its size chosen by the source's kind, so the
    // destination must have been allocated for that kind. The texture ID and backBuffer mark come
    // along too; callers that need other values set them after the copy.
    std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceStructSize(source->colorSurface != 0));
}

namespace RenderSurfaceDetail
{
// Common start of both create methods: allocates a record and fills in the description, leaving
// platform creation to the caller. Returns null if the record cannot be made.
RenderSurfaceBase* NewSurface(GfxDevice& device, bool isColor, TextureID texture, int width, int height, int samples, int volumeDepth,
    int format, uint32_t flags)
{
    RenderSurfaceBase* s = device.AllocRenderSurface(isColor);
    if (s == nullptr)
        return nullptr;
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->volumeDepth = volumeDepth;
    s->samples = samples;
    s->flags = flags;
    s->format = format;
    s->backBuffer = 0;
    // The memoryless flag takes effect just where the caps report support; there, contents need be
    // neither loaded nor stored. Elsewhere the actions stay as AllocRenderSurface left them.
    if ((flags & kSurfaceCreateMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderSurfaces)
    {
        s->loadAction = kGfxLoadActionDontCare;
        s->storeAction = kGfxStoreActionDontCare;
    }
    return s;
}
} // namespace RenderSurfaceDetail

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
    int format, int backendArgument, uint32_t flags)
{
    RenderSurfaceBase* surface = RenderSurfaceDetail::NewSurface(*this, true, texture, width, height, samples, volumeDepth, format, flags);
    if (surface == nullptr)
        return nullptr;
    // A platform failure still returns a surface, marked by a flag, so a non-null result does not
    // prove that creation succeeded. Null means that no record could be allocated.
    if (!CreateColorRenderSurfacePlatform(surface, backendArgument))
        surface->flags |= kSurfaceCreateFailed;
    RenderSurfaceDetail::RegisterIfScalable(surface);
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
    int format, int backendArgument, uint32_t flags)
{
    RenderSurfaceBase* surface = RenderSurfaceDetail::NewSurface(*this, false, texture, width, height, samples, volumeDepth, format, flags);
    if (surface == nullptr)
        return nullptr;
    // Same contract as for colour: failure is reported in the flags and the caller still has a
    // record to destroy.
    if (!CreateDepthRenderSurfacePlatform(surface, backendArgument))
        surface->flags |= kSurfaceCreateFailed;
    RenderSurfaceDetail::RegisterIfScalable(surface);
    return surface;
}

RenderSurfaceBase* GfxDevice::CloneRenderSurface(TextureID texture, const RenderSurfaceBase* source)
{
    if (source == nullptr)
    {
        ErrorString("CloneRenderSurface: source surface == NULL");
        return nullptr;
    }
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface != 0);
    if (surface == nullptr)
        return nullptr;
    CopyRenderSurfaceDesc(surface, source);
    // Read from the copied record before it is overwritten, because RetargetRenderSurface is given
    // the texture the record came with as well as the clone's new one.
    const TextureID previous = surface->textureID;
    surface->textureID = texture;
    surface->backBuffer = 0; // the clone is the caller's to destroy
    RetargetRenderSurface(surface, previous);
    RenderSurfaceDetail::RegisterIfScalable(surface);
    return surface;
}

// Releases the platform objects and the record, then nulls the caller's pointer. Back-buffer
// records belong to the device, so for them the call does nothing and the pointer keeps its value.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // Jobs of the frame may still read the surface.
    SyncGfxDevicePendingJobFences();
    // Unregistering and platform destruction both need the record, so they precede the
    // deallocation.
    if (DynamicResolutionState::SurfaceFollowsScale(surface->flags, surface->colorSurface != 0))
        GetDynamicResolutionState().UnregisterScalableSurface(surface);
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

// Copies the given descriptions into records the device keeps. They are allocated once and reused,
// so their addresses stay the same when the back buffer changes, and the caller keeps ownership of
// its own. A null argument leaves that half as it was.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        if (m_BackBufferColor != nullptr)
        {
            CopyRenderSurfaceDesc(m_BackBufferColor, color);
            // Set after the copy, which brings over the source's own value. The mark is what makes
            // DestroyRenderSurface leave this record alone.
            m_BackBufferColor->backBuffer = 1;
        }
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        if (m_BackBufferDepth != nullptr)
        {
            CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
            m_BackBufferDepth->backBuffer = 1;
        }
    }
}

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Every check runs before any state changes, so a rejected setup leaves the previous targets
    // bound. Zero colours is valid, for depth-only rendering, and so is a null depth surface.
    if (setup.colorCount < 0 || setup.colorCount > RenderTargetSetup::kMaxColorSurfaces)
    {
        ErrorString("SetRenderTargets: Invalid color surface");
        return;
    }
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] == nullptr)
        {
            ErrorString("SetRenderTargets: Invalid color surface");
            return;
        }
        if (setup.color[i]->colorSurface == 0)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface != 0)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    // Records the target element in the state block; IsViewportCoveringRenderTarget later reads
    // the mip level from there.
    m_State.mipLevel = setup.mipLevel;
    m_State.cubemapFace = setup.cubemapFace;
    m_State.depthSlice = setup.depthSlice;
    m_State.stateChanged = 1;
    SetRenderTargetsImpl(setup);
}

// Checks the whole description, then stores it and starts the first subpass. Each failure returns
// before the members are written, so a rejected pass does not become the current one.
void GfxDevice::BeginRenderPass(const RenderPassSetup& setup)
{
    using RenderSurfaceDetail::IndexInRange;
    if (setup.attachments.empty())
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return;
    }
    if (setup.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return;
    }
    int referenceWidth = 0, referenceHeight = 0, referenceSamples = 0;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (surface == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return;
        }
        // The first attachment with a non-zero size becomes the reference. With sizes 0x0,
        // 1920x1080 and 1280x720, the first sets nothing useful, the second sets the reference and
        // the third fails against it.
        if (referenceWidth == 0 && referenceHeight == 0)
        {
            referenceWidth = surface->width;
            referenceHeight = surface->height;
            referenceSamples = surface->samples;
            continue;
        }
        // An attachment without a size is exempt from both the size and the sample-count
        // comparison.
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (surface->width != referenceWidth || surface->height != referenceHeight)
        {
            ErrorString(Format("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d", referenceWidth,
                referenceHeight, surface->width, surface->height, static_cast<int>(i)));
            return;
        }
        if (surface->samples != referenceSamples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return;
        }
    }
    // Every index must name an attachment, and a subpass binds at most eight of each kind.
    const size_t attachmentCount = setup.attachments.size();
    // -1 means no depth attachment; other negative values are rejected.
    bool indicesValid = setup.depthAttachmentIndex == -1 || IndexInRange(setup.depthAttachmentIndex, attachmentCount);
    for (const RenderSubPass& subPass : setup.subPasses)
    {
        // NextSubPassImpl writes one slot per colour attachment into fixed arrays without checking
        // again, so this limit is what keeps it within them.
        indicesValid = indicesValid && subPass.colorAttachments.size() <= size_t(RenderTargetSetup::kMaxColorSurfaces) &&
            subPass.inputAttachments.size() <= size_t(RenderTargetSetup::kMaxColorSurfaces);
        for (int32_t index : subPass.colorAttachments)
            indicesValid = indicesValid && IndexInRange(index, attachmentCount);
        for (int32_t index : subPass.inputAttachments)
            indicesValid = indicesValid && IndexInRange(index, attachmentCount);
    }
    if (!indicesValid)
    {
        ErrorString("BeginRenderPass: Attachment index out of range");
        return;
    }
    // Surfaces are looked up by index from here on, which is why the range check has to come
    // first.
    if (setup.depthAttachmentIndex >= 0 && setup.attachments[static_cast<size_t>(setup.depthAttachmentIndex)].surface->colorSurface != 0)
    {
        ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
        return;
    }
    for (const RenderSubPass& subPass : setup.subPasses)
        for (int32_t index : subPass.colorAttachments)
            if (setup.attachments[static_cast<size_t>(index)].surface->colorSurface == 0)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return;
            }
    // NextSubPass and EndRenderPass receive no setup and work from these members, as does the
    // emulation.
    m_SubPasses = setup.subPasses;
    m_Attachments = setup.attachments;
    m_DepthAttachmentIndex = setup.depthAttachmentIndex;
    // Must precede BeginRenderPassImpl: the emulation ends in NextSubPassImpl, which returns
    // without binding anything while the index is negative.
    m_CurrentSubPass = 0;
    BeginRenderPassImpl(setup);
}

void GfxDevice::NextSubPass()
{
    // A negative index marks being outside a pass.
    if (m_CurrentSubPass < 0)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // At the last subpass the index stays where it is, so the pass can still be ended.
    if (static_cast<size_t>(m_CurrentSubPass) + 1 >= m_SubPasses.size())
    {
        ErrorString("NextSubPass: Already at the last subpass");
        return;
    }
    // The index advances first because the implementation binds whichever subpass it names. With
    // three subpasses it runs 0, 1, 2, and a further call fails since 2 + 1 >= 3.
    ++m_CurrentSubPass;
    NextSubPassImpl();
}

void GfxDevice::EndRenderPass()
{
    if (m_CurrentSubPass < 0)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    // The implementation runs while the pass still counts as current; the index is reset after it.
    EndRenderPassImpl();
    m_CurrentSubPass = -1;
}

// Emulates the pass on plain render targets. It works out load and store actions for all subpasses
// up front, then binds the first through NextSubPassImpl, which later calls to NextSubPass reuse.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup&)
{
    using namespace RenderSurfaceDetail;
    const size_t attachmentCount = m_Attachments.size();
    dynamic_array<int> firstUse(kMemTempAlloc);
    dynamic_array<uint8_t> usedAsInput(kMemTempAlloc);
    firstUse.resize_initialized(attachmentCount, kNeverUsed);
    usedAsInput.resize_initialized(attachmentCount, 0);
    // Finds the first subpass that uses each attachment as colour. If subpass 0 draws to A and
    // subpass 1 to A and B, A gets 0 and B gets 1; one that is read only as input keeps
    // kNeverUsed.
    for (size_t s = 0; s < m_SubPasses.size(); ++s)
    {
        for (int32_t index : m_SubPasses[s].colorAttachments)
            if (firstUse[static_cast<size_t>(index)] == kNeverUsed)
                firstUse[static_cast<size_t>(index)] = static_cast<int>(s);
        for (int32_t index : m_SubPasses[s].inputAttachments)
            usedAsInput[static_cast<size_t>(index)] = 1;
    }
    // The depth attachment is bound in every subpass, so its first use is subpass 0 whatever the
    // colour lists say.
    if (m_DepthAttachmentIndex >= 0)
        firstUse[static_cast<size_t>(m_DepthAttachmentIndex)] = 0;

    // One entry per subpass; NextSubPassImpl refuses to run when the two counts differ.
    m_SubPassActions.resize_initialized(m_SubPasses.size(), RenderSubPassActions());
    for (size_t s = 0; s < m_SubPasses.size(); ++s)
    {
        RenderSubPassActions& actions = m_SubPassActions[s];
        actions = RenderSubPassActions();
        const int subPass = static_cast<int>(s);
        const dynamic_array<int32_t>& colors = m_SubPasses[s].colorAttachments;
        for (size_t c = 0; c < colors.size(); ++c)
        {
            const size_t a = static_cast<size_t>(colors[c]);
            actions.colorLoad[c] = EmulatedLoadAction(m_Attachments[a].loadAction, subPass, firstUse[a]);
            actions.colorStore[c] = EmulatedStoreAction(m_Attachments[a].storeAction, subPass, firstUse[a], usedAsInput[a] != 0);
        }
        if (m_DepthAttachmentIndex >= 0)
        {
            const size_t d = static_cast<size_t>(m_DepthAttachmentIndex);
            actions.depthLoad = EmulatedLoadAction(m_Attachments[d].loadAction, subPass, firstUse[d]);
            actions.depthStore = EmulatedStoreAction(m_Attachments[d].storeAction, subPass, firstUse[d], usedAsInput[d] != 0);
        }
    }
    NextSubPassImpl();
}

void GfxDevice::NextSubPassImpl()
{
    // Protects the indexing below, and does nothing if the actions were not prepared for this list
    // of subpasses.
    if (m_CurrentSubPass < 0 || static_cast<size_t>(m_CurrentSubPass) >= m_SubPasses.size() ||
        m_SubPassActions.size() != m_SubPasses.size())
        return;
    const RenderSubPass& subPass = m_SubPasses[static_cast<size_t>(m_CurrentSubPass)];
    const RenderSubPassActions& actions = m_SubPassActions[static_cast<size_t>(m_CurrentSubPass)];
    RenderTargetSetup setup;
    setup.flags = RenderTargetSetup::kFlagEmulatedPass;
    setup.colorCount = static_cast<int32_t>(subPass.colorAttachments.size());
    ColorRGBAf clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    bool clearColorNeeded = false;
    // Colour slot c of the subpass becomes render target c, so the order of colorAttachments
    // decides the binding.
    for (size_t c = 0; c < subPass.colorAttachments.size(); ++c)
    {
        const RenderPassAttachment& attachment = m_Attachments[static_cast<size_t>(subPass.colorAttachments[c])];
        setup.color[c] = attachment.surface;
        setup.colorLoadAction[c] = actions.colorLoad[c];
        setup.colorStoreAction[c] = actions.colorStore[c];
        if (actions.colorLoad[c] == kGfxLoadActionClear)
        {
            // One clear colour serves the subpass: the last clearing attachment's.
            clearColor = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2], attachment.clearValue[3]);
            clearColorNeeded = true;
        }
    }
    const RenderPassAttachment* depth = m_DepthAttachmentIndex >= 0 ? &m_Attachments[static_cast<size_t>(m_DepthAttachmentIndex)] : nullptr;
    // The target element comes from the first colour attachment (from the depth one without colour).
    const RenderPassAttachment* element = !subPass.colorAttachments.empty() ? &m_Attachments[static_cast<size_t>(subPass.colorAttachments[0])] : depth;
    if (element != nullptr)
    {
        setup.cubemapFace = UnpackTargetCubeFace(element->packedTargetElement);
        setup.mipLevel = UnpackTargetMipLevel(element->packedTargetElement);
        setup.depthSlice = UnpackTargetDepthSlice(element->packedTargetElement);
    }
    float clearDepth = 1.0f;
    int clearStencil = 0;
    bool clearDepthNeeded = false;
    if (depth != nullptr)
    {
        setup.depth = depth->surface;
        setup.depthLoadAction = actions.depthLoad;
        setup.depthStoreAction = actions.depthStore;
        if (actions.depthLoad == kGfxLoadActionClear)
        {
            clearDepth = depth->clearValue[0];
            // The stencil value is kept as integer bits in a float slot, so its bytes are copied
            // rather than converted. Bits 0x00000001 give stencil 1; a numeric conversion of that
            // tiny float would give 0.
            std::memcpy(&clearStencil, &depth->clearValue[1], sizeof(clearStencil));
            clearDepthNeeded = true;
        }
    }
    if (subPass.readOnlyDepth)
        setup.flags |= RenderTargetSetup::kFlagReadOnlyDepth;
    // Binding comes before the clear because Clear takes no surface and acts on the current
    // targets.
    SetRenderTargets(setup);
    if (clearColorNeeded || clearDepthNeeded)
        Clear((clearColorNeeded ? kGfxClearColor : 0u) | (clearDepthNeeded ? (kGfxClearDepth | kGfxClearStencil) : 0u), clearColor, clearDepth,
            clearStencil);
    // Publishes the textures of the input attachments under their shader names, so shaders can
    // sample what earlier subpasses wrote. Without a shared context the loop does not run.
    ShaderPassContext* shared = GetSharedPassContext();
    const size_t inputCount = subPass.inputAttachments.size() < 8 ? subPass.inputAttachments.size() : 8;
    for (size_t i = 0; i < inputCount && shared != nullptr; ++i)
    {
        const int32_t nameId = ResolveFramebufferInputId(static_cast<int>(i));
        // A negative id means there is no property to set for this input; the others are still
        // handled.
        if (nameId < 0)
            continue;
        const RenderPassAttachment& input = m_Attachments[static_cast<size_t>(subPass.inputAttachments[i])];
        shared->properties.SetTextureID(FastPropertyName(nameId), input.surface->textureID, 2, 0);
    }
}

// Performs the resolves that were requested for the end of the pass. A failed check reports an
// error and skips that attachment, so one bad entry does not stop the rest.
void GfxDevice::EndRenderPassImpl()
{
    for (const RenderPassAttachment& attachment : m_Attachments)
    {
        if (attachment.storeAction != kGfxStoreActionResolve && attachment.storeAction != kGfxStoreActionStoreAndResolve)
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        if (surface == nullptr || surface->resolveSurface == nullptr)
        {
            ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
            continue;
        }
        // With a single sample there is nothing to combine, so a resolve request is an error here.
        if (surface->samples <= 1)
        {
            ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
            continue;
        }
        if (surface->colorSurface != 0)
            ResolveColorSurface(surface, surface->resolveSurface);
        else
            ResolveDepthIntoTexture(surface, surface->resolveSurface);
    }
}

// Tells whether the viewport starts at the origin and has exactly the size of the bound mip level.
// A VR device may decide first; the comparison is used if it declines or there is none.
bool IsViewportCoveringRenderTarget(const GfxDevice& device, const RectInt& viewport)
{
    if (IVRDevice* vr = GetVRDevice())
    {
        bool covers = false;
        if (vr->DecideViewportCoversTarget(viewport, covers))
            return covers;
    }
    const int mip = device.GetStateBlock().mipLevel;
    // Limits the shift to 0..31, since shifting a 32-bit int by 32 or more is undefined.
    const int shift = mip > 0 && mip < 31 ? mip : (mip >= 31 ? 31 : 0);
    int width = device.GetActiveRenderTargetWidth() >> shift;
    int height = device.GetActiveRenderTargetHeight() >> shift;
    // A mip level is at least one pixel each way. For 1920x1080, mip 3 gives 240x135, while mip 11
    // shifts both to 0 and yields 1x1.
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

// Mirrors the rectangle vertically for back buffers and surfaces created flipped; others, and a
// null surface, leave it unchanged. With height 1080, y 100 and height 200 become y 780 and height
// 200.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || (surface->backBuffer == 0 && (surface->flags & kSurfaceCreateFlipped) == 0))
        return;
    // 64-bit sums: outside rectangles must not wrap.
    const int64_t h = surface->height;
    const int64_t bottom = h - rect.y - rect.height;
    const int64_t top = h - rect.y;
    // Ordering the edges accepts negative heights: y 300 with height -200 has edges 980 and 780,
    // and gives the same 780 and 200.
    const int64_t low = bottom < top ? bottom : top;
    const int64_t high = bottom < top ? top : bottom;
    // Cuts off what falls below zero. With height 1080, y 1000 and height 200 give edges -120 and
    // 80, so the result is y 0 and height 80. The upper edge is not clipped to the surface.
    const int64_t y = low > 0 ? low : 0;
    const int64_t height = high - y > 0 ? high - y : 0;
    constexpr int64_t kLargest = 0x7FFFFFFF;
    // Far-outside rectangles can exceed the 32-bit range, so both values are capped before
    // narrowing.
    rect.y = static_cast<int32_t>(y < kLargest ? y : kLargest);
    rect.height = static_cast<int32_t>(height < kLargest ? height : kLargest);
}
