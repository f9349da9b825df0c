// The image effects drawn on the OpenGL ES device (Mesa) through their render-image calls, with
// the game's effect shaders baked from their descriptions: the blur of a 64 x 48 checkerboard
// against a reference computed here on the same pixels (the quarter-size four-tap average, the
// three cone passes and the final copy, each a bilinear, clamped read of an 8-bit buffer) and
// against its golden picture, and the vignette with its corner blur and the full aberration
// against its golden, and a camera carrying both effects drawing a one-cube scene through its
// image-effect chain, checked against its own plain picture blurred by the reference and darkened
// by the vignette's worked-out factor, and against its golden. Goldens: Tests/Golden/Game/, every
// channel within 2.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Effects/BlurEffect.h"
#include "Game/Effects/VignetteAberrationEffect.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraImageEffects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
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
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
namespace OE = OndrelEngine;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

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
        ::Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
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

// The screen a camera without a target of its own would size itself by.
class EffectsScreen final : public ScreenManager
{
public:
    int GetWidth() override { return kWidth; }
    int GetHeight() override { return kHeight; }
    bool IsStereoscopic() override { return false; }
};

// One cube in front of an orthographic camera that carries both effects: the camera draws the
// cube (a mesh renderer on the renderer scene) into its target texture, then its image-effect
// chain runs the blur and the vignette as script components of the camera's object.
class EffectsCameraGLESMesa : public EffectsGLESMesa
{
protected:
    RendererScene scene;
    RendererTransformHandlers handlers;
    RendererScene* previousScene = nullptr;
    RendererTransformHandlers* previousHandlers = nullptr;
    EffectsScreen screen;
    ScreenManager* previousScreen = nullptr;
    std::unique_ptr<ShaderFileFolder> folder;
    bool worldMade = false;
    bool publishedFilters = false;

    void TearDown() override
    {
        if (worldMade)
        {
            // The scripts and the camera's objects first, then the cube's mesh and material.
            harness.DestroyAllObjects();
            GetRenderManager().ProcessPendingCameraChanges();
            GetRenderManager().SetCurrentCamera(nullptr);
        }
        EffectsGLESMesa::TearDown();
        if (worldMade)
        {
            folder.reset();
            MeshRenderer::CleanupClass();
            Camera::CleanupClass();
            SetRendererTransformHandlers(previousHandlers);
            SetRendererScene(previousScene);
            SetScreenManager(previousScreen);
            if (publishedFilters)
                WithdrawCameraImageFilters();
        }
    }
    bool StartWorld()
    {
        // The folder's persistent manager first: the shaders baked by Start are then found by
        // name through it.
        folder = std::make_unique<ShaderFileFolder>();
        if (!Start())
            return false;
        previousScene = SetRendererScene(&scene);
        previousHandlers = SetRendererTransformHandlers(&handlers);
        previousScreen = SetScreenManager(&screen);
        Camera::InitializeClass();
        MeshRenderer::RegisterRenderCallbacks();
        // The camera code's image filters, which script components with "OnRenderImage" join.
        publishedFilters = GetICameraImageFilters() == nullptr;
        PublishCameraImageFilters();
        worldMade = true;
        return true;
    }
    // A unit cube about the origin: four corners a face, each face's texture coordinates over
    // the whole texture.
    Mesh* MakeCube()
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f})
            {
                const uint16_t first = static_cast<uint16_t>(positions.size());
                for (const auto& [u, v] : {std::pair{-0.5f, -0.5f}, std::pair{0.5f, -0.5f}, std::pair{0.5f, 0.5f}, std::pair{-0.5f, 0.5f}})
                {
                    float p[3];
                    p[axis] = side;
                    p[(axis + 1) % 3] = u;
                    p[(axis + 2) % 3] = v;
                    positions.push_back(Vector3f(p[0], p[1], p[2]));
                }
                // Both windings, so every face shows whichever way the camera culls.
                for (int k : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
                    indices.push_back(static_cast<uint16_t>(first + k));
            }
        mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        for (size_t i = 0; i < positions.size(); ++i, ++uv)
            *uv = Vector2f(i % 4 == 1 || i % 4 == 2 ? 1.0f : 0.0f, i % 4 >= 2 ? 1.0f : 0.0f);
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
        return mesh;
    }
    // A flat colour: a white texel times _Color.
    Material* MakeFlatMaterial(const ColorRGBAf& colour)
    {
        ::Texture2D* white = Own(static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        const ColorRGBA32 texel(255, 255, 255, 255);
        white->SetPixels32(0, &texel, 1);
        white->Apply(false, false);
        const std::string path = folder->WriteFile("flat.shader", {{1, RendererGLESTesting::TexturedShaderBytes()}});
        EXPECT_TRUE(folder->Load(path));
        ::Shader* shader = folder->Find(path, 1);
        EXPECT_NE(shader, nullptr);
        Material* material = Own(Material::CreateMaterial(shader, 0));
        material->SetTexture(MakePropertyNameNow("_MainTex"), white);
        material->SetColor(MakePropertyNameNow("_Color"), colour);
        return material;
    }
};

// The CPU reference of the blur effect over a picture (the quarter-size four-tap average, the
// cone passes at 0.5, 1.1 and 1.7 texels, the copy out).
Picture BlurReference(const Picture& source)
{
    Picture buffer = Draw(source, source.width / 4, source.height / 4, Cross(1.0f));
    for (int i = 0; i < 3; ++i)
        buffer = Draw(buffer, source.width / 4, source.height / 4, Cross(0.6f * static_cast<float>(i) + 0.5f));
    return Draw(buffer, source.width, source.height, {{0.0f, 0.0f}});
}

TEST_F(EffectsCameraGLESMesa, ACameraWithBothEffectsDrawsItsCubeThroughTheImageEffectChain)
{
    ONDREL_EXPECT_GL_CONTEXT(StartWorld());
    // The cube: 1.5 units, unlit green, 3 units in front of the camera, which shows 2 units of
    // height over 48 pixels: a 36-pixel square about the centre.
    GameObject& cube = harness.NewGameObject("cube");
    AddComponentsByName(&cube, "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr));
    MeshFilter* filter = static_cast<MeshFilter*>(cube.QueryComponentByType(ClassType::MeshFilter));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(cube.QueryComponentByType(ClassType::MeshRenderer));
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);
    filter->SetMesh(MakeCube());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MakeFlatMaterial(ColorRGBAf(0.2f, 0.8f, 0.4f, 1.0f))->GetInstanceID(), 0);
    cube.QueryTransform()->SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));

    GameObject& eye = harness.NewGameObject("effectCamera");
    eye.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -3.0f));
    AddComponentsByName(&eye, "Camera", static_cast<const char*>(nullptr));
    Camera* camera = static_cast<Camera*>(eye.QueryComponentByType(ClassType::Camera));
    ASSERT_NE(camera, nullptr);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetNear(0.1f);
    camera->SetFar(10.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f));
    mr::Ref<OE::RenderTexture> target = Target(kWidth, kHeight);
    camera->SetTargetTexture(static_cast<::RenderTexture*>(GameTestSupport::NativeOf(target)));

    // First without effects: the camera's own picture, whose values are known.
    camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
    const std::vector<uint8_t> plain = Read(target, kWidth, kHeight);
    const auto Texel = [](const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* t = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4u];
        return std::vector<int>{t[0], t[1], t[2]};
    };
    const std::vector<int> green{51, 204, 102}, orange{204, 102, 51};
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{15, 7}, std::pair{48, 40}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Texel(plain, x, y)[static_cast<size_t>(c)], green[static_cast<size_t>(c)], 1) << "inside the cube at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{12, 24}, std::pair{32, 4}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Texel(plain, x, y)[static_cast<size_t>(c)], orange[static_cast<size_t>(c)], 1) << "the clear colour at " << x << "," << y;

    mr::Ref<Brelloq::BlurEffect> blur = Add<Brelloq::BlurEffect>(eye);
    blur->blurShader = ManagedShader("Game-Blur.shader");
    mr::Ref<Brelloq::VignetteAberrationEffect> vignette = Add<Brelloq::VignetteAberrationEffect>(eye);
    vignette->vignetteShader = ManagedShader("Game-Vignette.shader");
    vignette->cornerBlurShader = ManagedShader("Game-CornerBlur.shader");
    vignette->aberrationShader = ManagedShader("Game-Aberration.shader");
    vignette->vignetteStrength = 0.3f;
    vignette->cornerBlur = 0.5f;
    vignette->aberrationStyle = Brelloq::AberrationStyle::Full;
    Steps(1);
    ASSERT_TRUE(blur->get_enabled() && vignette->get_enabled()) << "both effects run on this device";
    ASSERT_NE(camera->GetImageEffects(), nullptr);
    EXPECT_EQ(camera->GetImageEffects()->final.size(), 2u) << "both scripts joined the camera's chain";

    const size_t takenBefore = GetRenderBufferManager().GetTakenCount();
    camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "the chain and the effects gave back every temporary";
    const std::vector<uint8_t> pixels = Read(target, kWidth, kHeight);

    // Worked out from the plain picture: the chain's first effect blurs it as the reference
    // does; at the centre the vignette and the aberration leave the blur as it is (r^2 is 0.0007
    // there); in a corner the picture is darkened by 1 / (1 + s r^2), s = 1 / (1 - 0.3) - 1.
    Picture drawn(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                drawn.At(x, y, c) = plain[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)];
    const Picture blurred = BlurReference(drawn);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Texel(pixels, 32, 24)[static_cast<size_t>(c)], blurred.Texel(32, 24, c), 2) << "the centre, channel " << c;
    const float strength = 1.0f / (1.0f - 0.3f) - 1.0f;
    const auto Darkened = [&](int x, int y, int c) {
        x = std::min(std::max(x, 0), kWidth - 1);
        y = std::min(std::max(y, 0), kHeight - 1);
        const float u = (static_cast<float>(x) + 0.5f) / kWidth * 2.0f - 1.0f, v = (static_cast<float>(y) + 0.5f) / kHeight * 2.0f - 1.0f;
        return blurred.Texel(x, y, c) / (1.0f + strength * (u * u + v * v));
    };
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}})
        for (int c = 0; c < 3; ++c)
        {
            // The corner blur and the aberration read a few texels about the pixel: the darkened
            // reference over the 4 texels about the corner bounds what they can make of it.
            float low = 255.0f, high = 0.0f;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                {
                    low = std::min(low, Darkened(x + dx, y + dy, c));
                    high = std::max(high, Darkened(x + dx, y + dy, c));
                }
            const int value = Texel(pixels, x, y)[static_cast<size_t>(c)];
            EXPECT_GE(value, std::floor(low) - 2) << "corner " << x << "," << y << ", channel " << c;
            EXPECT_LE(value, std::ceil(high) + 2) << "corner " << x << "," << y << ", channel " << c;
            EXPECT_LT(value, blurred.Texel(x, y, c) - 10.0f) << "the corner is darker than the blurred picture there";
        }
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Game"), "camera_effects_cube", kWidth, kHeight, pixels.data(), GoldenImage::Tolerance{2, 2, 0});
    EXPECT_TRUE(golden.matches) << golden.message;
    camera->SetTargetTexture(nullptr);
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
    // Not equal: the count covers every thread, and an earlier test's object that the collector's
    // finalizer or the deletion thread releases meanwhile makes it smaller.
    EXPECT_LE(LiveEngineAllocations(), before);
    EXPECT_EQ(LogProblems(), 0);
}
} // namespace
