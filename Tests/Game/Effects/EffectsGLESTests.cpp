// The image effects drawn on the OpenGL ES device (Mesa) through their render-image calls, with
// the game's effect shaders baked from their descriptions: the blur of a 64 x 48 checkerboard
// against a reference computed here on the same pixels (the quarter-size four-tap average, the
// three cone passes and the final copy, each a bilinear, clamped read of an 8-bit buffer) and
// against its golden picture, and the vignette with its corner blur and the full aberration
// against its golden. Goldens: Tests/Golden/Game/, every channel within 2.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Effects/BlurEffect.h"
#include "Game/Effects/VignetteAberrationEffect.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
namespace OE = OndrelEngine;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct BakedShaderTypeName
{
    static constexpr const char* kTypeName = "Shader";
};

// 8-pixel cells of an orange and a blue.
ColorRGBA32 Checker(int x, int y)
{
    return (x / 8 + y / 8) % 2 == 0 ? ColorRGBA32(230, 90, 20, 255) : ColorRGBA32(20, 60, 200, 255);
}

// An 8-bit RGBA picture as floats in 0..255, rows bottom-up.
struct Picture
{
    int width = 0, height = 0;
    std::vector<float> texels; // 4 a texel

    Picture(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0.0f) {}
    float& At(int x, int y, int c) { return texels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)]; }
    float Texel(int x, int y, int c) const
    {
        x = std::min(std::max(x, 0), width - 1);
        y = std::min(std::max(y, 0), height - 1);
        return texels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)];
    }
    // A bilinear, clamped read at (cx, cy) in texels (texel centres at i + 0.5).
    float Sample(float cx, float cy, int c) const
    {
        const float px = cx - 0.5f, py = cy - 0.5f;
        const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
        const float fx = px - static_cast<float>(x0), fy = py - static_cast<float>(y0);
        const float bottom = Texel(x0, y0, c) * (1 - fx) + Texel(x0 + 1, y0, c) * fx;
        const float top = Texel(x0, y0 + 1, c) * (1 - fx) + Texel(x0 + 1, y0 + 1, c) * fx;
        return bottom * (1 - fy) + top * fy;
    }
};

// One draw into a w x h 8-bit buffer: each pixel the average of the taps (source texels around
// the pixel's centre mapped onto the source), rounded as the buffer stores it.
Picture Draw(const Picture& source, int w, int h, const std::vector<std::pair<float, float>>& taps)
{
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                float sum = 0.0f;
                for (const auto& [ox, oy] : taps)
                    sum += source.Sample((static_cast<float>(x) + 0.5f) / static_cast<float>(w) * static_cast<float>(source.width) + ox,
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * static_cast<float>(source.height) + oy, c);
                out.At(x, y, c) = std::round(sum / static_cast<float>(taps.size()));
            }
    return out;
}

std::vector<std::pair<float, float>> Cross(float d)
{
    return {{-d, -d}, {-d, d}, {d, d}, {d, -d}};
}

class EffectsGLESMesa : public TweenTestSupport::TweenTest
{
protected:
    GfxDeviceGLES* gl = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    GfxDevice* previousDevice = nullptr;
    std::unique_ptr<GraphicsCaps> savedCaps;
    bool madeTextureIdMap = false;
    bool madeNames = false;
    bool ownsPassContext = false;
    GameManager* previousMapper = nullptr;
    std::vector<PPtr<Object>> owned;

    void SetUp() override
    {
        TweenTest::SetUp();
        MesaGLTestEnvironment::Prepare();
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeTextureIdMap = true;
        }
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            madeNames = true;
        }
        Brelloq::BlurEffect::GetStatics().sharedMaterial = nullptr;
    }
    void TearDown() override
    {
        // The scripts first (the blur's disable destroys its material), while the device is there.
        harness.DestroyAllObjects();
        Brelloq::BlurEffect::GetStatics().sharedMaterial = nullptr;
        if (gl != nullptr)
        {
            ::RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            for (auto it = owned.rbegin(); it != owned.rend(); ++it)
                if (Object* object = Object::IDToPointer(it->GetInstanceID()))
                    DestroyObjectHighLevel(object, true);
            ClearBuiltinBlitMaterials();
            ::Shader::ClearDeferredQueues();
            StaticVertexFormat::CleanupAll();
            SetGameManager(4, previousMapper);
            SetGfxDevice(previousDevice);
            backBuffer.reset();
            ONDREL_DELETE(gl, kMemGfxDevice);
            gl = nullptr;
            ClearCurrentContext();
            if (ownsPassContext)
                CleanupSharedPassContext();
        }
        owned.clear();
        GetGraphicsCaps() = *savedCaps;
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        if (madeNames)
            CleanupPropertyNames(nullptr);
        TweenTest::TearDown();
    }
    template <class T>
    T* Own(T* object)
    {
        owned.push_back(PPtr<Object>(object));
        return object;
    }
    // The ES 2 device and a shader map holding the built-in copy the plain blits draw with.
    bool Start()
    {
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, kWidth, kHeight);
        previousDevice = SetGfxDevice(gl);
        ownsPassContext = GetSharedPassContext() == nullptr;
        if (ownsPassContext)
            InitSharedPassContext();
        StaticVertexFormat::InitializeAll(); // as graphics start does
        previousMapper = GetGameManagerIfExists(4);
        ScriptMapper* mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, mapper);
        ::Shader* copy = Bake("BlitCopy.shader");
        mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<::Shader>(copy), core::string(copy->GetName()));
        mapper->GetShaderTable().RebuildNameIndex();
        gl->BeginFrame();
        return true;
    }
    ::Shader* Bake(const char* file)
    {
        BakedShader baked;
        std::vector<std::string> errors;
        ShaderBakeOptions options;
        options.validate = false; // the baker's own tests validate every stage
        EXPECT_TRUE(BakeShaderFile(TestSupport::SourcePath(std::string("Tools/OndrelAssetBaker/Shaders/") + file), options, baked, errors))
            << (errors.empty() ? "" : errors[0]);
        ::Shader* shader = Own(static_cast<::Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault)));
        ObjectTransferVia<BakedShaderTypeName> in{shader};
        ReadBytes<BinaryReadTransfer>(baked.bytes, in);
        shader->AfterLoad(0);
        EXPECT_NE(shader->GetRuntimeShader(), nullptr) << file;
        return shader;
    }
    mr::Ref<OE::Shader> ManagedShader(const char* file) { return GameTestSupport::Wrap<OE::Shader>(*Bake(file)); }
    mr::Ref<OE::RenderTexture> Target(int w, int h)
    {
        ::RenderTexture* target = Own(::RenderTexture::CreateFromCode(0));
        target->SetWidth(w);
        target->SetHeight(h);
        target->SetColorFormat(0);
        EXPECT_TRUE(target->Create());
        return GameTestSupport::Wrap<OE::RenderTexture>(*target);
    }
    // The checkerboard in a render texture, copied there from a texture of its texels.
    mr::Ref<OE::RenderTexture> CheckerSource()
    {
        ::Texture2D* texture = Own(static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(kWidth, kHeight, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                texels.push_back(Checker(x, y));
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        mr::Ref<OE::RenderTexture> source = Target(kWidth, kHeight);
        OE::Graphics::Blit(GameTestSupport::Wrap<OE::Texture>(*texture), source);
        return source;
    }
    std::vector<uint8_t> Read(mr::Ref<OE::RenderTexture> target, int w, int h)
    {
        ::RenderTexture::SetActive(static_cast<::RenderTexture*>(GameTestSupport::NativeOf(target)));
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0);
        ImageRef image(w, h, w * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(gl->ReadbackImage(image, RectInt{0, 0, w, h}, 0, 0));
        return pixels;
    }
    int LogProblems()
    {
        int problems = 0;
        for (const auto& entry : harness.Log().Entries())
            if (entry.type == LogType_Error || entry.type == LogType_Warning || entry.type == LogType_Exception || entry.type == LogType_Assert)
            {
                ADD_FAILURE() << entry.message;
                ++problems;
            }
        return problems;
    }
};

TEST_F(EffectsGLESMesa, TheBlurOfACheckerboardMatchesItsReferenceAndGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    mr::Ref<OE::RenderTexture> source = CheckerSource();
    const std::vector<uint8_t> checker = Read(source, kWidth, kHeight);
    ASSERT_EQ(LogProblems(), 0);
    Picture reference(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const ColorRGBA32 texel = Checker(x, y);
            ASSERT_EQ(checker[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4u], texel.r) << "the source holds the checkerboard";
            reference.At(x, y, 0) = texel.r;
            reference.At(x, y, 1) = texel.g;
            reference.At(x, y, 2) = texel.b;
            reference.At(x, y, 3) = texel.a;
        }
    // The quarter-size four-tap average, the cone passes at 0.5, 1.1 and 1.7 texels, the copy out.
    Picture buffer = Draw(reference, kWidth / 4, kHeight / 4, Cross(1.0f));
    for (int i = 0; i < 3; ++i)
        buffer = Draw(buffer, kWidth / 4, kHeight / 4, Cross(0.6f * static_cast<float>(i) + 0.5f));
    const Picture expected = Draw(buffer, kWidth, kHeight, {{0.0f, 0.0f}});

    GameObject& holder = harness.NewGameObject("blurCamera");
    mr::Ref<Brelloq::BlurEffect> blur = Add<Brelloq::BlurEffect>(holder);
    blur->blurShader = ManagedShader("Game-Blur.shader");
    Steps(1);
    ASSERT_TRUE(blur->get_enabled()) << "the device runs image effects and the shader";
    mr::Ref<OE::RenderTexture> destination = Target(kWidth, kHeight);
    const size_t takenBefore = GetRenderBufferManager().GetTakenCount();
    blur->OnRenderImage(source, destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "every temporary given back";
    const std::vector<uint8_t> pixels = Read(destination, kWidth, kHeight);

    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(static_cast<int>(pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)]) -
                                            static_cast<int>(expected.Texel(x, y, c))));
    EXPECT_LE(worst, 2) << "the drawn blur against the reference";
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Game"), "blur", kWidth, kHeight, pixels.data(),
        GoldenImage::Tolerance{2, 2, 0});
    EXPECT_TRUE(golden.matches) << golden.message;
    EXPECT_EQ(LogProblems(), 0);
}

TEST_F(EffectsGLESMesa, TheVignetteWithCornerBlurAndFullAberrationMatchesItsGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    mr::Ref<OE::RenderTexture> source = CheckerSource();
    GameObject& holder = harness.NewGameObject("vignetteCamera");
    mr::Ref<Brelloq::VignetteAberrationEffect> effect = Add<Brelloq::VignetteAberrationEffect>(holder);
    effect->vignetteShader = ManagedShader("Game-Vignette.shader");
    effect->cornerBlurShader = ManagedShader("Game-CornerBlur.shader");
    effect->aberrationShader = ManagedShader("Game-Aberration.shader");
    effect->vignetteStrength = 0.3f;
    effect->cornerBlur = 0.5f;
    effect->cornerBlurSpread = 4.0f;
    effect->chromaticShift = 2.0f;
    effect->aberrationStyle = Brelloq::AberrationStyle::Full;
    Steps(1);
    ASSERT_TRUE(effect->get_enabled());
    mr::Ref<OE::RenderTexture> destination = Target(kWidth, kHeight);
    const size_t takenBefore = GetRenderBufferManager().GetTakenCount();
    effect->OnRenderImage(source, destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "every temporary given back";
    const std::vector<uint8_t> pixels = Read(destination, kWidth, kHeight);
    // The centre keeps the checkerboard; the corners are darker.
    const auto At = [&](int x, int y, int c) { return static_cast<int>(pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)]); };
    EXPECT_NEAR(At(36, 20, 0), 230, 6) << "an orange cell near the centre";
    EXPECT_LT(At(0, 0, 0) + At(0, 0, 1) + At(0, 0, 2), 230 + 90 + 20);
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Game"), "vignette_aberration", kWidth, kHeight,
        pixels.data(), GoldenImage::Tolerance{2, 2, 0});
    EXPECT_TRUE(golden.matches) << golden.message;
    EXPECT_EQ(LogProblems(), 0);
}

// Live allocations over every allocator of the memory manager and its fallback.
int64_t LiveEngineAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    int64_t live = memory.GetFallbackAllocator() != nullptr ? memory.GetFallbackAllocator()->GetNumberOfAllocations() : 0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        live += memory.GetAllocatorAt(i)->GetNumberOfAllocations();
    return live;
}

// Frames of both effects and a plain copy (material blits, multi-tap blits and plain blits), each
// frame ended as the player ends one: the device's frame ends and its dynamic buffers turn, so
// the chunks a frame's blits drew from serve the next frame and nothing piles up.
TEST_F(EffectsGLESMesa, FramesOfBothEffectsLeaveNoEngineAllocationsBehind)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    mr::Ref<OE::RenderTexture> source = CheckerSource();
    GameObject& holder = harness.NewGameObject("camera");
    mr::Ref<Brelloq::BlurEffect> blur = Add<Brelloq::BlurEffect>(holder);
    blur->blurShader = ManagedShader("Game-Blur.shader");
    mr::Ref<Brelloq::VignetteAberrationEffect> vignette = Add<Brelloq::VignetteAberrationEffect>(holder);
    vignette->vignetteShader = ManagedShader("Game-Vignette.shader");
    vignette->cornerBlurShader = ManagedShader("Game-CornerBlur.shader");
    vignette->aberrationShader = ManagedShader("Game-Aberration.shader");
    vignette->cornerBlur = 0.5f;
    vignette->aberrationStyle = Brelloq::AberrationStyle::Full;
    Steps(1);
    ASSERT_TRUE(blur->get_enabled());
    ASSERT_TRUE(vignette->get_enabled());
    mr::Ref<OE::RenderTexture> between = Target(kWidth, kHeight);
    mr::Ref<OE::RenderTexture> destination = Target(kWidth, kHeight);
    const auto frame = [&] {
        blur->OnRenderImage(source, between);
        vignette->OnRenderImage(between, destination);
        OE::Graphics::Blit(destination, between);
        gl->EndFrame();
        gl->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
        gl->BeginFrame();
    };
    for (int i = 0; i < 3; ++i) // warm-up: materials, programs, temporaries and the frame's chunks made
        frame();
    const int64_t before = LiveEngineAllocations();
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(LiveEngineAllocations(), before);
    EXPECT_EQ(LogProblems(), 0);
}
} // namespace
