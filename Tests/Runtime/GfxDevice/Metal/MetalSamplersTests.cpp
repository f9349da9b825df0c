/*
 * Binds textures and samplers for the vertex, fragment and compute stages and judges the result by
 * the commands recorded on the encoder. For render stages the device remembers what is bound,
 * skips repeats, and sends the remembered state again when a new pass starts; compute bindings go
 * straight through. The helpers count recorded commands by name or fetch the object of the latest
 * one, so an encoder must be open before anything is bound.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalSamplersTestsDetail
{
GfxTextureParam Binding(TextureID id, int index, int sampler)
{
    GfxTextureParam p;
    p.textureID = id;
    p.bindPoint = index;
    p.samplerBindPoint = sampler;
    return p;
}

size_t Count(const char* name)
{
    return RecordedMetalCommands(name).size();
}

// Gives the first object of the newest record, or null when nothing was recorded or the record has
// no object. The type is lost, so the caller must cast to what that command binds.
const void* LastObject(const char* name)
{
    const auto records = RecordedMetalCommands(name);
    return records.empty() || records.back()->objects.empty() ? nullptr : records.back()->objects[0];
}
} // namespace MetalSamplersTestsDetail

TEST_F(MetalDeviceTest, SamplersAreSharedAndBindingsSkipWhatIsBound)
{
    using namespace MetalSamplersTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); // opens a pass
    ASSERT_NE(device.GetCommandContext().GetRenderEncoder(), nullptr);
    const TextureID a = device.CreateTextureID(), b = device.CreateTextureID();
    device.UploadTexture2D(a, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    device.UploadTexture2D(b, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    GfxTextureSamplingParams params;
    // Anisotropy 32 is above the limit and comes out as 16. The label lists the wraps in U, V, W
    // order, and wraps 1, 0 and 2 become Metal's clamp to edge (0), repeat (2) and mirror repeat
    // (3).
    params.filterMode = 1, params.wrapU = 1, params.wrapV = 0, params.wrapW = 2, params.anisotropy = 32;
    device.SetTextureParams(a, params);
    device.SetTextureParams(b, params);

    const size_t samplersBefore = device.GetSamplerStateCount();
    const GfxTextureParam first[] = {Binding(a, 0, 0), Binding(b, 1, 1)};
    // Stage 2 is the fragment stage and stage 1, used further down, the vertex stage.
    device.SetTextures(2, 2, first);
    EXPECT_EQ(device.GetSamplerStateCount(), samplersBefore + 1) << "equal parameters share one sampler";
    const auto* sampler = static_cast<const MTLSamplerState*>(LastObject("setFragmentSamplerState"));
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->Label(), "Sampler_flt1_wrap102");
    EXPECT_EQ(sampler->maxAnisotropy, 16u);
    EXPECT_EQ(sampler->sAddressMode, 0u);
    EXPECT_EQ(sampler->tAddressMode, 2u);
    EXPECT_EQ(sampler->rAddressMode, 3u);

    // The same ids and keys again: nothing reaches the encoder; id 0 binds nothing at all.
    const size_t textures = Count("setFragmentTexture"), samplers = Count("setFragmentSamplerState");
    device.SetTextures(2, 2, first);
    const GfxTextureParam none = Binding(TextureID(), 0, 0);
    device.SetTextures(2, 1, &none);
    EXPECT_EQ(Count("setFragmentTexture"), textures);
    EXPECT_EQ(Count("setFragmentSamplerState"), samplers);
    EXPECT_EQ(device.GetTextureBindings().boundTextures[2][0], a);

    // An id without a texture binds the transparent-black fallback, sampled by point and clamped.
    const GfxTextureParam missing = Binding(TextureID(999), 2, 2);
    device.SetTextures(1, 1, &missing);
    const auto* fallback = static_cast<const MTLTexture*>(LastObject("setVertexTexture"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Width(), 4u);
    // 4 x 4 texels of 4 bytes make 64 zero bytes.
    EXPECT_EQ(ReadTexture(const_cast<MTLTexture*>(fallback)), std::vector<uint8_t>(64, 0));
    const auto* point = static_cast<const MTLSamplerState*>(LastObject("setVertexSamplerState"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->minFilter, 0u);
    EXPECT_EQ(point->sAddressMode, 0u);
    EXPECT_EQ(point->Label(), "Sampler_flt0_wrap111");

    // Indices beyond the slots are refused.
    const GfxTextureParam beyond[] = {Binding(a, 64, 0), Binding(a, 0, 16)};
    device.SetTextures(2, 2, beyond);
    EXPECT_EQ(Count("setFragmentTexture"), textures);

    // A new pass sets every remembered texture and all sixteen samplers of both stages.
    device.Flush();
    // A fresh encoder knows no bindings, so the device has to send its remembered ones again. The
    // exact counts below also rely on the recording starting over after the flush.
    device.BeforeDrawCall();
    EXPECT_EQ(Count("setFragmentTexture"), 2u);
    EXPECT_EQ(Count("setVertexTexture"), 0u) << "the fallback's id has no record: forgotten";
    EXPECT_EQ(Count("setVertexSamplerState"), 16u);
    EXPECT_EQ(Count("setFragmentSamplerState"), 16u);
    EXPECT_FALSE(device.GetTextureBindings().boundTextures[1][2].IsValid());
    device.DeleteTexture(a);
    device.DeleteTexture(b);
}

TEST_F(MetalDeviceTest, ComputeBindingsAreNeverFiltered)
{
    using namespace MetalSamplersTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const TextureID a = device.CreateTextureID();
    device.UploadTexture2D(a, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    device.GetCommandContext().EnsureCommandBuffer();
    // The encoder is made from the current command buffer, which is why EnsureCommandBuffer comes
    // first.
    device.GetCommandContext().SetComputeEncoder(GetCurrentMetalCommandBuffer()->ComputeCommandEncoder());
    device.BindTextureMetal(0, 3, 1, a, nullptr);
    // An identical call is recorded a second time; a render stage would have skipped it.
    device.BindTextureMetal(0, 3, 1, a, nullptr);
    EXPECT_EQ(Count("setTexture"), 2u);
    EXPECT_EQ(Count("setSamplerState"), 2u);
    device.GetCommandContext().EndComputeEncoder();
    device.DeleteTexture(a);
}
