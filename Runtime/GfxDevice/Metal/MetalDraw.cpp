// Draw submission of the Metal device: lazy pass opening, viewport and scissor, the per-stage
// buffer-binding cache, the per-draw state (pipeline, depth-stencil, raster), the draws,
// random-write targets, state invalidation and the draw statistics.
#include <algorithm>
#include <cstring>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace MetalDrawDetail
{
// Engine topology to Metal primitive type.
uint32_t PrimitiveType(int topology)
{
    // Indexed by topology 0 to 5, giving Metal's numbers: 0 point, 1 line, 2 line strip, 3
    // triangle, 4 triangle strip. Topologies 0 and 2 both yield triangles, and values outside the
    // table do as well.
    static constexpr uint32_t kTypes[6] = {3, 4, 3, 1, 2, 0};
    return topology >= 0 && topology < 6 ? kTypes[topology] : 3u;
}

// Primitives drawn from n indices or vertices (strip counts never below 0).
uint64_t PrimitiveCount(int topology, uint32_t n)
{
    // Topology 2 takes four vertices as two triangles, and the division comes first so an
    // incomplete group adds nothing: 10 / 4 * 2 = 4. The strip cases test n first because n - 2
    // and n - 1 are unsigned and would wrap.
    switch (topology)
    {
    case 0: return n / 3;
    case 1: return n >= 2 ? n - 2 : 0;
    case 2: return n / 4 * 2;
    case 3: return n / 2;
    case 4: return n >= 1 ? n - 1 : 0;
    case 5: return n;
    default: return 0;
    }
}

// Marks the buffer's current range as used in the current frame; null is accepted, so callers can
// pass an optional index buffer.
void StampBuffer(BufferMetal* buffer)
{
    if (buffer != nullptr)
        buffer->GetRange().frame = gMetalFrameIndex.load(std::memory_order_relaxed);
}

// The Metal buffer and byte offset a BufferMetal's data starts at.
uint64_t DataOffset(BufferMetal* buffer)
{
    // The counter's bytes lie ahead of the data, so vertex, index and argument reads must skip
    // them.
    return buffer->GetRange().offset + buffer->GetCounterSize();
}
} // namespace MetalDrawDetail

// ---- pass, viewport and scissor ------------------------------------------------------------------
void GfxDeviceMetal::EnsureRenderPass()
{
    // Copies and resolves clear m_PassOpen when they end the encoder, so the next draw lands here
    // and opens a pass again.
    if (!MetalActiveTargets.m_PassOpen)
    {
        const float zero[4] = {};
        StartRenderPass(0, zero, 0, 1.0f);
    }
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // m_Viewport keeps the caller's rectangle; the flipped one goes to the active targets and the
    // encoder.
    m_Viewport = rect;
    RectInt flipped = rect;
    FlipRectForSurface(MetalActiveTargets.setup.color[0], flipped);
    // Stereo mode 1 sets per-eye viewports itself.
    if (GetSinglePassStereo() == 1)
        return;
    ApplyViewport(flipped);
}

void GfxDeviceMetal::ApplyViewport(const RectInt& rect)
{
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    // Stored even while no pass is open; the encoder is told only when there is one.
    targets.viewport[0] = rect.x, targets.viewport[1] = rect.y, targets.viewport[2] = rect.width, targets.viewport[3] = rect.height;
    if (MTLRenderCommandEncoder* encoder = targets.m_PassOpen ? m_Context.GetRenderEncoder() : nullptr)
        encoder->SetViewport(double(rect.x), double(rect.y), double(rect.width), double(rect.height), 0.0, 1.0);
}

void GfxDeviceMetal::ApplyScissorRect(const RectInt& rect)
{
    RectInt flipped = rect;
    FlipRectForSurface(MetalActiveTargets.setup.color[0], flipped);
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    // The flipped rectangle is recorded in any case, but reaches the encoder only with an open
    // pass and the scissor enabled.
    targets.scissor[0] = flipped.x, targets.scissor[1] = flipped.y, targets.scissor[2] = flipped.width, targets.scissor[3] = flipped.height;
    if (MTLRenderCommandEncoder* encoder = targets.m_PassOpen && m_ScissorEnabled ? m_Context.GetRenderEncoder() : nullptr)
        encoder->SetScissorRect(uint32_t(std::max(flipped.x, 0)), uint32_t(std::max(flipped.y, 0)), uint32_t(std::max(flipped.width, 0)),
            uint32_t(std::max(flipped.height, 0)));
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    // Keeps the rectangle as given, before flipping, and sets the flag before applying, since
    // ApplyScissorRect skips the encoder while the flag is off.
    m_Scissor = rect;
    m_ScissorEnabled = true;
    ApplyScissorRect(rect);
}

void GfxDeviceMetal::DisableScissor()
{
    // Metal has no switch for the scissor test, so disabling it means a rectangle as large as the
    // first colour surface.
    const RenderSurfaceBase* color0 = MetalActiveTargets.setup.color[0];
    const RectInt full{0, 0, color0 != nullptr ? color0->width : 0, color0 != nullptr ? color0->height : 0};
    ApplyScissorRect(full);
    // Cleared after the call above, not before: with the flag already off, the encoder would keep
    // the old, smaller rectangle.
    m_ScissorEnabled = false;
}

// ---- buffer bindings -----------------------------------------------------------------------------
void GfxDeviceMetal::SetStageBuffer(int stage, MTLRenderCommandEncoder* encoder, MTLBuffer* buffer, uint32_t offset, int index)
{
    // Stage 0 is compute, 1 vertex, 2 fragment. Stage and index address the cache arrays below, so
    // values out of range are dropped here.
    if (stage < 0 || stage >= kBindingStages || index < 0 || index >= int(kMTLMaxBufferBindings))
        return;
    MTLBuffer*& cachedBuffer = m_BoundBuffers[stage][index];
    int64_t& cachedOffset = m_BoundOffsets[stage][index];
    // There are three outcomes: same buffer and offset encodes nothing, same buffer with a new
    // offset encodes just the offset where the device supports that, and anything else binds in
    // full. m_ForceBufferRebind skips the comparison, so the binding is encoded even if the cache
    // matches.
    if (!m_ForceBufferRebind && cachedBuffer == buffer)
    {
        if (cachedOffset == int64_t(offset))
            return;
        if (GetGraphicsCaps().metal.hasSetBufferOffset != 0)
        {
            // The compute branch sets buffer and offset together, while the render stages use the
            // offset-only calls.
            if (stage == 1 && encoder != nullptr)
                encoder->SetVertexBufferOffset(offset, uint32_t(index));
            else if (stage == 2 && encoder != nullptr)
                encoder->SetFragmentBufferOffset(offset, uint32_t(index));
            else if (stage == 0)
                if (MTLComputeCommandEncoder* compute = m_Context.GetComputeEncoder())
                    compute->SetBuffer(buffer, offset, uint32_t(index));
            // The buffer entry already matches, so the offset is the one part of the cache to
            // update.
            cachedOffset = offset;
            return;
        }
    }
    if (stage == 0)
    {
        if (MTLComputeCommandEncoder* compute = m_Context.GetComputeEncoder())
            compute->SetBuffer(buffer, offset, uint32_t(index));
    }
    else if (encoder != nullptr)
    {
        if (stage == 1)
            encoder->SetVertexBuffer(buffer, offset, uint32_t(index));
        else
            encoder->SetFragmentBuffer(buffer, offset, uint32_t(index));
    }
    // The cache must describe what the encoder holds. A new encoder starts without bindings, which
    // is why InvalidateState empties these entries.
    cachedBuffer = buffer;
    cachedOffset = offset;
}

void GfxDeviceMetal::BindComputeBufferToStage(ComputeBufferID id, int index, int stage, bool written)
{
    // An unknown id, or one without a Metal buffer, leaves the slot as it was.
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end() || it->second == nullptr || it->second->GetMTLBuffer() == nullptr)
        return;
    BufferMetal* buffer = it->second;
    MetalDrawDetail::StampBuffer(buffer);
    // Bound at the start of the range, not at DataOffset, so the shader sees the counter bytes
    // ahead of the data. Stages other than 1 go to the fragment stage.
    SetStageBuffer(stage == 1 ? 1 : 2, m_Context.GetRenderEncoder(), buffer->GetMTLBuffer(), buffer->GetRange().offset, index);
    // Writes and counters make the command buffer one that CPU access waits for.
    buffer->MarkBound(m_Context.GetCommandBuffer(), written);
}

// ---- per-draw state ------------------------------------------------------------------------------
bool GfxDeviceMetal::ApplyRenderState(void* vertexDeclaration, const VertexStreamSource* streams, int streamCount, uint32_t channelMask,
    MetalPipelineKey& key)
{
    // Prepares everything a draw needs and fills the key that the stream binding uses afterwards;
    // on false the caller must not draw. The pass is opened first because the encoder fetched
    // below belongs to it.
    EnsureRenderPass();
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    const RenderDepthSurfaceMetal* depth = targets.Depth();
    // With bit 0x40 set on the depth surface, neither depth nor stencil enters the format set or
    // the depth-stencil key.
    const bool nativeDepth = depth != nullptr && (depth->flags & 0x40u) == 0;
    const bool hasDepthTexture = nativeDepth && depth->texture && depth->texture->PixelFormat() != MTLPixelFormatInvalid;
    const bool hasStencilTexture = nativeDepth && depth->stencilTexture && depth->stencilTexture->PixelFormat() != MTLPixelFormatInvalid;

    key = MetalPipelineKey();
    GpuProgram* vertex = m_Programs[1];
    GpuProgram* fragment = m_Programs[2];
    // The cast is valid only for a program of the Metal implementation kind; other programs leave
    // the key's entry null.
    key.vertex = vertex != nullptr && vertex->GetImplementationKind() == GpuProgramMetal::kImplementationMetal ? static_cast<GpuProgramMetal*>(vertex) : nullptr;
    key.fragment = fragment != nullptr && fragment->GetImplementationKind() == GpuProgramMetal::kImplementationMetal
        ? static_cast<GpuProgramMetal*>(fragment)
        : nullptr;
    key.declaration = vertexDeclaration;
    key.blend = m_BlendState;
    // At most four streams take part, here and in BindStreams. The limit check precedes the cast
    // because strides are stored in 16 bits, and it keeps a real stride from equalling kNoStream.
    for (int s = 0; s < std::min(streamCount, 4); ++s)
    {
        if (streams[s].stride >= MetalPipelineKey::kNoStream)
        {
            ErrorString(Format("Metal: vertex stream stride %u is too large", streams[s].stride));
            return false;
        }
        key.strides[s] = uint16_t(streams[s].stride);
    }

    // The index of the current target formats is kept between draws, and -1 asks for it to be
    // worked out again. Whatever changes the targets has to put it back to -1, or pipelines would
    // be looked up for the previous formats.
    if (m_CurrentFormatSet == -1)
    {
        MetalRenderTargetFormats formats;
        // The clamp keeps the count within the surface array. Colour slots without a texture keep
        // the default format.
        const int count = std::clamp(targets.setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces);
        formats.colorCount = uint8_t(count);
        for (int i = 0; i < count; ++i)
            if (const RenderColorSurfaceMetal* color = targets.Color(i); color != nullptr && color->texture)
                formats.color[i] = uint16_t(color->texture->PixelFormat());
        const RenderColorSurfaceMetal* color0 = count > 0 ? targets.Color(0) : nullptr;
        // A surface marked for single-sample rendering counts as 1 sample when the device cannot
        // store and resolve in one pass; otherwise the texture's own count is used. Without a
        // first colour texture the depth texture supplies the count.
        if (color0 != nullptr && color0->texture)
            formats.sampleCount = uint8_t(((color0->metalFlags & kSurfaceRenderSingleSample) != 0 &&
                                              GetGraphicsCaps().metal.hasStoreAndMultisampleResolve == 0)
                    ? 1
                    : color0->texture->SampleCount());
        else if (depth != nullptr && depth->texture)
            formats.sampleCount = uint8_t(depth->texture->SampleCount());
        if (hasDepthTexture)
            formats.depth = uint16_t(depth->texture->PixelFormat());
        if (hasStencilTexture)
            formats.stencil = uint16_t(depth->stencilTexture->PixelFormat());
        m_CurrentFormatSet = FindOrAddFormatSet(formats);
    }

    const auto* declaration = static_cast<const VertexDeclarationMetal*>(vertexDeclaration);
    bool needsDefault = false;
    // A channel the caller asks for but the declaration lacks is read from the default attribute
    // buffer; one such channel is enough. Without a declaration that holds for each requested
    // channel.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if ((channelMask & (1u << channel)) != 0 && (declaration == nullptr || declaration->GetLayout().channels[channel].dimension == 0))
            needsDefault = true;
    const GpuProgramParameters* vertexParameters = m_Parameters[1];
    // Vertex streams share the vertex stage's buffer slots with the program's own buffers, so they
    // start behind them: 2 buffers and 3 constant buffers put the first stream in slot 5.
    const uint32_t firstBuffer = vertexParameters != nullptr
        ? uint32_t(vertexParameters->GetBufferParams().size() + vertexParameters->GetConstantBuffers().size()) % 32
        : 0;
    // Streams follow the program's own buffers at +0 to +3 and the default attribute at +4; Metal
    // has slots 0 to 30 only.
    uint32_t highest = firstBuffer + uint32_t(std::max(std::min(streamCount, 4), 0)) - 1;
    if (needsDefault)
        highest = std::max(highest, firstBuffer + kMetalDefaultAttributeStream);
    // With 4 streams and the default stream, a first slot of 26 makes 30 the highest and still
    // fits, while 27 gives 31 and is refused. Without streams and default attribute no slot is
    // needed, so the value is ignored.
    if ((streamCount > 0 || needsDefault) && highest >= kMTLMaxBufferBindings)
    {
        if (!m_ReportedTooManyBuffers)
            ErrorString(Format("Metal: too many buffers for vertex streams in program '%s'", key.vertex != nullptr ? key.vertex->GetLabel().c_str() : ""));
        // Set on the first refusal, so a draw repeated each frame does not repeat the message.
        m_ReportedTooManyBuffers = true;
        return false;
    }
    // Packs the default-stream flag, the first stream slot and the low eight channel bits into one
    // word; BindStreams and the draws read the first slot and the flag back from the key.
    key.packed = (needsDefault ? MetalPipelineKey::kDefaultStreamBit : 0u) | (firstBuffer << MetalPipelineKey::kFirstBufferShift) |
        ((channelMask & 0xFFu) << MetalPipelineKey::kChannelShift);
    key.formatSet = m_CurrentFormatSet;
    key.fragmentRemapKey = m_FragmentRemapKey;

    // Looked up before anything is encoded for this draw, so a missing pipeline leaves the
    // encoder's state alone.
    MTLRenderPipelineState* pipeline = GetRenderPipelineState(key);
    if (pipeline == nullptr)
        return false;
    BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr)
        return false;
    // Setting the same pipeline again is skipped. m_LastPipeline must be cleared when the encoder
    // changes, as InvalidateState does.
    if (pipeline != m_LastPipeline)
        encoder->SetRenderPipelineState(pipeline), m_LastPipeline = pipeline;

    if (m_DepthStencilDirty)
    {
        // Cleared only now, after the returns above, so a draw that failed earlier leaves the
        // change pending for the next one.
        m_DepthStencilDirty = false;
        MetalDepthStencilKey depthKey;
        depthKey.depth = m_DepthState;
        depthKey.stencil = m_StencilState;
        // The flipped projection is part of the key because it also swaps the front-facing winding
        // set below.
        depthKey.windingFlipped = GetInvertProjectionMatrix() ? 1 : 0;
        depthKey.hasDepthTexture = hasDepthTexture ? 1 : 0;
        depthKey.hasStencilTexture = hasStencilTexture ? 1 : 0;
        MTLDepthStencilState* state = GetDepthStencilState(depthKey);
        // The state object is set only with a depth texture; the stencil reference is sent in
        // either case.
        if (hasDepthTexture)
            encoder->SetDepthStencilState(state);
        encoder->SetStencilReferenceValue(uint32_t(m_StencilRef));
    }

    if (m_RasterDirty && m_RasterState != nullptr)
    {
        m_RasterDirty = false;
        // A forced cull mode other than -1 replaces the one of the raster state.
        const int cull = m_ForceCullMode != -1 ? m_ForceCullMode : m_RasterState->cullMode;
        // The two flags each swap front and back, so they cancel out when equal. Metal's values
        // are 0 none, 1 front, 2 back: cull mode 2 stays 2 when the flags agree and becomes 1 when
        // just one is set.
        const bool same = m_OddNegativeScale == m_UserBackface;
        const uint32_t metalCull = cull == 2 ? (same ? 2u : 1u) : cull == 1 ? (same ? 1u : 2u) : 0u;
        encoder->SetCullMode(metalCull);
        // Metal's 0 is clockwise and 1 counter-clockwise. Flipping the projection mirrors
        // triangles on screen, so the winding has to flip with it.
        encoder->SetFrontFacingWinding(GetInvertProjectionMatrix() ? 1u : 0u);
        float bias = 0.0f, slope = 0.0f;
        GetGlobalDepthBias(bias, slope);
        // Negated: depth is stored reversed.
        encoder->SetDepthBias(-(float(m_RasterState->depthBias) + bias), -(m_RasterState->slopeScaledDepthBias + slope), 0.0f);
        // Asked at run time because not every Metal device object has this method. 0 clips at the
        // depth range and 1 clamps to it.
        if (encoder->RespondsToSelector("setDepthClipMode:"))
            encoder->SetDepthClipMode(m_RasterState->depthClip != 0 ? 0u : 1u);
        encoder->SetTriangleFillMode(m_Wireframe ? 1u : 0u);
    }
    return true;
}

// ---- draws ---------------------------------------------------------------------------------------
void GfxDeviceMetal::AddDrawStatistics(int topology, uint32_t count, uint32_t instances, bool countBatch)
{
    GfxDeviceDrawStats& stats = GetFrameStats().GetDrawStats();
    // Widened to 64 bits before multiplying. 36 indices of topology 0 with 10 instances add 120
    // primitives and 360 vertices. The instance count passed in already includes any stereo
    // doubling.
    const uint64_t primitives = uint64_t(instances) * MetalDrawDetail::PrimitiveCount(topology, count);
    stats.calls += 1;
    stats.primitives += primitives;
    stats.vertices += uint64_t(instances) * count;
    stats.primitivesSecondary += primitives;
    // A draw of several ranges adds one call per range but one batch in total.
    if (countBatch)
        stats.batches += 1;
}

// Binds the streams to the slots behind the program's own buffers, as chosen in ApplyRenderState,
// so the key must come from a successful call of it.
void GfxDeviceMetal::BindStreams(const MetalPipelineKey& key, const VertexStreamSource* streams, int streamCount, uint32_t baseVertex)
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    const uint32_t first = key.FirstBufferIndex();
    for (int j = 0; j < std::min(streamCount, 4); ++j)
    {
        auto* buffer = static_cast<BufferMetal*>(streams[j].buffer);
        // A stream without a Metal buffer is skipped and its slot keeps the earlier binding.
        if (buffer == nullptr || buffer->GetMTLBuffer() == nullptr)
            continue;
        MetalDrawDetail::StampBuffer(buffer);
        // The base vertex is folded into the buffer offset instead of being passed to the draw
        // call: base vertex 100 with stride 32 moves the start by 3200 bytes. The sum is 64-bit
        // and capped before it is narrowed.
        const uint64_t offset = MetalDrawDetail::DataOffset(buffer) + uint64_t(baseVertex) * streams[j].stride;
        SetStageBuffer(1, encoder, buffer->GetMTLBuffer(), uint32_t(std::min<uint64_t>(offset, 0xFFFFFFFFu)), int(first) + j);
    }
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    if (vertexDeclaration == nullptr)
        return;
    // The stereo support's draw: one mono pass until stereo rendering is built for Metal.
    DrawBuffersImpl(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
    AfterDrawStereo();
}

void GfxDeviceMetal::DrawBuffersImpl(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, int instanceShift)
{
    if (vertexDeclaration == nullptr)
        return;
    // Filled by ApplyRenderState; when that fails, the whole list of ranges is skipped.
    MetalPipelineKey key;
    if (ApplyRenderState(vertexDeclaration, streams, streamCount, channelMask, key))
        DrawRanges(key, indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, instanceShift);
}

// Draws the ranges with one shared pipeline and state; what changes from range to range is the
// draw-call info, the stream offsets and the counts.
void GfxDeviceMetal::DrawRanges(const MetalPipelineKey& key, GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams,
    int streamCount, const DrawBuffersRange* ranges, int rangeCount, int instanceShift)
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // Written for each range because base instance and instance count can differ between them.
        SetDrawCallInfo(int(range.baseInstance), int(range.instanceCount));
        // Streams depend on the range through the base vertex alone, so neighbouring ranges with
        // equal values reuse the bindings.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
            BindStreams(key, streams, streamCount, range.baseVertex);
        if (key.NeedsDefaultStream())
            SetStageBuffer(1, encoder, m_DefaultAttributes.Get(), 0, int(key.FirstBufferIndex() + kMetalDefaultAttributeStream));
        // An instance count of 0 means one instance. The shift multiplies by a power of two: 3
        // instances with shift 1 become 6.
        const uint32_t instances = (range.instanceCount != 0 ? range.instanceCount : 1u) << instanceShift;
        const uint32_t primitive = MetalDrawDetail::PrimitiveType(range.topology);
        uint32_t counted = range.vertexCount;
        // Without a usable index buffer the range is drawn from its vertices, and the statistics
        // then count vertices instead of indices.
        if (indices != nullptr && indices->GetMTLBuffer() != nullptr)
        {
            MetalDrawDetail::StampBuffer(indices);
            encoder->DrawIndexedPrimitives(primitive, range.indexCount, indexSize == 4 ? 1u : 0u, indices->GetMTLBuffer(),
                MetalDrawDetail::DataOffset(indices) + range.firstIndexByte, instances);
            counted = range.indexCount;
        }
        else
            encoder->DrawPrimitives(primitive, range.firstVertex, range.vertexCount, instances);
        // Passing r == 0 makes the first range the one that counts as a batch.
        AddDrawStatistics(range.topology, counted, instances, r == 0);
    }
}

// Issues a draw whose counts come from a buffer. Pipeline, state and streams must already be set,
// and the argument buffer must not be null; a null index buffer selects the non-indexed form.
void GfxDeviceMetal::DrawIndirectArgs(MTLRenderCommandEncoder* encoder, uint32_t primitive, BufferMetal* indexBuffer, BufferMetal* arguments,
    uint32_t byteOffset)
{
    using namespace MetalDrawDetail;
    StampBuffer(arguments);
    StampBuffer(indexBuffer);
    const uint64_t start = DataOffset(arguments) + byteOffset;
    const uint32_t indexType = indexBuffer != nullptr && indexBuffer->GetDesc().stride == 4 ? 1u : 0u;
    // Where the device supports it, the GPU reads the arguments when the draw executes; otherwise
    // they are read here, at encoding time.
    if (GetGraphicsCaps().metal.hasGPUIndirectArgs != 0)
    {
        if (indexBuffer != nullptr)
            encoder->DrawIndexedPrimitivesIndirect(primitive, indexType, indexBuffer->GetMTLBuffer(), DataOffset(indexBuffer),
                arguments->GetMTLBuffer(), start);
        else
            encoder->DrawPrimitivesIndirect(primitive, arguments->GetMTLBuffer(), start);
        return;
    }
    // The arguments are read on the CPU: they must lie inside the buffer.
    const uint64_t needed = indexBuffer != nullptr ? 8 : 12;
    // Both sides leave out the counter, as the offset counts from the data. With 16 data bytes, a
    // non-indexed draw at offset 4 needs 4 + 12 = 16 and passes, while offset 8 needs 20 and is
    // refused. The sum is 64-bit so a large offset cannot wrap.
    if (uint64_t(byteOffset) + needed > arguments->GetSize() - arguments->GetCounterSize())
    {
        ErrorString(Format("Metal: indirect draw arguments at offset %u are outside their buffer of %llu bytes", byteOffset,
            (unsigned long long)(arguments->GetSize() - arguments->GetCounterSize())));
        return;
    }
    uint32_t words[3] = {};
    // The contents pointer is the base of the whole Metal buffer, so start includes the range's
    // offset.
    std::memcpy(words, arguments->GetRange().contents + start, needed);
    // The words are the index or vertex count first, then the instance count; the non-indexed form
    // has the first vertex third.
    if (indexBuffer != nullptr)
        encoder->DrawIndexedPrimitives(primitive, words[0], indexType, indexBuffer->GetMTLBuffer(), DataOffset(indexBuffer), words[1]);
    else
        encoder->DrawPrimitives(primitive, words[2], words[0], words[1]);
}

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration,
    uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset)
{
    auto* arguments = static_cast<BufferMetal*>(argumentBuffer);
    if (vertexDeclaration == nullptr || arguments == nullptr || arguments->GetMTLBuffer() == nullptr)
        return;
    // A mask of 0 draws the declaration's channels.
    const auto* declaration = static_cast<const VertexDeclarationMetal*>(vertexDeclaration);
    // Done before ApplyRenderState, which puts the mask into the pipeline key.
    if (channelMask == 0)
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
            if (declaration->GetLayout().channels[channel].dimension != 0)
                channelMask |= 1u << channel;
    MetalPipelineKey key;
    if (!ApplyRenderState(vertexDeclaration, streams, streamCount, channelMask, key))
        return;
    // No base vertex is known on the CPU here, so the streams start at their first vertex.
    BindStreams(key, streams, streamCount, 0);
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (key.NeedsDefaultStream())
        SetStageBuffer(1, encoder, m_DefaultAttributes.Get(), 0, int(key.FirstBufferIndex() + kMetalDefaultAttributeStream));
    SetDrawCallInfo(0, 0);
    DrawIndirectArgs(encoder, MetalDrawDetail::PrimitiveType(topology), static_cast<BufferMetal*>(indexBuffer), arguments,
        argumentOffset);
    AfterDrawStereo();
}

void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    MetalPipelineKey key;
    // ApplyRenderState comes last in the condition because it opens a pass and changes encoder
    // state, which an empty draw should not do. No declaration, no streams and mask 0 mean that no
    // vertex slots are used; the shader has just its vertex and instance ids to work from.
    if (vertexCount <= 0 || !ApplyRenderState(nullptr, nullptr, 0, 0, key))
        return;
    // Counts below 1 are taken as 1, and stereo mode 2 doubles the result: 5 instances become 10.
    const uint32_t instances = uint32_t(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    m_Context.GetRenderEncoder()->DrawPrimitives(MetalDrawDetail::PrimitiveType(topology), 0, uint32_t(vertexCount), instances);
    AfterDrawStereo();
    AddDrawStatistics(topology, uint32_t(vertexCount), instances, true);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    MetalPipelineKey key;
    // The cheap tests run first, so a refused draw leaves pass and state untouched.
    if (indices == nullptr || indices->GetMTLBuffer() == nullptr || indexCount <= 0 || firstIndex < 0 ||
        !ApplyRenderState(nullptr, nullptr, 0, 0, key))
        return;
    const uint32_t instances = uint32_t(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    // The index width follows the buffer's stride, 4 for 32-bit and otherwise 16-bit, and it also
    // scales firstIndex: index 6 starts 24 or 12 bytes into the data.
    const bool wide = indices->GetDesc().stride == 4;
    MetalDrawDetail::StampBuffer(indices);
    m_Context.GetRenderEncoder()->DrawIndexedPrimitives(MetalDrawDetail::PrimitiveType(topology), uint32_t(indexCount), wide ? 1u : 0u,
        indices->GetMTLBuffer(), MetalDrawDetail::DataOffset(indices) + uint64_t(firstIndex) * (wide ? 4 : 2), instances);
    AfterDrawStereo();
    AddDrawStatistics(topology, uint32_t(indexCount), instances, true);
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset)
{
    auto* arguments = static_cast<BufferMetal*>(argumentBuffer);
    MetalPipelineKey key;
    if (arguments == nullptr || arguments->GetMTLBuffer() == nullptr || !ApplyRenderState(nullptr, nullptr, 0, 0, key))
        return;
    // Stamped after the state was applied, so a draw that is given up does not mark the buffer as
    // used.
    MetalDrawDetail::StampBuffer(arguments);
    m_Context.GetRenderEncoder()->DrawPrimitivesIndirect(MetalDrawDetail::PrimitiveType(topology), arguments->GetMTLBuffer(),
        MetalDrawDetail::DataOffset(arguments) + offset);
    AfterDrawStereo();
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset)
{
    auto* arguments = static_cast<BufferMetal*>(argumentBuffer);
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    MetalPipelineKey key;
    if (arguments == nullptr || arguments->GetMTLBuffer() == nullptr || indices == nullptr || indices->GetMTLBuffer() == nullptr ||
        !ApplyRenderState(nullptr, nullptr, 0, 0, key))
        return;
    // Both buffers are read by the GPU for this draw, so both ranges get the current frame.
    MetalDrawDetail::StampBuffer(arguments);
    MetalDrawDetail::StampBuffer(indices);
    m_Context.GetRenderEncoder()->DrawIndexedPrimitivesIndirect(MetalDrawDetail::PrimitiveType(topology), indices->GetDesc().stride == 4 ? 1u : 0u,
        indices->GetMTLBuffer(), MetalDrawDetail::DataOffset(indices), arguments->GetMTLBuffer(), MetalDrawDetail::DataOffset(arguments) + offset);
    AfterDrawStereo();
}

// ---- random-write targets and invalidation -------------------------------------------------------
void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index > 7)
    {
        ErrorString("Random write target index out of bounds");
        return;
    }
    // The highest index only grows here, even when the slot is given an empty texture;
    // ClearRandomWriteTargets is what takes it back to -1.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    // A slot holds either a texture or a buffer, so setting one empties the other.
    m_RandomWriteBuffers[index] = nullptr;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (index < 0 || index > 7)
    {
        ErrorString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    // The counterpart of the texture setter: the slot's texture id is reset so the buffer is its
    // sole content.
    m_RandomWriteTextures[index] = TextureID();
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    for (int i = 0; i < 8; ++i)
        m_RandomWriteTextures[i] = TextureID(), m_RandomWriteBuffers[i] = nullptr;
    // -1 means no slot is in use, so the next setter's maximum starts from its own index.
    m_RandomWriteHighest = -1;
}

// Forgets what was sent to the encoders so that the next draw sends it again. This is needed when
// a new encoder starts, as it inherits neither pipeline, bindings nor depth-stencil and raster
// state.
void GfxDeviceMetal::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    // The flag's value is the first stage whose cache is cleared (1: vertex and fragment).
    for (int stage = m_ForceBufferRebind ? 1 : 0; stage < kBindingStages; ++stage)
        for (uint32_t i = 0; i < kMTLMaxBufferBindings; ++i)
            m_BoundBuffers[stage][i] = nullptr, m_BoundOffsets[stage][i] = -1;
    // The constant blocks keep their data and are merely marked for binding again.
    if (m_Constants)
        m_Constants->MarkRebind();
    m_LastPipeline = nullptr;
    m_LastComputePipeline = nullptr;
    m_StencilRef = -1;
}
