/*
 * Keeps a slot per registered skinned renderer and computes its world matrix and bounds from a
 * cached, flattened copy of the bone hierarchy. Hierarchy-change callbacks drop caches and set
 * dirty bits; the begin step of an update rebuilds what it can. Transform jobs then update moved
 * renderers from their caches and put those without one on a deferred list. The finish step
 * handles that list, then the pending bone-driven renderers that the jobs did not reach.
 * Throughout, a clear dirty bit on a registered slot promises that m_Caches holds a cache for it.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Animation/SkinningRequest.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/RangeClaims.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

// Null before StaticInitialize and again after StaticDestroy, so the static callbacks test it
// before use and either return or fall back to the default job data functions.
SkinnedMeshRendererManager* SkinnedMeshRendererManager::s_Instance = nullptr;

namespace
{
// A cache stores the renderer's hierarchy pointer and index, and a relocation makes both stale.
constexpr uint32_t kRendererSystemKinds = TransformHierarchyChangeDispatch::kHierarchyRelocated;
// The root is watched for more kinds, because a cached chain also depends on which transforms are
// parents of the bones, not just on where they are stored.
constexpr uint32_t kRootSystemKinds = TransformHierarchyChangeDispatch::kHierarchyRelocated |
    TransformHierarchyChangeDispatch::kHierarchyChildrenChanged | TransformHierarchyChangeDispatch::kHierarchyParentChanged |
    TransformHierarchyChangeDispatch::kHierarchyDestroyed;

// Returns null for an empty hierarchy entry, a transform without a game object or an object
// without this component, so callers can skip foreign transforms in a batch.
SkinnedMeshRenderer* RendererOf(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->transformObjects[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(gameObject->QueryComponentByType(ClassType::SkinnedMeshRenderer));
}

// An empty box has its minimum at +infinity on every axis or its maximum at -infinity on every axis.
bool IsEmptyBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
        (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// Corners (0,0,0) and (2,4,6) give center (1,2,3) and extent (1,2,3). Infinite corners of opposite
// sign would add up to NaN, so the cache builders filter the mesh boxes with IsEmptyBox first.
AABB ToCenterExtent(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// Inverse of a rotation-and-translation matrix.
Matrix4x4f InvertRigid(const Matrix4x4f& m)
{
    // The inverse of a rotation is its transpose. This holds only while the upper 3x3 has no
    // scale, so the matrix must come from a path that dropped it.
    Matrix4x4f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m.Get(c, r);
    // Uses the transposed rotation already written to out, so it has to follow the loop above.
    // With no rotation, a translation of (1,2,3) becomes (-1,-2,-3).
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) = -(out.Get(r, 0) * m.Get(0, 3) + out.Get(r, 1) * m.Get(1, 3) + out.Get(r, 2) * m.Get(2, 3));
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return out;
}

// M[k] = M[parent slot of k] · local matrix of hierarchy index k, for every chain slot from 1.
void EvaluateChain(const SkinHierarchyCache& cache, Matrix4x4f* matrices)
{
    // The caller fills matrices[0] first: identity yields world matrices, any other base is
    // multiplied in front of every result. One forward pass is enough because a parent's slot is
    // always lower than its child's.
    const TransformTRS* local = cache.rendererHierarchy->localTRS;
    for (uint32_t k = 1; k < cache.chainLength; ++k)
    {
        const TransformTRS& trs = local[cache.hierarchyIndices[k]];
        Matrix4x4f m;
        m.SetTRS(trs.position, trs.rotation, trs.scale);
        MultiplyMatrices4x4(matrices[cache.parentSlots[k]], m, matrices[k]);
    }
}

// Scratch matrices: on the stack up to 31, from TempAlloc beyond.
Matrix4x4f* AlignMatrices(void* memory)
{
    // Rounds up to the next multiple of 16, so 0x1009 becomes 0x1010 and an aligned address stays
    // as it is.
    return reinterpret_cast<Matrix4x4f*>((reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t(15));
}
// The extra 16 bytes cover the at most 15 that AlignMatrices may skip at the front. A count of 0
// still yields a valid size.
size_t ScratchMatrixBytes(uint32_t count)
{
    return static_cast<size_t>(count) * sizeof(Matrix4x4f) + 16;
}
// Has to stay a macro: stack memory taken inside a helper function would be gone once that
// function returned. The matrices are usable only as long as the scope object lives.
#define SKIN_SCRATCH_MATRICES(scope, count) AlignMatrices(TEMP_MEMORY_SCOPE_ALLOC(scope, ScratchMatrixBytes(count)))

} // namespace

// One bone-driven pass: its ranges of the renderer list are taken by the caller and the jobs
// through the claims.
struct UpdateRenderersPass
{
    SkinnedMeshRendererManager* manager;
    AABB* sceneBounds;
    // Frame stamp handed on to FinishTransformInfoUpdate, which uses it to advance the previous
    // matrix once per frame.
    int32_t stamp;
    SkinnedMeshRenderer* const* renderers;
    // Entry i covers a run of the renderers list and belongs to claim i, so both must be made with
    // the same count.
    const BlockRange* ranges;
    RangeClaims* claims;
};

namespace
{
// One per helper job. The pass is shared and read-only, while state is the job's own handshake
// with the thread that joins it.
struct UpdateRenderersJobData
{
    const UpdateRenderersPass* pass;
    RangeJobState state;
};

// UpdateBoneDrivenRenderers splits its list into at most kMaxJobs ranges and needs one claim for
// each.
static_assert(SkinnedUpdateJobData::kMaxJobs <= RangeClaims::kMaxRanges, "a claim bit per range");

// What the calling thread updated in its last pass (see RangeClaims).
thread_local RangeAffinity t_UpdateAffinity __attribute__((tls_model("initial-exec"))) = {0, 0};
} // namespace

// ---- the skin-cache transform information ------------------------------------------------------

void CalculateSkinnedTransformInfo(SkinnedMeshRenderer& renderer, const SkinHierarchyCache& cache, AABB* sceneBounds)
{
    // Works with up to three matrices: full is the root bone's complete world matrix,
    // info.worldMatrix may leave its scale out, and residual holds what was left out, so that
    // worldMatrix times residual equals full. It runs on several threads at once and writes only
    // this renderer's info and its own bounds entry.
    const TransformHierarchy& h = *cache.rendererHierarchy;
    const uint32_t root = cache.rootBoneIndex;
    const uint32_t worldType = GetWorldTransformType(h, root);
    // Without scale the full matrix is the rotation-and-translation one; it is only built when
    // a scale makes them differ.
    Matrix4x4f full;
    bool residualIsIdentity = true;
    Matrix4x4f residual;
    RendererTransformInfo& info = renderer.GetTransformInfoInternal();
    // Meshes without skin weights keep the scale in their matrix. For the others the bone matrices
    // already carry it, so the branch below keeps a rotation-and-translation matrix.
    if (worldType != 0 && !cache.dropScale)
    {
        CalculateGlobalMatrix(h, root, full);
        info.worldMatrix = full;
        info.transformType = worldType;
    }
    else
    {
        Vector3f position;
        Quaternionf rotation;
        CalculateGlobalPositionAndRotation(h, root, position, rotation);
        info.worldMatrix.SetTR(position, rotation);
        // Scale is gone from the matrix, but mirroring is still reported. The plain assignment
        // also clears flags left from the previous update.
        info.transformType = worldType & kMirroredScaleTransform;
        if (worldType != 0)
        {
            CalculateGlobalMatrix(h, root, full);
            // With a root bone scaled by 2 and no rotation, worldMatrix has scale 1 and residual
            // has scale 2. A stored extent of 1 then becomes a local extent of 2, which matches
            // its world size.
            MultiplyMatrices4x4(InvertRigid(info.worldMatrix), full, residual);
            residualIsIdentity = false;
        }
        else
        {
            full = info.worldMatrix;
        }
    }
    // Must come after both branches, since each of them assigns transformType and would wipe the
    // flag.
    if (cache.multiBoneQuality)
        info.transformType |= kNonUniformScaleTransform;

    if (cache.perBoneBounds)
    {
        TempMemoryScope scope;
        Matrix4x4f* matrices = SKIN_SCRATCH_MATRICES(scope, cache.chainLength);
        matrices[0].SetIdentity();
        if (cache.usesAnimator)
        {
            SkinningFunction skin = GetSkinningFunction();
            if (skin != nullptr && cache.animatorRequest != nullptr)
            {
                // Starting at slot 1 puts the matrix of bone k into slot k + 1, which is how
                // BuildAnimatorCache numbered boxSlots. The pointer has to be set on every call
                // because the scratch memory ends with this scope.
                cache.animatorRequest->SetOutput(matrices + 1);
                skin(cache.animatorRequest);
            }
            else
            {
                // Without a skinning function the boxes pass through unchanged instead of being
                // multiplied with uninitialized memory.
                for (uint32_t k = 1; k < cache.chainLength; ++k)
                    matrices[k].SetIdentity();
            }
        }
        else
        {
            EvaluateChain(cache, matrices);
        }
        MinMaxAABB world;
        // Each mesh box is carried by its bone's matrix, and the union of the results is the world
        // box. For an axis-aligned box, adding its two corners is enough.
        for (uint32_t b = 0; b < cache.boxCount; ++b)
        {
            AABB carried;
            TransformAABB(cache.boxes[b], matrices[cache.boxSlots[b]], carried);
            world.Encapsulate(carried.GetMin());
            world.Encapsulate(carried.GetMax());
        }
        info.worldBounds = ToCenterExtent(world);
        // InvertRigid is valid here because InitCacheHeader sets perBoneBounds only where it also
        // sets dropScale, so worldMatrix holds no scale on this path.
        TransformAABB(info.worldBounds, InvertRigid(info.worldMatrix), info.localBounds);
    }
    else
    {
        // The stored box lies in the root bone's space, scale included, so it needs the full
        // matrix even when info.worldMatrix dropped the scale.
        TransformAABB(cache.storedBounds, full, info.worldBounds);
        if (residualIsIdentity)
            info.localBounds = cache.storedBounds;
        else
            TransformAABB(cache.storedBounds, residual, info.localBounds);
    }
    // A negative handle means there is no entry in the scene's bounds array. The renderer's own
    // info has been updated in either case.
    const int32_t handle = renderer.GetSceneHandle();
    if (sceneBounds != nullptr && handle >= 0)
        sceneBounds[handle] = info.worldBounds;
}

// ---- lifetime ----------------------------------------------------------------------------------

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
    : m_Dirty(m_Slots, true), m_Visible(m_Slots, false), m_UpdateOffscreen(m_Slots, false), m_BoneDriven(m_Slots, false),
      m_Pending(m_Slots, false), m_Renderers(m_Slots, nullptr, nullptr), m_Caches(m_Slots, nullptr, nullptr),
      m_NextInBucket(m_Slots, -1, -1), m_RendererSystem(-1), m_RootSystem(-1)
{
    // -1 marks an empty bucket and also the end of a chain, since 0 is a valid slot.
    IndexedColumnStore::FillWithMinusOne(m_BucketHeads, kBucketCount);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    // Done before the caches go, so no hierarchy callback can reach them. The loop can then free
    // each block directly without clearing interest slot by slot as ReleaseCache does.
    UnregisterHierarchySystems();
    for (uint32_t slot = 0; slot < m_Slots.GetHighWaterCount(); ++slot)
    {
        if (m_Caches[slot] != nullptr)
        {
            ONDREL_FREE(kMemDefault, m_Caches[slot]);
            m_Caches[slot] = nullptr;
        }
    }
}

void SkinnedMeshRendererManager::StaticInitialize()
{
    // A second call changes nothing. The instance is created before the handlers are registered,
    // because the handlers reach the manager through s_Instance.
    if (s_Instance != nullptr)
        return;
    s_Instance = ONDREL_NEW(SkinnedMeshRendererManager, kMemDefault)();
    RegisterRendererFrameUpdate(kRendererSkinnedMesh, &PrepareFrame);
    RegisterRendererTransformHandler(kRendererSkinnedMesh, &TransformChangedJob, &BeginBatchedUpdate, &BeginSingleUpdate,
        &FinishUpdate);
    s_Instance->RegisterHierarchySystems();
}

void SkinnedMeshRendererManager::StaticDestroy()
{
    if (s_Instance == nullptr)
        return;
    // The table must not call into a manager that is gone.
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
    {
        table->UnregisterRendererTransformHandler(kRendererSkinnedMesh);
        table->RegisterRendererFrameUpdate(kRendererSkinnedMesh, nullptr);
    }
    s_Instance->UnregisterHierarchySystems();
    ONDREL_DELETE(s_Instance, kMemDefault);
    s_Instance = nullptr;
}

void SkinnedMeshRendererManager::RegisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    // Without a dispatch both ids stay -1, and the interest methods return early on that value.
    // The -1 tests below also keep a repeated call from registering a system twice.
    if (dispatch == nullptr)
        return;
    if (m_RendererSystem == -1)
        m_RendererSystem = dispatch->RegisterSystem(kRendererSystemName, kRendererSystemKinds, &OnRendererHierarchyChanged);
    if (m_RootSystem == -1)
        m_RootSystem = dispatch->RegisterSystem(kRootSystemName, kRootSystemKinds, &OnRootHierarchyChanged);
}

void SkinnedMeshRendererManager::UnregisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    // With no dispatch left there is nothing to unregister from, and the ids no longer refer to
    // anything.
    if (dispatch == nullptr)
    {
        m_RendererSystem = m_RootSystem = -1;
        return;
    }
    if (m_RendererSystem != -1)
        dispatch->UnregisterSystem(m_RendererSystem);
    if (m_RootSystem != -1)
        dispatch->UnregisterSystem(m_RootSystem);
}

// ---- registration ------------------------------------------------------------------------------

void SkinnedMeshRendererManager::UpdateBoneDrivenBit(uint32_t slot, const SkinnedMeshRenderer& renderer)
{
    // Such a renderer needs an update each frame even if its own transform stays put, because its
    // bounds or matrix follow other transforms. The test is on the instance ID alone, so a root
    // bone reference that no longer resolves still counts. It reads the offscreen and visible
    // bits, so callers set those first.
    const bool boneDriven =
        renderer.GetRootBone().GetInstanceID() != 0 || m_UpdateOffscreen.Test(slot) || m_Visible.Test(slot);
    m_BoneDriven.Set(slot, boneDriven);
}

// Stores a plain pointer without taking ownership, so RemoveRenderer has to run before the
// renderer is destroyed. Adding a registered renderer again does nothing. No cache is built here;
// that waits for the next begin step.
void SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    if (renderer.GetManagerIndex() != -1)
        return;
    const uint32_t slot = m_Slots.Allocate();
    renderer.SetManagerIndexInternal(static_cast<int32_t>(slot));
    m_Renderers[slot] = &renderer;
    m_UpdateOffscreen.Set(slot, renderer.GetUpdateWhenOffscreen());
    UpdateBoneDrivenBit(slot, renderer);
}

void SkinnedMeshRendererManager::RemoveRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot == -1)
        return;
    // Must precede the slot's release, since it still reads the renderer pointer, the cache and
    // the bucket link stored under that slot.
    ReleaseCache(static_cast<uint32_t>(slot));
    m_Slots.Release(static_cast<uint32_t>(slot));
    renderer.SetManagerIndexInternal(-1);
}

void SkinnedMeshRendererManager::MarkDirty(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot == -1)
        return;
    // The bit and the release belong together: other methods dereference the cache whenever the
    // bit is clear. The rebuild is left to the next begin step, so repeated calls within a frame
    // cost little.
    m_Dirty.Set(static_cast<uint32_t>(slot), true);
    ReleaseCache(static_cast<uint32_t>(slot));
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot == -1)
        return;
    // Visibility decides who is skinned and updated each frame but is not part of the cache, so no
    // rebuild is needed.
    m_Visible.Set(static_cast<uint32_t>(slot), visible);
    UpdateBoneDrivenBit(static_cast<uint32_t>(slot), renderer);
}

void SkinnedMeshRendererManager::RefreshRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot == -1)
        return;
    // Skin quality, the offscreen setting and the mesh's kind are copied into the cache when it is
    // built, so a change in any of them requires a new one.
    MarkDirty(renderer);
    m_UpdateOffscreen.Set(static_cast<uint32_t>(slot), renderer.GetUpdateWhenOffscreen());
    UpdateBoneDrivenBit(static_cast<uint32_t>(slot), renderer);
}

void SkinnedMeshRendererManager::SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds)
{
    const int32_t slot = renderer.GetManagerIndex();
    // A dirty slot needs no patch, because its next build copies the box from the renderer in
    // InitCacheHeader. For a clean slot only the box is replaced and the chain stays valid.
    if (slot == -1 || m_Dirty.Test(static_cast<uint32_t>(slot)))
        return;
    if (SkinHierarchyCache* cache = m_Caches[static_cast<uint32_t>(slot)])
        cache->storedBounds = bounds;
}

void SkinnedMeshRendererManager::CollectRenderersForSkinning(dynamic_array<SkinnedMeshRenderer*>* output)
{
    if (output == nullptr)
        return;
    dynamic_array<SkinnedMeshRenderer*>& list = *output;
    list.clear();
    // An upper bound, as slots with both bits count twice: 3 visible and 2 offscreen renderers
    // with 1 in common reserve 5 and add 4.
    list.reserve(m_Visible.GetSetCount() + m_UpdateOffscreen.GetSetCount());
    for (uint32_t slot = 0; slot < m_Slots.GetHighWaterCount(); ++slot)
    {
        // The high-water count also spans released slots, whose renderer pointer is null.
        if ((m_Visible.Test(slot) || m_UpdateOffscreen.Test(slot)) && m_Renderers[slot] != nullptr)
            list.push_back(m_Renderers[slot]);
    }
}

void SkinnedMeshRendererManager::DispatchSkinning(GfxDevice& device)
{
    dynamic_array<SkinnedMeshRenderer*> list(kMemTempAlloc);
    CollectRenderersForSkinning(&list);
    if (list.empty() || !device.IsValidState())
        return;
    SkinnedMeshRenderer::SkinBatch(list.data(), list.size(), device);
}

// ---- cache builds ------------------------------------------------------------------------------

void SkinnedMeshRendererManager::PrepareDirtyRenderers()
{
    if (m_Dirty.GetSetCount() == 0)
        return;
    // A slot whose build fails stays dirty, so it is tried again on each call and takes the
    // deferred path until a build succeeds.
    for (uint32_t slot = 0; slot < m_Slots.GetHighWaterCount(); ++slot)
    {
        if (m_Dirty.Test(slot) && m_Renderers[slot] != nullptr)
            PrepareRenderer(slot);
    }
}

void SkinnedMeshRendererManager::PrepareRenderer(uint32_t slot)
{
    SkinnedMeshRenderer* renderer = m_Renderers[slot];
    // While the renderer's box is itself out of date, nothing is built and the slot stays dirty,
    // because the header would copy the old box.
    if (renderer == nullptr || renderer->IsDirtyAABB())
        return;
    Mesh* mesh = renderer->GetMesh();
    const uint32_t bindPoses = mesh != nullptr ? mesh->GetBindPoseCount() : 0;
    // Listed bones always select the transform chain, as do a missing mesh and a mesh without bind
    // poses. An empty bone list with, say, 20 bind poses means the animator supplies the matrices.
    if (!renderer->GetBones().empty() || bindPoses < 1)
        BuildTransformCache(slot, *renderer);
    else
        BuildAnimatorCache(slot, *renderer);
}

namespace
{
// Capacities for AllocateCache. The counts in the finished cache are set separately, and boxCount
// can end up lower when empty boxes are skipped.
struct CacheLayout
{
    uint32_t chainLength;
    uint32_t boneCount;
    uint32_t boxCount;
    bool withRequest;
};

size_t AlignUp(size_t value, size_t alignment)
{
    // Works for powers of two only. With alignment 16, 20 becomes 32 and 32 stays 32.
    return (value + alignment - 1) & ~(alignment - 1);
}

// One block: header, then the int32 arrays, then the boxes and the request.
SkinHierarchyCache* AllocateCache(const CacheLayout& layout)
{
    // With a chain of 3, 2 bones and 2 boxes, the int32 arrays take 12 + 12 + 8 + 8 = 40 bytes,
    // and the boxes start 48 bytes after the aligned header size.
    size_t offset = AlignUp(sizeof(SkinHierarchyCache), 16);
    const size_t parentOffset = offset;
    offset += layout.chainLength * sizeof(int32_t);
    const size_t indexOffset = offset;
    offset += layout.chainLength * sizeof(int32_t);
    const size_t boneOffset = offset;
    offset += layout.boneCount * sizeof(int32_t);
    const size_t boxSlotOffset = offset;
    offset += layout.boxCount * sizeof(int32_t);
    offset = AlignUp(offset, 16);
    const size_t boxOffset = offset;
    offset += layout.boxCount * sizeof(AABB);
    offset = AlignUp(offset, 16);
    const size_t requestOffset = offset;
    if (layout.withRequest)
        offset += sizeof(SkinningRequest);

    char* block = static_cast<char*>(ONDREL_MALLOC_ALIGNED(kMemDefault, offset, 16));
    // Only the header is constructed; the arrays hold garbage until a builder fills them. The
    // pointers lead into this same block, so the cache must not be copied or moved, and a single
    // free releases everything.
    SkinHierarchyCache* cache = new (block) SkinHierarchyCache();
    cache->parentSlots = reinterpret_cast<int32_t*>(block + parentOffset);
    cache->hierarchyIndices = reinterpret_cast<int32_t*>(block + indexOffset);
    cache->boneSlots = reinterpret_cast<int32_t*>(block + boneOffset);
    cache->boxSlots = reinterpret_cast<int32_t*>(block + boxSlotOffset);
    cache->boxes = reinterpret_cast<AABB*>(block + boxOffset);
    cache->animatorRequest = layout.withRequest ? reinterpret_cast<SkinningRequest*>(block + requestOffset) : nullptr;
    return cache;
}

void InitCacheHeader(SkinHierarchyCache& cache, const SkinnedMeshRenderer& renderer, const Transform& root,
    const TransformAccess& rendererAccess, uint32_t rootBoneIndex)
{
    const Mesh* mesh = renderer.GetMesh();
    // A missing mesh counts as bone-based. The result drives both dropScale and perBoneBounds, so
    // per-bone bounds never occur without the scale being dropped.
    const bool boneBased = mesh == nullptr || mesh->GetSkinWeightCount() != 0;
    cache.usesAnimator = 0;
    cache.dropScale = boneBased ? 1 : 0;
    cache.multiBoneQuality = renderer.GetEffectiveSkinQuality() != 1 ? 1 : 0;
    cache.hasBones = 0;
    cache.perBoneBounds = renderer.GetUpdateWhenOffscreen() && boneBased ? 1 : 0;
    cache.rendererHierarchy = rendererAccess.hierarchy;
    cache.rendererIndex = rendererAccess.index;
    cache.rootBoneIndex = rootBoneIndex;
    // The counts start at zero and the builders raise them afterwards, so this function has to run
    // before they write their own values.
    cache.chainLength = 0;
    cache.boneCount = 0;
    cache.boxCount = 0;
    cache.storedBounds = renderer.GetStoredLocalAABB();
    const GameObject* rootObject = root.GetGameObject();
    // Caches are grouped by the root object's instance ID rather than by its transform pointer. 0
    // stands for a transform without a game object.
    cache.rootKey = rootObject != nullptr ? rootObject->GetInstanceID() : 0;
}

// Index of the transform in h, or -1 when it lives elsewhere (or has no storage).
int32_t IndexIn(const TransformHierarchy* h, Transform* transform)
{
    if (transform == nullptr)
        return -1;
    transform->EnsureHierarchy();
    const TransformAccess& access = transform->GetTransformAccess();
    return access.hierarchy == h ? static_cast<int32_t>(access.index) : -1;
}

bool IsSelfOrDescendant(const TransformHierarchy& h, int32_t index, int32_t ancestor)
{
    // Climbs the parent links, so the cost grows with the depth of index. A transform counts as
    // its own descendant.
    for (int32_t a = index; a != -1; a = h.parentIndex[a])
    {
        if (a == ancestor)
            return true;
    }
    return false;
}
} // namespace

// Returns false with the slot still dirty when something cannot be resolved. Every such exit comes
// before AllocateCache, so there is nothing to free. The slot must not hold a cache, because
// InsertCache would overwrite its pointer.
bool SkinnedMeshRendererManager::BuildTransformCache(uint32_t slot, SkinnedMeshRenderer& renderer)
{
    Transform* own = renderer.GetTransform();
    if (own == nullptr)
        return false;
    own->EnsureHierarchy();
    const TransformAccess rendererAccess = own->GetTransformAccess();
    const TransformHierarchy& h = *rendererAccess.hierarchy;
    const int32_t rootBone = IndexIn(&h, renderer.GetActualRootBone());
    // The world matrix is read at this index from the renderer's hierarchy, so a root bone stored
    // elsewhere cannot be cached.
    if (rootBone == -1)
        return false;

    const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
    const uint32_t n = static_cast<uint32_t>(bones.size());
    TempMemoryScope boneScope, slotScope, chainScope;
    const size_t boneBytes = n * sizeof(int32_t);
    int32_t* boneIndices = static_cast<int32_t*>(TEMP_MEMORY_SCOPE_ALLOC(boneScope, boneBytes));
    int32_t root = rootBone;
    for (uint32_t j = 0; j < n; ++j)
    {
        Transform* bone = bones[j].Dereference();
        if (bone == nullptr)
        {
            // A null bone keeps its place, because position j has to go on matching bind pose j.
            // It ends up in slot 0.
            boneIndices[j] = -1;
            continue;
        }
        const int32_t index = IndexIn(&h, bone);
        // The chain reads local transforms from a single hierarchy, so one bone from another
        // hierarchy rules out the cache and the renderer is updated on the deferred path.
        if (index == -1)
            return false;
        boneIndices[j] = index;
        // Raises root until it is an ancestor of this bone too. If the root bone is 5 with parent
        // 2, and a bone 3 also lies under 2, root moves from 5 to 2. Its object becomes the key
        // through which hierarchy changes reach this cache.
        while (!IsSelfOrDescendant(h, index, root))
            root = h.parentIndex[root];
    }

    // Chain: every ancestor of every resolved bone, top-down, each once; slot 0 stays reserved.
    const size_t slotBytes = h.capacity * sizeof(int32_t);
    int32_t* slotOf = static_cast<int32_t*>(TEMP_MEMORY_SCOPE_ALLOC(slotScope, slotBytes));
    IndexedColumnStore::FillWithMinusOne(slotOf, h.capacity);
    // One more than the capacity, since slot 0 is reserved and each hierarchy index can enter the
    // chain once.
    const size_t chainBytes = (h.capacity + 1) * sizeof(int32_t);
    int32_t* chain = static_cast<int32_t*>(TEMP_MEMORY_SCOPE_ALLOC(chainScope, chainBytes));
    uint32_t chainLength = 1;
    for (uint32_t j = 0; j < n; ++j)
    {
        if (boneIndices[j] == -1)
            continue;
        const uint32_t first = chainLength;
        // Stops at the first visited transform, whose ancestors all have slots already. For
        // parents 4, 2, 0 the walk collects 4, 2, 0 and the reversal puts 0, 2, 4 in slots 1 to 3.
        // A later bone 6 under 2 adds only itself, as slot 4 with parent slot 2.
        for (int32_t a = boneIndices[j]; a != -1 && slotOf[a] == -1; a = h.parentIndex[a])
        {
            slotOf[a] = 0; // visited; the real slot is set below
            chain[chainLength++] = a;
        }
        // Collected bottom-up: reverse into top-down order.
        for (uint32_t lo = first, hi = chainLength; lo + 1 < hi; ++lo, --hi)
        {
            const int32_t t = chain[lo];
            chain[lo] = chain[hi - 1];
            chain[hi - 1] = t;
        }
        for (uint32_t k = first; k < chainLength; ++k)
            slotOf[chain[k]] = static_cast<int32_t>(k);
    }

    Mesh* mesh = renderer.GetMesh();
    uint32_t boxCount = 0;
    if (renderer.GetUpdateWhenOffscreen())
    {
        if (mesh == nullptr)
            return false;
        if (mesh->GetSkinWeightCount() != 0)
        {
            // The boxes below are read by bone index up to n, so the mesh must supply exactly one
            // for each listed bone.
            if (!mesh->VerifyBoneIndices(n) || mesh->GetCachedBonesBounds().size() != n)
                return false;
            boxCount = n;
        }
    }

    SkinHierarchyCache* cache = AllocateCache(CacheLayout{chainLength, n, boxCount, false});
    Transform* rootTransform = h.transformObjects[root];
    InitCacheHeader(*cache, renderer, *rootTransform, rendererAccess, static_cast<uint32_t>(rootBone));
    cache->chainLength = chainLength;
    cache->boneCount = n;
    // EvaluateChain starts at slot 1, so these two entries only keep the arrays defined.
    cache->parentSlots[0] = 0;
    cache->hierarchyIndices[0] = 0;
    for (uint32_t k = 1; k < chainLength; ++k)
    {
        const int32_t parent = h.parentIndex[chain[k]];
        cache->hierarchyIndices[k] = chain[k];
        // The topmost transform hangs from slot 0 and so picks up whatever base matrix the caller
        // puts there.
        cache->parentSlots[k] = parent == -1 ? 0 : slotOf[parent];
    }
    for (uint32_t j = 0; j < n; ++j)
    {
        if (boneIndices[j] == -1)
        {
            // Null bones read slot 0, which makes their matrix the identity or the caller's base.
            cache->boneSlots[j] = 0;
            continue;
        }
        cache->boneSlots[j] = slotOf[boneIndices[j]];
        // Remembers that at least one bone resolved; the matrix services return this as their
        // result.
        cache->hasBones = 1;
    }
    if (cache->perBoneBounds && boxCount != 0)
    {
        const dynamic_array<MinMaxAABB>& meshBoxes = mesh->GetCachedBonesBounds();
        for (uint32_t k = 0; k < n; ++k)
        {
            if (IsEmptyBox(meshBoxes[k]))
                continue;
            // Entries are packed. If bones 0 and 2 of three have boxes, the arrays hold those two
            // and boxCount ends at 2, so the update loop needs no test for emptiness.
            cache->boxSlots[cache->boxCount] = cache->boneSlots[k];
            cache->boxes[cache->boxCount] = ToCenterExtent(meshBoxes[k]);
            ++cache->boxCount;
        }
    }
    // The cache is in place before the dirty bit is cleared, which keeps the promise that a clean
    // slot has one.
    InsertCache(slot, cache);
    m_Dirty.Set(slot, false);
    return true;
}

bool SkinnedMeshRendererManager::BuildAnimatorCache(uint32_t slot, SkinnedMeshRenderer& renderer)
{
    Mesh* mesh = renderer.GetMesh();
    const uint32_t bindPoses = mesh != nullptr ? mesh->GetBindPoseCount() : 0;
    // Built on the stack and copied into the block at the end, so the failure exits below have no
    // cache to release.
    SkinningRequest request;
    if (!renderer.CreateAnimatorSkinningRequest(request, static_cast<int>(bindPoses)))
        return false;
    Transform* own = renderer.GetTransform();
    Component* animator = request.animator;
    Transform* animatorTransform = animator != nullptr && animator->GetGameObject() != nullptr
        ? animator->GetGameObject()->QueryTransform() : nullptr;
    if (own == nullptr || animatorTransform == nullptr)
        return false;
    own->EnsureHierarchy();
    const TransformAccess rendererAccess = own->GetTransformAccess();
    // The animator's object becomes the root key of this cache, and its transform must share the
    // renderer's hierarchy.
    if (IndexIn(rendererAccess.hierarchy, animatorTransform) == -1)
        return false;
    // The world matrix is read at the root bone's index, so it must live in the same hierarchy.
    const int32_t rootBone = IndexIn(rendererAccess.hierarchy, renderer.GetActualRootBone());
    if (rootBone == -1)
        return false;

    uint32_t boxCount = 0;
    const bool offscreen = renderer.GetUpdateWhenOffscreen();
    if (offscreen && !(mesh != nullptr && mesh->GetSkinWeightCount() == 0))
    {
        if (mesh == nullptr)
            return false;
        boxCount = bindPoses;
        if (!mesh->VerifyBoneIndices(boxCount) || mesh->GetCachedBonesBounds().size() != boxCount)
            return false;
    }

    // Chain and bone arrays have no room here, because the matrices come from the request. Code
    // that walks the chain must therefore check usesAnimator first or rule out this kind of cache
    // in another way.
    SkinHierarchyCache* cache = AllocateCache(CacheLayout{0, 0, boxCount, true});
    SkinningRequest* stored = cache->animatorRequest;
    InitCacheHeader(*cache, renderer, *animatorTransform, rendererAccess, static_cast<uint32_t>(rootBone));
    cache->animatorRequest = stored;
    *cache->animatorRequest = request;
    cache->usesAnimator = 1;
    // Only sizes the scratch matrices here: 20 bind poses need 21, with slot 0 in front. It is 0
    // when the stored box is used, as no bone matrices are evaluated then.
    cache->chainLength = cache->perBoneBounds ? bindPoses + 1 : 0;
    cache->boneCount = 0;
    if (cache->perBoneBounds && boxCount != 0)
    {
        const dynamic_array<MinMaxAABB>& meshBoxes = mesh->GetCachedBonesBounds();
        for (uint32_t k = 0; k < boxCount; ++k)
        {
            if (IsEmptyBox(meshBoxes[k]))
                continue;
            // The request writes its output from slot 1 on, so bone k is found in slot k + 1.
            cache->boxSlots[cache->boxCount] = static_cast<int32_t>(k + 1);
            cache->boxes[cache->boxCount] = ToCenterExtent(meshBoxes[k]);
            ++cache->boxCount;
        }
    }
    InsertCache(slot, cache);
    m_Dirty.Set(slot, false);
    return true;
}

// ---- buckets and interest ----------------------------------------------------------------------

int SkinnedMeshRendererManager::GetBucket(int32_t rootKey)
{
    // The mask equals a modulo only if kBucketCount is a power of two. The cast lets negative
    // instance IDs hash like any others.
    return static_cast<int>(JenkinsIntegerHash(static_cast<uint32_t>(rootKey)) & (kBucketCount - 1));
}

bool SkinnedMeshRendererManager::BucketHasKey(int32_t rootKey) const
{
    for (int32_t s = m_BucketHeads[GetBucket(rootKey)]; s != -1; s = m_NextInBucket[static_cast<uint32_t>(s)])
    {
        // Different keys can share a bucket, so the key itself has to be compared. Each linked
        // slot must have a cache, which is why slots are unlinked before their pointer is cleared.
        if (m_Caches[static_cast<uint32_t>(s)]->rootKey == rootKey)
            return true;
    }
    return false;
}

void SkinnedMeshRendererManager::UnlinkFromBucket(uint32_t slot)
{
    // Follows the link fields instead of the slots, so the head needs no special case. Removing 3
    // from 7, 3, 5 overwrites the link stored for 7 with 5. The cache must still be set, since its
    // key selects the bucket.
    int32_t* link = &m_BucketHeads[GetBucket(m_Caches[slot]->rootKey)];
    while (*link != -1 && *link != static_cast<int32_t>(slot))
        link = &m_NextInBucket[static_cast<uint32_t>(*link)];
    if (*link == static_cast<int32_t>(slot))
        *link = m_NextInBucket[slot];
    m_NextInBucket[slot] = -1;
}

// One interest flag serves all caches with the same root, so callers set it for the first of them
// and clear it after the last.
void SkinnedMeshRendererManager::SetRootInterest(int32_t rootKey, bool interested)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || m_RootSystem == -1 || rootKey == 0)
        return;
    GameObject* gameObject = PPtr<GameObject>(rootKey).Dereference();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // The object is looked up by ID and may no longer exist, in which case there is no flag left
    // to change.
    if (transform == nullptr || transform->GetTransformAccess().hierarchy == nullptr)
        return;
    const TransformAccess& access = transform->GetTransformAccess();
    dispatch->SetSystemInterested(*access.hierarchy, access.index, m_RootSystem, interested);
}

void SkinnedMeshRendererManager::SetRendererInterest(const SkinHierarchyCache& cache)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || m_RendererSystem == -1)
        return;
    dispatch->SetSystemInterested(*cache.rendererHierarchy, cache.rendererIndex, m_RendererSystem, true);
}

// Through the renderer's current transform: after a relocation the cached hierarchy may be gone.
void SkinnedMeshRendererManager::ClearRendererInterest(uint32_t slot)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    SkinnedMeshRenderer* renderer = m_Renderers[slot];
    Transform* transform = renderer != nullptr ? renderer->GetTransform() : nullptr;
    if (dispatch == nullptr || m_RendererSystem == -1 || transform == nullptr)
        return;
    const TransformAccess& access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_RendererSystem, false);
}

void SkinnedMeshRendererManager::InsertCache(uint32_t slot, SkinHierarchyCache* cache)
{
    m_Caches[slot] = cache;
    // Has to be asked before the slot is linked, otherwise the new cache would find itself and the
    // root's interest would never be set.
    if (!BucketHasKey(cache->rootKey))
        SetRootInterest(cache->rootKey, true);
    SetRendererInterest(*cache);
    const int bucket = GetBucket(cache->rootKey);
    m_NextInBucket[slot] = m_BucketHeads[bucket];
    m_BucketHeads[bucket] = static_cast<int32_t>(slot);
}

void SkinnedMeshRendererManager::ReleaseCache(uint32_t slot)
{
    SkinHierarchyCache* cache = m_Caches[slot];
    if (cache == nullptr)
        return;
    UnlinkFromBucket(slot);
    m_Caches[slot] = nullptr;
    // Asked after unlinking, so a match means that another cache still needs the root. The block
    // is freed last because its key is read here.
    if (!BucketHasKey(cache->rootKey))
        SetRootInterest(cache->rootKey, false);
    ClearRendererInterest(slot);
    ONDREL_FREE(kMemDefault, cache);
}

void SkinnedMeshRendererManager::InvalidateCachesOfRoot(int32_t rootKey, Transform* rootTransform)
{
    // Removes all caches of one root in a single walk. After a removal link stays where it is, as
    // it already leads to the next slot. In a chain 4, 9, 2 where 4 and 2 match, the head becomes
    // 9 and the link of 9 becomes -1.
    int32_t* link = &m_BucketHeads[GetBucket(rootKey)];
    while (*link != -1)
    {
        const uint32_t slot = static_cast<uint32_t>(*link);
        SkinHierarchyCache* cache = m_Caches[slot];
        if (cache->rootKey != rootKey)
        {
            link = &m_NextInBucket[slot];
            continue;
        }
        *link = m_NextInBucket[slot];
        m_NextInBucket[slot] = -1;
        m_Dirty.Set(slot, true);
        ClearRendererInterest(slot);
        m_Caches[slot] = nullptr;
        ONDREL_FREE(kMemDefault, cache);
    }
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    // No cache with this key is left, so the interest ends. The transform handed in is used
    // directly, without the lookup by ID that SetRootInterest depends on.
    if (dispatch != nullptr && m_RootSystem != -1 && rootTransform != nullptr &&
        rootTransform->GetTransformAccess().hierarchy != nullptr)
    {
        const TransformAccess& access = rootTransform->GetTransformAccess();
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_RootSystem, false);
    }
}

void SkinnedMeshRendererManager::OnRendererHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    if (s_Instance == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Only this renderer's cache is dropped; others under the same root keep theirs unless the
        // root system reports a change as well.
        if (SkinnedMeshRenderer* renderer = RendererOf(transforms[i]))
            s_Instance->MarkDirty(*renderer);
    }
}

void SkinnedMeshRendererManager::OnRootHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    if (s_Instance == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transformObjects[transforms[i].index];
        if (transform == nullptr)
            continue;
        const GameObject* gameObject = transform->GetGameObject();
        // Uses the same 0 for a missing game object as InitCacheHeader, so caches keyed that way
        // are found too.
        s_Instance->InvalidateCachesOfRoot(gameObject != nullptr ? gameObject->GetInstanceID() : 0, transform);
    }
}

// ---- per-frame update --------------------------------------------------------------------------

void SkinnedMeshRendererManager::PrepareFrame(RendererScene&, int32_t)
{
    if (s_Instance != nullptr)
        s_Instance->PrepareFrameInternal();
}

void SkinnedMeshRendererManager::PrepareFrameInternal()
{
    if (m_BoneDriven.GetSetCount() == 0)
        return;
    const uint32_t n = m_Slots.GetHighWaterCount();
    const uint32_t* words = m_BoneDriven.GetWords();
    // Works on whole words, so 33 slots take 2. The bits stay pending until the finish step of a
    // batched update takes them.
    for (uint32_t w = 0; w < (n + 31) / 32; ++w)
        m_Pending.SetWordBits(w, words[w]);
}

namespace
{
// One block: the header, the job bit arrays and the deferred list.
SkinnedUpdateJobData* AllocateJobData(RendererScene& scene, MemLabelId label, uint32_t rendererCount, bool collect,
    uint32_t deferredCapacity)
{
    const uint32_t words = (rendererCount + 31) / 32;
    const size_t bitsOffset = AlignUp(sizeof(SkinnedUpdateJobData), 16);
    // Each job owns one flag word followed by one bit per slot. For 70 renderers that is 3 + 1
    // words, so the array of job 2 starts at word 8.
    const size_t bitsBytes = collect ? SkinnedUpdateJobData::kMaxJobs * (words + 1) * sizeof(uint32_t) : 0;
    const size_t deferredOffset = AlignUp(bitsOffset + bitsBytes, alignof(SkinnedMeshRenderer*));
    const size_t total = deferredOffset + deferredCapacity * sizeof(SkinnedMeshRenderer*);
    char* block = static_cast<char*>(ONDREL_MALLOC_ALIGNED(label, total, 16));
    SkinnedUpdateJobData* data = new (block) SkinnedUpdateJobData{};
    data->header.sceneBounds = scene.GetBoundsArray();
    data->header.frame = -1;
    data->deferred = reinterpret_cast<SkinnedMeshRenderer**>(block + deferredOffset);
    data->deferredCount.store(0, std::memory_order_relaxed);
    data->deferredCapacity = static_cast<int32_t>(deferredCapacity);
    data->rendererCount = static_cast<int32_t>(rendererCount);
    data->bitWords = words;
    data->collect = collect ? 1 : 0;
    for (int j = 0; j < SkinnedUpdateJobData::kMaxJobs; ++j)
    {
        data->jobBits[j] = collect ? reinterpret_cast<uint32_t*>(block + bitsOffset) + j * (words + 1) : nullptr;
        // Only the flag word is cleared here. A job zeroes the rest on first use, so arrays of
        // jobs that never run cost nothing.
        if (collect)
            data->jobBits[j][0] = 0;
    }
    return data;
}
} // namespace

void* SkinnedMeshRendererManager::BeginBatchedUpdate(RendererScene& scene, MemLabelId label)
{
    // FinishUpdate has the matching fallback, so default job data is also freed by the default
    // function.
    if (s_Instance == nullptr)
        return DefaultCreateRendererJobData(scene, label);
    return s_Instance->BeginBatchedUpdateInternal(scene, label);
}

SkinnedUpdateJobData* SkinnedMeshRendererManager::BeginBatchedUpdateInternal(RendererScene& scene, MemLabelId label)
{
    // Must run first: the dirty count below then covers only renderers whose build failed, and
    // that count sets the size of the deferred list.
    PrepareDirtyRenderers();
    const bool collect = m_Pending.GetSetCount() > 0;
    // Registered renderers are exactly those in the scene, so only the still-dirty ones defer.
    return AllocateJobData(scene, label, m_Slots.GetHighWaterCount(), collect, m_Dirty.GetSetCount());
}

void* SkinnedMeshRendererManager::BeginSingleUpdate(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    if (s_Instance == nullptr)
        return DefaultCreateSingleRendererJobData(scene, renderer, label);
    return s_Instance->BeginSingleUpdateInternal(scene, static_cast<SkinnedMeshRenderer&>(renderer), label);
}

SkinnedUpdateJobData* SkinnedMeshRendererManager::BeginSingleUpdateInternal(RendererScene& scene,
    SkinnedMeshRenderer& renderer, MemLabelId label)
{
    const int32_t slot = renderer.GetManagerIndex();
    // Prepares this renderer alone. Pending bits are left for the next batched update, and one
    // deferred entry is enough for one renderer.
    if (slot != -1 && m_Dirty.Test(static_cast<uint32_t>(slot)))
        PrepareRenderer(static_cast<uint32_t>(slot));
    return AllocateJobData(scene, label, m_Slots.GetHighWaterCount(), false, 1);
}

void SkinnedMeshRendererManager::TransformChangedJob(void* jobData, unsigned jobIndex, const TransformAccess* transforms,
    const uint64_t*, uint32_t count)
{
    if (s_Instance != nullptr)
        s_Instance->TransformChangedJobInternal(*static_cast<SkinnedUpdateJobData*>(jobData), jobIndex, transforms, count);
}

void SkinnedMeshRendererManager::TransformChangedJobInternal(SkinnedUpdateJobData& data, unsigned jobIndex,
    const TransformAccess* transforms, uint32_t count)
{
    // Every job index writes to its own array, so marking needs no lock as long as no two running
    // jobs share an index.
    uint32_t* bits = nullptr;
    if (data.collect && jobIndex < static_cast<unsigned>(SkinnedUpdateJobData::kMaxJobs))
    {
        bits = data.jobBits[jobIndex];
        if (bits[0] == 0)
        {
            bits[0] = 1;
            std::memset(bits + 1, 0, data.bitWords * sizeof(uint32_t));
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer* renderer = RendererOf(transforms[i]);
        if (renderer == nullptr)
            continue;
        const int32_t slot = renderer->GetManagerIndex();
        // Without a cache the renderer cannot be computed here, so it waits for the finish step.
        // The dirty bits are only read while the jobs run.
        if (slot == -1 || m_Dirty.Test(static_cast<uint32_t>(slot)))
        {
            // The counter hands each thread a position of its own and may run past the capacity.
            // With room for 2 and 4 deferrals, positions 2 and 3 go to the overflow list and the
            // counter ends at 4.
            const int32_t position = data.deferredCount.fetch_add(1, std::memory_order_relaxed);
            if (position < data.deferredCapacity)
            {
                data.deferred[position] = renderer;
            }
            else
            {
                // More deferred renderers than the dirty count foresaw (unregistered ones).
                Mutex::AutoLock lock(data.overflowLock);
                data.overflow.push_back(renderer);
            }
        }
        else
        {
            UpdateCachedRenderer(*renderer, static_cast<uint32_t>(slot), data.header.sceneBounds, data.header.frame);
        }
        // Marks deferred renderers as well, so the finish step does not update them a second time
        // as bone-driven. Slot 37 sets bit 5 of word 2, because word 0 is the flag.
        if (bits != nullptr && slot != -1 && slot < data.rendererCount)
            bits[1 + (static_cast<uint32_t>(slot) >> 5)] |= 1u << (static_cast<uint32_t>(slot) & 31);
    }
}

void SkinnedMeshRendererManager::UpdateCachedRenderer(SkinnedMeshRenderer& renderer, uint32_t slot, AABB* sceneBounds,
    int32_t stamp)
{
    // Copied first, as the calculation overwrites the matrix that may become the previous one. The
    // slot must be clean, since its cache is dereferenced without a test.
    const Matrix4x4f saved = renderer.GetTransformInfoInternal().worldMatrix;
    CalculateSkinnedTransformInfo(renderer, *m_Caches[slot], sceneBounds);
    FinishTransformInfoUpdate(renderer, stamp, saved);
}

void SkinnedMeshRendererManager::FinishTransformInfoUpdate(SkinnedMeshRenderer& renderer, int32_t stamp,
    const Matrix4x4f& savedMatrix)
{
    // A second update with the same stamp refreshes matrix and bounds but leaves the previous
    // matrix and the vertex buffers alone; otherwise the motion of this frame would be lost.
    if (renderer.GetTransformFrame() == stamp)
        return;
    RendererTransformInfo& info = renderer.GetTransformInfoInternal();
    // A frame of -1 means that no update has been stamped yet. Previous and current matrix are
    // then equal, so a new renderer shows no motion.
    info.prevWorldMatrix = renderer.GetTransformFrame() == -1 ? info.worldMatrix : savedMatrix;
    if (renderer.GetSkinnedMotionVectors())
        renderer.SwapSkinnedVertexBuffers();
    renderer.SetTransformFrame(stamp);
}

void SkinnedMeshRendererManager::UpdateDeferredRenderers(SkinnedMeshRenderer* const* renderers, size_t count,
    AABB* sceneBounds, int32_t stamp)
{
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        const Matrix4x4f saved = renderer.GetTransformInfoInternal().worldMatrix;
        // Lets the renderer compute its own info without a cache, so this loop runs on the thread
        // that finishes the update and not in the jobs.
        renderer.UpdateTransformInfo();
        FinishTransformInfoUpdate(renderer, stamp, saved);
        // An unregistered renderer may have left the scene: no bounds entry then.
        const int32_t handle = renderer.GetSceneHandle();
        if (sceneBounds != nullptr && handle >= 0)
            sceneBounds[handle] = renderer.GetTransformInfoInternal().worldBounds;
    }
}

void SkinnedMeshRendererManager::FinishUpdate(void* jobData, MemLabelId label)
{
    SkinnedUpdateJobData* data = static_cast<SkinnedUpdateJobData*>(jobData);
    if (s_Instance == nullptr)
    {
        DefaultFreeRendererJobData(jobData, label);
        return;
    }
    s_Instance->FinishUpdateInternal(data, label);
}

void SkinnedMeshRendererManager::FinishUpdateInternal(SkinnedUpdateJobData* data, MemLabelId label)
{
    AABB* sceneBounds = data->header.sceneBounds;
    const int32_t stamp = data->header.frame;
    const int32_t deferred = data->deferredCount.load(std::memory_order_relaxed);
    // The counter can exceed the capacity, and the entries beyond it are in the overflow list,
    // which the next call handles.
    UpdateDeferredRenderers(data->deferred, static_cast<size_t>(std::min(deferred, data->deferredCapacity)), sceneBounds, stamp);
    UpdateDeferredRenderers(data->overflow.data(), data->overflow.size(), sceneBounds, stamp);

    if (data->collect)
    {
        const uint32_t words = data->bitWords;
        TempMemoryScope scope;
        const size_t pendingBytes = words * sizeof(uint32_t);
        uint32_t* pending = static_cast<uint32_t*>(TEMP_MEMORY_SCOPE_ALLOC(scope, pendingBytes));
        const uint32_t* pendingWords = m_Pending.GetWords();
        for (uint32_t w = 0; w < words; ++w)
        {
            // The bits are copied and cleared before the update, so each pending request is used
            // up by exactly one pass.
            pending[w] = pendingWords[w];
            m_Pending.ClearWord(w);
        }
        for (int j = 0; j < SkinnedUpdateJobData::kMaxJobs; ++j)
        {
            const uint32_t* bits = data->jobBits[j];
            // A zero flag means the job index was never used and the words behind it are
            // uninitialized, so they must not be read.
            if (bits[0] == 0)
                continue;
            for (uint32_t w = 0; w < words; ++w)
                pending[w] &= ~bits[1 + w];
        }
        UpdateBoneDrivenRenderers(pending, static_cast<uint32_t>(data->rendererCount), sceneBounds, stamp);
    }
    // The header was built with placement new, so its destructor has to be called by hand before
    // the block is freed with the label it was allocated with.
    data->~SkinnedUpdateJobData();
    FreeMemory(data, label);
}

void SkinnedMeshRendererManager::UpdateRenderersJob(void* userData)
{
    UpdateRenderersJobData& job = *static_cast<UpdateRenderersJobData*>(userData);
    // The begin and finish marks enclose all use of the pass. After Finish the joining thread may
    // return and take the pass off its stack, so nothing may touch it from then on.
    job.state.Begin();
    UpdateRendererRanges(*job.pass);
    job.state.Finish();
}

void SkinnedMeshRendererManager::UpdateRendererRanges(const UpdateRenderersPass& pass)
{
    // Run by the calling thread and the helper jobs alike. The claims give a range to one taker,
    // and a renderer appears in the list once, so no two threads write the same renderer.
    pass.claims->TakeAll(t_UpdateAffinity, [&pass](int range) {
        const BlockRange& block = pass.ranges[range];
        SkinnedMeshRenderer* const* renderers = pass.renderers + block.startIndex;
        for (int i = 0; i < block.rangeSize; ++i)
        {
            SkinnedMeshRenderer& renderer = *renderers[i];
            pass.manager->UpdateCachedRenderer(renderer, static_cast<uint32_t>(renderer.GetManagerIndex()),
                pass.sceneBounds, pass.stamp);
        }
    });
}

void SkinnedMeshRendererManager::UpdateBoneDrivenRenderers(const uint32_t* bits, uint32_t rendererCount,
    AABB* sceneBounds, int32_t stamp)
{
    uint32_t count = 0;
    const uint32_t words = (rendererCount + 31) / 32;
    for (uint32_t w = 0; w < words; ++w)
        count += static_cast<uint32_t>(__builtin_popcount(bits[w]));
    if (count == 0)
        return;

    TempMemoryScope mainScope, jobScope;
    // Both lists get room for all renderers, because the split between them is known only after
    // the dirty bits are read.
    const size_t listBytes = count * sizeof(SkinnedMeshRenderer*);
    SkinnedMeshRenderer** mainList = static_cast<SkinnedMeshRenderer**>(TEMP_MEMORY_SCOPE_ALLOC(mainScope, listBytes));
    SkinnedMeshRenderer** jobList = static_cast<SkinnedMeshRenderer**>(TEMP_MEMORY_SCOPE_ALLOC(jobScope, listBytes));
    uint32_t mainCount = 0, jobCount = 0;
    for (uint32_t w = 0; w < words; ++w)
    {
        // Clearing the lowest set bit visits just the slots that are set. In word 1, binary 10100
        // yields slots 34 and 36.
        for (uint32_t b = bits[w]; b != 0; b &= b - 1)
        {
            const uint32_t slot = w * 32 + static_cast<uint32_t>(__builtin_ctz(b));
            SkinnedMeshRenderer* renderer = m_Renderers[slot];
            if (renderer == nullptr)
                continue;
            // Dirty renderers have no cache for the jobs to use, so they stay with the calling
            // thread.
            if (m_Dirty.Test(slot))
                mainList[mainCount++] = renderer;
            else
                jobList[jobCount++] = renderer;
        }
    }
    if (jobCount == 0)
    {
        UpdateDeferredRenderers(mainList, mainCount, sceneBounds, stamp);
        return;
    }

    BlockRange ranges[SkinnedUpdateJobData::kMaxJobs];
    // A minimum of one renderer per range lets even a short list be shared out.
    const int rangeCount = SplitIntoBlockRangesWithMinIndices(ranges, static_cast<int>(jobCount), 1);
    RangeClaims claims(rangeCount);
    const UpdateRenderersPass pass{this, sceneBounds, stamp, jobList, ranges, &claims};
    // The caller takes ranges too, so one job fewer than ranges, and no more than there are workers
    // and processors to run them.
    const int jobs = GetPassHelperJobCount(rangeCount);
    UpdateRenderersJobData jobData[SkinnedUpdateJobData::kMaxJobs];
    JobFence fences[SkinnedUpdateJobData::kMaxJobs];
    if (jobs > 0)
    {
        JobBatchDispatcher dispatcher(kJobScheduleNoDefaultDependency);
        for (int j = 0; j < jobs; ++j)
        {
            jobData[j].pass = &pass;
            dispatcher.ScheduleJobDepends(fences[j], &UpdateRenderersJob, &jobData[j], JobFence());
        }
        // Started before the caller turns to its own work, so that both proceed at the same time.
        dispatcher.KickJobs();
    }
    // Can run beside the jobs because the two lists have no renderer in common.
    UpdateDeferredRenderers(mainList, mainCount, sceneBounds, stamp);
    UpdateRendererRanges(pass);
    // The jobs use the pass, the claims and the lists on this stack until each has finished.
    for (int j = jobs - 1; j >= 0; --j)
        jobData[j].state.Join(fences[j]);
}

// ---- matrix services ---------------------------------------------------------------------------

bool SkinnedMeshRendererManager::CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, uint32_t n)
{
    // Takes one of three routes: the animator request for meshes without listed bones, the cached
    // chain for clean slots, or one transform at a time. The first also keeps animator caches,
    // which have no chain, away from EvaluateChain.
    const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
    const Mesh* mesh = renderer.GetMesh();
    if (bones.empty() && mesh != nullptr && mesh->GetBindPoseCount() >= 1)
    {
        SkinningFunction skin = GetSkinningFunction();
        SkinningRequest* request = skin != nullptr ? renderer.CreateOneShotAnimatorSkinningRequest(static_cast<int>(n), out)
                                                   : nullptr;
        if (request == nullptr)
            return false;
        skin(request);
        return true;
    }
    const int32_t slot = renderer.GetManagerIndex();
    if (slot != -1 && !m_Dirty.Test(static_cast<uint32_t>(slot)))
    {
        const SkinHierarchyCache& cache = *m_Caches[static_cast<uint32_t>(slot)];
        // Asking for fewer matrices than there are bones is fine and returns the first n; asking
        // for more would read past boneSlots.
        if (cache.boneCount < n)
            return false;
        TempMemoryScope scope;
        Matrix4x4f* matrices = SKIN_SCRATCH_MATRICES(scope, cache.chainLength);
        matrices[0].SetIdentity();
        EvaluateChain(cache, matrices);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = matrices[cache.boneSlots[i]];
        // If no bone resolved, the output has been filled with identities, but the result tells
        // the caller not to rely on it.
        return cache.hasBones != 0;
    }
    if (n == 0 || bones.size() < n)
        return false;
    bool any = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* bone = bones[i].Dereference();
        if (bone == nullptr)
        {
            // Same result as slot 0 gives on the cached route, so null bones do not depend on
            // whether a cache exists.
            out[i].SetIdentity();
            continue;
        }
        bone->GetLocalToWorldMatrix(out[i]);
        any = true;
    }
    return any;
}

bool SkinnedMeshRendererManager::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base,
    const Matrix4x4f* bindPoses, Matrix4x4f* out, uint32_t n)
{
    const int32_t slot = renderer.GetManagerIndex();
    // Animator caches are excluded because they have no bone slots; they go through the one-shot
    // request further down.
    if (slot != -1 && !m_Dirty.Test(static_cast<uint32_t>(slot)) && !m_Caches[static_cast<uint32_t>(slot)]->usesAnimator)
    {
        const SkinHierarchyCache& cache = *m_Caches[static_cast<uint32_t>(slot)];
        if (cache.boneCount < n)
            return false;
        TempMemoryScope scope;
        Matrix4x4f* matrices = SKIN_SCRATCH_MATRICES(scope, cache.chainLength);
        // With base in slot 0 the chain yields base times world for each bone, so a single
        // multiplication by the bind pose remains. A null bone gives base times its bind pose.
        matrices[0] = base;
        EvaluateChain(cache, matrices);
        for (uint32_t i = 0; i < n; ++i)
            MultiplyMatrices4x4(matrices[cache.boneSlots[i]], bindPoses[i], out[i]);
        return cache.hasBones != 0;
    }
    if (!CalculateBoneWorldMatrices(renderer, out, n))
        return false;
    // The world matrices were written to out and are replaced in place, so no second array is
    // needed and out serves as both source and destination.
    MultiplyMatrixArrayWithBase4x4(base, out, bindPoses, out, n);
    return true;
}
