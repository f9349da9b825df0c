// End to end: a file of two shader assets written by the test-side writer (program data for
// platforms 5, 9 and 14, each an LZ4 slice; the first shader borrows the second's pass and falls
// back to it) loads through the persistent manager, builds and draws a quad on Mesa at OpenGL ES
// levels 1 and 2, and loads silently on a device without a platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::BeginColorPassFrame;
using ShaderPassTesting::ShaderDeviceFixture;

constexpr int32_t kES2ProgramType = 5;
constexpr int32_t kES3ProgramType = 4;

// One platform's program data: entry 0 the whole program text (the vertex variant), entry 1 an
// empty fragment variant (the GL program of entry 0 holds both stages).
A::Bytes ProgramData(int32_t programType, const std::string& text)
{
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(programType);
    vertex.code = text;
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(programType);
    return W::WriteProgramData({W::Write(vertex), W::Write(fragment)});
}

// Path 1: "Tests/AssetColor", whose subshader borrows the pass COLOR of path 2 and which falls
// back to it; path 2: "Tests/AssetBase" with the pass, variants for ES 2 and ES 3. The Metal slice
// is not LZ4 data: decompressing it would report an error.
std::vector<std::pair<int64_t, A::Bytes>> AssetColorFile()
{
    A::StoredShader base;
    base.assetName = "AssetBase";
    base.form = A::MakeForm("Tests/AssetBase",
        {A::MakeSubShader({A::MakePass("COLOR", {A::Variant{kES2ProgramType, 0, 1}, A::Variant{kES3ProgramType, 0, 1}})})});
    base.table = A::MakeTable({A::Slice{5, ProgramData(kES2ProgramType, GfxDeviceGLESTesting::ReadGLESTestText("AssetColor100.glsl"))},
        A::Slice{9, ProgramData(kES3ProgramType, GfxDeviceGLESTesting::ReadGLESTestText("AssetColor300.glsl"))}});
    const uint32_t end = static_cast<uint32_t>(base.table.blob.size());
    base.table.platforms.push_back(14);
    base.table.offsets.push_back(end);
    base.table.compressedLengths.push_back(32);
    base.table.decompressedLengths.push_back(64);
    base.table.blob.insert(base.table.blob.end(), 32, 0xFF);

    A::StoredShader user;
    user.assetName = "AssetColor";
    user.form = A::MakeForm("Tests/AssetColor", {A::MakeSubShader({A::MakeUsePass("Tests/AssetBase/COLOR")})}, "Tests/AssetBase");
    user.dependencies.push_back(A::Reference{0, 2});
    return {{1, A::Write(user)}, {2, A::Write(base)}};
}

class ShaderAssetGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        folder.reset();
        Shader::ClearDeferredQueues();
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
    }
    // Level 1 is the ES 2 renderer; level 2 the ES 3 renderer at context level 2.
    bool Start(int size)
    {
        const int renderer = GetParam() == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x;
        if (GetParam() == 2)
            SetSelectedRenderingAPI(3);
        if (!StartDevice(renderer, size, size))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }

    std::unique_ptr<ShaderFileFolder> folder;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};

class ShaderAssetNullDevice : public ShaderDeviceFixture
{
protected:
    ShaderAssetNullDevice() : ShaderDeviceFixture(kGfxRendererNull) {}
};
} // namespace

TEST(ShaderAssetGLESTexts, TextsValidateStageByStage)
{
    if (!GfxDeviceGLESTesting::HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    GfxDeviceGLESTesting::ExpectTextsValidateStageByStage({"AssetColor100.glsl", "AssetColor300.glsl"});
}

TEST_P(ShaderAssetGLESMesa, AStoredShaderLoadsBuildsAndDrawsItsColour)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(16));
    folder = std::make_unique<ShaderFileFolder>();
    const std::string path = folder->WriteFile("shaders.assets", AssetColorFile());
    LogEntryCapture log;
    GLConsoleCapture console;
    ASSERT_TRUE(folder->Load(path));
    Shader* user = folder->Find(path, 1);
    Shader* base = folder->Find(path, 2);
    ASSERT_TRUE(user != nullptr && base != nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message << " (only the running platform's slice is decompressed)";
    EXPECT_EQ(GLConsoleCapture::Text(), "");
    ASSERT_TRUE(base->IsSupported());
    ASSERT_TRUE(user->IsSupported());
    const RuntimeShader* form = user->GetRuntimeShader();
    ASSERT_EQ(form->GetSubShaderCount(), 2) << "the borrowed pass, then the fallback's subshader";
    ShaderPass* pass = form->GetSubShader(0)->GetPass(0);
    EXPECT_EQ(pass, base->GetRuntimeShader()->GetSubShader(0)->GetPass(0));
    EXPECT_EQ(form->GetSubShader(1)->GetPass(0), pass);
    EXPECT_EQ(pass->GetState().GetProgram(kShaderStageVertex)->GetSubProgramCount(), 1) << "only this level's variant";

    // A quad over the whole target in clip space.
    const float quad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    desc.target = kGfxBufferTargetVertex;
    desc.stride = 12;
    GfxBuffer* vertices = device->CreateBuffer(desc, quad, 0);
    VertexChannelsLayout layout{};
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    void* declaration = device->GetVertexDeclaration(layout);
    const VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 6;

    SubProgram* out[kGfxShaderStageCount];
    BeginColorPassFrame(*device, *pass, user, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), out);
    ASSERT_NE(out[kShaderStageVertex], nullptr);
    ASSERT_NE(out[kShaderStageVertex]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(out[kShaderStageVertex]->GetGpuProgram()->IsSupported());
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, 1);
    device->EndFrame();

    const std::vector<uint8_t> pixels = Screenshot(0, 0, 16, 16);
    const int expected[4] = {128, 0, 64, 255};
    for (size_t p = 0; p < pixels.size(); p += 4)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(pixels[p + static_cast<size_t>(c)], expected[c], 1) << "pixel " << p / 4 << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("asset", __FILE__, __LINE__));
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
    device->DeleteBuffer(vertices);
    folder->DestroyLoaded();
}

INSTANTIATE_TEST_SUITE_P(Levels, ShaderAssetGLESMesa, ::testing::Values(1, 2));

TEST_F(ShaderAssetNullDevice, TheSameFileBuildsFromEntryZeroSilently)
{
    ShaderFileFolder folder;
    const std::string path = folder.WriteFile("shaders.assets", AssetColorFile());
    LogEntryCapture log;
    GLConsoleCapture console;
    ASSERT_TRUE(folder.Load(path));
    Shader* user = folder.Find(path, 1);
    Shader* base = folder.Find(path, 2);
    ASSERT_TRUE(user != nullptr && base != nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GLConsoleCapture::Text(), "");
    EXPECT_TRUE(user->IsSupported());
    EXPECT_TRUE(base->IsSupported());
    // Every variant runs on this device; all of them read the first platform's entries.
    const ShaderProgram* vertex = base->GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetState().GetProgram(kShaderStageVertex);
    ASSERT_EQ(vertex->GetSubProgramCount(), 2);
    ASSERT_FALSE(device.created.empty());
    EXPECT_NE(device.created[0].find("OpenGL ES 2"), std::string::npos) << "the program of platform 5's entry 0";
}
