/*
 * Draws two kinds of full-target quad on Metal: a textured one that copies a texture into a
 * target, and a coloured one that clears inside a pass already open. For a copy, Prepare must come
 * before Blit, since it stores the target and the pipeline that Blit reads from the same record.
 * Blit closes whatever render encoder is open and uses a pass of its own. A clear begins in
 * ClearImpl, which starts a pass with the clear values when none is open and otherwise draws
 * through MetalClearShader. The open-pass flag in MetalActiveTargets links both paths: Blit resets
 * it, so a later clear begins a new pass.
 */
#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Memory/MemoryManager.h"

namespace MetalBlitClearDetail
{
// One float4 per vertex carries both inputs: xy is the clip-space position and zw the texture
// coordinate. Positions are used untransformed, so the blit needs no constant buffer.
const char kBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";

// Four vertices of x, y, u, v. Clip-space y points up while v runs down from the top row, so the
// top-left corner (-1, 1) pairs with (0, 0) and the picture stays upright.
const float kQuad[16] = {-1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
// Two triangles, 0-1-2 and 2-3-0, share the diagonal between vertices 0 and 2.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace MetalBlitClearDetail

// With bytes, the new buffer starts as a copy of them, so the caller's memory may go away
// afterwards. Without a device the result is null.
NSRef<MTLBuffer> NewMetalBufferWithBytes(const void* bytes, size_t length)
{
    MTLDevice* device = GetMetalBackendDevice();
    if (device == nullptr)
        return nullptr;
    return bytes != nullptr ? device->NewBufferWithBytes(bytes, length, 0) : device->NewBufferWithLength(length, 0);
}

// The result lies inside the target and touches it on at least one axis. Division rounds down, so
// an odd leftover pixel goes to the right or bottom bar.
RectInt FitRectKeepAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    RectInt fitted;
    // A source without area has no aspect to keep and would divide by zero below, so it gets the
    // whole target.
    if (sourceWidth <= 0 || sourceHeight <= 0)
    {
        fitted.x = fitted.y = 0, fitted.width = targetWidth, fitted.height = targetHeight;
        return fitted;
    }
    // Compares the aspects by cross-multiplying, in 64 bits because the product of two int sizes
    // can overflow an int. 1920x1080 into 1024x768 gives 1474560 >= 1105920, so width limits: 1024
    // wide, 1024 * 1080 / 1920 = 576 high, with y = (768 - 576) / 2 = 96.
    if (int64_t(sourceWidth) * targetHeight >= int64_t(sourceHeight) * targetWidth)
    {
        fitted.width = targetWidth;
        fitted.height = int(int64_t(targetWidth) * sourceHeight / sourceWidth);
    }
    else
    {
        // The source is narrower than the target, so height limits. 1080x1920 into 1024x768
        // becomes 768 high and 768 * 1080 / 1920 = 432 wide, at x = 296.
        fitted.height = targetHeight;
        fitted.width = int(int64_t(targetHeight) * sourceWidth / sourceHeight);
    }
    fitted.x = (targetWidth - fitted.width) / 2;
    fitted.y = (targetHeight - fitted.height) / 2;
    return fitted;
}

MetalFinalBlit& MetalFinalBlit::Get()
{
    static MetalFinalBlit blit;
    return blit;
}

// Assigning a fresh record drops the references and also resets m_Compiled and the build count, so
// the next Prepare compiles again, for whichever device is then current.
void MetalFinalBlit::Release()
{
    *this = MetalFinalBlit();
}

// A null target compiles the shader early and leaves the stored target and pipeline as they were.
bool MetalFinalBlit::Prepare(MTLTexture* target)
{
    using namespace MetalBlitClearDetail;
    if (!m_Compiled)
    {
        // Set before the attempt, so a failed compile is not repeated on each call. m_Vertex then
        // stays empty, Prepare returns false and no pipeline is built until Release resets the
        // record.
        m_Compiled = true;
        // The size leaves out the array's terminating zero.
        NSRef<MTLLibrary> library = CompileMetalLibrary(kBlitSource, sizeof(kBlitSource) - 1, true, kNoRemapKey);
        if (library)
        {
            m_Vertex = GetMetalFunction(library.Get(), "vprog");
            m_Fragment = GetMetalFunction(library.Get(), "fshader");
        }
        m_Quad = NewMetalBufferWithBytes(kQuad, sizeof(kQuad));
        m_Indices = NewMetalBufferWithBytes(kQuadIndices, sizeof(kQuadIndices));
        m_VertexDescriptor = MakeNSRef<MTLVertexDescriptor>();
        m_VertexDescriptor->attributes[0] = MTLVertexAttributeRecord{true, 31, 0, 0};
        // The stride of 16 bytes is the four floats of one kQuad vertex.
        m_VertexDescriptor->layouts[0] = MTLVertexLayoutRecord{true, 16, MTLVertexStepFunctionPerVertex, 1};
    }
    if (target == nullptr)
        return bool(m_Vertex);
    // A pipeline depends on the target's pixel format, not on the texture itself, so targets of
    // equal format just swap the reference. m_Target being set shows that m_PipelineFormat holds a
    // real format. A failed build is remembered the same way and is not tried again for that
    // format.
    if (m_Target && m_PipelineFormat == target->PixelFormat())
    {
        m_Target = NSRef<MTLTexture>(target);
        return bool(m_Vertex);
    }
    MTLDevice* device = GetMetalBackendDevice();
    m_Pipeline.Reset();
    m_Target = NSRef<MTLTexture>(target);
    m_PipelineFormat = target->PixelFormat();
    if (device != nullptr && m_Vertex)
    {
        NSRef<MTLRenderPipelineDescriptor> d = MakeNSRef<MTLRenderPipelineDescriptor>();
        d->vertexFunction = m_Vertex;
        d->fragmentFunction = m_Fragment;
        // These must match the pass that Blit opens, which has one colour attachment and no depth
        // or stencil.
        d->depthFormat = d->stencilFormat = MTLPixelFormatInvalid;
        d->sampleCount = 1;
        d->colorAttachments[0] = MakeNSRef<MTLRenderPipelineColorAttachmentDescriptor>();
        d->colorAttachments[0]->value.pixelFormat = target->PixelFormat();
        d->colorAttachments[0]->value.blendingEnabled = false;
        d->vertexDescriptor = m_VertexDescriptor;
        d->label = "Final Blit";
        NSRef<MTLCompileError> error;
        m_Pipeline = device->NewRenderPipelineStateWithDescriptor(d.Get(), &error);
        // Counts attempts: it goes up before the result is tested.
        ++m_PipelineBuilds;
        if (!m_Pipeline)
            ConsoleWrite(0, "Metal: Error creating pipeline state: %s\n%s\n", error ? error->LocalizedDescription().c_str() : "",
                error ? error->LocalizedFailureReason().c_str() : "");
    }
    return bool(m_Vertex);
}

void MetalFinalBlit::Blit(GfxDeviceMetal& device, MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t targetSlice,
    uint32_t targetLevel, bool keepAspect)
{
    if (source == nullptr || !m_Target)
        return;
    NSRef<MTLTexture> input(source);
    // The shader takes a plain 2D texture and names neither slice nor level, so anything else is
    // reached through a 2D view of exactly one level and one slice. A 2D source at slice 0, level
    // 0 needs no view, because the sampler has no mip filter and reads the base level.
    if (sourceSlice != 0 || sourceLevel != 0 || source->TextureType() != MTLTextureType2D)
    {
        if (!GetGraphicsCaps().metal.hasTextureViewSliceLevel)
        {
            ConsoleWrite(0, "Metal: device doesn't support creating texture view with specific slice and level, skipping blit\n");
            return;
        }
        input = source->NewTextureView(source->PixelFormat(), MTLTextureType2D, sourceLevel, 1, sourceSlice, 1);
        if (!input)
            return;
    }
    MetalCommandContext& context = device.GetCommandContext();
    // A Metal command buffer allows one open encoder at a time, so the current pass has to end
    // before the blit's can begin. Clearing the flag makes the next ClearImpl start a pass instead
    // of drawing into one that is gone.
    if (context.GetRenderEncoder() != nullptr)
    {
        context.EndRenderEncoder();
        MetalActiveTargets.m_PassOpen = false;
    }
    MTLTexture* target = m_Target.Get();
    // Sizes are those of the target level, not of the whole texture: level 1 of a 1024x768 target
    // is 512x384.
    const int targetWidth = int(target->LevelWidth(targetLevel)), targetHeight = int(target->LevelHeight(targetLevel));
    RectInt fitted;
    fitted.x = fitted.y = 0, fitted.width = targetWidth, fitted.height = targetHeight;
    // Measures the input, not the source, so the aspect is that of the view when one was made.
    if (keepAspect)
        fitted = FitRectKeepAspect(int(input->Width()), int(input->Height()), targetWidth, targetHeight);
    const bool letterbox = fitted.width != targetWidth || fitted.height != targetHeight;

    NSRef<MTLRenderPassDescriptor> pass = MakeNSRef<MTLRenderPassDescriptor>();
    NSRef<MTLRenderPassColorAttachmentDescriptor> color = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
    color->texture = m_Target;
    color->level = targetLevel;
    color->slice = targetSlice;
    // A quad that covers the target overwrites every pixel, so the old contents need not be
    // loaded. With bars, the clear paints them opaque black, because a load action covers the
    // whole attachment whatever the viewport.
    color->loadAction = letterbox ? MTLLoadActionClear : MTLLoadActionDontCare;
    color->clearColor[0] = color->clearColor[1] = color->clearColor[2] = 0.0, color->clearColor[3] = 1.0;
    color->storeAction = MTLStoreActionStore;
    pass->colorAttachments[0] = color;
    context.BeginRenderEncoder(pass.Get());
    MTLRenderCommandEncoder* encoder = context.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    // The quad spans clip space from -1 to 1, so the viewport alone places it in the fitted
    // rectangle. Otherwise the new encoder's default viewport, the full target, serves.
    if (letterbox)
        encoder->SetViewport(double(fitted.x), double(fitted.y), double(fitted.width), double(fitted.height), 0.0, 1.0);
    // A blit without a pipeline (its creation error was printed) draws nothing.
    if (m_Pipeline)
    {
        // A new encoder starts with nothing bound, and the calls below set the pipeline, cull mode
        // and texture on it directly, past the device. State is therefore invalidated here and
        // again once the encoder has ended.
        device.InvalidateState();
        encoder->SetRenderPipelineState(m_Pipeline.Get());
        encoder->SetCullMode(0);
        device.SetStageBuffer(1, encoder, m_Quad.Get(), 0, 0);
        encoder->SetFragmentTexture(input.Get(), 0);
        encoder->DrawIndexedPrimitives(3, 6, 0, m_Indices.Get(), 0);
    }
    context.EndRenderEncoder();
    device.InvalidateState();
}

void BlitTextureToTarget(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID texture, bool keepAspect)
{
    const TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr)
        return;
    // A multisampled texture cannot be bound to the shader's texture2d argument, so the resolved
    // copy is preferred when there is one.
    MTLTexture* source = record->resolvedTexture ? record->resolvedTexture.Get() : record->texture.Get();
    blit.Blit(device, source, 0, 0, 0, 0, keepAspect);
}

// ---- the clear shader ----------------------------------------------------------------------------
namespace MetalBlitClearDetail
{
// Both entry points share this source. The vertex function applies ObjectToWorld and then MatrixVP
// column by column, taking the position's w as 1. The colour passes through unchanged, and as the
// four corners carry the same one, interpolation leaves it constant.
const char kClearSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VGlobals_Type\n"
    "{\n"
    "    float4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];\n"
    "    float4 hlslcc_mtx4x4ondrel_MatrixVP[4];\n"
    "};\n"
    "struct Mtl_VertexIn\n"
    "{\n"
    "    float4 POSITION0 [[ attribute(0) ]] ;\n"
    "    half4 COLOR0 [[ attribute(1) ]] ;\n"
    "};\n"
    "struct Mtl_VertexOut\n"
    "{\n"
    "    float4 mtl_Position [[ position ]];\n"
    "    half4 COLOR0 [[ user(COLOR0) ]];\n"
    "};\n"
    "vertex Mtl_VertexOut mtlClearVertexShader(\n"
    "    constant VGlobals_Type& VGlobals [[ buffer(0) ]],\n"
    "    Mtl_VertexIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_VertexOut output;\n"
    "    float4 u_xlat0 = input.POSITION0.yyyy * VGlobals.hlslcc_mtx4x4ondrel_ObjectToWorld[1];\n"
    "    u_xlat0 = VGlobals.hlslcc_mtx4x4ondrel_ObjectToWorld[0] * input.POSITION0.xxxx + u_xlat0;\n"
    "    u_xlat0 = VGlobals.hlslcc_mtx4x4ondrel_ObjectToWorld[2] * input.POSITION0.zzzz + u_xlat0;\n"
    "    u_xlat0 = u_xlat0 + VGlobals.hlslcc_mtx4x4ondrel_ObjectToWorld[3];\n"
    "    float4 u_xlat1 = u_xlat0.yyyy * VGlobals.hlslcc_mtx4x4ondrel_MatrixVP[1];\n"
    "    u_xlat1 = VGlobals.hlslcc_mtx4x4ondrel_MatrixVP[0] * u_xlat0.xxxx + u_xlat1;\n"
    "    u_xlat1 = VGlobals.hlslcc_mtx4x4ondrel_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;\n"
    "    output.mtl_Position = VGlobals.hlslcc_mtx4x4ondrel_MatrixVP[3] * u_xlat0.wwww + u_xlat1;\n"
    "    output.COLOR0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n"
    "struct Mtl_FragmentIn\n"
    "{\n"
    "    half4 COLOR0 [[ user(COLOR0) ]] ;\n"
    "};\n"
    "struct Mtl_FragmentOut\n"
    "{\n"
    "    half4 SV_Target0 [[ color(0) ]];\n"
    "};\n"
    "fragment Mtl_FragmentOut mtlClearFragmentShader(\n"
    "    Mtl_FragmentIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_FragmentOut output;\n"
    "    output.SV_Target0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n";

const char kClearProgramName[] = "Hidden/InternalClearMetal";
} // namespace MetalBlitClearDetail

// The vertex program doubles as the "done" mark. If creating it failed, the next clear by drawing
// tries again, and the separate null tests below keep the fragment program and parameters that
// already exist.
bool MetalClearShader::Init(GfxDeviceMetal& device)
{
    using namespace MetalBlitClearDetail;
    if (m_Vertex != nullptr)
        return true;
    const std::string source(kClearSource);
    auto* vertex = ONDREL_NEW(GpuProgramMetal, kMemNewDelete)();
    if (vertex->CreateFromSource(1, source, "mtlClearVertexShader"))
    {
        vertex->SetLabel(kClearProgramName);
        // Channels start unused at -1, then position goes to attribute 0 and colour to attribute
        // 1, as Mtl_VertexIn declares. The slots used, 0 and 2, are the bits of kChannelMask: 1 +
        // 4 = 5.
        for (int32_t& channel : vertex->m_Channels)
            channel = -1;
        vertex->m_Channels[0] = 0; // position
        vertex->m_Channels[2] = 1; // colour
        m_Vertex = vertex;
    }
    else
        device.DestroyGpuProgram(vertex);
    if (m_Fragment == nullptr)
    {
        auto* fragment = ONDREL_NEW(GpuProgramMetal, kMemNewDelete)();
        if (fragment->CreateFromSource(2, source, "mtlClearFragmentShader"))
        {
            fragment->SetLabel(kClearProgramName);
            m_Fragment = fragment;
        }
        else
            device.DestroyGpuProgram(fragment);
    }
    if (m_VertexParameters == nullptr)
    {
        m_VertexParameters = ONDREL_NEW(GpuProgramParameters, kMemShader)();
        GpuConstantBuffer globals;
        globals.name.Init("VGlobals");
        // Two float4x4 matrices of 64 bytes each, ObjectToWorld at offset 0 and MatrixVP at 64, in
        // the order of VGlobals_Type. The bind index matches its buffer(0). A change to the struct
        // must be repeated in these numbers.
        globals.size = 128;
        globals.bindIndex = 0;
        globals.kind = kConstantBufferOrdinary;
        m_VertexParameters->GetConstantBuffers().push_back(globals);
        m_VertexParameters->AddMatrixParam("ondrel_ObjectToWorld", 0, 0, 0, 4, 0, -1, nullptr);
        m_VertexParameters->AddMatrixParam("ondrel_MatrixVP", 64, 0, 0, 4, 0, -1, nullptr);
        m_VertexParameters->MakeReady();
        // The fragment function reads no constants, so its parameters stay empty.
        m_FragmentParameters = ONDREL_NEW(GpuProgramParameters, kMemShader)();
        m_FragmentParameters->MakeReady();
    }
    return m_Vertex != nullptr;
}

void MetalClearShader::Release(GfxDeviceMetal& device)
{
    device.DestroyGpuProgram(m_Vertex);
    device.DestroyGpuProgram(m_Fragment);
    device.DestroyGpuProgramParameters(m_VertexParameters);
    device.DestroyGpuProgramParameters(m_FragmentParameters);
    // Init tests these pointers, so resetting them lets it build everything again after a release.
    m_Vertex = m_Fragment = nullptr;
    m_VertexParameters = m_FragmentParameters = nullptr;
}

void GfxDeviceMetal::ClearImpl(uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    // With no pass open, the clear values go to the start of the new pass and no quad is needed.
    if (!MetalActiveTargets.m_PassOpen)
    {
        const float values[4] = {color.r, color.g, color.b, color.a};
        StartRenderPass(flags, values, uint32_t(stencil), depth);
        return;
    }
    m_ClearShader->Init(*this);
    ClearWithDraw(flags, color, depth, stencil);
}

// Draws with the device's ordinary state setters, so whatever it changes must be saved at the top
// and set back at the end. A new state changed here needs both halves.
void GfxDeviceMetal::ClearWithDraw(uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    // 1. What the draw changes, to be set again afterwards.
    const MetalBlendDescription* savedBlend = m_BlendState;
    const GfxRasterState* savedRaster = m_RasterState;
    const GfxDepthState* savedDepth = m_DepthState;
    const GfxStencilState* savedStencil = m_StencilState;
    const int savedStencilRef = m_StencilRef;
    MetalConstantBufferState::SavedBlocks savedBlocks;
    m_Constants->SaveBlocks(savedBlocks);
    GpuProgram* savedPrograms[kGfxShaderStageCount] = {};
    const GpuProgramParameters* savedParameters[kGfxShaderStageCount] = {};
    // Stage 0 is skipped and its entries stay null, matching the arrays for the clear programs
    // below.
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
        savedPrograms[stage] = m_Programs[stage], savedParameters[stage] = m_Parameters[stage];

    // 2. The clear programs at stages 1 and 2 with fresh values.
    GpuProgram* programs[kGfxShaderStageCount] = {nullptr, m_ClearShader->GetProgram(1), m_ClearShader->GetProgram(2)};
    const GpuProgramParameters* parameters[kGfxShaderStageCount] = {nullptr, m_ClearShader->GetParameters(1), m_ClearShader->GetParameters(2)};
    dynamic_array<uint8_t> vertexValues(kMemTempAlloc), fragmentValues(kMemTempAlloc);
    if (parameters[1] != nullptr)
        parameters[1]->PrepareValues(vertexValues, nullptr, nullptr, nullptr, 0, nullptr);
    if (parameters[2] != nullptr)
        parameters[2]->PrepareValues(fragmentValues, nullptr, nullptr, nullptr, 0, nullptr);
    // These point into the two temporary arrays, which must therefore outlive the
    // SetShadersThreadable call.
    const uint8_t* values[kGfxShaderStageCount] = {nullptr, vertexValues.empty() ? nullptr : vertexValues.data(),
        fragmentValues.empty() ? nullptr : fragmentValues.data()};
    SetShadersThreadable(programs, parameters, values);

    // 3. States: colour writes as asked, depth and stencil written as asked whatever is there.
    GfxBlendState blend;
    // The quad carries the colour in any case; the mask decides whether it lands. A stencil-only
    // clear draws the same quad with mask 0 and depth writes off, so colour and depth keep their
    // contents.
    blend.renderTargetWriteMask = (flags & kGfxClearColor) != 0 ? 15 : 0;
    SetBlendState(CreateBlendState(blend));
    GfxDepthState depthState;
    depthState.depthWrite = (flags & kGfxClearDepth) != 0 ? 1 : 0;
    depthState.depthFunction = 8;
    SetDepthState(CreateDepthState(depthState));
    GfxStencilState stencilState;
    stencilState.readMask = stencilState.writeMask = 255;
    stencilState.functionFront = stencilState.functionBack = 8;
    if ((flags & kGfxClearStencil) != 0)
    {
        // Replace with the requested value (the reference).
        stencilState.stencilEnable = 1;
        stencilState.passFront = stencilState.passBack = 2;
    }
    SetStencilState(CreateStencilState(stencilState), (flags & kGfxClearStencil) != 0 ? stencil : 0);
    GfxRasterState raster;
    raster.cullMode = 0;
    raster.depthBias = 0;
    raster.slopeScaledDepthBias = 0.0f;
    raster.depthClip = 1;
    SetRasterState(CreateRasterState(raster));

    // 4. to 6. A quad over the targets at the requested depth of an orthographic projection.
    const bool wireframe = m_Wireframe;
    // Drawn as lines, the quad would leave its interior uncleared.
    SetWireframe(false);
    {
        // The block bounds the lifetime of this matrix scope, which ends after the saved states
        // have been set back.
        DeviceMVPMatricesState matrices(*this);
        const float zNear = -1.0f, zFar = 100.0f;
        LoadFullScreenOrthoMatrix(*this, zNear, zFar);
        // The view looks down negative z, so the requested depth is turned into a distance between
        // the planes and negated. Depth 0 gives z = 1, 0.5 gives -(-1 + 0.5 * 101) = -49.5, and 1
        // gives -100. Clamping keeps the quad between the planes, where it would otherwise be
        // clipped away.
        const float z = -(zNear + std::clamp(depth, 0.0f, 1.0f) * (zFar - zNear));
        ImmediateBegin(kPrimitiveQuads, MetalClearShader::kChannelMask);
        ImmediateColor(color.r, color.g, color.b, color.a);
        ImmediateVertex(0.0f, 0.0f, z);
        ImmediateVertex(0.0f, 1.0f, z);
        ImmediateVertex(1.0f, 1.0f, z);
        ImmediateVertex(1.0f, 0.0f, z);
        ImmediateEnd();

        // 7. Everything as it was.
        SetWireframe(wireframe);
        // No values are passed with the saved programs; their constants come from the saved
        // blocks. Those are restored after the switch so that they are the last thing written.
        SetShadersThreadable(savedPrograms, savedParameters, nullptr);
        m_Constants->RestoreBlocks(savedBlocks);
        SetBlendState(reinterpret_cast<const DeviceBlendState*>(savedBlend));
        SetDepthState(reinterpret_cast<const DeviceDepthState*>(savedDepth));
        SetStencilState(reinterpret_cast<const DeviceStencilState*>(savedStencil), savedStencilRef);
        SetRasterState(reinterpret_cast<const DeviceRasterState*>(savedRaster));
    }
}
