// The deferred shading path, the legacy deferred lighting path and the motion vectors drawn on the
// OpenGL ES device (Mesa) through Camera::Render and the render-loop dispatch, with the baked
// built-in shaders: the default lit shader's G-buffer, normals and final passes, the deferred
// light, final, reflection, legacy light and motion-vector programs. The scene's render nodes and
// the visible lights are made by the test (fixture records); the light volumes are the built-in
// generated meshes under the resource table's ids. Pictures against goldens, probe pixels against
// the colours the lights give, and motion read back as floats against the motion worked out from
// the two view-projections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionsPass.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Runtime/Shaders/ShaderGlobalsForTests.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

namespace
{
constexpr int kPictureSize = 128;

class DeferredPathsWorld final : public CameraTest::CameraFixture
{
public:
    void TestBody() override {}
    using CameraFixture::MakeCamera;
    using CameraFixture::MakeGameObject;
    CameraTest::FixedSizeScreen& Screen() { return m_Screen; }
};

// One object of a scene: a built-in mesh under a transform, in a colour, on a layer.
struct SceneObject
{
    const char* mesh;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    ColorRGBAf colour;
    int layer = 0;
    float turnedSinceLastFrame = 0.0f; // degrees about y since the previous frame
    Shader* shader = nullptr;          // null: the default lit shader
};

// One visible light as the light culling would record it.
struct SceneLight
{
    int type;
    Vector3f position;
    Vector3f direction; // where a directional light shines
    float range;
    ColorRGBAf colour;
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool intersectsNear = false;
    bool intersectsFar = false;
    Rectf screenRect{0.0f, 0.0f, 1.0f, 1.0f};
    int shadows = 0; // the light's shadow type: 0 none, 1 hard
};

Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half) / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

class DeferredPathsGLESMesa;
DeferredPathsGLESMesa* g_DeferredFixture = nullptr;

class DeferredPathsGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        m_World.SetUp();
        m_SavedCaps = GetGraphicsCaps();
        m_Globals.MakeNames();
        m_Globals.Make(ShaderGlobalsForTests::kPassContext | ShaderGlobalsForTests::kTags | ShaderGlobalsForTests::kKeywords);
        g_DeferredFixture = this;
    }
    void TearDown() override
    {
        g_DeferredFixture = nullptr;
        if (m_StackInstalled)
        {
            ReleaseStackTextures(m_Stack);
            GetRenderManager().SetCurrentCamera(nullptr, nullptr);
        }
        for (SharedMaterialData* data : m_MaterialData)
            data->Release();
        m_MaterialData.clear();
        if (device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
        }
        Shader::UnloadDefaultShaders();
        if (m_MadeBuiltinTextures)
            ResetBuiltinTextures();
        for (Object* object : m_Owned)
            DestroyObjectHighLevel(object, true);
        m_Owned.clear();
        Shader::ClearDeferredQueues();
        for (SharedLightData* light : m_LightRecords)
            light->Release();
        if (m_Settings != nullptr)
            SetGameManager(6, nullptr);
        if (m_MapperInstalled)
            SetGameManager(4, m_PreviousMapper);
        if (m_MadeResources)
        {
            DestroyBuiltinResourceManager();
            CreateBuiltinResourceManager();
        }
        // The world's objects go while the test's persistent manager still stands.
        m_World.TearDown();
        m_Folder.reset();
        if (m_Installed)
            SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
        m_Globals.CleanupPassState();
        GfxDeviceGLESMesa::TearDown();
        m_Globals.CleanupNames();
    }

    template <typename T>
    T* Own(T* object)
    {
        m_Owned.push_back(object);
        return object;
    }

    // The OpenGL ES 3 device at the picture size with the deferred flags refreshed as the engine's
    // graphics start does, the built-in shaders the paths use and the light-volume meshes.
    bool Start(int renderer = kGfxRendererOpenGLES3x)
    {
        if (!StartDevice(renderer, kPictureSize, kPictureSize))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        UpdateGraphicsCapsDeferredFlags(GetGraphicsCaps(), renderer, 0);
        // The resource table's ids over a persistent manager of the test's own, first, so that the
        // objects made below take other ids; the light volumes are made under the table's ids, as
        // loading the built-in resources would.
        m_Folder = std::make_unique<ShaderFileFolder>();
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        m_MadeResources = true;
        GetBuiltinResourceManager()->InitializeResources();
        StaticVertexFormat::InitializeAll();
        // The built-in textures graphics start makes (the white default of "_MainTex", the
        // attenuation ramp of the lights).
        if (!AreBuiltinTexturesCreated())
        {
            dynamic_array<Object*> before(kMemTempAlloc);
            Object::FindObjectsOfType(&ClassType::Texture, before);
            CreateBuiltinTextures();
            m_MadeBuiltinTextures = true;
            dynamic_array<Object*> after(kMemTempAlloc);
            Object::FindObjectsOfType(&ClassType::Texture, after);
            for (Object* texture : after)
                if (std::find(before.begin(), before.end(), texture) == before.end())
                    m_Owned.push_back(texture);
        }
        m_World.Screen().width = kPictureSize;
        m_World.Screen().height = kPictureSize;

        for (const char* name : {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx", "Cube.fbx"})
            MakeMesh(name, GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Mesh, name));
        m_PreviousMapper = GetGameManagerIfExists(4);
        ScriptMapper* mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, mapper);
        m_MapperInstalled = true;
        // The error shader every new material asks the table for, under its id.
        Own(TestShaders::BakeFromBakerFolder("Internal-ErrorShader.shader",
            GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Shader, "Internal-ErrorShader.shader")));
        for (const char* file : {"Internal-StencilWrite.shader", "Internal-CombineDepthNormals.shader", "BlitCopy.shader", "BlitCopyDepth.shader"})
        {
            Shader* shader = Bake(file);
            mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(shader->GetName()));
        }
        mapper->GetShaderTable().RebuildNameIndex();

        m_Standard = Bake("Standard.shader");
        m_Settings = Own(static_cast<GraphicsSettings*>(Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(6, m_Settings);
        const struct
        {
            int slot;
            const char* file;
        } builtins[] = {{GraphicsSettings::kDeferred, "Internal-DeferredShading.shader"},
            {GraphicsSettings::kDeferredReflections, "Internal-DeferredReflections.shader"},
            {GraphicsSettings::kLegacyDeferred, "Internal-PrePassLighting.shader"}, {GraphicsSettings::kMotionVectors, "Internal-MotionVectors.shader"}};
        for (const auto& builtin : builtins)
            m_Settings->m_BuiltinShaders[builtin.slot].m_Shader.instanceID = Bake(builtin.file)->GetInstanceID();
        // Reflections stay off unless a case turns them on.
        m_Settings->m_BuiltinShaders[GraphicsSettings::kDeferredReflections].m_Mode = 0;
        return true;
    }

    // The default lit shader with a MOTIONVECTORS pass of its own: the test's program, which
    // writes one constant motion.
    Shader* BakeStandardWithOwnMotionPass()
    {
        ShaderDescription description;
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseShaderDescriptionFile(TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders/Standard.shader"), description, errors));
        if (description.subShaders.empty())
            return m_Standard;
        DescribedPass pass;
        pass.name = "MOTIONVECTORS";
        pass.tags.emplace_back("LightMode", "MotionVectors");
        pass.zWrite = DescribedStateValue(0.0f);
        // The OpenGL ES 3 program is the test's; the other platforms take the built-in pass's.
        const struct
        {
            DescribedPlatform platform;
            const char* path;
        } programs[] = {{kDescribedGLES2, "Tools/OndrelAssetBaker/Shaders/MotionVectorsObject100.glsl"},
            {kDescribedGLES3, "Tests/Data/Shaders/GLES/OwnMotionVectors300.glsl"}, {kDescribedMetal, "Tools/OndrelAssetBaker/Shaders/MotionVectorsObject.metal"}};
        for (const auto& p : programs)
        {
            DescribedProgram program = TestShaders::DescribedProgramFromFile(p.platform, p.path);
            EXPECT_FALSE(program.text.empty()) << p.path;
            pass.programs.push_back(program);
        }
        description.subShaders[0].passes.push_back(pass);
        description.name = "Test/OwnMotionVectors";
        BakedShader baked;
        ShaderBakeOptions options;
        options.validate = false;
        EXPECT_TRUE(BakeShader(description, options, baked, errors)) << (errors.empty() ? std::string() : errors[0]);
        return Own(TestShaders::ShaderFromBaked(baked));
    }

    Shader* Bake(const char* file)
    {
        Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
        EXPECT_TRUE(shader->IsSupported()) << file;
        return shader;
    }

    Mesh* MakeMesh(const char* name, int32_t instanceID = 0)
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, instanceID, kMemBaseObject, kCreateObjectDefault)));
        EXPECT_TRUE(BuildBuiltinMesh(name, *mesh)) << name;
        mesh->SetName(name);
        mesh->CreateMesh();
        return mesh;
    }

    // Render nodes of the objects, each with a material of the default lit shader in its colour.
    SharedRendererData* MakeScene(const std::vector<SceneObject>& objects)
    {
        SharedRendererData* shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        m_NodeMaterials.assign(objects.size(), RenderNodeMaterial{});
        m_NodeMeshes.clear();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const SceneObject& o = objects[i];
            Material* material = Own(Material::CreateMaterial(o.shader != nullptr ? *o.shader : *m_Standard, 0));
            material->SetColor(FastPropertyName(GetPropertyNameId("_Color")), o.colour);
            SharedMaterialData* data = material->AcquireSharedMaterialData();
            m_MaterialData.push_back(data);
            data->AddRef(); // the node's, dropped by the queue
            m_NodeMaterials[i] = RenderNodeMaterial{data, -1};
            Mesh* mesh = MakeMesh(o.mesh);
            m_NodeMeshes.push_back(mesh);
            RenderNode& node = *shared->renderNodes.AddNode();
            node.worldMatrix.SetTRS(o.position, o.rotation, o.scale);
            node.prevWorldMatrix.SetTRS(o.position, o.rotation * AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), -o.turnedSinceLastFrame), o.scale);
            node.rendererFlags = RendererFlags::kReceiveShadowsBit | (1u << RendererFlags::kMotionVectorsShift);
            const float reach = std::max({o.scale.x, o.scale.y, o.scale.z}) * 5.0f;
            node.worldBounds = AABB(o.position, Vector3f(reach, reach, reach));
            node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(5.0f, 5.0f, 5.0f));
            node.nodeKind = kRenderNodeRenderer;
            node.layer = o.layer;
            node.lightmapIndex = 0xFFFF;
            node.realtimeLightmapIndex = 0xFFFF;
            node.probeVolumeIndex = -1;
            node.sortingGroup = 0xFFFFFu << 12;
            node.materialCount = 1;
            node.materials = &m_NodeMaterials[i];
            node.drawCallback = &DrawSceneMesh;
        }
        shared->renderNodes.SetJobNodeCount(static_cast<int32_t>(objects.size()));
        return shared;
    }

    static void DrawSceneMesh(const RenderNodeQueue& queue, uint32_t nodeIndex, const void*, int subMeshIndex)
    {

        DrawUtil::DrawMeshRaw(*g_DeferredFixture->m_NodeMeshes[nodeIndex], subMeshIndex, queue.GetNode(nodeIndex).worldMatrix);
    }

    void AddLights(ActiveLights& lights, const std::vector<SceneLight>& scene)
    {
        for (const SceneLight& l : scene)
        {
            SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
            d->m_Type = l.type;
            d->m_Range = l.range;
            d->m_Color = l.colour;
            d->m_FinalColor = l.colour;
            d->m_Shadows.m_Type = l.shadows;
            d->m_Shadows.m_Strength = 1.0f;
            d->m_Shadows.m_CustomResolution = 512;
            // A light shines along its local z.
            const Vector3f z = l.type == kLightDirectional ? l.direction : Vector3f(0.0f, 0.0f, 1.0f);
            const Vector3f up = std::fabs(z.y) > 0.9f ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.0f);
            Vector3f x(up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x);
            const float xl = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
            x = Vector3f(x.x / xl, x.y / xl, x.z / xl);
            const Vector3f y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
            Matrix4x4f m;
            m.SetIdentity();
            const Vector3f axes[3] = {x, y, z};
            for (int c = 0; c < 3; ++c)
            {
                m.Get(0, c) = axes[c].x;
                m.Get(1, c) = axes[c].y;
                m.Get(2, c) = axes[c].z;
            }
            m.Get(0, 3) = l.position.x;
            m.Get(1, 3) = l.position.y;
            m.Get(2, 3) = l.position.z;
            d->m_LocalToWorld = m;
            InvertMatrix4x4Full(m, d->m_WorldToLocal);
            d->m_OwnerInstanceID = m_World.MakeGameObject("light")->GetInstanceID();
            m_LightRecords.push_back(d);
            ActiveLight entry;
            d->AddRef(); // the entry's, dropped when the lights are cleared
            entry.light = d;
            entry.type = l.type;
            entry.range = l.range;
            entry.cullingMask = l.cullingMask;
            entry.intersectsNear = l.intersectsNear;
            entry.intersectsFar = l.intersectsFar;
            entry.position = l.position;
            entry.screenRects[0] = l.screenRect;
            entry.onScreen = true;
            lights.m_Lights.push_back(entry);
        }
    }

    // A camera at `position` looking along +z, clearing to black, on the given path, into a
    // texture with depth and stencil (the deferred paths draw their G-buffer with its depth), with
    // `antiAliasing` samples.
    Camera* MakeCamera(int path, const Vector3f& position, bool intoTexture = true, int antiAliasing = 1)
    {
        Camera* camera = m_World.MakeCamera("camera", 0.0f, position);
        m_Target = intoTexture ? GetRenderBufferManager().GetTempBuffer(kPictureSize, kPictureSize, 2, 0, 0, 1, antiAliasing) : nullptr;
        camera->SetTargetTexture(m_Target);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetRenderingPath(path);
        camera->ResetAspect();
        // The stack the render manager makes for a camera with a target texture: it draws into
        // that texture, not into an intermediate of the stack's own.
        m_Stack.Reset();
        m_Stack.key = MakeCameraStackKey(*camera);
        m_Stack.deferred = path == 2 || path == 3;
        m_Stack.targetType = ComputeStackTargetType(m_Stack);
        m_Stack.currentCamera = m_Stack.firstCamera = m_Stack.lastCamera = camera;
        GetRenderManager().SetCurrentCamera(camera, &m_Stack);
        m_StackInstalled = true;
        return camera;
    }

    void Render(Camera& camera, int path, const std::vector<SceneObject>& objects, const std::vector<SceneLight>& lights,
        const std::vector<VisibleReflectionProbe>& probes = {})
    {
        CullResults results;
        results.camera = &camera;
        results.culled = true;
        results.renderingPath = path;
        results.sharedRendererData = MakeScene(objects);
        for (const VisibleReflectionProbe& probe : probes)
            results.sharedRendererData->reflectionProbes.push_back(probe);
        AddLights(results.visibleLights, lights);
        camera.Render(results, GetSharedPassContext(), kCameraRenderSetupViewport, nullptr, nullptr);
    }

    // The texture's colour read through a framebuffer of the test's own (the device binds its
    // targets only when it next draws), as RGBA8 rows bottom-up or as floats; the device's
    // binding is put back.
    template <typename T>
    std::vector<T> ReadTexture(RenderTexture* texture, GLenum type = GL_UNSIGNED_BYTE, int x = 0, int y = 0, int width = kPictureSize,
        int height = kPictureSize)
    {
        std::vector<T> pixels;
        const TextureGLES* gles = texture != nullptr ? FindTextureGLES(texture->GetTextureID()) : nullptr;
        if (gles == nullptr || gles->name == 0)
            return pixels;
        GLint previous = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gles->name, 0);
        pixels.resize(static_cast<size_t>(width * height * 4));
        gl().glReadPixels(x, y, width, height, GL_RGBA, type, pixels.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        gl().glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
    std::vector<uint8_t> ReadTexture(RenderTexture* texture) { return ReadTexture<uint8_t>(texture); }
    // The stencil of a target's depth surface as the device left it, one byte a pixel.
    std::vector<uint8_t> ReadStencil(RenderTexture* texture)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        device->GetCurrentFramebuffer().ApplyPending();
        GLint draw = 0, read = 0;
        gl().glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        gl().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(draw));
        std::vector<uint8_t> stencil(static_cast<size_t>(kPictureSize * kPictureSize), 0xFF);
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, kPictureSize, kPictureSize, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        return stencil;
    }

    static std::vector<int> PixelOf(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // The frame's pixel a world point projects to.
    static std::vector<int> PixelAt(Camera& camera, const std::vector<uint8_t>& pixels, const Vector3f& world)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        const int x = std::clamp(static_cast<int>(screen.x), 0, kPictureSize - 1);
        const int y = std::clamp(static_cast<int>(screen.y), 0, kPictureSize - 1);
        return PixelOf(pixels, kPictureSize, x, y);
    }

    DeferredPathsWorld m_World;
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<ShaderFileFolder> m_Folder;
    CameraStackState m_Stack;
    RenderTexture* m_Target = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_Standard = nullptr;
    GameManager* m_PreviousMapper = nullptr;
    std::vector<Object*> m_Owned;
    std::vector<SharedMaterialData*> m_MaterialData;
    std::vector<RenderNodeMaterial> m_NodeMaterials;
    std::vector<Mesh*> m_NodeMeshes;
    std::vector<SharedLightData*> m_LightRecords;
    GfxDevice* m_Previous = nullptr;
    ShaderGlobalsForTests m_Globals;
    bool m_Installed = false, m_MadeBuiltinTextures = false, m_MadeResources = false,
         m_MapperInstalled = false, m_StackInstalled = false;
};

constexpr int kCubeLayer = 9;

// A sphere, a cube on its own layer and a floor plane in front of a camera at (0, 1, -6).
std::vector<SceneObject> PictureObjects()
{
    return {
        {"New-Sphere.fbx", Vector3f(-1.2f, 0.2f, 2.0f), Quaternionf::Identity(), Vector3f(1.6f, 1.6f, 1.6f), ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f)},
        {"Cube.fbx", Vector3f(1.3f, 0.0f, 2.5f), AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 35.0f), Vector3f(1.4f, 1.4f, 1.4f),
            ColorRGBAf(0.8f, 0.6f, 0.3f, 1.0f), kCubeLayer},
        {"New-Plane.fbx", Vector3f(0.0f, -1.0f, 3.0f), Quaternionf::Identity(), Vector3f(0.8f, 1.0f, 0.8f), ColorRGBAf(0.5f, 0.7f, 0.5f, 1.0f)},
    };
}

const Vector3f kCameraPosition(0.0f, 1.0f, -6.0f);
const Vector3f kSunDirection(0.3f / 1.1576f, -0.9f / 1.1576f, 0.6f / 1.1576f);
} // namespace

TEST_F(DeferredPathsGLESMesa, GBufferTargetsAndTheLitPictureOfADirectionalAndTwoPointLights)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    ASSERT_TRUE(GetGraphicsCaps().hasDeferred) << "an OpenGL ES 3 device with four colour targets draws deferred";
    Camera* camera = MakeCamera(3, kCameraPosition);
    ASSERT_EQ(camera->ResolveRenderingPath(), 3);
    const std::vector<SceneLight> lights = {
        {kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
        // A red light between the objects, its volume inside the view: marked in the stencil first.
        {kLightPoint, Vector3f(0.0f, 0.3f, 1.0f), Vector3f(0, 0, 1), 2.5f, ColorRGBAf(1.0f, 0.2f, 0.1f, 1.0f), 0xFFFFFFFFu, false, false,
            Rectf{0.1f, 0.1f, 0.8f, 0.8f}},
        // A blue light around the camera: drawn from inside, front faces culled, depth test Greater.
        {kLightPoint, Vector3f(0.0f, 1.0f, -5.0f), Vector3f(0, 0, 1), 9.0f, ColorRGBAf(0.1f, 0.2f, 0.8f, 1.0f), 0xFFFFFFFFu, true, false},
    };
    Render(*camera, 3, PictureObjects(), lights);
    const std::vector<uint8_t> final = ReadTexture(m_Target);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("deferred shading", __FILE__, __LINE__));

    // The G-buffer as its pass left it: the lights write only the emission buffer.
    const char* const names[] = {"deferred_gbuffer0", "deferred_gbuffer1", "deferred_gbuffer2"};
    for (int i = 0; i < 3; ++i)
    {
        RenderTexture* target = m_Stack.builtinTextures[10 + i];
        ASSERT_NE(target, nullptr) << names[i];
        EXPECT_STREQ(target->GetName(), "Deferred GBuffer");
        const std::vector<uint8_t> pixels = ReadTexture(target);
        const GoldenImage::Comparison golden =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), names[i], kPictureSize, kPictureSize, pixels.data());
        EXPECT_TRUE(golden.matches) << golden.message;
    }
    device->EndFrame();
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "deferred_final", kPictureSize, kPictureSize, final.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

TEST_F(DeferredPathsGLESMesa, ALightWhoseMaskExcludesTheCubesLayerLeavesTheCubeUnlit)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    const Vector3f cubeFace(1.3f, 0.0f, 2.5f - 0.75f);
    const Vector3f sphereFace(-1.2f, 0.2f, 2.0f - 0.75f);
    for (const uint32_t mask : {0xFFFFFFFFu, ~(1u << kCubeLayer)})
    {
        SCOPED_TRACE(mask);
        Camera* camera = MakeCamera(3, kCameraPosition);
        Render(*camera, 3, PictureObjects(), {{kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(1, 1, 1, 1), mask}});
        const std::vector<uint8_t> final = ReadTexture(m_Target);
        ReleaseStackTextures(m_Stack);
        device->EndFrame();
        const std::vector<int> cube = PixelAt(*camera, final, cubeFace), sphere = PixelAt(*camera, final, sphereFace);
        EXPECT_GT(sphere[0], 40) << "the sphere's layer is lit";
        if (mask == 0xFFFFFFFFu)
            EXPECT_GT(cube[0], 40) << "mask -1 excludes nothing";
        else
            EXPECT_LE(std::max({cube[0], cube[1], cube[2]}), 1) << "the cube's stencil bit fails the light's test";
    }
}

TEST_F(DeferredPathsGLESMesa, CameraMotionOverAPlaneMatchesTheTwoViewProjectionsAndAMovingCubeAddsItsOwn)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // A plane facing the camera 2 units in front of it, and a cube turning about y on its left.
    const float planeDepth = 2.0f;
    const Vector3f start(0.0f, 0.0f, -5.0f), step(0.1f, 0.0f, 0.0f);
    std::vector<SceneObject> objects = {
        {"New-Plane.fbx", Vector3f(0.0f, 0.0f, start.z + planeDepth), AxisAngle(Vector3f(1, 0, 0), -90.0f), Vector3f(1.0f, 1.0f, 1.0f),
            ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
        {"Cube.fbx", Vector3f(-0.5f, 0.3f, start.z + 1.2f), AxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(0.3f, 0.3f, 0.3f),
            ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0, 10.0f},
    };
    const std::vector<SceneLight> lights = {{kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10.0f, ColorRGBAf(1, 1, 1, 1)}};
    Camera* camera = MakeCamera(3, start);
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    Render(*camera, 3, objects, lights);
    ReleaseStackTextures(m_Stack);
    device->EndFrame();

    // The next frame: the history's current view-projection becomes the previous one, the camera
    // steps along x and the cube has turned 10 degrees since.
    camera->AdvanceViewProjectionHistory();
    camera->GetGameObject()->QueryTransform()->SetPosition(start + step);
    device->BeginFrame();
    Render(*camera, 3, objects, lights);
    RenderTexture* motion = m_Stack.builtinTextures[15];
    ASSERT_NE(motion, nullptr);
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    // Where the plane's point under a pixel of this frame was in the last one, in viewport units:
    // the step moves every point of depth d by -step.x / d in view x, so ndc x by -p00 step.x / d.
    const float expectedX = -0.5f * projection.Get(0, 0) * step.x / planeDepth;
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{64, 64}, {100, 20}, {110, 110}, {90, 64}, {64, 100}})
    {
        const std::vector<float> rgba = ReadTexture<float>(motion, GL_FLOAT, px, py, 1, 1);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_NEAR(rgba[0], expectedX, 1e-3) << px << "," << py;
        EXPECT_NEAR(rgba[1], 0.0f, 1e-3) << px << "," << py;
    }
    // The turning cube's own motion replaces the camera's where it is drawn: its front face moves
    // sideways against the step, so x differs from the plane's.
    const Vector3f cubeScreen = camera->WorldToScreenPoint(Vector3f(-0.5f, 0.3f, start.z + 1.2f - 0.15f));
    const std::vector<float> cube = ReadTexture<float>(motion, GL_FLOAT, static_cast<int>(cubeScreen.x), static_cast<int>(cubeScreen.y), 1, 1);
    ASSERT_EQ(cube.size(), 4u);
    EXPECT_GT(std::fabs(cube[0] - expectedX), 5e-3) << cube[0];
    EXPECT_TRUE(device->GetWrapper().CheckErrors("motion vectors", __FILE__, __LINE__));
    device->EndFrame();
}

// The motion-vector pass as its own picture: the camera steps along x over a plane; a still cube
// whose shader has a MOTIONVECTORS pass of its own is drawn with that pass although it did not
// move (its constant motion, exactly), and a turning cube of the default lit shader with the
// built-in object pass. The motion read back as floats, and as a picture against a golden.
TEST_F(DeferredPathsGLESMesa, TheMotionPassPictureHoldsAnOwnPassForAStillCubeAndTheBuiltInOneForATurningCube)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Shader* own = BakeStandardWithOwnMotionPass();
    ASSERT_NE(own, m_Standard);
    const float planeDepth = 2.0f;
    const Vector3f start(0.0f, 0.0f, -5.0f), step(0.1f, 0.0f, 0.0f);
    const Vector3f still(-0.5f, 0.3f, start.z + 1.2f), turning(0.5f, -0.3f, start.z + 1.2f);
    SceneObject stillCube{"Cube.fbx", still, AxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(0.3f, 0.3f, 0.3f), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)};
    stillCube.shader = own;
    const std::vector<SceneObject> objects = {
        {"New-Plane.fbx", Vector3f(0.0f, 0.0f, start.z + planeDepth), AxisAngle(Vector3f(1, 0, 0), -90.0f), Vector3f(1.0f, 1.0f, 1.0f),
            ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
        stillCube,
        {"Cube.fbx", turning, AxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(0.3f, 0.3f, 0.3f), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0, 10.0f},
    };
    const std::vector<SceneLight> lights = {{kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10.0f, ColorRGBAf(1, 1, 1, 1)}};
    Camera* camera = MakeCamera(3, start);
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    Render(*camera, 3, objects, lights);
    ReleaseStackTextures(m_Stack);
    device->EndFrame();
    camera->AdvanceViewProjectionHistory();
    camera->GetGameObject()->QueryTransform()->SetPosition(start + step);
    device->BeginFrame();
    Render(*camera, 3, objects, lights);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("motion vectors with an own pass", __FILE__, __LINE__));
    RenderTexture* motion = m_Stack.builtinTextures[15];
    ASSERT_NE(motion, nullptr);
    const std::vector<float> rg = ReadTexture<float>(motion, GL_FLOAT);
    device->EndFrame();
    ASSERT_EQ(rg.size(), size_t(kPictureSize) * kPictureSize * 4);
    auto at = [&](const Vector3f& world) {
        const Vector3f screen = camera->WorldToScreenPoint(world);
        const size_t i = (size_t(std::clamp(int(screen.y), 0, kPictureSize - 1)) * kPictureSize + size_t(std::clamp(int(screen.x), 0, kPictureSize - 1))) * 4;
        return std::pair<float, float>{rg[i], rg[i + 1]};
    };
    const float expectedX = -0.5f * camera->GetProjectionMatrix().Get(0, 0) * step.x / planeDepth;
    const auto plane = at(Vector3f(0.0f, 0.9f, start.z + planeDepth)), stillFace = at(still - Vector3f(0.0f, 0.0f, 0.15f)),
               turningFace = at(turning - Vector3f(0.0f, 0.0f, 0.15f));
    EXPECT_NEAR(plane.first, expectedX, 1e-3);
    EXPECT_NEAR(plane.second, 0.0f, 1e-3);
    EXPECT_EQ(stillFace.first, 0.25f) << "the still cube's own pass";
    EXPECT_EQ(stillFace.second, -0.125f);
    EXPECT_GT(std::fabs(turningFace.first - expectedX), 5e-3) << "the turning cube's own motion, from the built-in pass";
    EXPECT_GT(std::fabs(turningFace.first - 0.25f), 5e-3);
    // The picture: each motion component at 1/1024 viewport a step around grey.
    std::vector<uint8_t> picture(rg.size());
    for (size_t i = 0; i < rg.size(); i += 4)
    {
        for (int k = 0; k < 2; ++k)
            picture[i + size_t(k)] = uint8_t(std::clamp(std::lround(128.0f + rg[i + size_t(k)] * 1024.0f), 0L, 255L));
        picture[i + 2] = 0;
        picture[i + 3] = 255;
    }
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "motion_vectors_own_pass", kPictureSize, kPictureSize, picture.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

// A forward camera drawing into the back buffer has no target texture, and a multisampled target
// texture cannot lend its depth: either way the motion vectors get a texture with a depth of their
// own, which the camera pass 2 fills from the camera's depth texture, so that an object hidden
// behind the plane adds no motion of its own while one in front of it does.
class MotionVectorsOwnDepthGLESMesa : public DeferredPathsGLESMesa, public ::testing::WithParamInterface<int>
{
};

TEST_P(MotionVectorsOwnDepthGLESMesa, TheCameraPassWritesTheDepthTheObjectsAreTestedAgainst)
{
    const int antiAliasing = GetParam(); // 0: the back buffer
    ONDREL_EXPECT_GL_CONTEXT(Start());
    const float planeDepth = 2.0f;
    const Vector3f start(0.0f, 0.0f, -5.0f), step(0.1f, 0.0f, 0.0f);
    const Vector3f hidden(0.5f, -0.3f, start.z + 3.0f), shown(-0.5f, 0.3f, start.z + 1.2f);
    const std::vector<SceneObject> objects = {
        {"New-Plane.fbx", Vector3f(0.0f, 0.0f, start.z + planeDepth), AxisAngle(Vector3f(1, 0, 0), -90.0f), Vector3f(1.0f, 1.0f, 1.0f),
            ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
        {"Cube.fbx", hidden, AxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(0.6f, 0.6f, 0.6f), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0, 10.0f},
        {"Cube.fbx", shown, AxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(0.3f, 0.3f, 0.3f), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0, 10.0f},
    };
    const std::vector<SceneLight> lights = {{kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10.0f, ColorRGBAf(1, 1, 1, 1)}};
    Camera* camera = MakeCamera(1, start, antiAliasing != 0, antiAliasing);
    ASSERT_EQ(camera->ResolveRenderingPath(), 1);
    if (antiAliasing != 0)
        ASSERT_EQ(m_Target->GetAntiAliasing(), antiAliasing);
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    Render(*camera, 1, objects, lights);
    ReleaseStackTextures(m_Stack);
    device->EndFrame();
    camera->AdvanceViewProjectionHistory();
    camera->GetGameObject()->QueryTransform()->SetPosition(start + step);
    device->BeginFrame();
    Render(*camera, 1, objects, lights);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("motion vectors with a depth of their own", __FILE__, __LINE__));
    RenderTexture* motion = m_Stack.builtinTextures[15];
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetDepthFormat(), 2) << "a depth of its own";
    EXPECT_EQ(motion->GetAntiAliasing(), 1) << "the motion is read as a plain texture";
    const float expectedX = -0.5f * camera->GetProjectionMatrix().Get(0, 0) * step.x / planeDepth;
    auto motionAt = [&](const Vector3f& world) {
        const Vector3f screen = camera->WorldToScreenPoint(world);
        return ReadTexture<float>(motion, GL_FLOAT, static_cast<int>(screen.x), static_cast<int>(screen.y), 1, 1);
    };
    const std::vector<float> behind = motionAt(hidden - Vector3f(0.0f, 0.0f, 0.3f)), front = motionAt(shown - Vector3f(0.0f, 0.0f, 0.15f));
    ASSERT_EQ(behind.size(), 4u);
    ASSERT_EQ(front.size(), 4u);
    EXPECT_NEAR(behind[0], expectedX, 1e-3) << "the plane's camera motion: the cube behind it fails the depth test";
    EXPECT_NEAR(behind[1], 0.0f, 1e-3);
    EXPECT_GT(std::fabs(front[0] - expectedX), 5e-3) << "the cube in front adds its own motion";
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{100, 20}, {110, 110}, {64, 100}})
    {
        const std::vector<float> rgba = ReadTexture<float>(motion, GL_FLOAT, px, py, 1, 1);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_NEAR(rgba[0], expectedX, 1e-3) << px << "," << py;
        EXPECT_NEAR(rgba[1], 0.0f, 1e-3) << px << "," << py;
    }
    device->EndFrame();
}

INSTANTIATE_TEST_SUITE_P(BackBufferAndMultisampled, MotionVectorsOwnDepthGLESMesa, ::testing::Values(0, 4));

// The legacy deferred lighting path at OpenGL ES levels 1 and 2: the light buffer and the final
// picture against goldens and at a probe pixel, and the depth the lights read: the path's own
// base-pass depth on OpenGL ES 2, the resolved depth on OpenGL ES 3.
class LegacyDeferredGLESMesa : public DeferredPathsGLESMesa, public ::testing::WithParamInterface<int>
{
};

TEST_P(LegacyDeferredGLESMesa, LightBufferFinalPictureAndTheDepthTheLightsRead)
{
    const int level = GetParam();
    ONDREL_EXPECT_GL_CONTEXT(Start(level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x));
    ASSERT_TRUE(GetGraphicsCaps().hasPrePassRenderLoop);
    EXPECT_EQ(GetGraphicsCaps().hasDeferred, GetGraphicsCaps().maxMRTs > 3) << "deferred shading needs four colour targets";
    Camera* camera = MakeCamera(2, kCameraPosition);
    ASSERT_EQ(camera->ResolveRenderingPath(), 2);
    const std::vector<SceneLight> lights = {
        {kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
        {kLightPoint, Vector3f(0.0f, 0.3f, 1.0f), Vector3f(0, 0, 1), 2.5f, ColorRGBAf(1.0f, 0.2f, 0.1f, 1.0f), 0xFFFFFFFFu, false, false,
            Rectf{0.1f, 0.1f, 0.8f, 0.8f}},
    };
    Render(*camera, 2, PictureObjects(), lights);
    const std::vector<uint8_t> final = ReadTexture(m_Target);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("legacy deferred", __FILE__, __LINE__));
    RenderTexture* depth = m_Stack.builtinTextures[level == 1 ? 6 : 5];
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetName(), level == 1 ? "Deferred BasePassDepth" : "Deferred Depth");
    const int offset = GetSharedPassContext()->properties.FindTexturePropertyOffset(FastPropertyName(GetPropertyNameId("_CameraDepthTexture")));
    ASSERT_GE(offset, 0);
    EXPECT_EQ(GetSharedPassContext()->properties.GetTextureValue(offset).texID, depth->GetTextureID()) << "the lights read this depth";
    RenderTexture* buffer = m_Stack.builtinTextures[8];
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer->GetName(), "Light Buffer");
    const std::vector<uint8_t> light = ReadTexture(buffer);
    device->EndFrame();
    // The sun lights the sphere's top through the light buffer (2^-light, so below white there).
    const Vector3f sphereTop(-1.2f, 0.2f + 0.7f, 2.0f - 0.3f);
    EXPECT_LT(PixelAt(*camera, light, sphereTop)[0], 250);
    EXPECT_GT(PixelAt(*camera, final, sphereTop)[0], 40);
    const std::string suffix = level == 1 ? "_es2" : "_es3";
    for (const auto& [name, pixels] : {std::pair{"legacy_light" + suffix, &light}, std::pair{"legacy_final" + suffix, &final}})
    {
        const GoldenImage::Comparison golden =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), name, kPictureSize, kPictureSize, pixels->data());
        EXPECT_TRUE(golden.matches) << golden.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LegacyDeferredGLESMesa, ::testing::Values(1, 2));


// A light volume marked in the stencil lights what the same light lights drawn as a screen quad
// (the light's attenuation bounds both), on both deferred paths, after a directional light's quad
// changed the device's projection; and each marked light clears its mark for the next one.
class MarkedLightVolumeGLESMesa : public DeferredPathsGLESMesa, public ::testing::WithParamInterface<int>
{
};

TEST_P(MarkedLightVolumeGLESMesa, LightsWhatTheQuadLightsAndLeavesNoMark)
{
    const int path = GetParam();
    ONDREL_EXPECT_GL_CONTEXT(Start());
    std::vector<uint8_t> pictures[2];
    for (int quad = 0; quad < 2; ++quad)
    {
        SCOPED_TRACE(quad ? "as a quad" : "marked");
        Camera* camera = MakeCamera(path, kCameraPosition);
        const std::vector<SceneLight> lights = {
            {kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
            {kLightPoint, Vector3f(0.0f, 0.3f, 1.0f), Vector3f(0, 0, 1), 2.5f, ColorRGBAf(1.0f, 0.2f, 0.1f, 1.0f), 0xFFFFFFFFu, quad == 1,
                quad == 1, Rectf{0.1f, 0.1f, 0.8f, 0.8f}},
            {kLightPoint, Vector3f(-1.2f, 1.5f, 1.0f), Vector3f(0, 0, 1), 2.0f, ColorRGBAf(0.1f, 0.8f, 0.2f, 1.0f), 0xFFFFFFFFu, quad == 1,
                quad == 1, Rectf{0.1f, 0.3f, 0.5f, 0.6f}},
        };
        Render(*camera, path, PictureObjects(), lights);
        pictures[quad] = ReadTexture(m_Target);
        // The legacy final pass clears the camera target's stencil by the camera's clear flags,
        // so only the deferred shading path shows what its lights left.
        if (quad == 0 && path == 3)
        {
            const std::vector<uint8_t> stencil = ReadStencil(m_Target);
            EXPECT_EQ(std::count_if(stencil.begin(), stencil.end(), [](uint8_t v) { return (v & 0x10) != 0; }), 0)
                << "every marked light clears its mark";
            EXPECT_GT(std::count(stencil.begin(), stencil.end(), uint8_t{192}), 1000) << "the objects' own marks stay";
        }
        EXPECT_TRUE(device->GetWrapper().CheckErrors("marked light volumes", __FILE__, __LINE__));
        ReleaseStackTextures(m_Stack);
        device->EndFrame();
        device->BeginFrame();
    }
    int differ = 0, red = 0;
    for (size_t i = 0; i < pictures[0].size(); i += 4)
    {
        differ += std::abs(pictures[0][i] - pictures[1][i]) > 2 || std::abs(pictures[0][i + 1] - pictures[1][i + 1]) > 2 ||
                  std::abs(pictures[0][i + 2] - pictures[1][i + 2]) > 2;
        red += pictures[0][i] > pictures[0][i + 2] + 40;
    }
    // The volumes' faces lie just inside the lights' range (their corners are on it), where the
    // attenuation is all but zero: a few pixels of the outer rim may differ.
    EXPECT_LE(differ, 8) << "the marked volumes light the pixels the quads light";
    EXPECT_GT(red, 300) << "the red light lights the objects near it";
}

INSTANTIATE_TEST_SUITE_P(Paths, MarkedLightVolumeGLESMesa, ::testing::Values(3, 2));

namespace
{
// The one probe the reflection cases show, as the probe owner would hand it over.
DeferredReflectionProbeData g_ReflectionCaseProbe;
bool ReflectionCaseLookup(const VisibleReflectionProbe&, DeferredReflectionProbeData& out)
{
    out = g_ReflectionCaseProbe;
    return true;
}
} // namespace

// A reflection probe's uniform magenta cubemap tints, through the specular colour the G-buffer
// holds, the deferred pixels inside the probe's box and no others: a box around the cube (marked
// in the stencil first), and a box holding the camera's whole depth range (a screen quad).
TEST_F(DeferredPathsGLESMesa, AProbeBoxWithAUniformCubemapTintsOnlyThePixelsInsideIt)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    m_Settings->m_BuiltinShaders[GraphicsSettings::kDeferredReflections].m_Mode = 1;
    Cubemap* cubemap = Own(Cubemap::CreateFromCode(4, kMemBaseObject));
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1, 0, kTexDimCUBE));
    Texture2DImageData* pixels = cubemap->GetPixelData();
    ASSERT_NE(pixels, nullptr);
    for (size_t i = 0; i + 3 < pixels->data.size(); i += 4)
    {
        pixels->data[i] = 255;
        pixels->data[i + 1] = 0;
        pixels->data[i + 2] = 255;
        pixels->data[i + 3] = 255;
    }
    cubemap->UploadTexture();
    const DeferredReflectionProbeLookup previous = SetDeferredReflectionProbeLookup(&ReflectionCaseLookup);
    struct Restore
    {
        DeferredReflectionProbeLookup lookup;
        ~Restore() { SetDeferredReflectionProbeLookup(lookup); }
    } restore{previous};
    std::vector<DeferredProbeShape> shapes;
    static std::vector<DeferredProbeShape>* s_Shapes = nullptr;
    s_Shapes = &shapes;
    const DeferredProbeDrawHook previousHook = SetDeferredProbeDrawHook([](int32_t, DeferredProbeShape shape) { s_Shapes->push_back(shape); });

    const Vector3f cubeFace(1.3f, 0.0f, 2.5f - 0.75f), sphereFace(-1.2f, 0.2f, 2.0f - 0.75f), floorLeft(-2.0f, -1.0f, 0.5f);
    const std::vector<SceneLight> lights = {{kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)}};
    auto render = [&](const std::vector<VisibleReflectionProbe>& probes) {
        Camera* camera = MakeCamera(3, kCameraPosition);
        Render(*camera, 3, PictureObjects(), lights, probes);
        std::vector<uint8_t> picture = ReadTexture(m_Target);
        EXPECT_TRUE(device->GetWrapper().CheckErrors("deferred reflections", __FILE__, __LINE__));
        ReleaseStackTextures(m_Stack);
        device->EndFrame();
        device->BeginFrame();
        return std::make_pair(camera, picture);
    };
    const std::pair<Camera*, std::vector<uint8_t>> first = render({});
    Camera* camera = first.first;
    const std::vector<uint8_t>& plain = first.second;
    const struct
    {
        const char* name;
        Vector3f extent;
        DeferredProbeShape shape;
        bool sphereTinted;
    } cases[] = {
        {"a box around the cube", Vector3f(1.1f, 1.1f, 1.1f), kProbeShapeMarkedBox, false},
        {"a box holding the whole depth range", Vector3f(2000.0f, 2000.0f, 2000.0f), kProbeShapeQuad, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_ReflectionCaseProbe = DeferredReflectionProbeData();
        g_ReflectionCaseProbe.cubemap = cubemap;
        g_ReflectionCaseProbe.bounds = AABB(Vector3f(1.3f, 0.0f, 2.5f), c.extent);
        g_ReflectionCaseProbe.position = Vector3f(1.3f, 0.0f, 2.5f);
        VisibleReflectionProbe probe;
        probe.localBounds = AABB(Vector3f(0, 0, 0), c.extent);
        probe.probeInstanceID = 7;
        probe.visible = 1;
        shapes.clear();
        const std::vector<uint8_t> tinted = render({probe}).second;
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0], c.shape);
        auto change = [&](const Vector3f& world) {
            const std::vector<int> before = PixelAt(*camera, plain, world), after = PixelAt(*camera, tinted, world);
            return std::vector<int>{after[0] - before[0], after[1] - before[1], after[2] - before[2]};
        };
        const std::vector<int> cube = change(cubeFace), sphere = change(sphereFace), floor = change(floorLeft);
        EXPECT_GE(cube[0], 4) << "red rises inside the box";
        EXPECT_GE(cube[2], 4) << "blue rises inside the box";
        EXPECT_LE(std::abs(cube[1]), 2) << "the cubemap holds no green";
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LE(std::abs(floor[k]), c.sphereTinted ? 255 : 2) << "the floor far from the cube";
            if (c.sphereTinted)
                EXPECT_GE(sphere[0], 4);
            else
                EXPECT_LE(std::abs(sphere[k]), 2) << "the sphere lies outside the box";
        }
        // The background has no G-buffer pixel: nothing reflects there.
        EXPECT_EQ(PixelOf(tinted, kPictureSize, 64, 125), PixelOf(plain, kPictureSize, 64, 125));
    }
    SetDeferredProbeDrawHook(previousHook);
}

namespace
{
// The shadow system's view of the shadowed-light case's camera, and the map it draws: the light's
// header over the scene's own render nodes (every one casts and receives), drawn with the caster
// passes of the default lit shader. What a culled camera's shadow entry does, without the caster
// culling the hand-made scene has no renderers for.
CameraShadowParams g_ShadowCaseCamera;
int g_ShadowCaseMaps = 0;
bool ShadowCaseSource(CullResults& results, const ActiveLight& light, ShaderPassContext& passContext, LightShadowMap& out)
{
    out = LightShadowMap{};
    RenderNodeQueue& nodes = results.sharedRendererData->renderNodes;
    MinMaxAABB bounds;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        bounds.Encapsulate(nodes.GetNode(i).worldBounds.GetMin());
        bounds.Encapsulate(nodes.GetNode(i).worldBounds.GetMax());
    }
    const AABB receivers((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    ShadowSettingsSnapshot settings;
    settings.qualityShadowCascades = 1;
    settings.qualityShadowDistance = 30.0f;
    ShadowMapRequest request;
    request.light = light.light;
    request.receiverBounds = &receivers;
    request.casterCount = static_cast<int32_t>(nodes.size());
    request.casterNodes = &nodes;
    ShadowMapJobHeader* header = PrepareShadowMap(g_ShadowCaseCamera, request, settings, ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps()));
    if (header == nullptr)
        return false;
    ScheduleShadowSetupJob(*header);
    out.header = header;
    out.texture = RenderShadowMap(*header, passContext, 0);
    SyncFence(header->setupFence);
    header->receiverBounds = nullptr;
    if (out.texture == nullptr)
    {
        ReleaseLightShadowMap(out);
        return false;
    }
    ++g_ShadowCaseMaps;
    return true;
}
} // namespace

// A shadowed light of either deferred path draws its shadow map and samples it: a directional
// light's map through its world-to-shadow matrix, a point light's cube map by the face its vector
// picks (the light above the objects, its volume marked in the stencil). The floor behind the
// sphere and the cube darkens, nothing brightens, and the picture holds.
struct ShadowedLightCase
{
    int path;
    int lightType;
    const char* golden;
};

class ShadowedDeferredLightGLESMesa : public DeferredPathsGLESMesa, public ::testing::WithParamInterface<ShadowedLightCase>
{
};

TEST_P(ShadowedDeferredLightGLESMesa, AShadowedLightDarkensTheFloorBehindTheObjects)
{
    const ShadowedLightCase param = GetParam();
    const int path = param.path;
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GameManager* previousQuality = GetGameManagerIfExists(11);
    QualitySettings* quality = Own(static_cast<QualitySettings*>(
        Object::Produce(&ClassType::QualitySettings, &ClassType::QualitySettings, 0, kMemManager, kCreateObjectDefault)));
    quality->GetLevels().assign(1, QualitySettings::BuiltinLevel(5));
    quality->GetLevels()[0].shadows = 1;
    SetGameManager(11, quality);
    const DeferredShadowMapSource previous = SetDeferredShadowMapSource(&ShadowCaseSource);
    g_ShadowCaseMaps = 0;
    ScriptingTestHarness::LogEntryCapture log;
    std::vector<uint8_t> pictures[2];
    Camera* camera = nullptr;
    const Vector3f lamp(0.0f, 2.5f, 0.5f);
    for (int shadows = 0; shadows < 2; ++shadows)
    {
        SCOPED_TRACE(shadows ? "shadowed" : "unshadowed");
        camera = MakeCamera(path, kCameraPosition);
        g_ShadowCaseCamera = shadowtest::MakeShadowCamera(kCameraPosition, camera->GetFov(), 1.0f, camera->GetNear(), camera->GetFar(), 30.0f,
            false, 5.0f, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
        const SceneLight light = param.lightType == kLightDirectional
                                     ? SceneLight{kLightDirectional, Vector3f(0, 0, 0), kSunDirection, 10.0f, ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f),
                                           0xFFFFFFFFu, false, false, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, shadows}
                                     : SceneLight{kLightPoint, lamp, Vector3f(0, 0, 1), 6.0f, ColorRGBAf(3.0f, 3.0f, 3.0f, 1.0f),
                                           0xFFFFFFFFu, false, false, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, shadows};
        Render(*camera, path, PictureObjects(), {light});
        pictures[shadows] = ReadTexture(m_Target);
        EXPECT_TRUE(device->GetWrapper().CheckErrors("shadowed deferred light", __FILE__, __LINE__));
        EXPECT_FALSE(GetSharedPassContext()->keywords.IsEnabled(kKeywordShadowsDepth)) << "the light's shadow keywords go after it";
        EXPECT_FALSE(GetSharedPassContext()->keywords.IsEnabled(kKeywordShadowsCube));
        ReleaseStackTextures(m_Stack);
        device->EndFrame();
        device->BeginFrame();
    }
    SetDeferredShadowMapSource(previous);
    SetGameManager(11, previousQuality);
    EXPECT_EQ(g_ShadowCaseMaps, 1) << "one map, for the shadowed light";
    for (const ScriptingTestHarness::LogEntryCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.type, LogType_Error) << entry.message;
    int darker = 0, brighter = 0;
    for (size_t i = 0; i < pictures[0].size(); i += 4)
    {
        darker += pictures[1][i + 1] + 12 < pictures[0][i + 1];
        brighter += pictures[1][i + 1] > pictures[0][i + 1] + 2;
    }
    EXPECT_GT(darker, 150) << "the shadows of the sphere and the cube";
    EXPECT_EQ(brighter, 0);
    if (param.lightType == kLightPoint)
    {
        // The floor where the ray from the lamp through the sphere's centre meets it lies in the
        // sphere's shadow; the floor in front of the objects, open to the lamp, does not.
        const Vector3f sphere(-1.2f, 0.2f, 2.0f), ray = sphere - lamp;
        const Vector3f behind = lamp + ray * ((-1.0f - lamp.y) / ray.y), open(0.0f, -1.0f, 0.0f);
        EXPECT_GT(PixelAt(*camera, pictures[0], behind)[1], PixelAt(*camera, pictures[1], behind)[1] + 20) << "the sphere's shadow";
        EXPECT_LE(std::abs(PixelAt(*camera, pictures[0], open)[1] - PixelAt(*camera, pictures[1], open)[1]), 2) << "open floor";
        EXPECT_GT(PixelAt(*camera, pictures[1], open)[1], 40) << "lit by the lamp";
    }
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), param.golden, kPictureSize, kPictureSize, pictures[1].data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

INSTANTIATE_TEST_SUITE_P(PathsAndLights, ShadowedDeferredLightGLESMesa,
    ::testing::Values(ShadowedLightCase{3, kLightDirectional, "deferred_shadowed"}, ShadowedLightCase{2, kLightDirectional, "legacy_shadowed"},
        ShadowedLightCase{3, kLightPoint, "deferred_point_shadowed"}, ShadowedLightCase{2, kLightPoint, "legacy_point_shadowed"}));
