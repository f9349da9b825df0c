// SkinnedMeshRendererManager: knows every skinned mesh renderer in the renderer scene, keeps a
// slot of state bits per renderer and, when it can, a skin hierarchy cache that lets the per-frame
// update compute matrices and bounds straight from the hierarchy arrays inside jobs. Registration,
// cache builds and invalidation on the main thread; the update jobs only read slots and caches.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/IndexedColumnStore.h"

class GfxDevice;
class Renderer;
class RendererScene;
class SkinnedMeshRenderer;
struct SkinningRequest;
struct UpdateRenderersPass;

// A renderer's bones as indices into one hierarchy. One heap block holds the header and every array.
struct SkinHierarchyCache
{
    uint8_t usesAnimator;      // bone matrices from the animation module's skinning routine
    uint8_t dropScale;         // world matrix keeps only the root bone's rotation and position
    uint8_t multiBoneQuality;  // the effective skin quality is not 1
    uint8_t hasBones;          // some bone resolved when the cache was built
    uint8_t perBoneBounds;     // bounds come from the per-bone boxes
    int32_t rootKey;           // instance id of the game object whose transform roots the cache
    TransformHierarchy* rendererHierarchy;
    uint32_t rendererIndex;
    uint32_t rootBoneIndex;    // the renderer's actual root bone in rendererHierarchy
    uint32_t chainLength;      // matrix slots, slot 0 (the space above the hierarchy) included
    uint32_t boneCount;        // matrices a caller may ask for (0 on the animator path)
    uint32_t boxCount;
    int32_t* parentSlots;      // per chain slot; 0 below the top of the hierarchy
    int32_t* hierarchyIndices; // per chain slot (slot 0 holds 0)
    int32_t* boneSlots;        // per bone; 0 for a bone that did not resolve
    int32_t* boxSlots;         // matrix slot each box follows
    AABB* boxes;               // bone-space bounds of the vertices weighted to each bone
    AABB storedBounds;         // the renderer's m_AABB
    SkinningRequest* animatorRequest;
};

// Per update pass; starts with the table's header.
struct SkinnedUpdateJobData
{
    static constexpr int kMaxJobs = 16;

    RendererTransformJobData header; // scene bounds and update stamp
    uint32_t* jobBits[kMaxJobs];     // word 0 used flag, then one bit per slot; null without collection
    SkinnedMeshRenderer** deferred;  // renderers for the main thread
    std::atomic<int32_t> deferredCount;
    int32_t deferredCapacity;
    int32_t rendererCount;           // high-water slot count when the batch began
    uint32_t bitWords;               // W: words per bit array after the used word
    uint8_t collect;
    // Deferred renderers beyond the capacity, handled on the main thread too.
    Mutex overflowLock;
    dynamic_array<SkinnedMeshRenderer*> overflow;
};

class SkinnedMeshRendererManager
{
public:
    static constexpr int kBucketCount = 1024;
    static constexpr const char* kRendererSystemName = "SkinnedMeshRendererManager::kHierarchySystemInvalidationRenderer";
    static constexpr const char* kRootSystemName = "SkinnedMeshRendererManager::kHierarchySystemInvalidationRoot";

    SkinnedMeshRendererManager();
    // Frees every cache; renderers keep their slot numbers (the module is going away).
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    // Creates the process-wide manager, registers its update callbacks for skinned renderers and
    // its two hierarchy-change systems. StaticDestroy undoes it.
    static void StaticInitialize();
    static void StaticDestroy();
    static SkinnedMeshRendererManager* Get() { return s_Instance; }

    void AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(SkinnedMeshRenderer& renderer);
    void MarkDirty(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    // After loading or waking: dirty, and the offscreen setting copied again.
    void RefreshRenderer(SkinnedMeshRenderer& renderer);
    // The renderer recomputed m_AABB: a clean cache takes the new stored bounds.
    void SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds);
    // Visible and offscreen-updating renderers in slot order.
    void CollectRenderersForSkinning(dynamic_array<SkinnedMeshRenderer*>* output);
    // The frame's skinning: the collected renderers go through one SkinnedMeshRenderer::SkinBatch
    // when there are any and the device can render.
    void DispatchSkinning(GfxDevice& device);

    void PrepareDirtyRenderers();
    void PrepareRenderer(uint32_t slot);

    // Matrix services for skinning; false when n matrices cannot be produced.
    bool CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, uint32_t n);
    // out[i] = base · bone world matrix i · bindPoses[i].
    bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses,
        Matrix4x4f* out, uint32_t n);

    // Callbacks of the renderer-update table and the hierarchy-change dispatch.
    static void PrepareFrame(RendererScene& scene, int32_t updateCounter);
    static void* BeginBatchedUpdate(RendererScene& scene, MemLabelId label);
    static void* BeginSingleUpdate(RendererScene& scene, Renderer& renderer, MemLabelId label);
    static void TransformChangedJob(void* jobData, unsigned jobIndex, const TransformAccess* transforms,
        const uint64_t* changed, uint32_t count);
    static void FinishUpdate(void* jobData, MemLabelId label);
    static void OnRendererHierarchyChanged(const TransformAccess* transforms, uint32_t count);
    static void OnRootHierarchyChanged(const TransformAccess* transforms, uint32_t count);

    // The same steps on this instance (the static callbacks forward to the process-wide one).
    void PrepareFrameInternal();
    SkinnedUpdateJobData* BeginBatchedUpdateInternal(RendererScene& scene, MemLabelId label);
    SkinnedUpdateJobData* BeginSingleUpdateInternal(RendererScene& scene, SkinnedMeshRenderer& renderer, MemLabelId label);
    void TransformChangedJobInternal(SkinnedUpdateJobData& data, unsigned jobIndex, const TransformAccess* transforms,
        uint32_t count);
    void FinishUpdateInternal(SkinnedUpdateJobData* data, MemLabelId label);

    // Hierarchy-change systems (-1 while not registered).
    void RegisterHierarchySystems();
    void UnregisterHierarchySystems();
    int GetRendererSystem() const { return m_RendererSystem; }
    int GetRootSystem() const { return m_RootSystem; }

    // State for tests and tools.
    uint32_t GetCapacity() const { return m_Slots.GetCapacity(); }
    uint32_t GetHighWaterCount() const { return m_Slots.GetHighWaterCount(); }
    bool IsDirty(uint32_t slot) const { return m_Dirty.Test(slot); }
    bool IsVisible(uint32_t slot) const { return m_Visible.Test(slot); }
    bool IsUpdateOffscreen(uint32_t slot) const { return m_UpdateOffscreen.Test(slot); }
    bool IsBoneDriven(uint32_t slot) const { return m_BoneDriven.Test(slot); }
    bool IsPending(uint32_t slot) const { return m_Pending.Test(slot); }
    uint32_t GetDirtyCount() const { return m_Dirty.GetSetCount(); }
    uint32_t GetPendingCount() const { return m_Pending.GetSetCount(); }
    uint32_t GetBoneDrivenCount() const { return m_BoneDriven.GetSetCount(); }
    const SkinHierarchyCache* GetCache(uint32_t slot) const { return m_Caches[slot]; }
    SkinnedMeshRenderer* GetRenderer(uint32_t slot) const { return m_Renderers[slot]; }
    int32_t GetBucketHead(int bucket) const { return m_BucketHeads[bucket]; }
    int32_t GetNextInBucket(uint32_t slot) const { return m_NextInBucket[slot]; }
    static int GetBucket(int32_t rootKey);

private:
    void UpdateBoneDrivenBit(uint32_t slot, const SkinnedMeshRenderer& renderer);
    bool BuildTransformCache(uint32_t slot, SkinnedMeshRenderer& renderer);
    bool BuildAnimatorCache(uint32_t slot, SkinnedMeshRenderer& renderer);
    void InsertCache(uint32_t slot, SkinHierarchyCache* cache);
    void ReleaseCache(uint32_t slot);
    void InvalidateCachesOfRoot(int32_t rootKey, Transform* rootTransform);
    void SetRootInterest(int32_t rootKey, bool interested);
    void SetRendererInterest(const SkinHierarchyCache& cache);
    void ClearRendererInterest(uint32_t slot);
    bool BucketHasKey(int32_t rootKey) const;
    void UnlinkFromBucket(uint32_t slot);

    void UpdateDeferredRenderers(SkinnedMeshRenderer* const* renderers, size_t count, AABB* sceneBounds, int32_t stamp);
    void UpdateBoneDrivenRenderers(const uint32_t* bits, uint32_t rendererCount, AABB* sceneBounds, int32_t stamp);
    static void UpdateRenderersJob(void* userData);
    static void UpdateRendererRanges(const UpdateRenderersPass& pass);
    void UpdateCachedRenderer(SkinnedMeshRenderer& renderer, uint32_t slot, AABB* sceneBounds, int32_t stamp);
    static void FinishTransformInfoUpdate(SkinnedMeshRenderer& renderer, int32_t stamp, const Matrix4x4f& savedMatrix);

    IndexedColumnStore m_Slots;
    IndexedColumnStore::BitColumn m_Dirty;
    IndexedColumnStore::BitColumn m_Visible;
    IndexedColumnStore::BitColumn m_UpdateOffscreen;
    IndexedColumnStore::BitColumn m_BoneDriven;
    IndexedColumnStore::BitColumn m_Pending;
    IndexedColumnStore::DataColumn<SkinnedMeshRenderer*> m_Renderers;
    IndexedColumnStore::DataColumn<SkinHierarchyCache*> m_Caches;
    IndexedColumnStore::DataColumn<int32_t> m_NextInBucket;
    int32_t m_BucketHeads[kBucketCount];
    int m_RendererSystem;
    int m_RootSystem;

    static SkinnedMeshRendererManager* s_Instance;

    friend struct SkinnedUpdateJobs;
};

// Writes a renderer's world matrix, type, world and local bounds (and its scene bounds entry)
// from its clean cache. Any thread, while the manager's state does not change.
void CalculateSkinnedTransformInfo(SkinnedMeshRenderer& renderer, const SkinHierarchyCache& cache, AABB* sceneBounds);
