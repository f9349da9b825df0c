// Cameras drawing through Camera::Render, the render-loop dispatch and the forward loop on the
// OpenGL ES device (Mesa), with render nodes made by the test: a draw callback that binds one
// unlit GLSL program with the node's "_Color" and draws a quad with the node's world matrix, and
// a pass application that sets the material's blend and depth state. Three opaque quads at different depths and two
// alpha-blended ones over them, against a golden picture and the colours worked out by hand.
// A camera's depth texture is read back by a second camera as linear depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
constexpr int kFrameSize = 128;

class ForwardLoopWorld final : public CameraTest::CameraFixture
{
public:
    void TestBody() override {}
    using CameraFixture::MakeCamera;
    CameraTest::FixedSizeScreen& Screen() { return m_Screen; }
};

// What a material of the scene looks like.
struct QuadLook
{
    ColorRGBAf colour;
    bool blended;
};

struct FixtureQuad
{
    const char* name;
    Vector3f centre;
    float size;
    QuadLook look;
    int32_t renderQueue; // -1: the shader's
    bool showsDepth = false; // drawn with the depth-view program instead of its colour
};

class ForwardLoopGLESMesa;
ForwardLoopGLESMesa* g_ForwardFixture = nullptr;

class ForwardLoopGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        m_World.SetUp();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        if (GetSharedPassContext() == nullptr)
        {
            InitSharedPassContext();
            m_MadeContext = true;
        }
        // The pass tags tell the depth pass which pass casts shadows.
        if (GetShaderTagRegistry() == nullptr)
        {
            InitShaderTags();
            m_MadeTags = true;
        }
        g_ForwardFixture = this;
        m_PreviousApply = SetForwardLoopPassApplyFunction(&ApplyFixturePass);
        m_PreviousDepthApply = SetDepthAndReplacementPassApplyFunction(&ApplyFixturePass);
    }
    void TearDown() override
    {
        SetForwardLoopPassApplyFunction(m_PreviousApply);
        SetDepthAndReplacementPassApplyFunction(m_PreviousDepthApply);
        g_ForwardFixture = nullptr;
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        if (m_Shader != nullptr)
            DestroyObjectHighLevel(m_Shader, true);
        if (device != nullptr)
        {
            // A depth texture's pooled temporary goes with the device that made it.
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            if (m_Quad != nullptr)
                device->DeleteBuffer(m_Quad);
            if (m_Program != nullptr)
                device->DestroyGpuProgram(m_Program);
            if (m_Parameters != nullptr)
                device->DestroyGpuProgramParameters(m_Parameters);
            if (m_DepthProgram != nullptr)
                device->DestroyGpuProgram(m_DepthProgram);
            if (m_DepthParameters != nullptr)
                device->DestroyGpuProgramParameters(m_DepthParameters);
        }
        m_World.TearDown();
        if (m_Installed)
            SetGfxDevice(m_Previous);
        if (m_MadeContext)
            CleanupSharedPassContext();
        if (m_MadeTags)
            CleanupShaderTags();
        GfxDeviceGLESMesa::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // Level 1 (OpenGL ES 2) or 2 (OpenGL ES 3), by the test's parameter.
    bool Start()
    {
        const bool level1 = GetParam() == 1;
        if (!StartDevice(level1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x, kFrameSize, kFrameSize))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        m_World.Screen().width = kFrameSize;
        m_World.Screen().height = kFrameSize;
        const std::string text = GfxDeviceGLESTesting::ReadGLESTestText(level1 ? "UnlitColor100.glsl" : "UnlitColor300.glsl");
        dynamic_array<uint8_t> source(kMemTempAlloc);
        source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        GpuProgramCreateInfo info;
        m_Program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        m_Parameters = info.resultParameters;
        if (!level1)
        {
            const std::string depthText = GfxDeviceGLESTesting::ReadGLESTestText("LinearDepth300.glsl");
            dynamic_array<uint8_t> depthSource(kMemTempAlloc);
            depthSource.assign(reinterpret_cast<const uint8_t*>(depthText.data()), reinterpret_cast<const uint8_t*>(depthText.data()) + depthText.size());
            GpuProgramCreateInfo depthInfo;
            m_DepthProgram = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], depthSource, depthInfo);
            m_DepthParameters = depthInfo.resultParameters;
        }
        const float quad[6][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.target = kGfxBufferTargetVertex;
        desc.stride = 12;
        m_Quad = device->CreateBuffer(desc, quad, 0);
        VertexChannelsLayout layout{};
        layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        m_Declaration = device->GetVertexDeclaration(layout);
        MakeShader();
        return m_Program != nullptr && m_Parameters != nullptr;
    }

    // One shader of one subshader with one untagged pass: every object draws it in the forward
    // loop. With m_WithCaster a second pass is its shadow caster, which the depth pass draws.
    void MakeShader()
    {
        Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault);
        m_Shader = static_cast<Shader*>(object);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        if (m_WithCaster)
        {
            ShaderPass* caster = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
            caster->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID("ShadowCaster");
            caster->ClassifyLightMode();
            subShader->AddPass(caster);
        }
        form->AddSubShader(subShader);
        m_Shader->SetRuntimeShader(form);
        form->Resolve(m_Shader);
    }

    // The scene's render nodes in the order given. Quads of one look share one material record
    // (the opaque ones sort by distance only when their state is the same); each node's colour
    // goes to the program as it draws.
    SharedRendererData* MakeScene(const std::vector<FixtureQuad>& quads)
    {
        SharedRendererData* shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        m_NodeMaterials.assign(quads.size(), RenderNodeMaterial{});
        m_Names.clear();
        m_Colours.clear();
        m_ShowsDepth.clear();
        for (size_t i = 0; i < quads.size(); ++i)
        {
            const FixtureQuad& q = quads[i];
            SharedMaterialData*& data = q.look.blended ? m_BlendedMaterial : m_OpaqueMaterial;
            if (data == nullptr)
            {
                data = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
                data->shaderInstanceID = m_Shader->GetInstanceID();
                data->materialInstanceID = q.look.blended ? 2 : 1;
                m_Materials.push_back(data);
                m_Blended[data] = q.look.blended;
            }
            m_Names.push_back(q.name);
            m_Colours.push_back(q.look.colour);
            m_ShowsDepth.push_back(q.showsDepth);
            // The node's reference, dropped by the queue.
            data->AddRef();
            m_NodeMaterials[i] = RenderNodeMaterial{data, q.renderQueue};
            RenderNode& node = *shared->renderNodes.AddNode();
            node.worldMatrix.SetTRS(q.centre, Quaternionf::Identity(), Vector3f(q.size, q.size, 1.0f));
            node.prevWorldMatrix = node.worldMatrix;
            node.worldBounds = AABB(q.centre, Vector3f(q.size * 0.5f, q.size * 0.5f, 0.0f));
            node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.0f));
            node.nodeKind = kRenderNodeRenderer;
            node.lightmapIndex = 0xFFFF;
            node.realtimeLightmapIndex = 0xFFFF;
            node.probeVolumeIndex = -1;
            node.sortingGroup = 0xFFFFFu << 12;
            node.materialCount = 1;
            node.materials = &m_NodeMaterials[i];
            node.drawCallback = &DrawFixtureQuad;
        }
        shared->renderNodes.SetJobNodeCount(static_cast<int32_t>(quads.size()));
        return shared;
    }

    // The material's blend and depth state (the program is bound per draw).
    static int ApplyFixturePass(SharedMaterialData* data, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
    {
        ForwardLoopGLESMesa& f = *g_ForwardFixture;
        const bool blended = f.m_Blended[data];
        GfxDeviceGLES& device = *f.device;
        GfxRasterState noCull;
        noCull.cullMode = 0;
        GfxDepthState depth;
        depth.depthFunction = 2; // less
        depth.depthWrite = blended ? 0 : 1;
        GfxBlendState blend;
        if (blended)
        {
            blend.sourceBlend = 5;       // source alpha
            blend.destinationBlend = 10; // one minus source alpha
        }
        device.SetRasterState(device.CreateRasterState(noCull));
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetBlendState(device.CreateBlendState(blend));
        return 1;
    }

    // Binds the program with the node's colour and draws the quad. A depth-view node binds the
    // depth-view program with the shared pass context's textures (the published depth texture).
    static void DrawFixtureQuad(const RenderNodeQueue&, uint32_t nodeIndex, const void*, int)
    {
        ForwardLoopGLESMesa& f = *g_ForwardFixture;
        f.m_DrawOrder.push_back(f.m_Names[nodeIndex]);
        const ColorRGBAf& c = f.m_Colours[nodeIndex];
        f.m_DrawSheet.SetVector(FastPropertyName(GetPropertyNameId("_Color")), Vector4f(c.r, c.g, c.b, c.a), 0);
        f.m_Values.clear();
        const bool showsDepth = f.m_ShowsDepth[nodeIndex];
        GpuProgram* program = showsDepth ? f.m_DepthProgram : f.m_Program;
        GpuProgramParameters* parameters = showsDepth ? f.m_DepthParameters : f.m_Parameters;
        parameters->PrepareValues(f.m_Values, showsDepth ? &GetSharedPassContext()->properties : &f.m_DrawSheet, nullptr, nullptr, 0, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = program;
        blocks[kGlslStageVertex] = parameters;
        values[kGlslStageVertex] = f.m_Values.data();
        f.device->SetShadersThreadable(programs, blocks, values);
        const VertexStreamSource stream{f.m_Quad, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        f.device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, f.m_Declaration, 1);
    }

public:
    SharedRendererData* MakeSceneFor(const std::vector<FixtureQuad>& quads) { return MakeScene(quads); }

protected:
    // RGBA of the frame at the pixel a world point projects to.
    std::vector<int> PixelAt(Camera& camera, const std::vector<uint8_t>& pixels, const Vector3f& world)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        const int x = std::clamp(static_cast<int>(screen.x), 0, kFrameSize - 1);
        const int y = std::clamp(static_cast<int>(screen.y), 0, kFrameSize - 1);
        const size_t at = (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4u;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    ForwardLoopWorld m_World;
    Shader* m_Shader = nullptr;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<RenderNodeMaterial> m_NodeMaterials;
    SharedMaterialData* m_OpaqueMaterial = nullptr;
    SharedMaterialData* m_BlendedMaterial = nullptr;
    std::map<const SharedMaterialData*, bool> m_Blended;
    std::vector<ColorRGBAf> m_Colours;
    std::vector<bool> m_ShowsDepth;
    ShaderPropertySheet m_DrawSheet{kMemTempAlloc};
    std::vector<std::string> m_Names;
    std::vector<std::string> m_DrawOrder;
    dynamic_array<uint8_t> m_Values{kMemTempAlloc};
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    GpuProgram* m_DepthProgram = nullptr;
    GpuProgramParameters* m_DepthParameters = nullptr;
    bool m_WithCaster = false;
    GfxBuffer* m_Quad = nullptr;
    void* m_Declaration = nullptr;
    GfxDevice* m_Previous = nullptr;
    DrawPassApplyFunc m_PreviousApply = nullptr;
    DrawPassApplyFunc m_PreviousDepthApply = nullptr;
    bool m_Installed = false;
    bool m_MadeNames = false;
    bool m_MadeContext = false;
    bool m_MadeTags = false;
};

const ColorRGBAf kBackground(0.1f, 0.1f, 0.2f, 1.0f);

// Nodes in a scrambled order: the loops sort opaque quads nearest first and blended ones farthest
// first. The camera sits at z = -10 looking along +z.
std::vector<FixtureQuad> FirstPictureQuads()
{
    return {
        {"blue", Vector3f(2.5f, -1.5f, 4.0f), 5.0f, {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), false}, -1},
        {"red", Vector3f(-2.0f, 1.0f, 0.0f), 4.0f, {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), false}, -1},
        {"yellow", Vector3f(-0.5f, -3.0f, -3.0f), 2.5f, {ColorRGBAf(1.0f, 1.0f, 0.0f, 0.5f), true}, 3000},
        {"green", Vector3f(0.0f, 0.0f, 2.0f), 5.0f, {ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), false}, -1},
        {"white", Vector3f(-1.5f, -2.5f, -2.0f), 3.0f, {ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f), true}, 3000},
    };
}

int Byte(float v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool Near(const std::vector<int>& actual, const std::vector<int>& expected)
{
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > 1)
            return false;
    return true;
}

// One render of `camera` over render nodes of `quads`, as the render manager renders a culled
// camera; the frame stays open.
void RenderQuads(Camera& camera, const std::vector<FixtureQuad>& quads)
{
    CullResults results;
    results.camera = &camera;
    results.culled = true;
    results.renderingPath = 1;
    results.sharedRendererData = g_ForwardFixture->MakeSceneFor(quads);
    camera.Render(results, GetSharedPassContext(), kCameraRenderSetupViewport, nullptr, nullptr);
}

TEST_P(ForwardLoopGLESMesa, OpaqueQuadsDrawNearestFirstAndBlendedOnesFarthestFirst)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Camera* camera = m_World.MakeCamera("main", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(kBackground);
    camera->ResetAspect();
    RenderQuads(*camera, FirstPictureQuads());
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("forward loop", __FILE__, __LINE__));
    EXPECT_EQ(m_DrawOrder, (std::vector<std::string>{"red", "green", "blue", "white", "yellow"}));
    EXPECT_FALSE(camera->GetIsRendering());

    // Flat interiors, and where quads overlap the nearest one wins.
    const std::vector<int> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    const struct
    {
        const char* where;
        Vector3f point;
        std::vector<int> colour;
    } flat[] = {
        {"red alone", Vector3f(-3.0f, 2.5f, 0.0f), red},
        {"red over green", Vector3f(-1.0f, 0.5f, 0.0f), red},
        {"green alone", Vector3f(1.5f, 2.0f, 2.0f), green},
        {"green over blue", Vector3f(1.5f, -1.0f, 2.0f), green},
        {"blue alone", Vector3f(4.0f, -3.0f, 4.0f), blue},
        {"background", Vector3f(-5.0f, 4.5f, 0.0f), {Byte(0.1f), Byte(0.1f), Byte(0.2f), 255}},
    };
    for (const auto& c : flat)
        EXPECT_TRUE(Near(PixelAt(*camera, pixels, c.point), c.colour)) << c.where << ": " << ::testing::PrintToString(PixelAt(*camera, pixels, c.point));

    // The overlap of the two blended quads over the background: white first, yellow over it.
    const auto over = [](float source, float alpha, float destination) { return source * alpha + destination * (1.0f - alpha); };
    std::vector<int> blendedOverlap;
    const float background[4] = {Byte(0.1f) / 255.0f, Byte(0.1f) / 255.0f, Byte(0.2f) / 255.0f, 1.0f};
    const float white[4] = {1, 1, 1, 0.5f}, yellow[4] = {1, 1, 0, 0.5f};
    for (int c = 0; c < 4; ++c)
        blendedOverlap.push_back(Byte(over(yellow[c], 0.5f, Byte(over(white[c], 0.5f, background[c])) / 255.0f)));
    EXPECT_TRUE(Near(PixelAt(*camera, pixels, Vector3f(-1.0f, -2.5f, -3.0f)), blendedOverlap))
        << ::testing::PrintToString(PixelAt(*camera, pixels, Vector3f(-1.0f, -2.5f, -3.0f))) << " for " << ::testing::PrintToString(blendedOverlap);

    // Both levels give the same picture.
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "forward_first_picture", kFrameSize, kFrameSize, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

// The same picture with a depth-only overlay camera of its own, in the upper right quarter,
// drawing one more quad over it: the overlay keeps the main camera's colours and draws its quad
// in front of everything in its viewport.
TEST_P(ForwardLoopGLESMesa, ADepthOnlyOverlayCameraDrawsOverTheMainPicture)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Camera* main = m_World.MakeCamera("main", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    main->SetClearFlags(kCameraClearSolidColor);
    main->SetBackgroundColor(kBackground);
    main->ResetAspect();
    Camera* overlay = m_World.MakeCamera("overlay", 1.0f, Vector3f(0.0f, 0.0f, -10.0f));
    overlay->SetClearFlags(kCameraClearDepth);
    overlay->SetNormalizedViewportRect(Rectf{0.5f, 0.5f, 0.5f, 0.5f});
    overlay->ResetAspect();
    RenderQuads(*main, FirstPictureQuads());
    // The overlay's own object, far behind the main picture's quads: only the cleared depth
    // lets it show.
    RenderQuads(*overlay, {{"magenta", Vector3f(0.0f, 0.0f, 20.0f), 12.0f, {ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), false}, -1}});
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("overlay", __FILE__, __LINE__));
    EXPECT_EQ(m_DrawOrder.back(), "magenta");
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4u;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    EXPECT_TRUE(Near(at(96, 96), {255, 0, 255, 255})) << "the overlay's quad fills the middle of its viewport";
    EXPECT_TRUE(Near(at(10, 10), {Byte(0.1f), Byte(0.1f), Byte(0.2f), 255})) << "outside it, the main picture";
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "forward_overlay_stack", kFrameSize, kFrameSize, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

INSTANTIATE_TEST_SUITE_P(Levels, ForwardLoopGLESMesa, ::testing::Values(1, 2));

// The first picture's opaque quads drawn by a camera that asks for a depth texture; a second
// camera shows that texture as linear depth in the lower left quarter (64 x 64). Both cameras
// clip from 1 to 20, so a quad at view depth z reads z / 20.
class CameraDepthTextureGLESMesa : public ForwardLoopGLESMesa
{
};

TEST_P(CameraDepthTextureGLESMesa, ASecondCameraReadsTheFirstCamerasDepthAsLinearDepth)
{
    m_WithCaster = true;
    ONDREL_EXPECT_GL_CONTEXT(Start());
    ASSERT_NE(m_DepthProgram, nullptr);
    Camera* main = m_World.MakeCamera("main", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    Camera* viewer = m_World.MakeCamera("viewer", 1.0f, Vector3f(0.0f, 0.0f, -10.0f));
    for (Camera* camera : {main, viewer})
    {
        camera->SetNear(1.0f);
        camera->SetFar(20.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(kBackground);
    }
    main->SetDepthTextureMode(kDepthTextureDepth);
    viewer->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 0.5f});
    for (Camera* camera : {main, viewer})
        camera->ResetAspect();
    std::vector<FixtureQuad> opaque;
    for (const FixtureQuad& q : FirstPictureQuads())
        if (!q.look.blended)
            opaque.push_back(q);
    // The render manager's current camera, as its frame walk sets it: the depth pass draws from it.
    GetRenderManager().SetCurrentCamera(main);
    RenderQuads(*main, opaque);
    GetRenderManager().SetCurrentCamera(viewer);
    FixtureQuad view{"depth view", Vector3f(0.0f, 0.0f, 0.0f), 1.0f, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), false}, -1};
    view.showsDepth = true;
    RenderQuads(*viewer, {view});
    GetRenderManager().SetCurrentCamera(nullptr);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("depth texture", __FILE__, __LINE__));

    // Where each quad shows alone in the main picture, the viewer's pixel at half the position.
    const struct
    {
        const char* where;
        Vector3f point;
    } probes[] = {{"red", Vector3f(-3.0f, 2.5f, 0.0f)}, {"green", Vector3f(1.5f, 2.0f, 2.0f)}, {"blue", Vector3f(4.0f, -3.0f, 4.0f)}};
    for (const auto& probe : probes)
    {
        const Vector3f screen = main->WorldToScreenPoint(probe.point);
        const int x = std::clamp(static_cast<int>(screen.x * 0.5f), 0, kFrameSize / 2 - 1);
        const int y = std::clamp(static_cast<int>(screen.y * 0.5f), 0, kFrameSize / 2 - 1);
        const size_t at = (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4u;
        const float expected = (probe.point.z + 10.0f) / 20.0f;
        EXPECT_NEAR(pixels[at] / 255.0f, expected, 1.0f / 255.0f + 1e-4f) << probe.where << " at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Level2, CameraDepthTextureGLESMesa, ::testing::Values(2));

TEST(ForwardLoopShaders, TheUnlitTestProgramIsValidGLSLES)
{
    if (!GfxDeviceGLESTesting::HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed";
    GfxDeviceGLESTesting::ExpectTextsValidateStageByStage({"UnlitColor100.glsl", "UnlitColor300.glsl", "LinearDepth300.glsl"});
}
} // namespace
