/*
 * Gets GPU programs built ahead of use by drawing one tiny triangle with every listed shader
 * variant that can be applied. WarmUpPreloadedShaders turns the settings' ids into collections,
 * and WarmUp prepares a frame, the vertices and the matrices for one collection. RunPassLoop then
 * picks the passes that match each variant, and WarmUpPass applies each and draws. The same vertex
 * chunk serves all these draws; what changes is the keywords, the channels read and, for instanced
 * variants, the instance count.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"

namespace ShaderVariantCollectionDetail
{
// The warm-up triangle: three zeroed vertices of position, normal, colour, two texture
// coordinates and tangent (60 bytes each).
constexpr uint32_t kWarmUpVertexStride = 60;
constexpr uint32_t kWarmUpVertexCount = 3;
constexpr uint32_t kInstanceCountStep = 32;

ShaderVariantCollection* ResolveNothing(int32_t)
{
    return nullptr;
}
// Never null, because the setter swaps null for ResolveNothing, so callers may call it without a
// check.
ShaderVariantCollectionResolver g_Resolver = &ResolveNothing;

void SetChannel(VertexChannelInfo& channel, uint8_t offset, uint8_t format, uint8_t dimension)
{
    channel.stream = 0;
    channel.offset = offset;
    channel.format = format;
    channel.dimension = dimension;
}

// The warm-up vertex format with only the channels a pass reads.
VertexChannelsLayout WarmUpLayout(uint32_t channels)
{
    VertexChannelsLayout layout;
    // Each offset is the sum of the sizes before it: 12 + 12 + 4 + 8 + 8 + 16 = 60, the stride.
    // Changing a format or dimension means moving the later offsets and the stride too.
    SetChannel(layout.channels[kShaderChannelVertex], 0, kVertexFormatFloat, 3);
    SetChannel(layout.channels[kShaderChannelNormal], 12, kVertexFormatFloat, 3);
    SetChannel(layout.channels[kShaderChannelColor], 24, kVertexFormatUNorm8, 4);
    SetChannel(layout.channels[kShaderChannelTexCoord0], 28, kVertexFormatFloat, 2);
    SetChannel(layout.channels[kShaderChannelTexCoord1], 36, kVertexFormatFloat, 2);
    SetChannel(layout.channels[kShaderChannelTangent], 44, kVertexFormatFloat, 4);
    // Unread channels are reset but the others keep their offsets. A pass that reads position and
    // the first texture coordinate still finds them at 0 and 28, so one chunk fits every pass.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((channels & (1u << channel)) == 0)
            layout.channels[channel] = VertexChannelInfo();
    return layout;
}

// Borrows the device and the chunk, which must outlive it; both belong to the running WarmUp call.
struct WarmUpDraw
{
    GfxDevice& device;
    const DynamicVBOChunkHandle& chunk;
    uint32_t channels;

    void Draw() const
    {
        void* declaration = device.GetVertexDeclaration(WarmUpLayout(channels));
        device.GetDynamicVBO().DrawChunk(chunk, channels, 0, declaration, nullptr, 0);
    }
};

void WarmUpPass(ShaderPass& pass, Shader& shader, const RuntimeShader& form, ShaderPassContext& context, const WarmUpDraw& base)
{
    SubProgram* programs[ShaderState::kStageCount];
    const uint32_t channels =
        pass.ApplyPass(0, form.GetDefaultProperties(), context, &shader, 0, nullptr, programs, nullptr);
    // All bits set is a marker, not a mask. It must be caught before the draw, where it would
    // count as every channel being read.
    if (channels == 0xFFFFFFFFu)
        return;
    const WarmUpDraw draw{base.device, base.chunk, channels};
    // A pass is drawn instanced only if the variant asks for it, the pass has such a variant and
    // the device supports it; otherwise it gets one plain draw.
    if (context.keywords.IsEnabled(kKeywordInstancingOn) && pass.HasInstancingVariant() && IsInstancingSupported())
    {
        const GpuProgramParameters* parameters[ShaderState::kStageCount];
        // A stage without a program passes null parameters, so the array keeps one slot per stage.
        for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
            parameters[stage] = programs[stage] != nullptr ? &programs[stage]->GetParameters() : nullptr;
        InstancingLayout layout;
        layout.BuildFromPrograms(parameters);
        const int maximum = layout.GetMaxInstances();
        if (PrepareInstancingWarmup(layout) && maximum > 0)
        {
            // Every count the device may round to: 32, 64, ... and the maximum last.
            for (int step = static_cast<int>(kInstanceCountStep);; step += static_cast<int>(kInstanceCountStep))
            {
                // A maximum of 100 gives the counts 32, 64, 96 and 100; 64 gives 32 and 64; 20
                // gives just 20. The maximum must be above 0, which the condition outside the loop
                // ensures.
                const int count = step < maximum ? step : maximum;
                base.device.SetConstantBuffers(nullptr, nullptr, 0, count);
                draw.Draw();
                if (count >= maximum)
                    break;
            }
        }
        // Puts the instance count back to 0 so the last one does not carry over into later draws.
        // This also runs when the preparation fails, and no plain draw follows then.
        base.device.SetConstantBuffers(nullptr, nullptr, 0, 0);
        return;
    }
    draw.Draw();
}

void RunPassLoop(const std::map<PPtr<Shader>, ShaderVariantCollection::ShaderEntry, ShaderPPtrLess>& shaders, const WarmUpDraw& draw)
{
    ShaderPassContext context(kMemShader);
    // Works on a copy, so the keywords set for each variant do not leak into the shared context.
    if (const ShaderPassContext* shared = GetSharedPassContext())
        context.CopyFrom(*shared);
    dynamic_array<std::pair<int, ShaderPass*>> passes(kMemTempAlloc);
    for (const auto& entry : shaders)
    {
        // The id is resolved as a plain Object and its class checked before the cast, since it may
        // name nothing or an object of another class. Such entries are skipped.
        Object* object = PPtr<Object>(entry.first.GetInstanceID()).Dereference();
        Shader* shader = object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
        const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (form == nullptr)
            continue;
        for (const ShaderVariantCollection::Variant& variant : entry.second.variants)
        {
            passes.clear();
            if (variant.passType < 0 || variant.passType >= kShaderPassTypeCount)
                continue;
            for (int s = 0; s < form->GetSubShaderCount(); ++s)
            {
                const SubShader* subShader = form->GetSubShader(s);
                // Every subshader within the LOD limit takes part, not just the first: with a
                // limit of 300, one at 200 and one at 300 are both drawn and one at 600 is
                // skipped.
                if (subShader->GetLOD() > Shader::GetGlobalMaximumLOD())
                    continue;
                for (int p = 0; p < subShader->GetPassCount(); ++p)
                    if (subShader->GetPass(p)->GetLightMode() == variant.passType)
                        passes.push_back(std::make_pair(s, subShader->GetPass(p)));
            }
            for (const auto& collected : passes)
            {
                if (collected.second->GetKind() != ShaderPass::kKindNormal)
                    continue;
                // Set again before each pass because the context is passed on by non-const
                // reference and may come back changed.
                context.keywords = variant.keywords;
                WarmUpPass(*collected.second, *shader, *form, context, draw);
            }
        }
    }
}
} // namespace ShaderVariantCollectionDetail

void ShaderVariantCollection::WarmUp()
{
    using namespace ShaderVariantCollectionDetail;
    if (m_WarmedUp)
        return;
    // Set before the checks below, so a call that finds no device, an invalid state or no shaders
    // still uses up the single attempt.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    bool openedFrame = false;
    // A frame the caller already opened is neither begun nor ended here.
    if (!device->IsInsideFrame())
    {
        device->BeginFrame();
        openedFrame = true;
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    // The null device draws nothing; a frame this opened is closed on every path.
    DynamicVBOChunkHandle chunk;
    bool haveChunk = false;
    if (device->GetRenderer() != kGfxRendererNull)
    {
        DynamicVBO& vbo = device->GetDynamicVBO();
        if (vbo.GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, 0, kPrimitiveTriangles, chunk))
        {
            // With all positions zero the three corners coincide, so the triangle has no area and
            // covers no pixels, yet the draw is still issued.
            std::memset(chunk.vertexPointer, 0, kWarmUpVertexStride * kWarmUpVertexCount);
            // The vertices must be written before this release, and the draws come after it.
            vbo.ReleaseChunk(chunk, kWarmUpVertexCount, 0);
            haveChunk = true;
        }
    }
    if (haveChunk)
    {
        // Lives until the end of this block, so its destructor runs before EndFrame. It must be
        // created before the matrix below is loaded.
        DeviceMVPMatricesState matrices(*device);
        LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f);
        // The channel mask of 0 is not used for drawing; WarmUpPass makes its own copy with the
        // mask of the applied pass.
        RunPassLoop(m_Shaders, WarmUpDraw{*device, chunk, 0});
    }
    if (openedFrame)
        device->EndFrame();
}

void SetShaderVariantCollectionResolver(ShaderVariantCollectionResolver resolver)
{
    ShaderVariantCollectionDetail::g_Resolver = resolver != nullptr ? resolver : &ShaderVariantCollectionDetail::ResolveNothing;
}

void WarmUpPreloadedShaders()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr)
        return;
    // Ids that resolve to null are skipped, and a collection listed twice is drawn once because
    // its second WarmUp returns at once.
    for (const auto& reference : settings->m_PreloadedShaders)
        if (ShaderVariantCollection* collection = ShaderVariantCollectionDetail::g_Resolver(reference.instanceID))
            collection->WarmUp();
}
