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
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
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
#include "Tests/Runtime/Shaders/ShaderGlobalsForTests.h"

namespace
{
constexpr int kFrameSize = 128;

class ForwardLoopWorld final : public CameraTest::CameraFixture
{
public:
    void TestBody() override {}
    using CameraFixture::MakeCamera;
    template <typename T>
    T* MakeObject(const TypeRecord& type)
    {
        return Make<T>(type);
    }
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
    int view = 0;        // a kView* program instead of its colour
    bool sphere = false; // a sphere of diameter `size` instead of a quad
};

// The programs a fixture node draws with: its colour, a view of a camera's depth or
// depth-normals texture, and the depth-normals pass's own.
enum FixtureProgram
{
    kViewNone,
    kViewLinearDepth,
    kViewDepthNormals,
    kDrawDepthNormals,
    kFixtureProgramCount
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
        m_Globals.MakeNames();
        m_Globals.Make(ShaderGlobalsForTests::kPassContext | ShaderGlobalsForTests::kTags);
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
        for (Shader* shader : {m_Shader, m_NormalsShader})
            if (shader != nullptr)
                DestroyObjectHighLevel(shader, true);
        if (device != nullptr)
        {
            // A depth texture's pooled temporary goes with the device that made it.
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            for (GfxBuffer* buffer : {m_Quad, m_LitQuad, m_Sphere})
                if (buffer != nullptr)
                    device->DeleteBuffer(buffer);
            for (int i = 0; i < kFixtureProgramCount; ++i)
            {
                if (m_Programs[i] != nullptr)
                    device->DestroyGpuProgram(m_Programs[i]);
                if (m_ProgramParameters[i] != nullptr)
                    device->DestroyGpuProgramParameters(m_ProgramParameters[i]);
            }
        }
        if (m_Graphics != nullptr)
            SetGameManager(6, nullptr);
        m_World.TearDown();
        if (m_Installed)
            SetGfxDevice(m_Previous);
        m_Globals.CleanupPassState();
        GfxDeviceGLESMesa::TearDown();
        m_Globals.CleanupNames();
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
        const char* const files[kFixtureProgramCount] = {
            level1 ? "UnlitColor100.glsl" : "UnlitColor300.glsl", "LinearDepth300.glsl", "DepthNormalsView300.glsl", "DepthNormals300.glsl"};
        // The ES 2 device takes only the first; the others are GLSL ES 3.
        for (int i = 0; i < (level1 ? 1 : kFixtureProgramCount); ++i)
        {
            const std::string text = GfxDeviceGLESTesting::ReadGLESTestText(files[i]);
            dynamic_array<uint8_t> source(kMemTempAlloc);
            source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
            GpuProgramCreateInfo info;
            m_Programs[i] = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
            m_ProgramParameters[i] = info.resultParameters;
            if (m_Programs[i] == nullptr || m_ProgramParameters[i] == nullptr)
                return false;
        }
        const float quad[6][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        m_Quad = MakeVertexBuffer(quad, sizeof(quad), 12);
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        m_Declaration = device->GetVertexDeclaration(layout);
        // The same quad facing the camera with its normal, and a unit-diameter sphere.
        std::vector<float> lit;
        for (const auto& v : quad)
            lit.insert(lit.end(), {v[0], v[1], v[2], 0.0f, 0.0f, -1.0f});
        m_LitQuad = MakeVertexBuffer(lit.data(), lit.size() * sizeof(float), 24);
        const std::vector<float> sphere = SphereTriangles(32, 64);
        m_SphereVertexCount = static_cast<uint32_t>(sphere.size() / 6);
        m_Sphere = MakeVertexBuffer(sphere.data(), sphere.size() * sizeof(float), 24);
        layout.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kVertexFormatFloat, 3};
        m_LitDeclaration = device->GetVertexDeclaration(layout);
        MakeShader();
        return true;
    }

    GfxBuffer* MakeVertexBuffer(const void* data, size_t bytes, int stride)
    {
        GfxBufferDesc desc;
        desc.size = bytes;
        desc.target = kGfxBufferTargetVertex;
        desc.stride = stride;
        return device->CreateBuffer(desc, data, 0);
    }

    // A sphere of radius 0.5 as a triangle list of positions and normals, in rings from pole to pole.
    static std::vector<float> SphereTriangles(int rings, int segments)
    {
        const float pi = 3.14159265358979f;
        const auto point = [&](int ring, int segment, std::vector<float>& out) {
            const float theta = pi * static_cast<float>(ring) / static_cast<float>(rings);
            const float phi = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            out.insert(out.end(), {n.x * 0.5f, n.y * 0.5f, n.z * 0.5f, n.x, n.y, n.z});
        };
        std::vector<float> out;
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s)
                for (const auto& corner : {std::pair{r, s}, std::pair{r + 1, s}, std::pair{r + 1, s + 1}, std::pair{r, s}, std::pair{r + 1, s + 1}, std::pair{r, s + 1}})
                    point(corner.first, corner.second, out);
        return out;
    }

    // The settings whose built-in depth-normals shader draws the camera's depth-normals texture:
    // one subshader for opaque objects.
    void UseDepthNormalsShader()
    {
        m_Graphics = m_World.MakeObject<GraphicsSettings>(ClassType::GraphicsSettings);
        SetGameManager(6, m_Graphics);
        Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault);
        m_NormalsShader = static_cast<Shader*>(object);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        subShader->GetTags()[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
        subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        form->AddSubShader(subShader);
        m_NormalsShader->SetRuntimeShader(form);
        form->Resolve(m_NormalsShader);
        m_Graphics->m_BuiltinShaders[GraphicsSettings::kDepthNormals].m_Shader.instanceID = m_NormalsShader->GetInstanceID();
    }

    // One shader of one opaque subshader with one untagged pass: every object draws it in the
    // forward loop. With m_WithCaster a second pass is its shadow caster, which the depth pass draws.
    void MakeShader()
    {
        Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault);
        m_Shader = static_cast<Shader*>(object);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        subShader->GetTags()[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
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
        m_Views.clear();
        m_Spheres.clear();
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
            m_Views.push_back(q.view);
            m_Spheres.push_back(q.sphere);
            // The node's reference, dropped by the queue.
            data->AddRef();
            m_NodeMaterials[i] = RenderNodeMaterial{data, q.renderQueue};
            RenderNode& node = *shared->renderNodes.AddNode();
            node.worldMatrix.SetTRS(q.centre, Quaternionf::Identity(), Vector3f(q.size, q.size, q.sphere ? q.size : 1.0f));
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
    static int ApplyFixturePass(SharedMaterialData* data, ShaderPassContext&, Shader* shader, ShaderPass*, int, void*, DrawPassInfo&)
    {
        ForwardLoopGLESMesa& f = *g_ForwardFixture;
        f.m_DrawingNormals = shader != nullptr && shader == f.m_NormalsShader;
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

    // Binds the program with the node's colour and draws the quad (or sphere). A view node binds
    // its view program with the shared pass context's textures (the published depth textures);
    // the depth-normals pass draws with its own program.
    static void DrawFixtureQuad(const RenderNodeQueue&, uint32_t nodeIndex, const void*, int)
    {
        ForwardLoopGLESMesa& f = *g_ForwardFixture;
        f.m_DrawOrder.push_back(f.m_Names[nodeIndex]);
        const ColorRGBAf& c = f.m_Colours[nodeIndex];
        f.m_DrawSheet.SetVector(FastPropertyName(GetPropertyNameId("_Color")), Vector4f(c.r, c.g, c.b, c.a), 0);
        f.m_Values.clear();
        const int which = f.m_DrawingNormals ? kDrawDepthNormals : f.m_Views[nodeIndex];
        GpuProgram* program = f.m_Programs[which];
        GpuProgramParameters* parameters = f.m_ProgramParameters[which];
        parameters->PrepareValues(f.m_Values, which == kViewNone ? &f.m_DrawSheet : &GetSharedPassContext()->properties, nullptr, nullptr, 0, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = program;
        blocks[kGlslStageVertex] = parameters;
        values[kGlslStageVertex] = f.m_Values.data();
        f.device->SetShadersThreadable(programs, blocks, values);
        const bool sphere = f.m_Spheres[nodeIndex];
        const bool lit = sphere || which == kDrawDepthNormals;
        const VertexStreamSource stream{sphere ? f.m_Sphere : lit ? f.m_LitQuad : f.m_Quad, lit ? 24u : 12u};
        DrawBuffersRange range;
        range.vertexCount = sphere ? f.m_SphereVertexCount : 6;
        const uint32_t channels = lit ? (kShaderChannelMaskVertex | kShaderChannelMaskNormal) : kShaderChannelMaskVertex;
        f.device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, lit ? f.m_LitDeclaration : f.m_Declaration, channels);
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
    std::vector<int> m_Views;
    std::vector<bool> m_Spheres;
    ShaderPropertySheet m_DrawSheet{kMemTempAlloc};
    std::vector<std::string> m_Names;
    std::vector<std::string> m_DrawOrder;
    dynamic_array<uint8_t> m_Values{kMemTempAlloc};
    GpuProgram* m_Programs[kFixtureProgramCount] = {};
    GpuProgramParameters* m_ProgramParameters[kFixtureProgramCount] = {};
    bool m_WithCaster = false;
    bool m_DrawingNormals = false;
    Shader* m_NormalsShader = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    GfxBuffer* m_Quad = nullptr;
    GfxBuffer* m_LitQuad = nullptr;
    GfxBuffer* m_Sphere = nullptr;
    uint32_t m_SphereVertexCount = 0;
    void* m_Declaration = nullptr;
    void* m_LitDeclaration = nullptr;
    GfxDevice* m_Previous = nullptr;
    DrawPassApplyFunc m_PreviousApply = nullptr;
    DrawPassApplyFunc m_PreviousDepthApply = nullptr;
    bool m_Installed = false;
    ShaderGlobalsForTests m_Globals;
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

// A side-by-side stereo display of the test's own: each eye is drawn into its half of the target
// (the viewport set as the eye begins), looks through the camera's view moved one unit along x
// (+1 for the left eye, -1 for the right) and projects for its half's aspect of 0.5.
class SideBySideStereoDevice final : public IVRDevice
{
public:
    SideBySideStereoDevice() : m_Previous(GetVRDevice()) { SetVRDevice(this); }
    ~SideBySideStereoDevice() override { SetVRDevice(m_Previous); }
    bool IsStereoRendering() override { return true; }
    bool PresentsFrame() override { return false; }
    bool GetEyeViewMatrix(int eye, Matrix4x4f& view) override
    {
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(eye == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
        MultiplyMatrices3x4(shift, m_CameraView, view);
        return true;
    }
    bool GetEyeProjectionMatrix(int, Matrix4x4f& projection) override
    {
        projection.SetPerspective(60.0f, 0.5f, 0.3f, 1000.0f);
        return true;
    }
    bool GetEyeAspect(int, int, const Rectf&, float& aspect) override
    {
        aspect = 0.5f;
        return true;
    }
    void BeginCameraStereoRender(Camera& camera, bool) override { m_CameraView = camera.GetWorldToCameraMatrix(); }
    void BeginEyeRender(Camera& camera, int eye, int) override
    {
        camera.SetNormalizedViewportRect(Rectf{eye == 0 ? 0.0f : 0.5f, 0.0f, 0.5f, 1.0f});
        eyes.push_back(eye);
    }
    std::vector<int> eyes;

private:
    IVRDevice* m_Previous;
    Matrix4x4f m_CameraView;
};

// Each eye renders the scene's render nodes through Camera::Render.
class RenderQuadsPerEye final : public Camera::PerformEyeRenderFunction
{
public:
    explicit RenderQuadsPerEye(std::vector<FixtureQuad> quads) : m_Quads(std::move(quads)) {}
    void Perform(Camera& camera, CullResults&, uint32_t flags, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        CullResults results;
        results.camera = &camera;
        results.culled = true;
        results.renderingPath = 1;
        results.sharedRendererData = g_ForwardFixture->MakeSceneFor(m_Quads);
        camera.Render(results, GetSharedPassContext(), flags, nullptr, nullptr);
        view = camera.GetWorldToCameraMatrix();
        projection = camera.GetProjectionMatrix();
    }

private:
    std::vector<FixtureQuad> m_Quads;
};

// One green quad of size 2 at the origin, 10 units before the camera, seen by both eyes side by
// side: in each half x projects to 32 + 32 · (x ± 1) · cot(30°) / (0.5 · 10), so the left eye sees
// it over pixels 32–54 of its half and the right eye over 10–32 of its own (74–96).
TEST_P(ForwardLoopGLESMesa, SideBySideStereoDrawsEachEyesViewIntoItsHalf)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    SideBySideStereoDevice stereo;
    Camera* camera = m_World.MakeCamera("stereo", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(kBackground);
    camera->ResetAspect();
    RenderQuadsPerEye perform({{"green", Vector3f(0.0f, 0.0f, 0.0f), 2.0f, {ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), false}, -1}});
    device->BeginFrame();
    camera->RenderStereo(kCameraRenderSetupViewport, 0, &perform);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("side-by-side stereo", __FILE__, __LINE__));
    EXPECT_EQ(stereo.eyes, (std::vector<int>{0, 1}));
    EXPECT_EQ(m_DrawOrder, (std::vector<std::string>{"green", "green"}));
    EXPECT_EQ(camera->GetNormalizedViewportRect().width, 1.0f) << "the camera's viewport is put back";

    const std::vector<int> green{0, 255, 0, 255}, background{Byte(0.1f), Byte(0.1f), Byte(0.2f), 255};
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4u;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    const struct
    {
        int x, y;
        bool quad;
    } probes[] = {
        {34, 64, true}, {43, 64, true}, {52, 64, true}, {43, 56, true}, {30, 64, false}, {57, 64, false}, {43, 78, false}, // left eye
        {76, 64, true}, {85, 64, true}, {94, 64, true}, {85, 72, true}, {72, 64, false}, {99, 64, false}, {85, 50, false}, // right eye
        {62, 64, false}, {66, 64, false}, {5, 5, false}, {122, 122, false},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Near(at(p.x, p.y), p.quad ? green : background)) << p.x << "," << p.y << ": " << ::testing::PrintToString(at(p.x, p.y));
}

INSTANTIATE_TEST_SUITE_P(Levels, ForwardLoopGLESMesa, ::testing::Values(1, 2));

// The first picture's opaque quads drawn by a camera that asks for a depth texture; a second
// camera shows that texture as linear depth in the lower left quarter (64 x 64). Both cameras
// clip from 1 to 20, so a quad at view depth z reads z / 20.
class CameraDepthTextureGLESMesa : public ForwardLoopGLESMesa
{
protected:
    // The camera asking for the depth texture mode and the viewer drawing after it over the
    // viewport, both at z = -10 clipping from 1 to 20.
    void MakeDepthCameras(int32_t mode, const Rectf& viewerViewport, Camera*& main, Camera*& viewer)
    {
        main = m_World.MakeCamera("main", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
        viewer = m_World.MakeCamera("viewer", 1.0f, Vector3f(0.0f, 0.0f, -10.0f));
        main->SetDepthTextureMode(mode);
        viewer->SetNormalizedViewportRect(viewerViewport);
        for (Camera* camera : {main, viewer})
        {
            camera->SetNear(1.0f);
            camera->SetFar(20.0f);
            camera->SetClearFlags(kCameraClearSolidColor);
            camera->SetBackgroundColor(kBackground);
            camera->ResetAspect();
        }
    }
};

TEST_P(CameraDepthTextureGLESMesa, ASecondCameraReadsTheFirstCamerasDepthAsLinearDepth)
{
    m_WithCaster = true;
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Camera* main = nullptr;
    Camera* viewer = nullptr;
    MakeDepthCameras(kDepthTextureDepth, Rectf{0.0f, 0.0f, 0.5f, 0.5f}, main, viewer);
    std::vector<FixtureQuad> opaque;
    for (const FixtureQuad& q : FirstPictureQuads())
        if (!q.look.blended)
            opaque.push_back(q);
    // The render manager's current camera, as its frame walk sets it: the depth pass draws from it.
    GetRenderManager().SetCurrentCamera(main);
    RenderQuads(*main, opaque);
    GetRenderManager().SetCurrentCamera(viewer);
    FixtureQuad view{"depth view", Vector3f(0.0f, 0.0f, 0.0f), 1.0f, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), false}, -1};
    view.view = kViewLinearDepth;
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

// A sphere in front of a plane drawn by a camera that asks for a depth-normals texture; a second
// camera copies the texture over the whole frame as it is stored. At three pixels the decoded
// view-space normal matches the one worked out from the pixel's ray, and the depth the plane's.
TEST_P(CameraDepthTextureGLESMesa, TheDepthNormalsTextureHoldsTheViewNormalsOfASphereAndAPlane)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    UseDepthNormalsShader();
    Camera* main = nullptr;
    Camera* viewer = nullptr;
    MakeDepthCameras(kDepthTextureDepthNormals, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, main, viewer);
    const Vector3f centre(0.0f, 0.0f, 2.0f);
    const float radius = 2.0f;
    FixtureQuad ball{"sphere", centre, 2.0f * radius, {ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), false}, -1};
    ball.sphere = true;
    const FixtureQuad plane{"plane", Vector3f(0.0f, 0.0f, 6.0f), 16.0f, {ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f), false}, -1};
    GetRenderManager().SetCurrentCamera(main);
    RenderQuads(*main, {ball, plane});
    GetRenderManager().SetCurrentCamera(viewer);
    FixtureQuad view{"depth-normals view", Vector3f(0.0f, 0.0f, 0.0f), 1.0f, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), false}, -1};
    view.view = kViewDepthNormals;
    RenderQuads(*viewer, {view});
    GetRenderManager().SetCurrentCamera(nullptr);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("depth-normals texture", __FILE__, __LINE__));

    const auto decode = [&](int x, int y, Vector3f& normal, float& depth) {
        const size_t at = (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4u;
        const float scale = 1.7777f;
        const float ex = pixels[at] / 255.0f * 2.0f * scale - scale, ey = pixels[at + 1] / 255.0f * 2.0f * scale - scale;
        const float g = 2.0f / (ex * ex + ey * ey + 1.0f);
        normal = Vector3f(g * ex, g * ey, g - 1.0f);
        depth = pixels[at + 2] / 255.0f + pixels[at + 3] / (255.0f * 255.0f);
    };
    // The view looks along +z from its position: a world normal (x, y, z) is (x, y, -z) in view space.
    const Vector3f toSurface[] = {Vector3f(0.0f, 0.0f, -1.0f), Vector3f(-0.7071f, 0.0f, -0.7071f), Vector3f(0.0f, 0.5f, -0.8660f)};
    for (const Vector3f& direction : toSurface)
    {
        const Vector3f screen = main->WorldToScreenPoint(centre + direction * radius);
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        const Ray ray = main->ScreenPointToRay(Vector2f(x + 0.5f, y + 0.5f));
        const Vector3f o = ray.m_Origin - centre, d = Normalize(ray.m_Direction);
        const float b = Dot(o, d), c = Dot(o, o) - radius * radius;
        ASSERT_GE(b * b - c, 0.0f) << "the pixel's ray meets the sphere";
        const Vector3f hit = o + d * (-b - std::sqrt(b * b - c));
        const Vector3f expected(hit.x / radius, hit.y / radius, -hit.z / radius);
        Vector3f normal;
        float depth = 0.0f;
        decode(x, y, normal, depth);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(normal[k], expected[k], 0.02f) << "component " << k << " at " << x << ", " << y;
    }
    Vector3f normal;
    float depth = 0.0f;
    decode(64, 100, normal, depth);
    EXPECT_NEAR(normal.z, 1.0f, 0.02f) << "the plane faces the camera";
    EXPECT_NEAR(depth, 16.0f / 20.0f, 1.0f / 255.0f) << "the plane's linear depth";
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "depth_normals_sphere_plane", kFrameSize, kFrameSize, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

INSTANTIATE_TEST_SUITE_P(Level2, CameraDepthTextureGLESMesa, ::testing::Values(2));

TEST(ForwardLoopShaders, TheUnlitTestProgramIsValidGLSLES)
{
    if (!GfxDeviceGLESTesting::HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed";
    GfxDeviceGLESTesting::ExpectTextsValidateStageByStage(
        {"UnlitColor100.glsl", "UnlitColor300.glsl", "LinearDepth300.glsl", "DepthNormals300.glsl", "DepthNormalsView300.glsl"});
}
} // namespace
