// Skinned mesh renderers: the batched bone-driven update of 2,000 cached renderers on 8 workers
// against each renderer's main-thread update, skin matrices of a 64-bone renderer from its
// cache against a scalar chain of 4x4 products per bone, and the frame's skinning batch of 200
// renderers on 4 workers against the same batch run inline (no workers).
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Benchmarks/Support/JobWorkers.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kRendererCount = 2000;
constexpr int kBoneCount = 64;

template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

GameObject* MakeGameObject()
{
    GameObject* go = Make<GameObject>(ClassType::GameObject);
    go->AddComponentInternal(Make<Transform>(ClassType::Transform));
    go->Activate();
    return go;
}

Transform* T(GameObject* go)
{
    return go->QueryTransform();
}

// The benchmarks below share this state, which GetWorld builds once and never frees.
struct World
{
    RendererScene* scene = nullptr;
    std::vector<SkinnedMeshRenderer*> renderers;
    SkinnedMeshRenderer* skeleton64 = nullptr;
    std::vector<Transform*> bones64;
    Mesh* mesh = nullptr;

    World()
    {
        InitializeRendererWorld();
        GetMessageHandler().ResolveCallbacks();
        SkinnedMeshRendererManager::StaticInitialize();
        // Eight workers (processors - 1) beside the main thread.
        SetProcessorCountOverride(9);
        // Called after the processor count override, since the worker count comes from it.
        // Benchmarks that need another count restart the job system themselves.
        CreateJobSystem();
        scene = GetRendererScene();

        // One weighted mesh of four bones; every renderer follows a three-deep bone chain.
        mesh = Make<Mesh>(ClassType::Mesh);
        Matrix4x4f poses[4];
        Vector3f positions[4];
        BoneWeights4 weights[4];
        for (int i = 0; i < 4; ++i)
        {
            poses[i].SetIdentity();
            positions[i] = Vector3f(float(i), 1, 0);
            // Vertex i gets its whole weight from bone i, so vertex 2 follows bone 2 alone. The
            // other three influences name bone 0 with weight zero.
            weights[i] = BoneWeights4{{1, 0, 0, 0}, {i, 0, 0, 0}};
        }
        mesh->SetVertices(positions, 4);
        mesh->SetBindPoses(poses, 4);
        mesh->SetBoneWeights(weights, 4);

        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* root = MakeGameObject();
            GameObject* hips = MakeGameObject();
            GameObject* spine = MakeGameObject();
            GameObject* head = MakeGameObject();
            T(hips)->SetParent(T(root));
            T(spine)->SetParent(T(hips));
            T(head)->SetParent(T(spine));
            T(root)->SetPosition(Vector3f(float(i), 0, 0));
            // Half-angle form: 0.3826834 is sin 22.5 degrees and 0.9238795 is cos 22.5 degrees, a
            // turn of 45 degrees about Y. With the scale on the head, the chain holds rotation,
            // translation and scale.
            T(hips)->SetLocalRotation(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
            T(spine)->SetLocalPosition(Vector3f(0, 1, 0));
            T(head)->SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));
            SkinnedMeshRenderer* r = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
            root->AddComponentInternal(r);
            dynamic_array<PPtr<Transform>> bones;
            bones.push_back(PPtr<Transform>(T(root)));
            bones.push_back(PPtr<Transform>(T(hips)));
            bones.push_back(PPtr<Transform>(T(spine)));
            bones.push_back(PPtr<Transform>(T(head)));
            r->SetMesh(mesh);
            r->SetBones(bones);
            // The renderer component sits on the root object but names the spine, two links lower,
            // as its root bone, so its own transform and its root bone differ.
            r->SetRootBone(T(spine));
            r->SetStoredLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 1)));
            r->RendererBecameVisible();
            renderers.push_back(r);
        }

        // A 64-bone skeleton: eight limbs of eight bones each under one root.
        GameObject* root = MakeGameObject();
        // Each limb starts again at the root, so bone k of a limb has k bones and the root above
        // it.
        for (int limb = 0; limb < 8; ++limb)
        {
            Transform* parent = T(root);
            for (int k = 0; k < 8; ++k)
            {
                GameObject* bone = MakeGameObject();
                T(bone)->SetParent(parent);
                T(bone)->SetLocalPosition(Vector3f(0.1f * float(limb), 0.5f, 0));
                // The values are sin 0.05 and cos 0.05: each bone turns 0.1 radian about X
                // relative to its parent, so the eighth bone of a limb is bent by 0.8 radian in
                // total.
                T(bone)->SetLocalRotation(Quaternionf(0.0499792f, 0, 0, 0.9987503f));
                parent = T(bone);
                // parent is already the new bone here. Bones are stored limb by limb, so index i
                // is limb i / 8 at depth i % 8; bone 19 is limb 2, depth 3. The bind poses of the
                // skin matrix benchmarks rely on this order.
                bones64.push_back(parent);
            }
        }
        skeleton64 = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
        root->AddComponentInternal(skeleton64);
        dynamic_array<PPtr<Transform>> refs;
        for (Transform* b : bones64)
            refs.push_back(PPtr<Transform>(b));
        skeleton64->SetBones(refs);
        skeleton64->SetStoredLocalAABB(AABB::zero);
        // Runs last, once all 2,001 renderers have their bones, to build the caches. The two
        // engine benchmarks on this world check for a dirty state and skip rather than time a
        // different path.
        SkinnedMeshRendererManager::Get()->PrepareDirtyRenderers();
    }
};

World& GetWorld()
{
    // Built on the first call, before the timed loop of the caller, and never deleted, so no
    // teardown of these objects runs at exit.
    static World* world = new World;
    return *world;
}

// The pass the renderer-update table runs when no renderer's own transform moved: every
// visible renderer is pending and is updated from its cache in jobs.
void BM_SkinnedBatchedUpdate2000_Engine(benchmark::State& state)
{
    // Fetched before the restart, because the world's constructor is what creates the job system.
    World& w = GetWorld();
    RestartJobSystemWithWorkers(int(state.range(0))); // the argument is the worker count
    SkinnedMeshRendererManager& manager = *SkinnedMeshRendererManager::Get();
    // A dirty renderer has no current cache, and without workers nobody takes the jobs off the
    // main thread, so either case would time something other than the batched pass.
    if (manager.GetDirtyCount() != 0 || GetJobQueueThreadCount() < 1)
    {
        state.SkipWithError("renderers are not cached or there are no workers");
        return;
    }
    int32_t stamp = 0;
    for (auto _ : state)
    {
        manager.PrepareFrameInternal();
        SkinnedUpdateJobData* data = manager.BeginBatchedUpdateInternal(*w.scene, kMemTempJobAlloc);
        // Each pass gets a new frame number, 1, 2, 3 and so on, written after the job data exists
        // and before the update is finished.
        data->header.frame = ++stamp;
        manager.FinishUpdateInternal(data, kMemTempJobAlloc);
    }
    benchmark::DoNotOptimize(w.renderers.back()->GetTransformInfoInternal().worldBounds);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}

void BM_SkinnedBatchedUpdate2000_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        for (SkinnedMeshRenderer* r : w.renderers)
            r->UpdateTransformInfo();
    }
    benchmark::DoNotOptimize(w.renderers.back()->GetTransformInfoInternal().worldBounds);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}

// Computes out = a * b, row by column. out has to be a separate matrix: the inputs are read again
// for later elements, so writing into a or b in place would feed finished elements back into the
// remaining sums.
void ScalarMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c) +
                a.Get(r, 3) * b.Get(3, c);
}

void BM_SkinMatrices64_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    SkinnedMeshRendererManager& manager = *SkinnedMeshRendererManager::Get();
    alignas(16) Matrix4x4f bind[kBoneCount];
    alignas(16) Matrix4x4f out[kBoneCount];
    // The bind pose moves a bone back along Y by its depth in the limb: bones 3 and 11 both get
    // -1.5. The baseline uses the same bind poses and base, so both compute from equal inputs.
    for (int i = 0; i < kBoneCount; ++i)
        bind[i].SetTranslate(Vector3f(0, -0.5f * float(i % 8), 0));
    Matrix4x4f base;
    base.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.3826834f, 0.9238795f));
    if (manager.IsDirty(static_cast<uint32_t>(w.skeleton64->GetManagerIndex())))
    {
        state.SkipWithError("the 64-bone renderer is not cached");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.CalculateSkinMatrices(*w.skeleton64, base, bind, out, kBoneCount));
        // out is not read afterwards; the clobber makes its contents count as used, so the writes
        // can't be dropped.
        benchmark::ClobberMemory();
    }
}

// Per bone: the local TRS matrices from the bone up to the top, multiplied one by one, then the
// base and the bind pose.
void BM_SkinMatrices64_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    alignas(16) Matrix4x4f bind[kBoneCount];
    alignas(16) Matrix4x4f out[kBoneCount];
    for (int i = 0; i < kBoneCount; ++i)
        bind[i].SetTranslate(Vector3f(0, -0.5f * float(i % 8), 0));
    Matrix4x4f base;
    base.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.3826834f, 0.9238795f));
    for (auto _ : state)
    {
        for (int i = 0; i < kBoneCount; ++i)
        {
            const TransformAccess& access = w.bones64[i]->GetTransformAccess();
            const TransformHierarchy& h = *access.hierarchy;
            Matrix4x4f world;
            world.SetIdentity();
            // Walks from the bone through its parents until the index -1 past the top. Depth k
            // takes k + 2 products with the root included, 44 per limb and 352 for all eight; with
            // the two more per bone below, one iteration makes 480 products.
            for (int32_t a = static_cast<int32_t>(access.index); a != -1; a = h.parentIndex[a])
            {
                Matrix4x4f local, product;
                local.SetTRS(h.localTRS[a].position, h.localTRS[a].rotation, h.localTRS[a].scale);
                // The parent's matrix goes on the left, so the finished product runs from the top
                // down to the bone. The separate product matrix is needed because ScalarMultiply
                // must not write into its own input.
                ScalarMultiply(local, world, product);
                world = product;
            }
            Matrix4x4f withBase;
            ScalarMultiply(base, world, withBase);
            ScalarMultiply(withBase, bind[i], out[i]);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
constexpr int kBatchRenderers = 200;
constexpr int kBatchVertices = 2000;

// 200 renderers of one 2,000-vertex mesh (position, normal, tangent; four bones per vertex over
// four bones), skinned on the CPU into a recording device's host buffers.
struct BatchWorld
{
    RecordingGfxDevice device;
    std::vector<SkinnedMeshRenderer*> renderers;
    Mesh* mesh = nullptr;

    BatchWorld()
    {
        GetWorld();
        // The device passed here is a member, which stays valid because the BatchWorld is never
        // deleted.
        SetGfxDevice(&device);
        mesh = Make<Mesh>(ClassType::Mesh);
        std::vector<Vector3f> positions(kBatchVertices), normals(kBatchVertices);
        std::vector<Vector4f> tangents(kBatchVertices);
        std::vector<BoneWeights4> weights(kBatchVertices);
        std::vector<uint16_t> indices;
        for (int i = 0; i < kBatchVertices; ++i)
        {
            // A flat grid 40 wide and 50 high, 0.1 apart; i / 40 is an integer division. Vertex 85
            // lands in column 5, row 2, at (0.5, 0.2, 0).
            positions[size_t(i)] = Vector3f(float(i % 40) * 0.1f, float(i / 40) * 0.1f, 0.0f);
            normals[size_t(i)] = Vector3f(0, 0, 1);
            tangents[size_t(i)] = Vector4f(1, 0, 0, 1);
            // The weights sum to 1 and the first bone rotates with i, so vertex 5 uses bones 1, 2,
            // 3, 0 and all four influences count.
            weights[size_t(i)] = BoneWeights4{{0.4f, 0.3f, 0.2f, 0.1f}, {i % 4, (i + 1) % 4, (i + 2) % 4, (i + 3) % 4}};
            indices.push_back(uint16_t(i));
        }
        mesh->SetVertices(positions.data(), kBatchVertices);
        mesh->SetNormals(normals.data(), kBatchVertices);
        mesh->SetTangents(tangents.data(), kBatchVertices);
        Matrix4x4f poses[4];
        for (Matrix4x4f& pose : poses)
            pose.SetIdentity();
        mesh->SetBindPoses(poses, 4);
        mesh->SetBoneWeights(weights.data(), kBatchVertices);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), true, 0, kPrimitivePoints, 0);
        for (int i = 0; i < kBatchRenderers; ++i)
        {
            GameObject* root = MakeGameObject();
            dynamic_array<PPtr<Transform>> bones;
            for (int b = 0; b < 4; ++b)
            {
                GameObject* bone = MakeGameObject();
                // The four bones hang side by side under the root rather than in a chain; i % 7
                // varies their height between renderers.
                T(bone)->SetParent(T(root));
                T(bone)->SetLocalPosition(Vector3f(0.1f * float(b), 0.2f * float(i % 7), 0));
                T(bone)->SetLocalRotation(Quaternionf(0, 0, 0.0998334f * float(b), 0.9950042f));
                bones.push_back(PPtr<Transform>(T(bone)));
            }
            SkinnedMeshRenderer* r = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
            root->AddComponentInternal(r);
            r->SetMesh(mesh);
            r->SetBones(bones);
            r->SetQuality(4);
            r->SetStoredLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 1)));
            renderers.push_back(r);
        }
        SkinnedMeshRendererManager::Get()->PrepareDirtyRenderers();
    }
};

BatchWorld& GetBatchWorld()
{
    static BatchWorld* world = new BatchWorld;
    return *world;
}

// One frame's batch: passes prepared, CPU jobs scheduled in one submission, then each renderer's
// job finished as its node would finish it.
void RunSkinBatch(BatchWorld& w)
{
    SkinnedMeshRenderer::SkinBatch(w.renderers.data(), w.renderers.size(), w.device);
    // Every renderer is finished inside the timed region, before the next iteration submits the
    // same ones again.
    for (SkinnedMeshRenderer* r : w.renderers)
        r->EndGeometryJob(w.device);
}

void BM_SkinBatch200_Engine(benchmark::State& state)
{
    BatchWorld& w = GetBatchWorld();
    RestartJobSystemWithWorkers(int(state.range(0))); // the argument is the worker count
    w.device.SetThreadOwner(GetCurrentThreadID());
    for (auto _ : state)
        RunSkinBatch(w);
    benchmark::DoNotOptimize(w.renderers.back()->GetSkinnedVertexBuffer());
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatchRenderers * kBatchVertices);
}

// The same batch with no workers: every deformation runs inline on the main thread.
void BM_SkinBatch200_Baseline(benchmark::State& state)
{
    BatchWorld& w = GetBatchWorld();
    // The zero stays in force afterwards; a benchmark that wants workers has to restart the system
    // itself, as the two engine versions with a worker argument do.
    RestartJobSystemWithWorkers(0);
    w.device.SetThreadOwner(GetCurrentThreadID());
    for (auto _ : state)
        RunSkinBatch(w);
    benchmark::DoNotOptimize(w.renderers.back()->GetSkinnedVertexBuffer());
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatchRenderers * kBatchVertices);
}
} // namespace

// Arg is the worker count read through state.range(0). Wall time is used because the main thread's
// CPU time would leave out work done on the workers.
BENCHMARK(BM_SkinBatch200_Engine)->Arg(4)->UseRealTime();
BENCHMARK(BM_SkinBatch200_Baseline)->UseRealTime();
BENCHMARK(BM_SkinnedBatchedUpdate2000_Engine)->Arg(8)->Arg(2)->UseRealTime();
BENCHMARK(BM_SkinnedBatchedUpdate2000_Baseline)->UseRealTime();
BENCHMARK(BM_SkinMatrices64_Engine);
BENCHMARK(BM_SkinMatrices64_Baseline);
