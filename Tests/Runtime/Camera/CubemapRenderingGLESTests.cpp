// Cubemap rendering and filtering on the OpenGL ES 3 device (Mesa) with the built-in cube shaders
// baked from their descriptions: a camera inside a room of six coloured walls (one mesh renderer,
// "Hidden/Internal-Colored" over per-face vertex colours) renders into a readable Cubemap and
// into a cube render texture, each face's centre showing the wall it looks at; the blurred mip
// chain stays inside the walls' colour hull; the cross-fade clamps its factor; and a reflection
// probe in the room, refreshed through the manager, ends with a texture whose faces show the walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapRendering.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Camera/Lighting/ReflectionProbes.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace CubemapRenderingGLESDetail
{
using namespace RendererGLESTesting;

// The walls by cube face (+X, -X, +Y, -Y, +Z, -Z), in 8-bit values the target keeps exactly.
const std::array<ColorRGBA32, 6> kWalls = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 255, 255), ColorRGBA32(0, 255, 0, 255),
    ColorRGBA32(255, 0, 255, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 0, 255)};

class CubemapRenderingGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override { MeshRenderer::RegisterRenderCallbacks(); }
    void StopRenderers() override { MeshRenderer::CleanupClass(); }

    void TearDown() override
    {
        ClearCubemapMaterials();
        ClearBuiltinBlitMaterials();
        if (m_Started)
        {
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
        }
        // The game objects first, while the classes they joined are there.
        for (int32_t id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        if (m_Started)
        {
            GetRenderManager().ProcessPendingCameraChanges();
            GetRenderManager().SetCurrentCamera(nullptr);
            Camera::CleanupClass();
            SetScreenManager(m_PreviousScreen);
        }
        SetGameManager(4, m_PreviousMapper);
        SetGameManager(11, m_PreviousQuality);
        RendererGLESMesa::TearDown();
    }

    // The OpenGL ES 3 device (it renders into mip levels), a shader map holding the blit and cube
    // shaders, and the room about the origin.
    bool StartRoom()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, 16, 16))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Folder = std::make_unique<ShaderFileFolder>();
        m_Started = true;
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        m_PreviousScene = SetRendererScene(&m_Scene);
        m_PreviousTable = SetRendererTransformHandlers(&m_Table);
        StaticVertexFormat::InitializeAll();
        StartRenderers();
        Camera::InitializeClass();
        m_Screen.width = 64;
        m_Screen.height = 64;
        m_PreviousScreen = SetScreenManager(&m_Screen);
        m_PreviousMapper = GetGameManagerIfExists(4);
        m_PreviousQuality = GetGameManagerIfExists(11);
        m_Mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, m_Mapper);
        for (const char* file : {"BlitCopy.shader", "CubeCopy.shader", "CubeBlur.shader", "CubeBlend.shader"})
        {
            Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
            EXPECT_NE(shader->GetRuntimeShader(), nullptr) << file;
            m_Mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(shader->GetName()));
        }
        m_Mapper->GetShaderTable().RebuildNameIndex();
        MakeRoom();
        return true;
    }

    // A cube of edge 10 about the origin, each face's four vertices in its wall's colour, drawn
    // opaque without culling.
    void MakeRoom()
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colours;
        std::vector<uint16_t> indices;
        for (int face = 0; face < 6; ++face)
        {
            const int axis = face / 2;
            const float side = face % 2 == 0 ? 5.0f : -5.0f;
            const uint16_t first = static_cast<uint16_t>(positions.size());
            for (const auto& [u, v] : {std::pair{-5.0f, -5.0f}, std::pair{5.0f, -5.0f}, std::pair{5.0f, 5.0f}, std::pair{-5.0f, 5.0f}})
            {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = u;
                p[(axis + 2) % 3] = v;
                positions.push_back(Vector3f(p[0], p[1], p[2]));
                colours.push_back(kWalls[static_cast<size_t>(face)]);
            }
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<uint16_t>(first + k));
        }
        mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
        mesh->SetColors32(colours.data(), static_cast<uint32_t>(colours.size()));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();

        Shader* colored = Own(TestShaders::BakeFromBakerFolder("Internal-Colored.shader"));
        Material* material = Own(Material::CreateMaterial(colored, 0));
        material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetFloat(MakePropertyNameNow("_SrcBlend"), 1.0f);
        material->SetFloat(MakePropertyNameNow("_DstBlend"), 0.0f);
        material->SetFloat(MakePropertyNameNow("_Cull"), 0.0f);

        m_Room = CreateGameObjectWithComponentsAndFlags("room", 0, true, "Transform", "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr));
        m_Objects.push_back(m_Room->GetInstanceID());
        static_cast<MeshFilter*>(m_Room->QueryComponentByType(ClassType::MeshFilter))->SetMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(m_Room->QueryComponentByType(ClassType::MeshRenderer));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
    }

    Camera* MakeEye()
    {
        GameObject* go = CreateGameObjectWithComponentsAndFlags("eye", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
        m_Objects.push_back(go->GetInstanceID());
        Camera* camera = static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera));
        camera->SetNear(0.1f);
        camera->SetFar(100.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        return camera;
    }

    RenderTexture* MakeCube(int size, bool mips)
    {
        RenderTexture* texture = Own(RenderTexture::CreateFromCode(0));
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCUBE);
        texture->SetColorFormat(0);
        texture->SetMipMap(mips);
        texture->SetAutoGenerateMips(false);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    // RGBA of every texel of a face at a mip of a cube render texture.
    std::vector<uint8_t> ReadFace(RenderTexture& texture, int mip, int face)
    {
        const int size = std::max(texture.GetWidth() >> mip, 1);
        EXPECT_TRUE(RenderTexture::SetActive(&texture, mip, face, 0, 0));
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4u, 0);
        ImageRef image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, size, size}, 0, 0));
        return pixels;
    }
    static std::vector<int> Centre(const std::vector<uint8_t>& pixels, int size)
    {
        const size_t at = (static_cast<size_t>(size / 2) * static_cast<size_t>(size) + static_cast<size_t>(size / 2)) * 4u;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    static std::vector<int> Expected(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }
    // No error or warning was logged.
    void ExpectNoProblems()
    {
        for (const auto& entry : m_Log.Entries())
            if (entry.type == LogType_Error || entry.type == LogType_Warning || entry.type == LogType_Assert)
                ADD_FAILURE() << entry.message;
    }
    static int Byte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

    CameraTest::FixedSizeScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    ScriptingTestHarness::LogEntryCapture m_Log;
    GameObject* m_Room = nullptr;
    std::vector<int32_t> m_Objects; // game objects made in the world, destroyed before the device goes
    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_PreviousMapper = nullptr;
    GameManager* m_PreviousQuality = nullptr;
};

TEST_F(CubemapRenderingGLESMesa, EachFaceOfAReadableCubemapShowsTheWallItLooksAt)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    Camera* camera = MakeEye();
    camera->SetFov(50.0f);
    camera->SetRenderingPath(2); // legacy deferred: the faces draw forward
    Cubemap* cubemap = Own(Cubemap::CreateFromCode(4, kMemBaseObject));
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1, 0, kTexDimCUBE));

    ASSERT_TRUE(camera->RenderToCubemap(cubemap, kCubeFaceMaskAll));
    EXPECT_TRUE(device->GetWrapper().CheckErrors("cubemap", __FILE__, __LINE__));
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf centre = cubemap->GetPixelBilinear(face, 0.5f, 0.5f);
        const ColorRGBA32 got(centre);
        EXPECT_EQ(Expected(got), Expected(kWalls[static_cast<size_t>(face)])) << "face " << face;
    }
    EXPECT_EQ(camera->GetFov(), 50.0f);
    EXPECT_EQ(camera->GetRenderingPath(), 2);
    EXPECT_TRUE(camera->IsAspectImplicit());
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the intermediate went back to the pool";
    ExpectNoProblems();
}

// A cube render texture's faces are six targets of their own: each keeps what was drawn into it,
// and a one-face mask draws that face alone.
TEST_F(CubemapRenderingGLESMesa, EachFaceOfACubeRenderTextureIsATargetOfItsOwn)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    Camera* camera = MakeEye();
    RenderTexture* cube = MakeCube(16, false);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        device->Clear(kGfxClearColor, ColorRGBAf(0.2f * static_cast<float>(face), 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    ASSERT_TRUE(camera->RenderToCubemap(cube, 1 << 4));
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<int> expected = face == 4 ? Expected(kWalls[4]) : std::vector<int>{Byte(0.2f * static_cast<float>(face)), 0, 0, 255};
        EXPECT_EQ(Centre(ReadFace(*cube, 0, face), 16), expected) << "face " << face;
    }
    ExpectNoProblems();
}

// Targets a camera cannot render into: each refused with its error, the camera untouched; a mask
// of 0 renders nothing and still answers true with the camera as it was.
TEST_F(CubemapRenderingGLESMesa, TargetsItCannotTakeAreRefusedWithTheirErrorsAndAnEmptyMaskRendersNothing)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    Camera* camera = MakeEye();
    Cubemap* unreadable = Own(Cubemap::CreateFromCode(4, kMemBaseObject));
    ASSERT_TRUE(unreadable->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1, 0, kTexDimCUBE));
    unreadable->SetIsReadable(false);
    Cubemap* compressed = Own(Cubemap::CreateFromCode(4, kMemBaseObject));
    ASSERT_TRUE(compressed->InitTexture(16, 16, kTexFormatRGB565, 0, 6, 1, 0, kTexDimCUBE));
    RenderTexture* flat = MakeCube(16, false);
    RenderTexture* notCube = Own(RenderTexture::CreateFromCode(0));
    notCube->SetWidth(16);
    notCube->SetHeight(16);
    RenderTexture* notSquare = Own(RenderTexture::CreateFromCode(0));
    notSquare->SetWidth(16);
    notSquare->SetHeight(8);
    notSquare->SetDimension(kTexDimCUBE);
    struct Row
    {
        Texture* target;
        const char* error;
    };
    const Row rows[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {compressed, "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {MakeTexture(), "A valid Cubemap texture or render texture must be provided"},
        {notCube, "Render texture must be a cubemap"},
        {notSquare, "Render texture must be a cubemap of square faces"},
    };
    for (const Row& row : rows)
    {
        m_Log.Clear();
        EXPECT_FALSE(camera->RenderToCubemap(row.target, kCubeFaceMaskAll)) << row.error;
        ASSERT_EQ(m_Log.Entries().size(), 1u) << row.error;
        EXPECT_EQ(m_Log.Entries()[0].message, row.error);
        EXPECT_EQ(m_Log.Entries()[0].type, LogType_Error);
    }
    m_Log.Clear();

    // Mask 0: nothing drawn into the faces, which keep what they held.
    RenderTexture::SetActive(flat, 0, 4, 0, 0);
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    camera->SetFov(70.0f);
    camera->SetAspect(2.0f);
    EXPECT_TRUE(camera->RenderToCubemap(flat, 0));
    EXPECT_EQ(Centre(ReadFace(*flat, 0, 4), 16), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(camera->GetFov(), 70.0f);
    EXPECT_EQ(camera->GetAspect(), 2.0f);
    EXPECT_FALSE(camera->IsAspectImplicit());
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    ExpectNoProblems();
}

TEST_F(CubemapRenderingGLESMesa, ACubeRenderTextureKeepsTheWallsAndItsBlurredChainStaysInsideTheirColours)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    Camera* camera = MakeEye();
    RenderTexture* a = MakeCube(128, true);
    RenderTexture* b = MakeCube(128, true);
    ASSERT_TRUE(camera->RenderToCubemap(a, kCubeFaceMaskAll));
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Centre(ReadFace(*a, 0, face), 128), Expected(kWalls[static_cast<size_t>(face)])) << "face " << face;
    // Every level of B but 0 starts as a colour no blur of the walls makes.
    const std::vector<int> sentinel{128, 128, 128, 255};
    for (int mip = 1; mip <= 7; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(b, mip, face, 0, 0);
            device->Clear(kGfxClearColor, ColorRGBAf(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f), 1.0f, 0);
        }

    // Without face -Z the chain is drawn but never reported complete.
    EXPECT_EQ(ConvolveCubemap(a, b, 0, kCubeFaceMaskAll & ~(1 << 5), 1, 7, false), 0u);
    // Levels 1 to 7 (64 down to 1 texel) from level 0, blurred into B at the odd levels and into
    // A at the even ones, the odd ones then copied back into A: complete, face -Z drawn.
    EXPECT_EQ(ConvolveCubemap(a, b, 0, kCubeFaceMaskAll, 1, 7, false), 1u);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("convolve", __FILE__, __LINE__));
    for (int mip = 1; mip <= 7; ++mip)
    {
        const std::vector<int> inB = Centre(ReadFace(*b, mip, 4), std::max(128 >> mip, 1));
        const std::vector<int> inA = Centre(ReadFace(*a, mip, 4), std::max(128 >> mip, 1));
        if (mip % 2 == 1)
            EXPECT_EQ(inA, inB) << "odd level " << mip << " drawn into B and copied back";
        else
            EXPECT_EQ(inB, sentinel) << "even level " << mip << " drawn into A only";
    }
    EXPECT_EQ(ConvolveCubemap(nullptr, b, 0, kCubeFaceMaskAll, 1, 7, false), kConvolveCubemapFailed);
    // The walls are the six corners of the colour cube other than black and white: their hull
    // is the opaque colours whose channels sum to between one and two full channels (±1 each).
    const auto outsideHull = [](const std::vector<uint8_t>& pixels) {
        int outside = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            const int sum = pixels[p] + pixels[p + 1] + pixels[p + 2];
            if (sum < 255 - 3 || sum > 510 + 3 || pixels[p + 3] < 254)
                ++outside;
        }
        return outside;
    };
    for (int mip = 1; mip <= 7; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            EXPECT_EQ(outsideHull(ReadFace(*a, mip, face)), 0) << "mip " << mip << " face " << face;
        }
    // Level 1 is a light blur: its face centres still show their own walls most.
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<int> centre = Centre(ReadFace(*a, 1, face), 64);
        const std::vector<int> wall = Expected(kWalls[static_cast<size_t>(face)]);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(centre[c] > 127, wall[c] > 127) << "face " << face << " channel " << c;
    }
    // The whole 1 x 1 level is a mix of all six walls.
    const std::vector<int> last = Centre(ReadFace(*a, 7, 4), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(last[static_cast<size_t>(c)] > 40 && last[static_cast<size_t>(c)] < 215) << "channel " << c << " " << last[static_cast<size_t>(c)];

    // The specular chain: the whole blurred chain goes into B (its even levels too), and A's
    // levels are refilled from rougher levels of it, still inside the walls' colours.
    RenderTexture* sa = MakeCube(128, true);
    RenderTexture* sb = MakeCube(128, true);
    ASSERT_TRUE(camera->RenderToCubemap(sa, kCubeFaceMaskAll));
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(sb, 2, face, 0, 0);
        device->Clear(kGfxClearColor, ColorRGBAf(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f), 1.0f, 0);
    }
    EXPECT_EQ(ConvolveCubemap(sa, sb, 0, kCubeFaceMaskAll, 1, 7, true), 1u);
    EXPECT_NE(Centre(ReadFace(*sb, 2, 4), 32), sentinel) << "B holds the even levels too";
    for (int mip = 1; mip <= 7; ++mip)
    {
        EXPECT_EQ(outsideHull(ReadFace(*sa, mip, 4)), 0) << "specular mip " << mip;
    }
    ExpectNoProblems();
}

TEST_F(CubemapRenderingGLESMesa, TheCrossFadeClampsItsFactorAndTheCopyTakesEveryLevel)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    Camera* camera = MakeEye();
    RenderTexture* a = MakeCube(16, false);
    ASSERT_TRUE(camera->RenderToCubemap(a, kCubeFaceMaskAll));
    // B: the room seen upside down (y and z swap signs), so each face shows another wall.
    RenderTexture* b = MakeCube(16, false);
    camera->GetGameObject()->QueryTransform()->SetRotation(Quaternionf(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(camera->RenderToCubemap(b, kCubeFaceMaskAll));
    EXPECT_EQ(Centre(ReadFace(*b, 0, 2), 16), Expected(kWalls[2])) << "the faces keep world directions: the camera's turn is not used";

    RenderTexture* out = MakeCube(16, false);
    struct Row
    {
        float blend;
        int fromB; // 0 A, 1 B, 2 halfway
    };
    for (const Row& row : {Row{-0.5f, 0}, Row{3.0f, 1}, Row{0.5f, 2}})
    {
        ASSERT_TRUE(BlendCubemaps(a, a, out, row.blend));
        if (row.fromB == 2)
        {
            EXPECT_EQ(Centre(ReadFace(*out, 0, 0), 16), Expected(kWalls[0])) << "a fade between equal faces is that face";
            continue;
        }
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(Centre(ReadFace(*out, 0, face), 16), Expected(kWalls[static_cast<size_t>(face)])) << row.blend << " face " << face;
    }
    // Between A and a cube of one colour: -0.5 keeps A, 3 takes the other whole.
    RenderTexture* flat = MakeCube(16, false);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetCullingMask(0); // nothing drawn: the clear colour on every face
    ASSERT_TRUE(camera->RenderToCubemap(flat, kCubeFaceMaskAll));
    ASSERT_TRUE(BlendCubemaps(a, flat, out, -0.5f));
    EXPECT_EQ(Centre(ReadFace(*out, 0, 4), 16), Expected(kWalls[4]));
    ASSERT_TRUE(BlendCubemaps(a, flat, out, 3.0f));
    EXPECT_EQ(Centre(ReadFace(*out, 0, 4), 16), (std::vector<int>{0, 0, 0, 255}));

    RenderTexture* copy = MakeCube(16, false);
    ASSERT_TRUE(CopyCubemap(*a, *copy));
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Centre(ReadFace(*copy, 0, face), 16), Expected(kWalls[static_cast<size_t>(face)])) << "copy face " << face;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("blend", __FILE__, __LINE__));
    ExpectNoProblems();
}

TEST_F(CubemapRenderingGLESMesa, AProbeRefreshedInTheRoomEndsWithTheWallsOnItsFaces)
{
    ONDREL_EXPECT_GL_CONTEXT(StartRoom());
    QualitySettings* quality = Own(static_cast<QualitySettings*>(
        Object::Produce(&ClassType::QualitySettings, &ClassType::QualitySettings, 0, kMemManager, kCreateObjectDefault)));
    for (QualitySetting& level : quality->GetLevels())
        level.realtimeReflectionProbes = true;
    SetGameManager(11, quality);
    InstallReflectionProbeRendering();
    {
        ReflectionProbes manager;
        ReflectionProbe probe;
        probe.instanceID = 77;
        probe.name = "roomProbe";
        probe.mode = kReflectionProbeRealtime;
        probe.refreshMode = 2;
        probe.resolution = 16;
        probe.hdr = false;
        probe.nearClip = 0.1f;
        probe.farClip = 100.0f;
        manager.AddProbe(probe);
        manager.RequestRender(probe, kReflectionProbeNoTimeSlicing, 0, false);
        manager.ProcessRequests();
        EXPECT_FALSE(probe.refreshInProgress);
        ASSERT_TRUE(probe.hasRealtimeTexture);
        ASSERT_NE(probe.realtimeTexture, nullptr);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(Centre(ReadFace(*probe.realtimeTexture, 0, face), 16), Expected(kWalls[static_cast<size_t>(face)])) << "face " << face;
        EXPECT_EQ(manager.GetProbes().size(), 1u);
        RenderTexture::SetActive(nullptr);
        manager.RemoveProbe(probe);
        // The hidden camera goes with the other game objects.
        if (Camera* probeCamera = manager.GetProbeCamera())
            m_Objects.push_back(probeCamera->GetGameObject()->GetInstanceID());
        m_Owned.push_back(probe.realtimeTexture->GetInstanceID());
        manager.ReleaseFreePairs();
    }
    RemoveReflectionProbeRendering();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("probe", __FILE__, __LINE__));
    ExpectNoProblems();
}
} // namespace CubemapRenderingGLESDetail
