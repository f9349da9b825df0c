// A skinned mesh renderer drawn on Mesa: a cube whose bottom four corners follow one bone and
// whose top four follow another (moved and turned) is skinned when its node is made and drawn
// through the node's callback with the skinned vertices in place of the mesh's first stream, into
// a 64 x 64 render texture against a golden silhouette. On the OpenGL ES 2 device the pass runs
// on the CPU in a geometry job (the device does not skin); at level 3, with the device's compute
// skinning turned on, the built-in skinning kernels of the baker's folder skin it on the GPU and
// draw the same silhouette, and each of the twelve kernels writes what the CPU kernels write. A
// mesh stored at compression level 2 and read back draws the picture of the same mesh stored raw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

// Given relative to the source tree; TestSupport::SourcePath turns it into a path that can be
// opened.
constexpr const char* kSkinningKernelsFile = "Tools/OndrelAssetBaker/Shaders/InternalSkinning310.glsl";
// Three bone counts (1, 2 and 4) times normals on or off times tangents on or off: 3 * 2 * 2 = 12.
constexpr int kSkinningKernelCount = 12;

// Reads the whole file in one go. A missing file records a failure but does not stop the caller,
// which then goes on with an empty text.
std::string ReadSkinningKernels()
{
    std::ifstream file(TestSupport::SourcePath(kSkinningKernelsFile));
    EXPECT_TRUE(file.good()) << kSkinningKernelsFile << " is missing";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Kernel k's text: the three defines that pick it after the version line, the rest numbered as
// in the file.
std::string SkinningKernelText(const std::string& text, int kernel)
{
    // The kernel number packs three choices: groups of four give the bone count, bit 0 the normals
    // and bit 1 the tangents. Kernel 6 is 2 bones, no normals, tangents; kernel 11 is 4 bones with
    // both. The loop in EveryComputeKernelWritesWhatTheCpuKernelsWrite repeats this mapping, so
    // the two must change together.
    const int bones = kernel < 4 ? 1 : (kernel < 8 ? 2 : 4);
    // GLSL wants the version directive before everything but comments and blanks, so the defines
    // go in after the first line instead of at the top.
    const size_t firstLine = text.find('\n') + 1;
    return text.substr(0, firstLine) + "#define BONES " + std::to_string(bones) + "\n#define NORMALS " + std::to_string(kernel & 1) +
        "\n#define TANGENTS " + std::to_string((kernel >> 1) & 1) + "\n#line 2\n" + text.substr(firstLine);
}

// Checks the kernels' text with the offline validator alone, so it needs no GL device or context.
TEST(SkinningKernelsGLES, EveryKernelValidates)
{
    // A harmless run that only finds out whether the tool can be started; a non-zero status skips
    // the test instead of failing it.
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    const std::string text = ReadSkinningKernels();
    for (int kernel = 0; kernel < kSkinningKernelCount; ++kernel)
    {
        // The kernel number in the name keeps the twelve files apart in the temporary folder.
        const std::string path = testing::TempDir() + "skinning_kernel_" + std::to_string(kernel) + ".comp";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the validator opens it.
        std::ofstream(path) << SkinningKernelText(text, kernel);
        const std::string command = "glslangValidator -S comp " + path + " > /dev/null 2>&1";
        // The validator's own messages are thrown away, so a failure names only the kernel. Being
        // an EXPECT, it lets the loop go on to remove the file and try the other kernels.
        EXPECT_EQ(std::system(command.c_str()), 0) << "kernel " << kernel;
        std::remove(path.c_str());
    }
}

// Adds skinned mesh renderers to the shared fixture: the compute shader and its kernels, the
// player settings swap, a two-bone cube, drawing through a render node, and reading the same
// skinned stream from the CPU and from the device for comparison. Compute tests begin with
// StartWithComputeSkinning and call EnableGPUSkinning before they make a renderer, because
// MakeRenderer loads it and loading settles how it will skin.
class SkinnedMeshRendererGLESMesa : public RendererGLESMesa
{
protected:
    // Run as the last step of Start, once the device, scene and transform handlers are in place.
    void StartRenderers() override { SkinnedMeshRendererManager::StaticInitialize(); }
    // Run by the shared TearDown after the owned objects are destroyed, so the manager outlives
    // the renderers that the test owns.
    void StopRenderers() override { SkinnedMeshRendererManager::StaticDestroy(); }

    // Undoes this class's own set-up before the shared clean-up, which destroys the owned objects
    // and puts the previous device back. It also runs after a failed start, so each step must cope
    // with set-up that never happened.
    void TearDown() override
    {
        // The registry was given the address of m_Skinning, a member of this fixture, so the entry
        // is cleared before that member goes away.
        RegisterBuiltinComputeShader("internalskinning.compute", nullptr);
        // The settings object is in the owned list; the previous manager goes back first so that
        // slot 0 does not point at a destroyed object. The flag is needed because the previous
        // manager may itself be null.
        if (m_SettingsSet)
            SetGameManager(0, m_PreviousSettings);
        // The programs were created by this fixture through the device, so they are handed back
        // while the device still exists; it is null when none was started.
        if (device != nullptr)
            for (int k = 0; k < m_Skinning.GetKernelCount(); ++k)
                device->DestroyComputeProgram(m_Skinning.GetKernelState(k)->program);
        RendererGLESMesa::TearDown();
    }

    // The OpenGL ES 3.1 device with its compute skinning turned on (its capabilities give GPU
    // skinning to no GL ES device) and the built-in skinning compute shader published.
    bool StartWithComputeSkinning()
    {
        // Chosen before Start, since Start is what creates the device and its context.
        SetSelectedRenderingAPI(4); // level 3
        if (!Start(kGfxRendererOpenGLES3x))
            return false;
        // Compute shaders entered OpenGL ES with version 3.1, so a lower context could not run the
        // kernels.
        EXPECT_EQ(GetCurrentGLContextLevel(), kGLContextLevelES31);
        // Taken by reference: the two writes below change the capabilities that the rest of the
        // runtime reads, and they come before any renderer is loaded.
        GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_TRUE(caps.hasComputeShaders);
        caps.hasGPUSkinning = true;
        caps.preferComputeSkinning = true;
        // The kernels are built first, so the shader is complete by the time it can be looked up
        // by name.
        BuildSkinningShader();
        RegisterBuiltinComputeShader("internalskinning.compute", &m_Skinning);
        return true;
    }

    // The twelve kernels for the running device, each program's storage blocks and loose
    // uniforms as the device reflects them; the output block is the one random write.
    void BuildSkinningShader()
    {
        // Works in two passes. The first compiles each kernel, reflects it and describes it in the
        // variant; the second fills in the kernel states, which can be fetched from m_Skinning
        // only once that variant has been added.
        const std::string text = ReadSkinningKernels();
        const int32_t output = GetPropertyNameId("g_MeshVertsOut");
        ComputeShaderVariant variant;
        variant.api = kGfxRendererOpenGLES3x;
        variant.level = GetGraphicsCaps().gles3ContextLevel;
        std::vector<ComputeProgramHandle> programs;
        std::vector<ComputeShaderResources> uniforms(kSkinningKernelCount);
        for (int k = 0; k < kSkinningKernelCount; ++k)
        {
            const std::string source = SkinningKernelText(text, k);
            // The added one passes the string's terminating zero along with the source.
            programs.push_back(device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.c_str()), source.size() + 1));
            EXPECT_NE(programs.back(), nullptr) << "kernel " << k;
            ComputeShaderKernel reflected;
            dynamic_array<ComputeConstantBufferHandle> constantBuffers(kMemTempAlloc);
            // Reflection fills the kernel's block list and the loose uniforms. The uniforms are
            // kept per kernel, at the kernel's own index, for the second pass.
            device->ResolveComputeProgramResources(programs.back(), reflected, constantBuffers, uniforms[size_t(k)]);
            // Every kernel must show four storage blocks, the output and three inputs, even one
            // compiled without normals or tangents.
            EXPECT_EQ(reflected.randomWriteBuffers.size(), 4u) << "kernel " << k;
            // The group size of 64 is what makes the 65 vertices of the kernel comparison test
            // need a second group.
            EXPECT_EQ(reflected.threadGroupSize[0], 64) << "kernel " << k;
            ComputeShaderKernelDesc desc;
            // Reflection lists all storage blocks as random writes, whether the kernel reads or
            // writes them. The name is what sorts them: g_MeshVertsOut goes to the writes and the
            // other three to the inputs.
            for (const ComputeKernelParam& block : reflected.randomWriteBuffers)
                (block.nameId == output ? desc.randomWrites : desc.inputBuffers).push_back({block.nameId, block.binding, -1});
            variant.kernels.push_back(desc);
        }
        // Indices must stay in step: the descriptions were pushed in kernel order, so state k
        // below belongs to programs[k] and uniforms[k].
        m_Skinning.AddVariant(variant);
        for (int k = 0; k < kSkinningKernelCount; ++k)
        {
            ComputeShaderKernelState& state = *m_Skinning.GetKernelState(k);
            state.program = programs[size_t(k)];
            state.looseUniforms = uniforms[size_t(k)].looseUniforms;
            EXPECT_EQ(state.looseUniforms.size(), 1u) << "g_VertCount, kernel " << k;
        }
    }

    // The player's GPU skinning on, for the rest of the test.
    void EnableGPUSkinning()
    {
        // The settings are owned by the test and destroyed with its other objects, after TearDown
        // has put the previous manager back.
        PlayerSettings* settings = Own(static_cast<PlayerSettings*>(
            Object::Produce(&ClassType::PlayerSettings, &ClassType::PlayerSettings, 0, kMemManager, kCreateObjectDefault)));
        settings->m_GpuSkinning = true;
        // Saved before the slot is overwritten. Call this at most once in a test: a second call
        // would save the test's own settings as the previous ones.
        m_PreviousSettings = GetGameManagerIfExists(0);
        m_SettingsSet = true;
        SetGameManager(0, settings);
    }

    // A cube of half size 0.3 with texture coordinates; corners 0-3 at the bottom (bone 0),
    // 4-7 at the top (bone 1).
    Mesh* MakeSkinnedCube()
    {
        // Every corner has its full weight on one bone, so the two ends move rigidly and only the
        // side faces stretch between them. The mesh has no normals or tangents, which leaves three
        // position floats per vertex in the skinned stream.
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        const float h = 0.3f;
        const Vector3f positions[8] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}};
        // Each entry is four weights followed by four bone indices. The three zero weights make
        // their indices irrelevant.
        const BoneWeights4 weights[8] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}},
            {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}},
            {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        mesh->SetBoneWeights(weights, 8);
        mesh->SetVertices(positions, 8);
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        // The iterator steps by the vertex stride, so the coordinates land in the right place
        // whatever else shares the stream.
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        // The signs of x and y pick the texture corner: corner 0 gets (0, 0) and corner 6 gets (1,
        // 1). Depth plays no part, so the front and back faces carry the whole texture.
        for (int i = 0; i < 8; ++i, ++uv)
            *uv = Vector2f(positions[i].x > 0 ? 1.0f : 0.0f, positions[i].y > 0 ? 1.0f : 0.0f);
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        // Two triangles for each face, in the order bottom, top, -z, +x, +z, -x.
        const uint16_t indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        EXPECT_TRUE(mesh->SetIndices(indices, 36, true, 0, kPrimitiveTriangles, 0));
        // With identity bind poses a bone's own transform acts directly on the mesh's positions,
        // so a turn goes around the mesh's origin and not around the middle of the top face.
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        mesh->RecalculateBounds();
        return mesh;
    }
    // A renderer of `mesh` on a new game object, with `boneCount` bone objects under it, loaded
    // (its pose buffer or compute record made) and visible.
    SkinnedMeshRenderer* MakeRenderer(Mesh& mesh, int boneCount, int quality, std::vector<Transform*>& bones)
    {
        // The names form a variable argument list that ends at the null pointer; the cast makes
        // sure a pointer is passed there. The object is owned after its mesh, so it is destroyed
        // before the mesh.
        GameObject* go = Own(CreateGameObjectWithComponentsAndFlags("skinned", 0, true, "Transform", "SkinnedMeshRenderer", static_cast<const char*>(nullptr)));
        EXPECT_NE(go, nullptr);
        if (go == nullptr)
            return nullptr;
        dynamic_array<PPtr<Transform>> references;
        for (int b = 0; b < boneCount; ++b)
        {
            GameObject* bone = Own(CreateGameObjectWithComponentsAndFlags("bone", 0, true, "Transform", static_cast<const char*>(nullptr)));
            // As children of the renderer's object, the bones follow when that object is moved,
            // and the pose relative to it stays as set.
            EXPECT_TRUE(bone->QueryTransform()->SetParent(go->QueryTransform()));
            bones.push_back(bone->QueryTransform());
            references.push_back(PPtr<Transform>(bone->QueryTransform()));
        }
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(go->QueryComponentByType(ClassType::SkinnedMeshRenderer));
        renderer->SetBones(references);
        renderer->SetMesh(&mesh);
        renderer->SetQuality(quality);
        // Loading comes after the bones, mesh and quality are set, since the pose buffer or
        // compute record is made here. The capabilities and player settings must be in place by
        // now too.
        renderer->AfterLoad(0);
        renderer->UpdateTransformInfo();
        renderer->RendererBecameVisible();
        return renderer;
    }
    // The two-bone cube: the top leans right and turns a little; the bottom stays.
    SkinnedMeshRenderer* MakeSkinnedCubeRenderer(Material& material)
    {
        std::vector<Transform*> bones;
        SkinnedMeshRenderer* renderer = MakeRenderer(*MakeSkinnedCube(), 2, 4, bones);
        if (renderer == nullptr)
            return nullptr;
        // Half the angle goes into the quaternion, so this is a turn of 0.4 radians, about 23
        // degrees, around z. The corner at (0.3, 0.3) turns to about (0.16, 0.39) and moves to
        // (0.41, 0.59).
        bones[1]->SetLocalPosition(Vector3f(0.25f, 0.2f, 0.0f));
        bones[1]->SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
        // Lowers the whole figure: the bottom lands at y = -0.5 and that top corner at about 0.39,
        // inside the -1 to 1 range that identity view and projection matrices show.
        renderer->GetGameObject()->QueryTransform()->SetLocalPosition(Vector3f(0.0f, -0.2f, 0.0f));
        // Refreshed again because the transforms changed after MakeRenderer's own refresh.
        renderer->UpdateTransformInfo();
        return renderer;
    }
    // The renderer made into a node as a camera's queue makes it (the pass runs then, though no
    // batch skinned it) and drawn through the node's callback into a new 64 x 64 target; the
    // read-back, or nothing when a step failed.
    std::vector<uint8_t> DrawThroughNode(SkinnedMeshRenderer& renderer, Material& material)
    {
        // Steps are checked with EXPECT and not ASSERT, so a failure still reaches the end of the
        // frame and the removal of the job system.
        RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
        target->SetWidth(kTargetSize);
        target->SetHeight(kTargetSize);
        EXPECT_TRUE(target->Create());
        // The CPU pass runs as a job and needs a job system. One that already exists is used and
        // left alone; one made here is destroyed at the end.
        const bool ownJobs = GetJobQueue() == nullptr;
        if (ownJobs)
            CreateJobSystem();
        device->BeginFrame();
        // Clears the counters so that the skinned mesh count read below covers this frame alone.
        device->ResetFrameStats();
        RenderNodeQueue queue(kMemTempAlloc);
        // The queue gets exactly one slot up front, which is why the only valid index is 0.
        queue.Reserve(1);
        queue.SetSize(1);
        RenderNodeContext nodeContext;
        nodeContext.renderer = &renderer;
        const int index = renderer.AddAsRenderNode(queue, nodeContext);
        EXPECT_EQ(index, 0);
        // Making the node must have run the pass, so nothing is left to skin by the time the
        // callback draws.
        EXPECT_FALSE(renderer.NeedsSkinning());
        EXPECT_EQ(renderer.GetGeometryJobHandle(), 0u) << "the job is finished before the node is used";
        std::vector<uint8_t> drawn;
        // Any other index leaves the result empty, which the callers catch by checking its size.
        if (index == 0)
        {
            const RenderNode& node = queue.GetNode(0);
            ShaderPassContext context(kMemTempAlloc);
            EXPECT_TRUE(RenderTexture::SetActive(target));
            GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
            device->SetViewMatrix(MathConstants::Identity4x4());
            device->SetProjectionMatrix(MathConstants::Identity4x4());
            device->UpdateViewProjectionMatrix();
            int32_t channels = material.SetPass(0, context, 0);
            EXPECT_NE(channels, -1);
            device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            node.drawCallback(queue, 0, &channels, 0);
            // ReadTarget reads whichever target is bound, so it must come before the target is
            // unbound.
            drawn = ReadTarget();
            RenderTexture::SetActive(nullptr);
            if (node.cleanupCallback != nullptr)
                node.cleanupCallback(queue, 0);
        }
        // Taken before the frame is ended; the tests use it to tell skinning on the device (1)
        // from skinning in a CPU job (0).
        m_SkinnedThisFrame = device->GetFrameStats().GetDrawStats().skinnedMeshes;
        device->EndFrame();
        EXPECT_TRUE(device->GetWrapper().CheckErrors("skinned mesh renderer", __FILE__, __LINE__));
        if (ownJobs)
            DestroyJobSystem();
        return drawn;
    }
    // What the CPU kernels write for the renderer's pass now: its skinned stream's floats.
    static std::vector<float> SkinOnTheCpu(SkinnedMeshRenderer& renderer)
    {
        // The flags leave out kSkinAllowGPU, so the pass stays on the CPU even when the device can
        // skin by compute.
        SkinningData* pass = renderer.PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
        EXPECT_NE(pass, nullptr);
        if (pass == nullptr)
            return {};
        EXPECT_EQ(pass->gpuSkinning, 0);
        // Called directly, not as a job, so the vertices are complete when it returns and the pass
        // can be released before they are read.
        DeformSkinnedMesh(*pass);
        pass->Release();
        const dynamic_array<uint8_t>& bytes = renderer.GetCPUVertices();
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
    // The renderer's skinned vertex buffer as the device holds it.
    std::vector<float> ReadSkinnedStream(SkinnedMeshRenderer& renderer)
    {
        GfxBuffer* buffer = static_cast<GfxBuffer*>(renderer.GetSkinnedVertexBuffer());
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return {};
        // Filled with an unlikely value, so floats that the read-back fails to write show up as
        // differences instead of passing as zeros.
        std::vector<float> values(size_t(buffer->GetDesc().size / 4), -12345.0f);
        device->GetComputeBufferData(buffer, values.data(), values.size() * 4, 0);
        return values;
    }
    // Compares float by float with an absolute tolerance of 0.00001. The ASSERT checks leave only
    // this function; the calling test goes on.
    static void ExpectSameStream(const std::vector<float>& gpu, const std::vector<float>& cpu, const char* what)
    {
        ASSERT_EQ(gpu.size(), cpu.size()) << what;
        // Both helpers return an empty stream on failure, and two empty streams would otherwise
        // count as equal.
        ASSERT_FALSE(gpu.empty()) << what;
        size_t differing = 0;
        // Written as a negated comparison so that a NaN counts as a difference. The counter moves
        // on every mismatch but only the first four are printed: ten wrong floats give four
        // messages and a final count of 10.
        for (size_t i = 0; i < gpu.size(); ++i)
            if (!(std::fabs(gpu[i] - cpu[i]) <= 1e-5f) && differing++ < 4)
                ADD_FAILURE() << what << ": float " << i << " is " << gpu[i] << " on the GPU, " << cpu[i] << " on the CPU";
        EXPECT_EQ(differing, 0u) << what;
    }
    // A quad of four texels' texture coordinates, stored at `level` and read back into a new mesh.
    Mesh* StoredQuad(int level)
    {
        // Level 0 takes the same way through writing and reading as level 2, so the compression
        // level is the only thing in which two such quads differ.
        Mesh* source = MakeQuad();
        source->SetMeshCompression(uint8_t(level));
        const std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*source);
        Mesh* back = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        MeshStoredFormTest::ReadObject(*back, bytes);
        back->AfterLoad(0);
        return back;
    }

    // Registered by address in StartWithComputeSkinning, so TearDown must clear that entry while
    // this member is alive.
    ComputeShader m_Skinning;
    GameManager* m_PreviousSettings = nullptr;
    bool m_SettingsSet = false;
    // Written by DrawThroughNode, and valid only after it has been called.
    uint32_t m_SkinnedThisFrame = 0;
};

TEST_F(SkinnedMeshRendererGLESMesa, ACubeSkinnedByTwoBonesOnTheCpuDrawsTheGoldenSilhouette)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The texture is made before the material that refers to it, so the newest-first clean-up
    // destroys the material first.
    Material* material = MakeMaterial(*MakeTexture());
    // Mesa's GL ES device does not skin meshes itself: with the player's GPU skinning on and the
    // renderer loaded, the pass still runs on the CPU.
    EXPECT_FALSE(GetGraphicsCaps().hasGPUSkinning);
    EnableGPUSkinning();
    SkinnedMeshRenderer* renderer = MakeSkinnedCubeRenderer(*material);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetGPUSkinPoseBuffer(), nullptr);
    ASSERT_TRUE(renderer->NeedsSkinning());
    {
        // A trial pass that allows the GPU, to see which side is chosen. It is released without
        // being run, and the renderer is marked visible again before the real draw.
        SkinningData* pass = renderer->PrepareSkinGPU(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinAllowGPU);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->gpuSkinning, 0);
        pass->Release();
        renderer->RendererBecameVisible();
    }
    const std::vector<uint8_t> drawn = DrawThroughNode(*renderer, *material);
    ASSERT_EQ(drawn.size(), size_t(kTargetSize) * kTargetSize * 4);
    EXPECT_EQ(m_SkinnedThisFrame, 0u) << "the device skinned nothing";

    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "skinned_cube_cpu", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The corner is the clear colour; the lower half's centre is drawn.
    EXPECT_EQ(drawn[0], 26);
    // Row 16, column 32, so the texel starts at byte (16 * 64 + 32) * 4 = 4224. The clear colour
    // sums to 3 * 26 = 78 there, so a sum above 100 means that the cube covers it.
    const uint8_t* low = &drawn[(size_t(kTargetSize / 4) * kTargetSize + kTargetSize / 2) * 4];
    EXPECT_GT(int(low[0]) + int(low[1]) + int(low[2]), 100);
}

TEST_F(SkinnedMeshRendererGLESMesa, ACubeSkinnedByTwoBonesByComputeDrawsTheSameSilhouette)
{
    ONDREL_EXPECT_GL_CONTEXT(StartWithComputeSkinning());
    Material* material = MakeMaterial(*MakeTexture());
    EnableGPUSkinning();
    SkinnedMeshRenderer* renderer = MakeSkinnedCubeRenderer(*material);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetComputeSkinning(), nullptr);
    {
        // The same flags as in the CPU test; here the compute record lets the pass go to the
        // device.
        SkinningData* pass = renderer->PrepareSkinGPU(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinAllowGPU);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->gpuSkinning, 1) << "the pass runs on the device";
        pass->Release();
        renderer->RendererBecameVisible();
    }
    const std::vector<uint8_t> drawn = DrawThroughNode(*renderer, *material);
    ASSERT_EQ(drawn.size(), size_t(kTargetSize) * kTargetSize * 4);
    EXPECT_EQ(m_SkinnedThisFrame, 1u) << "the device skinned the cube";
    EXPECT_EQ(renderer->GetGeometryJobHandle(), 0u) << "no CPU job";

    // Deliberately the CPU test's golden image: both ways of skinning must give one picture.
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "skinned_cube_cpu", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The clear colour's 0.1 is 25.5 of 255, which is stored as 26.
    EXPECT_EQ(drawn[0], 26);
    // C++ leaves the order of the two reads open, so neither may disturb what the other returns.
    // The CPU pass is asked for no vertex buffer and keeps its result in CPU memory.
    ExpectSameStream(ReadSkinnedStream(*renderer), SkinOnTheCpu(*renderer), "the cube");
}

// Each kernel (1, 2 and 4 bones; with and without normals and tangents) over 65 vertices, two
// thread groups, against the CPU kernels on the same pass.
TEST_F(SkinnedMeshRendererGLESMesa, EveryComputeKernelWritesWhatTheCpuKernelsWrite)
{
    ONDREL_EXPECT_GL_CONTEXT(StartWithComputeSkinning());
    EnableGPUSkinning();
    // One more than a thread group's 64, so the second group has a single vertex to write.
    constexpr int kVertices = 65;
    for (int kernel = 0; kernel < kSkinningKernelCount; ++kernel)
    {
        // The bone count is passed on as the renderer's quality, and the channels given to the
        // mesh settle the other two choices.
        const int bones = kernel < 4 ? 1 : (kernel < 8 ? 2 : 4);
        const bool normals = (kernel & 1) != 0, tangents = (kernel & 2) != 0;
        SCOPED_TRACE(testing::Message() << "kernel " << kernel);
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        std::vector<Vector3f> positions, normalValues;
        std::vector<Vector4f> tangentValues;
        std::vector<BoneWeights4> weights;
        for (int i = 0; i < kVertices; ++i)
        {
            // The points wind up a spiral from y = -1 to 2.2, so no two vertices are alike and a
            // mixed-up index shows.
            const float a = 0.37f * float(i);
            positions.push_back(Vector3f(std::cos(a), 0.05f * float(i) - 1.0f, std::sin(a)));
            normalValues.push_back(Vector3f(std::cos(a), 0.0f, std::sin(a)));
            // The sign in w alternates, so a kernel that drops or fixes the tangent's handedness
            // fails.
            tangentValues.push_back(Vector4f(-std::sin(a), 0.0f, std::cos(a), (i & 1) != 0 ? 1.0f : -1.0f));
            // The weights add up to 1 and fall in order, so a lower bone count keeps the
            // strongest. The fourth index always repeats one of the first three: vertex 4 uses
            // bones 1, 2, 0 and 0.
            weights.push_back(BoneWeights4{{0.4f, 0.3f, 0.2f, 0.1f}, {i % 3, (i + 1) % 3, (i + 2) % 3, i % 2}});
        }
        mesh->SetVertices(positions.data(), kVertices);
        if (normals)
            mesh->SetNormals(normalValues.data(), kVertices);
        if (tangents)
            mesh->SetTangents(tangentValues.data(), kVertices);
        mesh->SetBoneWeights(weights.data(), kVertices);
        std::vector<uint16_t> indices;
        // Overlapping triangles, 63 of them, that only give the mesh valid indices; nothing is
        // drawn here.
        for (int i = 0; i + 2 < kVertices; ++i)
            indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        ASSERT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), true, 0, kPrimitiveTriangles, 0));
        Matrix4x4f poses[3];
        // Bind poses other than identity, so leaving them out of the bone matrices would show.
        // Bone b is lowered by 0.3 * b here and raised by as much in its local position below.
        for (int b = 0; b < 3; ++b)
            poses[b].SetTranslate(Vector3f(0.0f, -0.3f * float(b), 0.0f));
        mesh->SetBindPoses(poses, 3);
        mesh->RecalculateBounds();

        std::vector<Transform*> boneTransforms;
        SkinnedMeshRenderer* renderer = MakeRenderer(*mesh, 3, bones, boneTransforms);
        ASSERT_NE(renderer, nullptr);
        for (int b = 0; b < 3; ++b)
        {
            boneTransforms[size_t(b)]->SetLocalPosition(Vector3f(0.1f * float(b), 0.3f * float(b), -0.2f));
            // Turns of 0.3, 0.6 and 0.9 radians around x for the three bones. With the uneven y
            // scale of 1, 1.25 and 1.5, normals and tangents are bent as well as turned.
            boneTransforms[size_t(b)]->SetLocalRotation(Quaternionf(std::sin(0.15f * float(b + 1)), 0.0f, 0.0f, std::cos(0.15f * float(b + 1))));
            boneTransforms[size_t(b)]->SetLocalScale(Vector3f(1.0f, 1.0f + 0.25f * float(b), 1.0f));
        }
        device->BeginFrame();
        device->ResetFrameStats();
        // Skins straight away, without a render node or a draw, so only the kernel's output is
        // under test.
        ASSERT_TRUE(renderer->SkinNow(*device));
        EXPECT_EQ(device->GetFrameStats().GetDrawStats().skinnedMeshes, 1u);
        EXPECT_EQ(renderer->GetGeometryJobHandle(), 0u) << "skinned on the device, not in a job";
        device->EndFrame();
        const std::vector<float> gpu = ReadSkinnedStream(*renderer);
        // Three floats for a position, three for a normal and four for a tangent: kernel 3 has
        // both, giving 65 * 10 = 650.
        EXPECT_EQ(gpu.size(), size_t(kVertices) * (3u + (normals ? 3u : 0u) + (tangents ? 4u : 0u)));
        ExpectSameStream(gpu, SkinOnTheCpu(*renderer), "the stream");
        EXPECT_TRUE(device->GetWrapper().CheckErrors("compute skinning", __FILE__, __LINE__));
    }
}
TEST_F(SkinnedMeshRendererGLESMesa, ALevelTwoCompressedMeshDrawsTheRawMeshsPicture)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // Both quads come from the same MakeQuad data, so any difference in the pictures comes from
    // storing at level 2.
    Mesh* raw = StoredQuad(0);
    Mesh* compressed = StoredQuad(2);
    // Shows that the vertices and the level itself came through the round trip before any picture
    // is judged.
    ASSERT_EQ(compressed->GetVertexCount(), 4u);
    ASSERT_EQ(compressed->GetMeshCompression(), 2);
    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial(*texture);
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());
    Matrix4x4f world;
    // A turn of 0.6 radians with an uneven scale and an offset, so the edges cross the pixel grid
    // at a slant while the quad stays inside the target.
    world.SetTRS(Vector3f(0.1f, -0.05f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)), Vector3f(1.2f, 1.0f, 1.0f));

    device->BeginFrame();
    // Both pictures use one target. Render clears it first and reads it back before returning, so
    // the second draw cannot touch the first picture.
    const std::vector<uint8_t> rawPicture = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(*raw, 0, world); });
    const std::vector<uint8_t> packedPicture = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(*compressed, 0, world); });
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("compressed mesh", __FILE__, __LINE__));

    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "compressed_quad_level2",
        kTargetSize, kTargetSize, packedPicture.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The golden image judges only the compressed quad; this compares it with the raw one drawn in
    // the same run.
    const GoldenImage::Comparison same =
        GoldenImage::CompareFrames("compressed_quad_raw", kTargetSize, kTargetSize, rawPicture.data(), packedPicture.data());
    EXPECT_TRUE(same.matches) << same.message;
    EXPECT_EQ(packedPicture[0], 26);
}
} // namespace
