// End to end on Mesa at OpenGL ES levels 2 and 3: a sub-program made from a program-data entry
// becomes a GL program through the device and a pass with additive blending draws with it; a
// compute shader's kernel record dispatches a program the device made and binds its buffer by
// name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace
{
namespace W = SubProgramEntryWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::BeginColorPassFrame;
using ShaderPassTesting::ShaderDeviceFixture;

// Runs the pass and compute paths against a real GL context, with the test parameter as the ES
// level. Each test calls Start first, which picks the API, starts the inherited device and
// installs it as the current one. The shader, pass and buffer code then reaches GL through that
// device. TearDown puts the previous device back before the base class takes its own down, so the
// order of those two steps matters. Both tests end by checking that GL reported no error.
class ShaderPassGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        // The previous device may itself be null, so the flag and not the pointer tells whether
        // Start swapped anything.
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
    }
    // API 3 gives level 2, API 4 level 3.
    bool Start(int size)
    {
        SetSelectedRenderingAPI(GetParam() == 2 ? 3 : 4);
        // A failed start returns before the current device is touched, which leaves TearDown
        // nothing to put back.
        if (!StartDevice(kGfxRendererOpenGLES3x, size, size))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }

private:
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};
} // namespace

TEST(ShaderPassGLESTexts, TextsValidateStageByStage)
{
    if (!GfxDeviceGLESTesting::HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    GfxDeviceGLESTesting::ExpectTextsValidateStageByStage({"PassColor300.glsl"});
}

TEST_P(ShaderPassGLESMesa, APassFromProgramDataBlendsItsColour)
{
    // The size matches the 16 x 16 viewport of BeginColorPassFrame and the rectangle read back
    // below.
    ONDREL_EXPECT_GL_CONTEXT(Start(16));
    // The entry of the variant: the GLSL text, _Color in the VGlobals block bound at 0.
    W::Entry entry;
    // Taken from the caps once the device runs, so the same entry works at both levels.
    entry.programType = static_cast<uint32_t>(GetGraphicsCaps().supportedGpuProgramTypes[0]);
    entry.code = GfxDeviceGLESTesting::ReadGLESTestText("PassColor300.glsl");
    entry.blocks.push_back(W::Block{"VGlobals", 16, {W::Parameter{"_Color", 0, 1, 4, false, 0, 0}}, {}});
    entry.resources.push_back(W::Resource{"VGlobals", 1, 0, 0, 0});
    Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    shader->SetShaderName("Tests/PassColor");
    const W::Bytes data = W::WriteProgramData({W::Write(entry)});
    shader->GetProgramData().assign(data.data(), data.data() + data.size());
    SerializedSubProgram record;
    record.m_GpuProgramType = static_cast<int32_t>(entry.programType);
    // Index 0 is the sole entry written above; the record carries no code text of its own.
    record.m_BlobIndex = 0;

    ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
    ShaderProgram* vertex = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 1, kShaderStageVertex);
    vertex->AddSubProgram(SubProgram::CreateFromSerialized(record, &pass->GetUsedProperties(), *shader));
    ASSERT_TRUE(vertex->IsUsable());
    pass->GetState().SetProgram(kShaderStageVertex, vertex);
    // The state took its own reference in SetProgram, so from here the pass keeps the program
    // alive.
    vertex->Release();
    ShaderState& state = pass->GetState();
    state.m_Blend[0].srcBlend = ShaderStateValue(1.0f);
    state.m_Blend[0].destBlend = ShaderStateValue(1.0f);
    state.m_Blend[0].colMask = ShaderStateValue(15.0f);
    state.m_ZTest = ShaderStateValue(8.0f);
    // Key 0 is the key BeginColorPassFrame applies the pass with.
    ASSERT_TRUE(state.PrepareForKey(0, nullptr, nullptr));

    SubProgram* out[kGfxShaderStageCount];
    BeginColorPassFrame(*device, *pass, shader, ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f), out);
    ASSERT_NE(out[kShaderStageVertex], nullptr);
    GpuProgram* program = out[kShaderStageVertex]->GetGpuProgram();
    ASSERT_NE(program, nullptr) << "made through GfxDevice::CreateGpuProgram on first use";
    EXPECT_TRUE(program->IsSupported());
    // No vertex buffer is bound here, so the program must work out the positions itself, and its
    // one triangle has to cover every pixel checked below.
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device->EndFrame();

    const std::vector<uint8_t> pixels = Screenshot(0, 0, 16, 16);
    // Source plus destination for _Color (0.5, 0, 0.25, 1) over the 0.25 grey clear: red 0.75 *
    // 255 = 191.25, green 0.25 * 255 = 63.75, blue 0.5 * 255 = 127.5, and alpha 2 clamped to 1.
    // The tolerance of 1 takes up the rounding.
    const int expected[4] = {191, 64, 128, 255};
    for (size_t p = 0; p < pixels.size(); p += 4)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(pixels[p + static_cast<size_t>(c)], expected[c], 1) << "pixel " << p / 4 << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("pass", __FILE__, __LINE__));

    // The pass was never added to the shader, so the test drops it itself, before the shader its
    // sub-program was made from.
    pass->Release();
    ONDREL_DELETE(shader, kMemShader);
}

TEST_P(ShaderPassGLESMesa, AComputeKernelRecordDispatchesItsProgram)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(8));
    if (GetParam() == 2)
    {
        ComputeShader none;
        LogEntryCapture log;
        EXPECT_EQ(none.Dispatch(0, 1, 1, 1), 0);
        EXPECT_EQ(log.Count("Platform does not support compute shaders"), 1u) << "level 2 has no compute";
        return;
    }
    const std::string text = GfxDeviceGLESTesting::ReadGLESTestText("ComputeDouble310.glsl");
    // The added 1 passes the terminating zero along with the text.
    ComputeProgramHandle handle = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
    ASSERT_NE(handle, nullptr);

    FastPropertyName output;
    output.Init("_Output");
    ComputeShaderVariant variant;
    variant.api = kGfxRendererOpenGLES3x;
    // The variant names the running renderer and level, so that it fits this device.
    variant.level = GetGraphicsCaps().gles3ContextLevel;
    ComputeShaderKernelDesc kernel;
    kernel.randomWrites = {{output.index, 0, -1}};
    variant.kernels = {kernel};
    ComputeShader shader;
    shader.AddVariant(variant);
    // The handle is put into the kernel state by hand; the test made the program and destroys it
    // at the end.
    shader.GetKernelState(0)->program = handle;

    GfxBufferDesc desc;
    desc.size = 256 * 4;
    desc.target = kGfxBufferTargetStructured;
    desc.stride = 4;
    GfxBuffer* buffer = device->CreateBuffer(desc, nullptr, 0);
    // No expected value is negative, so an element the dispatch misses keeps its -1 and fails.
    const std::vector<int32_t> fill(256, -1);
    device->SetComputeBufferData(buffer, fill.data(), fill.size() * 4, 0);
    EXPECT_EQ(shader.SetBufferParam(0, output, buffer), 1);
    EXPECT_EQ(shader.Dispatch(0, 4, 1, 1), 1);
    // Zeros would match only element 0, so a read back that writes nothing fails at element 1.
    std::vector<int32_t> values(256, 0);
    device->GetComputeBufferData(buffer, values.data(), values.size() * 4, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(values[static_cast<size_t>(i)], i * 2) << i;
    device->DeleteBuffer(buffer);
    device->DestroyComputeProgram(handle);
    // Checked after the deletions so that errors from them count too.
    EXPECT_TRUE(device->GetWrapper().CheckErrors("compute", __FILE__, __LINE__));
}

INSTANTIATE_TEST_SUITE_P(Levels, ShaderPassGLESMesa, ::testing::Values(2, 3));
