/*
 * Decides which surfaces the device renders into and keeps their records up to date. Plain target
 * changes and render passes both end in ApplyRenderTargets, which closes the current pass and
 * stores the new setup, viewport and clear values in MetalActiveTargets with no pass open; no
 * encoder is created here. A render pass also sorts its attachments into colour slots and depth,
 * and each subpass packs its attachment indices into m_FragmentRemapKey, the kind of key
 * GpuProgramMetal::GetFunction compiles fragment functions for. The remaining methods copy surface
 * descriptions, register their textures and set their flags.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstring>

namespace MetalRenderTargetsDetail
{
// The part of a setup that decides whether targets change: surfaces, colour count, mip, face, slice.
bool SameTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    // Every slot is compared, also those past colorCount. Load and store actions are not, so
    // SetRenderTargetsImpl drops a setup that differs only in them.
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return a.depth == b.depth && a.colorCount == b.colorCount && a.mipLevel == b.mipLevel && a.cubemapFace == b.cubemapFace &&
        a.depthSlice == b.depthSlice;
}

// Covers the whole mip level of colour 0, or of depth when there is no colour: 1024x512 at mip 2
// gives 256x128. Without either surface the size is 0x0. The mip is clamped because shifting a
// 32-bit value by 32 or more is undefined.
void SetTargetViewport(MetalActiveTargetsRecord& targets)
{
    const RenderTargetSetup& setup = targets.setup;
    const RenderSurfaceBase* color0 = setup.colorCount > 0 ? setup.color[0] : nullptr;
    const RenderSurfaceBase* sized = color0 != nullptr ? color0 : setup.depth;
    const int mip = std::clamp(setup.mipLevel, 0, 31);
    const int32_t width = sized != nullptr ? sized->width >> mip : 0;
    const int32_t height = sized != nullptr ? sized->height >> mip : 0;
    targets.viewport[0] = targets.viewport[1] = 0, targets.viewport[2] = width, targets.viewport[3] = height;
    targets.scissor[0] = targets.scissor[1] = 0, targets.scissor[2] = width, targets.scissor[3] = height;
}

// One 4-bit entry per output or input of the subpass (attachment numbering without depth).
uint32_t RemapEntry(uint32_t index, uint32_t depthIndex)
{
    // Closes the gap that depth leaves in the numbering: with depth at 1, attachment 2 becomes 1
    // and attachment 0 stays 0. A depth index of -1 arrives as the largest uint32_t, so nothing is
    // shifted. The mask keeps an entry from spilling into its neighbours in the key.
    return (index > depthIndex ? index - 1 : index) & 0xFu;
}
} // namespace MetalRenderTargetsDetail

void GfxDeviceMetal::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    if (MetalRenderTargetsDetail::SameTargets(setup, MetalActiveTargets.setup))
        return;
    m_CurrentFormatSet = -1;
    ++m_RenderTargetChanges;
    ApplyRenderTargets(setup, nullptr, nullptr, nullptr);
}

// A null clear pointer means zero for that value. The old setup is needed for the flag reset and
// for ending its pass, so it is overwritten only after both.
void GfxDeviceMetal::ApplyRenderTargets(const RenderTargetSetup& setup, const float (*clearColors)[4], const float* depthClear,
    const uint32_t* stencilClear)
{
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    // On devices with this capability, a multisampled surface that leaves its slot loses its usage
    // flags; one that stays in the same slot keeps them.
    if (GetGraphicsCaps().metal.resetMultisampleFlagsOnTargetSwitch)
    {
        const int count = std::clamp(targets.setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces);
        for (int i = 0; i < count; ++i)
        {
            RenderSurfaceBase* old = targets.setup.color[i];
            if (old != nullptr && old->samples > 1 && old != setup.color[i])
                SetSurfaceFlagsWord(old, 0);
        }
        if (targets.setup.depth != nullptr && targets.setup.depth->samples > 1 && targets.setup.depth != setup.depth)
            SetSurfaceFlagsWord(targets.setup.depth, 0);
    }
    EndCurrentRenderPass(false);
    targets.setup = setup;
    targets.m_PassOpen = false;
    MetalRenderTargetsDetail::SetTargetViewport(targets);
    std::memset(targets.clearColors, 0, sizeof(targets.clearColors));
    // Four floats, 16 bytes, per colour target: a colorCount of 2 copies 32 bytes and the other
    // slots stay zero.
    if (clearColors != nullptr)
        std::memcpy(targets.clearColors, clearColors, size_t(std::clamp(setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces)) * 16);
    targets.clearDepth = depthClear != nullptr ? *depthClear : 0.0f;
    targets.clearStencil = stencilClear != nullptr ? *stencilClear : 0u;
}

// Unlike SetRenderTargetsImpl, applies the setup even when the targets are unchanged, since the
// pass brings its own load actions and clear values.
void GfxDeviceMetal::BeginRenderPassImpl(const RenderPassSetup& pass)
{
    RenderTargetSetup setup;
    setup.colorCount = 0;
    setup.cubemapFace = 0;
    float clearColors[RenderTargetSetup::kMaxColorSurfaces][4] = {};
    float depthClear = 0.0f;
    uint32_t stencilClear = 0;
    for (size_t i = 0; i < pass.attachments.size(); ++i)
    {
        const RenderPassAttachment& a = pass.attachments[i];
        // Depth takes no colour slot, so the colours after it move down: with attachments colour,
        // depth, colour, the last one gets slot 1. This is the numbering that RemapEntry
        // reproduces. For depth, the first clear value is the depth and the second the stencil.
        if (int32_t(i) == pass.depthAttachmentIndex)
        {
            setup.depth = a.surface;
            setup.depthLoadAction = uint8_t(a.loadAction);
            setup.depthStoreAction = uint8_t(a.storeAction);
            depthClear = a.clearValue[0];
            stencilClear = uint32_t(a.clearValue[1]);
            continue;
        }
        // Surplus colours are skipped without leaving the loop, so a depth attachment further on
        // is still found.
        if (setup.colorCount >= RenderTargetSetup::kMaxColorSurfaces)
            continue;
        const int c = setup.colorCount++;
        setup.color[c] = a.surface;
        setup.colorLoadAction[c] = uint8_t(a.loadAction);
        setup.colorStoreAction[c] = uint8_t(a.storeAction);
        std::memcpy(clearColors[c], a.clearValue, sizeof(clearColors[c]));
    }
    m_DepthAttachmentIndex = pass.depthAttachmentIndex;
    if (!pass.attachments.empty())
    {
        // Cube face in bits 28-31, mip in 20-27, slice in 0-19, each a signed field.
        const uint32_t word = uint32_t(pass.attachments[0].packedTargetElement);
        // The left shifts drop the higher fields and the signed right shifts extend the sign.
        // 0xF0200003 gives face -1, mip 2 and slice 3. The first attachment's element counts for
        // the whole setup.
        setup.cubemapFace = int32_t(word) >> 28;
        setup.mipLevel = int32_t(word << 4) >> 24;
        setup.depthSlice = int32_t(word << 12) >> 12;
    }
    m_PassSubPasses = pass.subPasses;
    m_CurrentFormatSet = -1;
    ++m_RenderTargetChanges;
    ApplyRenderTargets(setup, clearColors, &depthClear, &stencilClear);
    // Builds the key of the first subpass from m_PassSubPasses and m_DepthAttachmentIndex, so both
    // must be set by now.
    NextSubPassImpl();
}

// Packs eight 4-bit entries per half: outputs from bit 32 up, inputs from bit 0 up, entry i at 4 *
// i within its half. With depth at 1 and colour attachments {2, 0}, output entry 0 is 1 and entry
// 1 is 0. Entries the subpass does not list map to themselves.
void GfxDeviceMetal::NextSubPassImpl()
{
    const int current = GetCurrentSubPass();
    m_FragmentRemapKey = 0;
    if (current < 0 || size_t(current) >= m_PassSubPasses.size())
        return;
    const RenderSubPass& subPass = m_PassSubPasses[size_t(current)];
    const uint32_t depthIndex = uint32_t(m_DepthAttachmentIndex);
    uint64_t key = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        const uint32_t output = i < subPass.colorAttachments.size()
            ? MetalRenderTargetsDetail::RemapEntry(uint32_t(subPass.colorAttachments[i]), depthIndex)
            : i;
        uint32_t input = i;
        if (i < subPass.inputAttachments.size())
        {
            uint32_t d = uint32_t(subPass.inputAttachments[i]);
            // An input that is the depth attachment is treated as attachment 7 and then renumbered
            // like the others; with depth at 1 its entry is 6.
            if (d == depthIndex)
                d = 7;
            input = MetalRenderTargetsDetail::RemapEntry(d, depthIndex);
        }
        key |= uint64_t(output) << (32 + 4 * i);
        key |= uint64_t(input) << (4 * i);
    }
    m_FragmentRemapKey = key;
}

void GfxDeviceMetal::EndRenderPassImpl()
{
    // Fragment functions outside a render pass are compiled without the remap defines.
    m_FragmentRemapKey = kNoRemapKey;
}

// Makes `destination` describe the same textures as `source`. Colour and depth surfaces do not
// mix, because the casts below rely on both being of the same kind.
void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source || destination->colorSurface != source->colorSurface)
        return;
    // Both values are taken before the assignment overwrites the destination; compared afterwards,
    // the two would match every time. The assignment copies only the RenderSurfaceBase part, which
    // is why the Metal fields follow one by one.
    const bool same = destination->textureID == source->textureID && destination->width == source->width &&
        destination->height == source->height;
    const uint32_t ownFlags = GetSurfaceFlagsWord(destination);
    *destination = *source;
    if (source->colorSurface != 0)
    {
        auto* d = static_cast<RenderColorSurfaceMetal*>(destination);
        const auto* s = static_cast<const RenderColorSurfaceMetal*>(source);
        d->dimension = s->dimension;
        d->texture = s->texture;
        // A copy onto the same texture id and size keeps the destination's own flags; otherwise
        // the source's are taken over. Depth surfaces do the same, and keep their depthFormat too.
        d->metalFlags = same ? ownFlags : s->metalFlags;
        d->resolveTexture = s->resolveTexture;
        d->pendingDisplaySurface = s->pendingDisplaySurface;
        return;
    }
    auto* d = static_cast<RenderDepthSurfaceMetal*>(destination);
    const auto* s = static_cast<const RenderDepthSurfaceMetal*>(source);
    d->dimension = s->dimension;
    d->texture = s->texture;
    d->metalFlags = same ? ownFlags : s->metalFlags;
    d->stencilTexture = s->stencilTexture;
    if (!same)
        d->depthFormat = s->depthFormat;
    d->singleSampleDepthTexture = s->singleSampleDepthTexture;
    d->singleSampleStencilTexture = s->singleSampleStencilTexture;
}

// Registers the surface's present texture under the surface's own id; the id passed in is not
// used.
void GfxDeviceMetal::RetargetRenderSurface(RenderSurfaceBase* surface, TextureID)
{
    MTLTexture* texture = GetSurfaceTexture(surface);
    if (surface != nullptr && surface->textureID.IsValid() && texture != nullptr)
        RegisterMetalTexture(surface->textureID, texture);
}

// Only marks the surface: no pass is ended, and the load actions held in the active setup stay as
// they are.
void GfxDeviceMetal::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        surface->loadAction = kGfxLoadActionDontCare;
}

void GfxDeviceMetal::SetRenderSurfaceUsageFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    if (surface == nullptr)
        return;
    if ((flags & kSurfaceRenderSingleSample) != 0 && !GetGraphicsCaps().metal.hasStoreAndMultisampleResolve)
    {
        // A surface bound right now keeps rendering where its open targets say.
        MTLTexture* texture = GetSurfaceTexture(surface);
        // Textures are compared instead of surface pointers, so another surface record sharing the
        // texture also counts as bound. The null test keeps a surface without a texture from
        // matching empty slots.
        bool bound = texture != nullptr && texture == GetSurfaceTexture(MetalActiveTargets.setup.depth);
        for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces && !bound; ++i)
            bound = texture != nullptr && texture == GetSurfaceTexture(MetalActiveTargets.setup.color[i]);
        if (bound)
            flags &= ~kSurfaceRenderSingleSample;
    }
    SetSurfaceFlagsWord(surface, flags);
}
