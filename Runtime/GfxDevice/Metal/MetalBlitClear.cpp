#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"

#include <cstring>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

namespace MetalBlitClearDetail
{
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

const float kQuad[16] = {-1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace MetalBlitClearDetail

NSRef<MTLBuffer> NewMetalBufferWithBytes(const void* bytes, size_t length)
{
    MTLDevice* device = GetMetalBackendDevice();
    if (device == nullptr)
        return nullptr;
    return bytes != nullptr ? device->NewBufferWithBytes(bytes, length, 0) : device->NewBufferWithLength(length, 0);
}

RectInt FitRectKeepAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    RectInt fitted;
    if (sourceWidth <= 0 || sourceHeight <= 0)
    {
        fitted.x = fitted.y = 0, fitted.width = targetWidth, fitted.height = targetHeight;
        return fitted;
    }
    if (int64_t(sourceWidth) * targetHeight >= int64_t(sourceHeight) * targetWidth)
    {
        fitted.width = targetWidth;
        fitted.height = int(int64_t(targetWidth) * sourceHeight / sourceWidth);
    }
    else
    {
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

void MetalFinalBlit::Release()
{
    *this = MetalFinalBlit();
}

bool MetalFinalBlit::Prepare(MTLTexture* target)
{
    using namespace MetalBlitClearDetail;
    if (!m_Compiled)
    {
        m_Compiled = true;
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
        m_VertexDescriptor->layouts[0] = MTLVertexLayoutRecord{true, 16, MTLVertexStepFunctionPerVertex, 1};
    }
    if (target == nullptr)
        return bool(m_Vertex);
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
        d->depthFormat = d->stencilFormat = MTLPixelFormatInvalid;
        d->sampleCount = 1;
        d->colorAttachments[0] = MakeNSRef<MTLRenderPipelineColorAttachmentDescriptor>();
        d->colorAttachments[0]->value.pixelFormat = target->PixelFormat();
        d->colorAttachments[0]->value.blendingEnabled = false;
        d->vertexDescriptor = m_VertexDescriptor;
        d->label = "Final Blit";
        NSRef<MTLCompileError> error;
        m_Pipeline = device->NewRenderPipelineStateWithDescriptor(d.Get(), &error);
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
    if (context.GetRenderEncoder() != nullptr)
    {
        context.EndRenderEncoder();
        MetalActiveTargets.m_PassOpen = false;
    }
    MTLTexture* target = m_Target.Get();
    const int targetWidth = int(target->LevelWidth(targetLevel)), targetHeight = int(target->LevelHeight(targetLevel));
    RectInt fitted;
    fitted.x = fitted.y = 0, fitted.width = targetWidth, fitted.height = targetHeight;
    if (keepAspect)
        fitted = FitRectKeepAspect(int(input->Width()), int(input->Height()), targetWidth, targetHeight);
    const bool letterbox = fitted.width != targetWidth || fitted.height != targetHeight;

    NSRef<MTLRenderPassDescriptor> pass = MakeNSRef<MTLRenderPassDescriptor>();
    NSRef<MTLRenderPassColorAttachmentDescriptor> color = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
    color->texture = m_Target;
    color->level = targetLevel;
    color->slice = targetSlice;
    color->loadAction = letterbox ? MTLLoadActionClear : MTLLoadActionDontCare;
    color->clearColor[0] = color->clearColor[1] = color->clearColor[2] = 0.0, color->clearColor[3] = 1.0;
    color->storeAction = MTLStoreActionStore;
    pass->colorAttachments[0] = color;
    context.BeginRenderEncoder(pass.Get());
    MTLRenderCommandEncoder* encoder = context.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    if (letterbox)
        encoder->SetViewport(double(fitted.x), double(fitted.y), double(fitted.width), double(fitted.height), 0.0, 1.0);
    // A blit without a pipeline (its creation error was printed) draws nothing.
    if (m_Pipeline)
    {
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
    MTLTexture* source = record->resolvedTexture ? record->resolvedTexture.Get() : record->texture.Get();
    blit.Blit(device, source, 0, 0, 0, 0, keepAspect);
}
