/*
 * Turns engine state descriptions into Metal state objects and keeps the results for reuse. The
 * Create methods intern a description and return the address of the stored copy as an opaque
 * handle, which the raster, depth and stencil setters compare before raising a dirty flag. Render
 * pipelines, depth-stencil states and compute pipelines are built from a key on first request and
 * then served from caches, a failed build being remembered as null. A pipeline key names its
 * render target formats by index, so FindOrAddFormatSet has to run before GetRenderPipelineState
 * can use that index.
 */
#include "Runtime/GfxDevice/Metal/MetalStates.h"

#include <algorithm>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Utilities/Format.h"

namespace MetalStatesDetail
{
// Engine values 1 to 7 map to one less, so 4 becomes 3; 0 and 8 both become 7, always.
constexpr uint32_t kStencilCompare[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
// The stencil order with 1 and 4, and 3 and 6, trading places, since reversed depth turns less
// into greater: engine 2 gives 1 for stencil but 4 here.
constexpr uint32_t kDepthCompare[9] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
// The two enumerations agree only on the first two entries, so a factor cannot be cast: engine 5
// gives 4 and engine 10 gives 5.
constexpr uint32_t kBlendFactor[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
// Rows are engine format indices, columns the component count less one. A 0 marks a pair without a
// Metal format, such as one component in rows 1 to 10.
constexpr uint8_t kVertexFormat[13][4] = {
    {28, 29, 30, 31}, {0, 25, 26, 27}, {0, 7, 8, 9}, {0, 7, 8, 9}, {0, 10, 11, 12}, {0, 19, 20, 21}, {0, 22, 23, 24},
    {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 13, 14, 15}, {0, 16, 17, 18}, {36, 37, 38, 39}, {32, 33, 34, 35},
};

// The sets order T by its raw bytes, so padding or reserved bytes that differ would give equal
// states two addresses.
template<class T, class Set>
const T* Intern(Set& set, const T& state)
{
    // insert keeps an equal element that is already there and returns it. std::set never moves its
    // nodes, so the address stays good while later states are added.
    return &*set.insert(state).first;
}

// A stencil face of the state: the compare function from the table, the three operations, the masks.
NSRef<MTLStencilDescriptor> MakeStencilFace(const GfxStencilState& state, int function, int pass, int fail, int depthFail)
{
    auto face = MakeNSRef<MTLStencilDescriptor>();
    face->value.stencilCompareFunction = MetalStencilCompareFunction(function);
    face->value.stencilFailureOperation = MetalStencilOperation(fail);
    face->value.depthFailureOperation = MetalStencilOperation(depthFail);
    face->value.depthStencilPassOperation = MetalStencilOperation(pass);
    // The engine state has one read mask and one write mask, so both faces get the same pair.
    face->value.readMask = state.readMask;
    face->value.writeMask = state.writeMask;
    return face;
}
} // namespace MetalStatesDetail

uint32_t MetalStencilCompareFunction(int engine)
{
    return engine >= 0 && engine <= 8 ? MetalStatesDetail::kStencilCompare[engine] : uint32_t(MTLCompareFunctionAlways);
}

uint32_t MetalDepthCompareFunction(int engine)
{
    return engine >= 0 && engine <= 8 ? MetalStatesDetail::kDepthCompare[engine] : uint32_t(MTLCompareFunctionAlways);
}

uint32_t MetalStencilOperation(int engine)
{
    // The enumerations agree on 0 to 7, so these pass straight through; negative values fall back
    // to 0 as well.
    return engine >= 0 && engine <= 7 ? uint32_t(engine) : 0u;
}

uint32_t MetalBlendOperation(int engine)
{
    return engine >= 0 && engine <= 4 ? uint32_t(engine) : 0u;
}

uint32_t MetalBlendFactor(int engine)
{
    return engine >= 0 && engine <= 10 ? MetalStatesDetail::kBlendFactor[engine] : 0u;
}

uint32_t MetalVertexFormat(int formatIndex, int componentCount)
{
    if (formatIndex < 0 || formatIndex > 12 || componentCount < 1 || componentCount > 4)
        return 0;
    // Components count from 1 and columns from 0: format 0 with 4 components reads row 0, column 3
    // and gives 31.
    return MetalStatesDetail::kVertexFormat[formatIndex][componentCount - 1];
}

MetalBlendDescription MakeMetalBlendDescription(const GfxBlendState& state)
{
    MetalBlendDescription description;
    MetalBlendTarget target;
    target.writeMask = state.renderTargetWriteMask;
    target.sourceColor = target.sourceAlpha = state.sourceBlend;
    target.destinationColor = target.destinationAlpha = state.destinationBlend;
    target.colorOperation = target.alphaOperation = state.blendOperation;
    // All eight are filled even without separate blending, so reading target 0 or target i gives
    // the same result. Equal engine states also give equal bytes, which interning needs.
    for (MetalBlendTarget& t : description.targets)
        t = target;
    description.separateTargetBlend = state.separateMRTBlend;
    description.alphaToCoverage = state.alphaToMask;
    return description;
}

// ---- state objects -------------------------------------------------------------------------------
const MetalBlendDescription* GfxDeviceMetal::InternBlendDescription(const MetalBlendDescription& description)
{
    return MetalStatesDetail::Intern(m_StateObjects.blend, description);
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    // The handle is the address of the set's own element. The const_cast only fits the return
    // type: writing through it would break the set's order, and the set remains the owner.
    return reinterpret_cast<DeviceBlendState*>(const_cast<MetalBlendDescription*>(InternBlendDescription(MakeMetalBlendDescription(state))));
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(const_cast<GfxDepthState*>(MetalStatesDetail::Intern(m_StateObjects.depth, state)));
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(const_cast<GfxStencilState*>(MetalStatesDetail::Intern(m_StateObjects.stencil, state)));
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(const_cast<GfxRasterState*>(MetalStatesDetail::Intern(m_StateObjects.raster, state)));
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    // Part of the pipeline key, read at the next draw: no dirty flag.
    m_BlendState = reinterpret_cast<const MetalBlendDescription*>(state);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    const auto* raster = reinterpret_cast<const GfxRasterState*>(state);
    // Interned states make this address test a full comparison, so setting an equal state again
    // raises no flag.
    if (raster != m_RasterState)
        m_RasterState = raster, m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    const auto* depth = reinterpret_cast<const GfxDepthState*>(state);
    if (depth != m_DepthState)
        m_DepthState = depth, m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const auto* stencil = reinterpret_cast<const GfxStencilState*>(state);
    // The reference value is not part of MetalDepthStencilKey but shares its dirty flag, so a new
    // reference with the same state still has to raise it.
    if (stencil != m_StencilState || stencilRef != m_StencilRef)
        m_StencilState = stencil, m_StencilRef = stencilRef, m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackface)
        m_UserBackface = enable, SetStateChanged(), m_RasterDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    if (cullMode != m_ForceCullMode)
        m_ForceCullMode = cullMode, SetStateChanged(), m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool on)
{
    if (on != m_Wireframe)
        m_Wireframe = on, m_RasterDirty = true;
}

void GfxDeviceMetal::SetOddNegativeScale(bool odd)
{
    if (odd != m_OddNegativeScale)
        m_OddNegativeScale = odd, m_RasterDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
    // Set without a comparison, so a call with unchanged values marks the raster state too.
    m_RasterDirty = true;
}

// ---- format sets ---------------------------------------------------------------------------------
int32_t GfxDeviceMetal::FindOrAddFormatSet(const MetalRenderTargetFormats& formats)
{
    auto it = m_FormatSetMap.find(formats);
    if (it != m_FormatSetMap.end())
        return it->second;
    if (m_FormatSets.capacity() == 0)
        m_FormatSets.reserve(16);
    // The index is the size before the push, so the first set gets 0 and the next 1. Map and
    // vector must grow together, or the indices held by pipeline keys would name the wrong
    // formats.
    const int32_t index = int32_t(m_FormatSets.size());
    m_FormatSetMap.emplace(formats, index);
    m_FormatSets.push_back(formats);
    return index;
}

const MetalRenderTargetFormats* GfxDeviceMetal::GetFormatSet(int32_t index) const
{
    // The pointer leads into the vector and lasts only until an added set makes it reallocate;
    // keep the index for longer use.
    return index >= 0 && size_t(index) < m_FormatSets.size() ? &m_FormatSets[size_t(index)] : nullptr;
}

// ---- render pipelines ----------------------------------------------------------------------------
MTLRenderPipelineState* GfxDeviceMetal::GetRenderPipelineState(const MetalPipelineKey& key)
{
    using namespace MetalStatesDetail;
    // A hit may hold null: a failed build is stored too, so its error is logged once rather than
    // at each request.
    if (const NSRef<MTLRenderPipelineState>* cached = m_PipelineCache.Find(key))
        return cached->Get();
    // These exits come before the insert, so the same key can still succeed later, for instance
    // once its format set exists.
    if (key.vertex == nullptr || key.fragment == nullptr)
        return nullptr;
    const MetalRenderTargetFormats* formats = GetFormatSet(key.formatSet);
    if (formats == nullptr)
        return nullptr;
    GpuProgramMetal* vertex = const_cast<GpuProgramMetal*>(key.vertex);
    GpuProgramMetal* fragment = const_cast<GpuProgramMetal*>(key.fragment);

    auto descriptor = MakeNSRef<MTLRenderPipelineDescriptor>();
    descriptor->depthFormat = formats->depth;
    descriptor->stencilFormat = formats->stencil;
    descriptor->sampleCount = formats->sampleCount;
    // Alpha to coverage needs several samples, so a single-sample target ignores the blend state's
    // wish.
    descriptor->alphaToCoverageEnabled = formats->sampleCount >= 2 && key.blend != nullptr && key.blend->alphaToCoverage != 0;
    const MetalBlendTarget defaultTarget;
    for (int i = 0; i < formats->colorCount && i < int(kMTLMaxColorAttachments); ++i)
    {
        auto attachment = MakeNSRef<MTLRenderPipelineColorAttachmentDescriptor>();
        MTLColorAttachmentBlend& blend = attachment->value;
        blend.pixelFormat = formats->color[i];
        if (blend.pixelFormat != 0 && key.blend != nullptr)
        {
            // Without separate blending every attachment reads target 0; with it, attachment 2
            // reads target 2.
            const MetalBlendTarget& target = key.blend->targets[key.blend->separateTargetBlend != 0 ? i : 0];
            // A target equal to the default, with a full write mask and factors one and zero,
            // leaves blending off. The raw comparison relies on the record's last byte staying
            // zero.
            if (std::memcmp(&target, &defaultTarget, sizeof(target)) != 0)
            {
                if (MTLPixelFormatSupportsBlending(blend.pixelFormat))
                {
                    blend.blendingEnabled = true;
                    blend.rgbBlendOperation = MetalBlendOperation(target.colorOperation);
                    blend.alphaBlendOperation = MetalBlendOperation(target.alphaOperation);
                    blend.sourceRGBBlendFactor = MetalBlendFactor(target.sourceColor);
                    blend.destinationRGBBlendFactor = MetalBlendFactor(target.destinationColor);
                    blend.sourceAlphaBlendFactor = MetalBlendFactor(target.sourceAlpha);
                    blend.destinationAlphaBlendFactor = MetalBlendFactor(target.destinationAlpha);
                    blend.writeMask = target.writeMask;
                }
                else
                    ConsoleWrite(0, "Metal: Blending not supported for format %d\n", int(blend.pixelFormat));
            }
        }
        descriptor->colorAttachments[i] = attachment;
    }
    descriptor->vertexFunction = NSRef<MTLFunction>(vertex->GetFunction(kNoRemapKey));
    descriptor->fragmentFunction = NSRef<MTLFunction>(fragment->GetFunction(key.fragmentRemapKey));
    if (!fragment->GetLabel().empty())
        descriptor->label = fragment->GetLabel();

    // Vertex inputs: the declaration's channels (the default attribute for the ones it lacks)
    // at the program's attribute indices; streams follow the program's own buffers.
    auto vertexDescriptor = MakeNSRef<MTLVertexDescriptor>();
    const uint32_t base = key.FirstBufferIndex();
    const auto* declaration = static_cast<const VertexDeclarationMetal*>(key.declaration);
    bool streamUsed[5] = {};
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((key.ChannelMask() & (1u << channel)) == 0)
            continue;
        VertexChannelInfo info;
        if (declaration != nullptr)
            info = declaration->GetLayout().channels[channel];
        // Dimension 0 marks a channel the mesh lacks. It then reads format 0 with 4 components at
        // offset 0 of stream 4, which becomes Metal format 31.
        if (info.dimension == 0)
            info = VertexChannelInfo{kMetalDefaultAttributeStream, 0, 0, 4};
        const int attribute = vertex->m_Channels[channel];
        // The stream test protects streamUsed, whose five entries cover streams 0 to 4.
        if (attribute < 0 || attribute >= int(kMTLMaxVertexAttributes) || info.stream > kMetalDefaultAttributeStream)
            continue;
        MTLVertexAttributeRecord& record = vertexDescriptor->attributes[attribute];
        record.used = true;
        record.format = MetalVertexFormat(info.format, info.dimension);
        record.offset = info.offset;
        // With base 2, stream 1 becomes buffer 3 and the default stream buffer 6.
        record.bufferIndex = base + info.stream;
        streamUsed[info.stream] = true;
    }
    for (int stream = 0; stream < 4; ++stream)
    {
        if (key.strides[stream] == MetalPipelineKey::kNoStream || !streamUsed[stream] || base + stream >= kMTLMaxBufferBindings)
            continue;
        MTLVertexLayoutRecord& layout = vertexDescriptor->layouts[base + stream];
        layout.used = true;
        // Stride 0 means that all vertices read the same data. Metal expresses this as the
        // constant step function, which goes with step rate 0 and here a nominal stride of 16.
        layout.stride = key.strides[stream] != 0 ? key.strides[stream] : 16;
        layout.stepFunction = key.strides[stream] != 0 ? MTLVertexStepFunctionPerVertex : MTLVertexStepFunctionConstant;
        layout.stepRate = key.strides[stream] != 0 ? 1 : 0;
    }
    // key.strides covers streams 0 to 3 only, so the default stream gets its layout here: one
    // 16-byte value, four 32-bit floats, shared by all vertices.
    if (streamUsed[kMetalDefaultAttributeStream] && base + kMetalDefaultAttributeStream < kMTLMaxBufferBindings)
    {
        MTLVertexLayoutRecord& layout = vertexDescriptor->layouts[base + kMetalDefaultAttributeStream];
        layout.used = true;
        layout.stride = 16;
        layout.stepFunction = MTLVertexStepFunctionConstant;
        layout.stepRate = 0;
    }
    descriptor->vertexDescriptor = vertexDescriptor;

    NSRef<MTLCompileError> error;
    NSRef<MTLRenderPipelineState> state = m_Device->NewRenderPipelineStateWithDescriptor(descriptor.Get(), &error);
    if (!state)
    {
        const auto message = Format("Metal: Error creating pipeline state (%s): %s\n%s", vertex->GetLabel().c_str(),
            error ? error->LocalizedDescription().c_str() : "<unknown>", error ? error->LocalizedFailureReason().c_str() : "");
        ConsoleWrite(0, "%s", message.c_str());
    }
    m_PipelineCache.Insert(key, state);
    return state.Get();
}

void GfxDeviceMetal::DestroyGpuProgram(const GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Keys hold program addresses, so a pipeline left behind could match a later program at the
    // same address. The keys are gathered first because erasing inside ForEach would change the
    // table being walked.
    std::vector<MetalPipelineKey> evicted;
    m_PipelineCache.ForEach([&](const MetalPipelineKey& key, const NSRef<MTLRenderPipelineState>&) {
        if (key.vertex == program || key.fragment == program)
            evicted.push_back(key);
    });
    for (const MetalPipelineKey& key : evicted)
    {
        // Cleared before the erase, which may drop the last reference to the state it points to.
        if (const NSRef<MTLRenderPipelineState>* state = m_PipelineCache.Find(key); state != nullptr && state->Get() == m_LastPipeline)
            m_LastPipeline = nullptr;
        m_PipelineCache.Erase(key);
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        if (m_Programs[stage] == program)
            m_Programs[stage] = nullptr, m_Parameters[stage] = nullptr;
}

// ---- depth-stencil and compute states ------------------------------------------------------------
MTLDepthStencilState* GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    using namespace MetalStatesDetail;
    auto it = m_DepthStencilCache.find(key);
    if (it != m_DepthStencilCache.end())
        return it->second.Get();
    NSRef<MTLStencilDescriptor> front, back;
    // Without a stencil texture both faces stay null, whatever the state says; a face whose
    // function is 0 stays null too.
    if (key.stencil != nullptr && key.hasStencilTexture != 0)
    {
        const GfxStencilState& s = *key.stencil;
        if (s.functionFront != 0)
            front = MakeStencilFace(s, s.functionFront, s.passFront, s.failFront, s.zFailFront);
        if (s.functionBack != 0)
            back = MakeStencilFace(s, s.functionBack, s.passBack, s.failBack, s.zFailBack);
    }
    auto descriptor = MakeNSRef<MTLDepthStencilDescriptor>();
    // A missing depth state counts as function 0, which the table turns into always.
    descriptor->depthCompareFunction = MetalDepthCompareFunction(key.depth != nullptr ? key.depth->depthFunction : 0);
    descriptor->depthWriteEnabled = key.hasDepthTexture != 0 && key.depth != nullptr && key.depth->depthWrite != 0;
    // windingFlipped is part of the key, so the swapped and the plain variant are cached side by
    // side.
    if (GetGraphicsCaps().metal.swapStencilFacesWhenFlipped != 0 && key.windingFlipped != 0)
        std::swap(front, back);
    descriptor->frontFaceStencil = front;
    descriptor->backFaceStencil = back;
    // Numbered by the cache size before the insert, so the first state is #0 and numbering
    // restarts after ReleasePipelineCaches.
    descriptor->label = Format("DepthState_#%i", int(m_DepthStencilCache.size())).c_str();
    NSRef<MTLDepthStencilState> state = m_Device->NewDepthStencilStateWithDescriptor(descriptor.Get());
    m_DepthStencilCache.emplace(key, state);
    return state.Get();
}

// The function's address is the key, and the function must not be null because it is retained
// below. A failed build is cached as null and not tried again.
MTLComputePipelineState* GfxDeviceMetal::GetComputePipelineState(MTLFunction* function)
{
    auto it = m_ComputePipelineCache.find(function);
    if (it != m_ComputePipelineCache.end())
        return it->second.Get();
    NSRef<MTLCompileError> error;
    NSRef<MTLComputePipelineState> state;
    if (GetGraphicsCaps().metal.hasComputePipelineDescriptor != 0)
    {
        auto descriptor = MakeNSRef<MTLComputePipelineDescriptor>();
        descriptor->computeFunction = NSRef<MTLFunction>(function);
        state = m_Device->NewComputePipelineStateWithDescriptor(descriptor.Get(), &error);
    }
    else
        state = m_Device->NewComputePipelineStateWithFunction(function, &error);
    if (!state)
    {
        const auto message = Format("Metal: Error creating compute pipeline state: %s\n%s\n",
            error ? error->LocalizedDescription().c_str() : "<unknown>", error ? error->LocalizedFailureReason().c_str() : "");
        ConsoleWrite(0, "%s", message.c_str());
    }
    // The cache keeps the function alive, so its address cannot name another function later.
    function->Retain();
    m_ComputePipelineCache.emplace(function, state);
    return state.Get();
}

void GfxDeviceMetal::ReleasePipelineCaches()
{
    m_PipelineCache.Clear();
    m_DepthStencilCache.clear();
    // Balances the Retain in GetComputePipelineState. The map holds plain pointers, so the
    // releases must come before the clear, which would lose them.
    for (auto& entry : m_ComputePipelineCache)
        entry.first->Release();
    m_ComputePipelineCache.clear();
    m_LastPipeline = nullptr;
    m_LastComputePipeline = nullptr;
}
