// The camera's screen-space drawing on Mesa through its baked shaders: a GUI texture nine-sliced
// into the whole target (each pixel checked against the slice its texel comes from), a rounded
// rectangle filled and framed, three halos in one draw, and a lens flare fading in and out (its
// visible frame kept as a golden image).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

using namespace RendererGLESTesting;

namespace
{
// Which slice a coordinate falls in for a size with borders of `border` at both ends: 0, 1, 2.
int Slice(int coordinate, int size, int border)
{
    return coordinate < border ? 0 : coordinate < size - border ? 1 : 2;
}

// The texel's colour tells its slice: red 0, 100, 200 by column, green likewise by row.
ColorRGBA32 SliceTexel(int x, int y)
{
    return ColorRGBA32(static_cast<uint8_t>(100 * Slice(x, 16, 4)), static_cast<uint8_t>(100 * Slice(y, 16, 4)), 50, 255);
}

class GUITextureGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override {}
    void StopRenderers() override {}
    void TearDown() override
    {
        if (m_Started)
        {
            CleanupGUITextureMaterials();
            RenderTexture::SetActive(nullptr);
            SetGameManager(4, m_PreviousMapper);
        }
        RendererGLESMesa::TearDown();
    }
    bool StartGUI()
    {
        if (!Start())
            return false;
        m_PreviousMapper = GetGameManagerIfExists(4);
        m_Mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, m_Mapper);
        for (const char* file : {"Internal-GUITexture.shader", "Internal-GUIRoundedRect.shader"})
        {
            Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
            m_Mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(shader->GetName()));
        }
        m_Mapper->GetShaderTable().RebuildNameIndex();
        device->BeginFrame();
        return true;
    }
    // A 4 x 4 white texture.
    Texture2D* MakeWhiteTexture()
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 255, 255, 255));
        texture->SetPixels32(0, texels.data(), 16);
        texture->Apply(false, false);
        return texture;
    }

    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_PreviousMapper = nullptr;
};

TEST_F(GUITextureGLESMesa, ANineSlicedTextureKeepsItsBordersAndStretchesItsMiddle)
{
    if (!StartGUI())
        GTEST_SKIP() << "no Mesa GLES";
    ASSERT_NE(GetGUITextureMaterial(), nullptr);
    Texture2D* texture =
        Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels.push_back(SliceTexel(x, y));
    texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
    texture->SetFilterMode(0);
    texture->Apply(false, false);

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    ShaderPassContext context(kMemTempAlloc);
    RenderTexture::SetActive(target);
    GraphicsHelper::Clear(GraphicsHelper::kClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, context);
    // GUI pixels: y grows downwards from the top of the target.
    LoadRectOrthoMatrix(Rectf{0.0f, 64.0f, 64.0f, -64.0f}, *device, true);
    device->SetWorldMatrix(MathConstants::Identity4x4());
    DrawGUITexture(Rectf{0.0f, 0.0f, 64.0f, 64.0f}, texture, 4, 4, 4, 4, 1.0f, ColorRGBA32(255, 255, 255, 255), nullptr);
    const std::vector<uint8_t> pixels = ReadTarget();

    int wrong = 0;
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px)
        {
            // The read-back's row 0 is the target's bottom, where the GUI rectangle's bottom edge
            // (y1) lies: texture row 0 is drawn there.
            const ColorRGBA32 expected = SliceTexel(Slice(px, 64, 4) == 0 ? 0 : Slice(px, 64, 4) == 1 ? 8 : 15,
                Slice(py, 64, 4) == 0 ? 0 : Slice(py, 64, 4) == 1 ? 8 : 15);
            const uint8_t* p = &pixels[(static_cast<size_t>(py) * 64 + static_cast<size_t>(px)) * 4];
            if (p[0] != expected.r || p[1] != expected.g || p[2] != expected.b)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    // One corner texel, one edge texel and the middle, spelled out.
    const auto at = [&](int x, int y) { return std::vector<int>{pixels[(y * 64 + x) * 4], pixels[(y * 64 + x) * 4 + 1]}; };
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 0}));
    EXPECT_EQ(at(62, 30), (std::vector<int>{200, 100}));
    EXPECT_EQ(at(30, 30), (std::vector<int>{100, 100}));
    EXPECT_EQ(at(30, 61), (std::vector<int>{100, 200}));
}

// How much of the GUI pixel whose centre is (x, y) a rounded rectangle covers, worked out apart
// from the shader: the signed distance to the box with the radius of the pixel's quadrant, and
// the inside (the box less the border widths, its radii less the wider border at each corner)
// taken away when it is not empty. Radii: top left, top right, bottom right, bottom left; widths:
// left, top, right, bottom.
double RoundedBoxDistance(double px, double py, double width, double height, const double radii[4])
{
    const double cx = px - width * 0.5, cy = py - height * 0.5;
    const double r = cx < 0.0 ? (cy < 0.0 ? radii[0] : radii[3]) : (cy < 0.0 ? radii[1] : radii[2]);
    const double qx = std::fabs(cx) - width * 0.5 + r, qy = std::fabs(cy) - height * 0.5 + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
double RoundedCoverage(double x, double y, const Rectf& rect, const double radii[4], const double widths[4])
{
    const double px = x - rect.x, py = y - rect.y;
    double coverage = std::clamp(0.5 - RoundedBoxDistance(px, py, rect.width, rect.height, radii), 0.0, 1.0);
    const double innerWidth = rect.width - widths[0] - widths[2], innerHeight = rect.height - widths[1] - widths[3];
    if (innerWidth > 0.0 && innerHeight > 0.0)
    {
        const double inner[4] = {std::max(radii[0] - std::max(widths[0], widths[1]), 0.0), std::max(radii[1] - std::max(widths[2], widths[1]), 0.0),
            std::max(radii[2] - std::max(widths[2], widths[3]), 0.0), std::max(radii[3] - std::max(widths[0], widths[3]), 0.0)};
        coverage *= 1.0 - std::clamp(0.5 - RoundedBoxDistance(px - widths[0], py - widths[1], innerWidth, innerHeight, inner), 0.0, 1.0);
    }
    return coverage;
}

// White through "Hidden/Internal-GUIRoundedRect" over black: each pixel's grey is the rounded
// rectangle's coverage there, one radius per corner, first filled (zero border widths draw the
// whole inside) and then as a 4-pixel frame with an empty inside.
TEST_F(GUITextureGLESMesa, ARoundedRectangleCoversItsCornersByTheirRadiiAndAFrameLeavesItsInsideOut)
{
    if (!StartGUI())
        GTEST_SKIP() << "no Mesa GLES";
    Material* rounded = GetGUIRoundedRectMaterial();
    ASSERT_NE(rounded, nullptr);
    Texture2D* white = MakeWhiteTexture();
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    ShaderPassContext context(kMemTempAlloc);
    const Rectf rect{8.0f, 6.0f, 48.0f, 40.0f};
    const Vector4f radii(12.0f, 5.0f, 0.0f, 8.5f);
    const double radiiD[4] = {12.0, 5.0, 0.0, 8.5};
    struct Case
    {
        Vector4f widths;
        double effective[4]; // the widths the drawing writes into "_BorderWidths"
    };
    const Case cases[] = {{Vector4f(0.0f, 0.0f, 0.0f, 0.0f), {48.0, 40.0, 48.0, 40.0}}, {Vector4f(4.0f, 4.0f, 4.0f, 4.0f), {4.0, 4.0, 4.0, 4.0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.widths.x);
        RenderTexture::SetActive(target);
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, context);
        LoadRectOrthoMatrix(Rectf{0.0f, 64.0f, 64.0f, -64.0f}, *device, true);
        device->SetWorldMatrix(MathConstants::Identity4x4());
        DrawGUITexture(rect, white, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), 1.0f, c.widths, radii, rounded, -1);
        const std::vector<uint8_t> pixels = ReadTarget();
        int wrong = 0, partial = 0;
        for (int gy = 0; gy < 64; ++gy)
            for (int gx = 0; gx < 64; ++gx)
            {
                const double coverage = RoundedCoverage(gx + 0.5, gy + 0.5, rect, radiiD, c.effective);
                // The read-back's rows run bottom-up; GUI rows top-down.
                const uint8_t grey = pixels[(static_cast<size_t>(63 - gy) * 64 + static_cast<size_t>(gx)) * 4];
                if (std::abs(grey - coverage * 255.0) > 3.0)
                    ++wrong;
                if (coverage > 0.05 && coverage < 0.95)
                    ++partial;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(partial, 10) << "the arcs are smoothed";
        const auto grey = [&](int gx, int gy) { return static_cast<int>(pixels[(static_cast<size_t>(63 - gy) * 64 + static_cast<size_t>(gx)) * 4]); };
        // The top-left corner pixel lies outside its 12-pixel arc; the square bottom-right one is
        // covered; one pixel on the top-left arc is part covered as the rule says.
        EXPECT_EQ(grey(8, 6), 0);
        EXPECT_EQ(grey(55, 45), 255);
        EXPECT_NEAR(grey(11, 9), RoundedCoverage(11.5, 9.5, rect, radiiD, c.effective) * 255.0, 3.0);
        EXPECT_GT(grey(11, 9), 60);
        EXPECT_LT(grey(11, 9), 200);
        EXPECT_EQ(grey(30, 25), c.widths.x == 0.0f ? 255 : 0) << "the middle: filled, or the frame's empty inside";
    }
}
} // namespace

namespace
{
// Three halos in front of a 60° camera drawn in one call through the baked "Hidden/Internal-Halo":
// each glow is brightest at its projected centre, in its own colour.
TEST_F(GUITextureGLESMesa, ThreeHalosGlowAtTheirProjectedCentresInOneDraw)
{
    if (!StartGUI())
        GTEST_SKIP() << "no Mesa GLES";
    Shader* shader = Own(TestShaders::BakeFromBakerFolder("Internal-Halo.shader"));
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    GameManager* previousSettings = GetGameManagerIfExists(6);
    GraphicsSettings* settings = Own(static_cast<GraphicsSettings*>(
        Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault)));
    settings->m_BuiltinShaders[GraphicsSettings::kLightHalo].m_Shader.instanceID = shader->GetInstanceID();
    SetGameManager(6, settings);
    GetRenderManager().SetCurrentCamera(nullptr);

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    ShaderPassContext context(kMemTempAlloc);
    RenderTexture::SetActive(target);
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, context);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    device->SetProjectionMatrix(projection);

    HaloManager halos;
    const struct
    {
        Vector3f view;
        ColorRGBA32 color;
    } placed[] = {{{0.0f, 0.0f, -10.0f}, {200, 0, 0, 255}}, {{3.0f, 0.0f, -10.0f}, {0, 200, 0, 255}}, {{0.0f, 3.0f, -10.0f}, {0, 0, 200, 255}}};
    for (const auto& p : placed)
    {
        HaloRecord& record = *halos.FindHalo(halos.AddHalo(1));
        record.position = p.view; // the world is the view here: the matrix below is identity
        record.size = 1.0f;
        record.color = p.color;
    }
    CullResults results;
    halos.RenderHalos(results, context, MathConstants::Identity4x4());
    EXPECT_EQ(halos.GetLastDrawCount(), 1);
    const std::vector<uint8_t> pixels = ReadTarget();
    SetGameManager(6, previousSettings);

    // x = 3 at depth 10 projects to 32 + 32 · 3 · cot(30°) / 10 ≈ 48.6.
    const auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> centre = at(32, 32), right = at(48, 32), up = at(32, 48);
    EXPECT_GE(centre[0], 160) << centre[0] << "," << centre[1] << "," << centre[2];
    EXPECT_LE(centre[1], 10);
    EXPECT_GE(right[1], 150) << right[0] << "," << right[1] << "," << right[2];
    EXPECT_LE(right[0], 10);
    EXPECT_GE(up[2], 150) << up[0] << "," << up[1] << "," << up[2];
    EXPECT_EQ(at(2, 2), (std::vector<int>{0, 0, 0})) << "nothing far from the halos";
}
} // namespace

namespace
{
// Open for the first frame, hidden after.
class OpenThenHiddenRaycast final : public IRaycast
{
public:
    OpenThenHiddenRaycast() : m_Previous(GetIRaycast()) { SetRaycastInterface(this); }
    ~OpenThenHiddenRaycast() override { SetRaycastInterface(m_Previous); }
    bool Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float) override { return hidden; }
    bool hidden = false;

private:
    IRaycast* m_Previous;
};

FlareElement g_GLElements[2];
int32_t g_GLFlareTexture = 0;
bool ResolveGLFlare(int32_t assetID, FlareAssetData& out)
{
    if (assetID != 7)
        return false;
    out.elements = g_GLElements;
    out.elementCount = 2;
    out.texture = g_GLFlareTexture;
    out.textureLayout = 2;
    return true;
}

// One flare of two elements (at the light and half way to the centre) through the baked
// "Hidden/Internal-Flare": visible the first frame, hidden the next, fading as it goes.
TEST_F(GUITextureGLESMesa, AFlareFadesInWhileOpenAndOutWhileHidden)
{
    if (!StartGUI())
        GTEST_SKIP() << "no Mesa GLES";
    Shader* shader = Own(TestShaders::BakeFromBakerFolder("Internal-Flare.shader"));
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    GameManager* previousSettings = GetGameManagerIfExists(6);
    GraphicsSettings* settings = Own(static_cast<GraphicsSettings*>(
        Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault)));
    settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Shader.instanceID = shader->GetInstanceID();
    SetGameManager(6, settings);

    Texture2D* white =
        Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
    ASSERT_TRUE(white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
    std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 255, 255, 255));
    white->SetPixels32(0, texels.data(), 16);
    white->Apply(false, false);
    g_GLFlareTexture = white->GetInstanceID();
    g_GLElements[0] = FlareElement();
    g_GLElements[0].size = 5.0f;
    g_GLElements[1] = g_GLElements[0];
    g_GLElements[1].position = 0.5f;
    const FlareAssetResolver savedResolver = SetFlareAssetResolver(&ResolveGLFlare);

    GameObject* go = CreateGameObjectWithComponentsAndFlags("Camera", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
    Camera* camera = static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera));
    m_Owned.push_back(go->GetInstanceID());
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    GetRenderManager().SetCurrentCamera(camera);

    OpenThenHiddenRaycast raycast;
    FlareManager flares;
    flares.AddCamera(*camera);
    const int flare = flares.AddFlare(1);
    // A light up and to the right of the view's centre, 20 units ahead.
    flares.UpdateFlare(flare, 7, nullptr, false, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 6, 1.0f, 0.3f);
    const_cast<FlareRecord&>(flares.GetRecords()[0]).position = Vector3f(4.0f, 4.0f, 20.0f);

    ShaderPassContext context(kMemTempAlloc);
    RenderTexture::SetActive(target);
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, context);
    device->SetProjectionMatrix(camera->GetProjectionMatrix());
    flares.RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_NEAR(flares.GetBrightness(*camera, flare), 0.3f, 1e-6f) << "outside play the frame's step is 1 s";
    EXPECT_EQ(flares.GetLastDrawCount(), 1) << "both elements share the texture";
    const std::vector<uint8_t> visible = ReadTarget();
    raycast.hidden = true;
    flares.RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_NEAR(flares.GetBrightness(*camera, flare), 0.15f, 1e-6f) << "fading out at half the speed";
    SetFlareAssetResolver(savedResolver);
    SetGameManager(6, previousSettings);
    camera->SetTargetTexture(nullptr);
    GetRenderManager().SetCurrentCamera(nullptr);

    // The first element sits on the light's projection: 32 + 32 · 4 · cot(30°) / 20 ≈ 43.1 on
    // both axes; the second half way to the centre, ≈ 37.5. Their colour is the light's times the
    // brightness in gamma space (0.3 → 0.58).
    const auto at = [&](int x, int y) {
        const uint8_t* p = &visible[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> light = at(43, 43), middle = at(37, 37);
    EXPECT_NEAR(light[0], 149, 3) << light[0] << "," << light[1] << "," << light[2];
    EXPECT_NEAR(light[1], 74, 3);
    EXPECT_NEAR(middle[0], 149, 3) << middle[0] << "," << middle[1] << "," << middle[2];
    EXPECT_EQ(at(5, 5), (std::vector<int>{0, 0, 0}));
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "FlareVisibleFrame", 64, 64, visible.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}
} // namespace
