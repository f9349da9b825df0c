/*
 * Drives the engine's rigid-body step on top of the PhysicsKit library and keeps transforms and
 * kit actors in agreement. A step pushes changed transforms into the kit, records the poses
 * interpolation starts from, runs the kit, copies the poses of awake bodies back, and then sends
 * the trigger, contact and joint messages that the kit's callbacks queued. The kit objects and the
 * transform-change handles sit in one module-wide state that exists apart from the manager, while
 * settings, body lists and event queues belong to the manager. Code that writes kit poses into
 * transforms has to discard the resulting change records afterwards, or the next sync would send
 * those poses back as if someone had moved the objects.
 */
#include "Modules/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsKitAdapters.h"
#include "Modules/Physics/PhysicsRaycast.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

namespace PhysicsManagerDetail
{
// A matrix row with all 32 bits set, meaning a layer that collides with every layer. It is also
// the answer for a layer without a row.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kHierarchyParentKind = 4;
// Passed to the range splitter as the smallest share of records, so that a handful of interpolated
// bodies is not spread over many jobs.
constexpr int kPreviousPoseRangeMinimum = 256;
constexpr int kCouldNotLoadMode = 0x8011;
constexpr int kLogModeDeferredError = 256;
// Scale and movement are separate systems because they cost different work: a new scale means
// rebuilt geometry on the main thread, a move only a new pose, which the workers can write.
constexpr uint32_t kColliderScaleMask = TransformChangeDispatch::kScaleChange;
constexpr uint32_t kColliderMoveMask = TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange;
constexpr uint32_t kBodyMask =
    TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange;
// Kept apart from kBodyMask so that SyncTransforms can tell a body moved by animation alone from
// one that was also moved in another way.
constexpr uint32_t kBodyAnimationMask = TransformChangeDispatch::kAnimatedChange;

using InterestCountMap = HashMap<int32_t, int, IntegerKeyHasher>;

// The kit objects of the module. InitializePhysics creates them and CleanupPhysics releases them,
// while the scene may be replaced in between. A pointer stays null when its creation failed, so
// users test it before use.
struct ModuleState
{
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
    PhysicsKit::Scene* scene = nullptr;
    PhysicsKit::Material* defaultMaterial = nullptr;
    // Reused by every step. It lives here rather than on Simulate's stack and is set up again by
    // Init before each run.
    CompletionTask completionTask;
    // Handles for the change systems, registered at the end of scene creation and given up when
    // the scene goes, so their numbers may differ after a scene was replaced.
    PhysicsTransformSystems systems;
    // Says that InitializePhysics ran to its end, which it also does when the kit could not be
    // loaded; it does not promise a scene.
    bool initialized = false;
    // For each game object's instance ID, how many of its colliders want transform changes. An
    // entry is erased when its count falls to 0, so a missing entry means none.
    InterestCountMap* interestCounts = nullptr;
};
ModuleState g_State;

// Three replaceable hooks. Null means no step observer, the time manager as the clock, and the
// world's own playing state.
PhysicsStepSeam g_StepSeam = nullptr;
PhysicsClockSource g_ClockSource = nullptr;
PhysicsPlayingQuery g_PlayingQuery = nullptr;

// The initializer's side effect is the point: while statics are set up it gives the class registry
// the factory, the object size and the module's start and end functions.
const bool kPhysicsManagerAttached = AttachClassImplementation(ClassType::PhysicsManager,
    ClassImplementation{&PhysicsManager::Produce, static_cast<int32_t>(sizeof(PhysicsManager)), &InitializePhysics, nullptr,
        &CleanupPhysics});

// Reports a point in the step to the observer, if there is one. The detail depends on the phase:
// the job range count for previous poses, the depth bucket for the write-back, 0 elsewhere.
void Seam(PhysicsStepPhase phase, int detail = 0)
{
    if (g_StepSeam != nullptr)
        g_StepSeam(phase, detail);
}

PhysicsClock ReadTimeManager()
{
    // Without a time manager the default-constructed clock goes back to the caller unchanged.
    PhysicsClock clock;
    if (TimeManager* time = GetTimeManagerIfExists())
    {
        clock.fixedDeltaTime = time->GetFixedDeltaTime();
        clock.fixedTime = time->GetFixedCurTime();
        clock.currentTime = time->GetCurTime();
        clock.fixedStepThisFrame = time->IsFixedStepDue();
    }
    return clock;
}

// Used by the player loop phases below. IsPhysicsWorldPlaying asks the same hook but falls back to
// IsWorldPlaying, whereas this one falls back to the state for this frame.
bool IsPlaying()
{
    return g_PlayingQuery != nullptr ? g_PlayingQuery() : IsWorldPlayingThisFrame();
}

// Turns a system handle into its mask bit: handle 3 gives 8. A negative handle stands for a system
// that is not registered and gives 0, so it drops out of any mask it is combined into. Handles
// have to stay below 64.
uint64_t Bit(int system)
{
    return system >= 0 ? (1ull << system) : 0ull;
}

// Resolves a hierarchy slot to its transform object. An access without a hierarchy gives null,
// which the callers treat as nothing to do.
Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy != nullptr ? access.hierarchy->transformObjects[access.index] : nullptr;
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Pending changes of the three systems whose changes the write-back itself makes.
void ClearWrittenBackChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const PhysicsTransformSystems& s = g_State.systems;
    // The animation system is left out, so animated changes stay pending for the next sync.
    const uint64_t systems = Bit(s.colliderScale) | Bit(s.colliderMove) | Bit(s.body);
    // Leaves early when none of the three has anything pending, which saves the collection and its
    // two temporary arrays.
    if (dispatch == nullptr || systems == 0 || (dispatch->GetPendingSystems() & systems) == 0)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dynamic_array<uint64_t> changed(kMemTempAlloc);
    // Collecting is what takes the changes off the pending set; the arrays themselves are thrown
    // away. Changes made by others since the last sync go with them, which is why callers sync
    // before they write poses.
    dispatch->GetChangedTransformsForSystems(systems, transforms, changed);
}

// Calls visit(collider, transform) for every collider on the game objects of the transforms.
template<class Visit>
void ForEachColliderOf(const TransformAccess* transforms, uint32_t count, Visit visit)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        // The count is read again on each round, so a visitor that shortens the component list
        // does not lead the index past its end.
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component != nullptr && component->IsDerivedFrom(&ClassType::Collider))
                visit(*static_cast<Collider*>(component), *transform);
        }
    }
}

// Every collider on the game objects of changed transforms whose attached body may differ now.
void ColliderHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    ForEachColliderOf(transforms, count, [](Collider& collider, Transform&) { collider.RecreateIfRigidbodyChanged(); });
}

// A game object's transform was replaced (by one of another kind) in its slot: its colliders'
// table entries move to the new transform, by which the sync finds them.
void ColliderTransformReplaced(const TransformAccess* transforms, uint32_t count)
{
    ColliderShapeTable& table = GetColliderShapeTable();
    ForEachColliderOf(transforms, count, [&table](Collider& collider, Transform& transform) { table.SetTransform(collider, transform); });
}

// Runs after DestroyPhysicsScene has given up the earlier handles. A second call without that
// would register the systems again and lose the handles needed to unregister the first ones.
// Without a dispatcher the handles keep their default values.
void RegisterTransformSystems()
{
    PhysicsTransformSystems& s = g_State.systems;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        s.colliderScale = dispatch->RegisterSystem("gColliderChangeHandle_S", kColliderScaleMask);
        s.colliderMove = dispatch->RegisterSystem("gColliderChangeHandle_TR", kColliderMoveMask);
        s.body = dispatch->RegisterSystem("gBodyChangeHandle", kBodyMask);
        s.bodyAnimation = dispatch->RegisterSystem("gBodyPhysicsAnimationHandle", kBodyAnimationMask);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        s.colliderHierarchy = hierarchy->RegisterSystem("gColliderHierarchyChangeHandle", kHierarchyParentKind, &ColliderHierarchyChanged);
        s.colliderTransformReplaced = hierarchy->RegisterSystem("gColliderTransformReplacedHandle",
            TransformHierarchyChangeDispatch::kHierarchyTransformReplaced, &ColliderTransformReplaced);
    }
}

void UnregisterTransformSystems()
{
    PhysicsTransformSystems& s = g_State.systems;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        dispatch->UnregisterSystem(s.colliderScale);
        dispatch->UnregisterSystem(s.colliderMove);
        dispatch->UnregisterSystem(s.body);
        dispatch->UnregisterSystem(s.bodyAnimation);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        hierarchy->UnregisterSystem(s.colliderHierarchy);
        hierarchy->UnregisterSystem(s.colliderTransformReplaced);
    }
    // Back to the default handles, so that the released numbers are not used for masks or interest
    // calls while no scene exists.
    s = PhysicsTransformSystems();
}

// One job's share of the previous-pose recording.
struct PreviousPoseJobData
{
    // Borrowed from the local list in RecordPreviousPoses, which waits for the jobs before it
    // returns.
    PhysicsInterpolationRecord** records = nullptr;
    BlockRange ranges[16];
};

// Runs on the job workers. The ranges do not overlap, so each record is written by one job, and
// the kit is only read, which holds as long as the step has not started.
void RecordPreviousPoseRange(void* userData, unsigned index)
{
    PreviousPoseJobData& data = *static_cast<PreviousPoseJobData*>(userData);
    const BlockRange& range = data.ranges[index];
    // A range starting at 256 with size 256 covers records 256 to 511.
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        PhysicsInterpolationRecord& record = *data.records[i];
        // Cleared for every record, before the checks that may leave early, so a request to skip
        // lasts until the next step whatever mode the body is in.
        record.skipThisFrame = false;
        // Only interpolation blends from an earlier pose; extrapolation works from the current
        // pose and the velocities, so nothing is recorded for it.
        if (record.body == nullptr || record.body->GetInterpolationMode() != kPhysicsInterpolate)
            continue;
        const PhysicsKit::RigidDynamic* actor = record.body->GetKitActor();
        if (actor == nullptr)
            continue;
        const PhysicsKit::Pose pose = actor->getGlobalPose();
        record.previousPosition = ToVector(pose.p);
        record.previousRotation = ToQuaternion(pose.q);
    }
}

// What one collection range of the collider sync found: static actors whose world boxes the kit
// must now recompute (their poses are written already), colliders on bodies that follow through
// their collider, static shapes whose new pose is not finite, and transforms whose scale changed
// (their colliders rebuild geometry, which only the main thread may do, before they are placed).
struct ColliderSyncRangeOutput
{
    dynamic_array<PhysicsKit::RigidStatic*> pendingBounds{kMemTempJobAlloc};
    dynamic_array<Collider*> followers{kMemTempJobAlloc};
    dynamic_array<Collider*> nonFinite{kMemTempJobAlloc};
    dynamic_array<TransformAccess> rescaled{kMemTempJobAlloc};
    // Runs parallel to rescaled: entry k says whether that transform also moved, in which case its
    // shapes still need placing once their geometry is rebuilt.
    dynamic_array<bool> rescaledMoved{kMemTempJobAlloc};
};

// Static actors with their new poses, written to the kit a block at a time.
struct PlacedStatics
{
    static constexpr uint32_t kCapacity = 64;
    PlacedStatics() {} // the slots are written before they are read
    PhysicsKit::RigidStatic* actors[kCapacity];
    // Inside the union the poses are not constructed up front, which would be wasted work for
    // slots a sync never fills. Only slots below count hold values.
    union
    {
        PhysicsKit::Pose poses[kCapacity];
    };
    uint32_t count = 0;

    // Writes the poses and keeps the actors whose boxes the kit scene must be told of.
    void Write(ColliderSyncRangeOutput& out)
    {
        if (count == 0)
            return;
        // The list is grown for the worst case, the kit fills in the actors it marked, and the
        // surplus is cut off. With 100 actors listed, 64 poses written and 10 marked, the size
        // goes from 100 to 164 and then to 110.
        const size_t at = out.pendingBounds.size();
        out.pendingBounds.resize_uninitialized(at + count);
        const uint32_t marked = PhysicsKit::RigidStatic::setGlobalPoses(actors, poses, count, out.pendingBounds.data() + at);
        out.pendingBounds.resize_uninitialized(at + marked);
        count = 0;
    }
};

// Shared by all threads of one collider sync. Each range index has its own output and its own pose
// buffer, so the workers need no lock; the table is only read. It lives on the stack of
// SyncColliderShapes for the length of the sync.
struct ColliderSyncState
{
    const ColliderShapeTable* table;
    uint64_t scaleBit;
    uint64_t moveBit;
    ColliderSyncRangeOutput ranges[TransformChangeDispatch::kMaxJobs];
    PlacedStatics placed[TransformChangeDispatch::kMaxJobs];
};

// Every component finite: x - x is 0 for a finite x and NaN otherwise, and NaN survives the sum.
bool PoseFinite(const PhysicsKit::Pose& pose)
{
    const float sum = ((pose.q.x - pose.q.x) + (pose.q.y - pose.q.y)) + ((pose.q.z - pose.q.z) + (pose.q.w - pose.q.w)) +
        ((pose.p.x - pose.p.x) + (pose.p.y - pose.p.y) + (pose.p.z - pose.p.z));
    // NaN is the one value that is unequal to itself. The test needs strict floating-point rules;
    // a build that lets the compiler assume there is no NaN could reduce it to true.
    return sum == sum;
}

// Keeps one static shape's new pose for the kit, or reports it when it is not finite.
void PlaceStatic(const ColliderShapeTable::Entry& entry, const PhysicsKit::Pose& pose, PlacedStatics& placed, ColliderSyncRangeOutput& out)
{
    // Checked before the pose enters the buffer, because Write hands everything in the buffer to
    // the kit without looking at it again.
    if (!PoseFinite(pose))
    {
        // Only noted here: reporting touches engine objects, so the main thread does it after the
        // collection.
        out.nonFinite.push_back(entry.collider);
        return;
    }
    // A full buffer is written out first, so there is room for this pose. The 65th shape of a run
    // triggers the write of the first 64.
    if (placed.count == PlacedStatics::kCapacity)
        placed.Write(out);
    placed.actors[placed.count] = entry.staticActor;
    placed.poses[placed.count] = pose;
    ++placed.count;
}

// The common shape, one static shape without an offset on a root transform, whose pose is the
// transform's local position and rotation as they are: kept for the kit (false when it is not
// finite, for the general path to report).
inline bool PlaceRootStatic(const ColliderShapeTable::Entry& entry, const TransformTRS& trs, PlacedStatics& placed, ColliderSyncRangeOutput& out)
{
    // Has to come before the slot is picked below, because writing the buffer sets count back to
    // 0.
    if (placed.count == PlacedStatics::kCapacity)
        placed.Write(out);
    PhysicsKit::Pose& pose = placed.poses[placed.count];
#if defined(__SSE2__)
    // These loads need 16-byte alignment and read four floats each, so the position and the
    // rotation must each start on such a boundary, with readable memory after the position's z.
    const __m128 p = _mm_load_ps(&trs.position.x);
    const __m128 q = _mm_load_ps(&trs.rotation.x);
    const __m128 pp = _mm_sub_ps(p, p); // 0 for a finite lane, NaN otherwise
    const __m128 qq = _mm_sub_ps(q, q);
    // A non-finite lane sets its bit. The mask of 7 drops the fourth position lane, which is not
    // part of the position and may hold anything. A NaN in y alone gives 2, so the pose is
    // refused; a NaN in the fourth lane gives 8, masked to 0.
    if (((_mm_movemask_ps(_mm_cmpunord_ps(pp, pp)) & 7) | _mm_movemask_ps(_mm_cmpunord_ps(qq, qq))) != 0)
        return false;
    // The kit's pose is not assumed to be aligned, hence the unaligned store.
    _mm_storeu_ps(&pose.q.x, q);
    // Stores x and y only, with z written on its own, because a four-float store starting at p.x
    // would run past p.z.
    _mm_storel_pi(reinterpret_cast<__m64*>(&pose.p.x), p);
    pose.p.z = trs.position.z;
#else
    pose = PhysicsKit::Pose(PhysicsKit::Vec3(trs.position.x, trs.position.y, trs.position.z),
        PhysicsKit::Quat(trs.rotation.x, trs.rotation.y, trs.rotation.z, trs.rotation.w));
    if (!PoseFinite(pose))
        return false;
#endif
    placed.actors[placed.count] = entry.staticActor;
    // Raised only at this point. A refused pose leaves count as it was, so the slot is simply used
    // again by the next shape.
    ++placed.count;
    return true;
}

// The table's entries of the game object on the transform, in general: static shapes get their
// poses through the transform hierarchy and the offset the table keeps, shapes on bodies are left
// to their colliders.
void PlaceColliderShapes(const ColliderShapeTable& table, int32_t head, const TransformAccess& access, PlacedStatics& placed,
    ColliderSyncRangeOutput& out)
{
    // The entries of one game object form a chain of table indices that ends with a negative one.
    // A negative head therefore places nothing, which the rescale path in SyncColliderShapes
    // relies on.
    for (int32_t e = head; e >= 0; e = table.At(e).next)
    {
        const ColliderShapeTable::Entry& entry = table.At(e);
        // No static actor means that the shape sits on a body. Its collider is told later on the
        // main thread, and the rest of the chain is still handled.
        if (entry.staticActor == nullptr)
        {
            out.followers.push_back(entry.collider);
            continue;
        }
        Vector3f position;
        Quaternionf rotation;
        CalculateColliderWorldPose(*access.hierarchy, access.index, entry.offset, position, rotation);
        PlaceStatic(entry, ToKitPose(position, rotation), placed, out);
    }
}

// One batch of changed transforms, on whichever thread collects its range (the collection runs
// in the job system's workers alongside the main thread). Reads the table and the hierarchies,
// which nothing changes while the collection runs, and writes the poses of the batch's static
// actors (an actor belongs to one transform, so to one batch); what must change engine objects,
// or the kit scene's own lists, is left in the range's output for the main thread. The table's
// buckets and entries are fetched a pass ahead of their use, so that the reads of many transforms
// are under way at once. The common shape, one static shape without an offset on a root
// transform, takes the transform's local position and rotation as they are.
void SyncColliderBatch(void* userData, unsigned rangeIndex, const TransformAccess* transforms, const uint64_t* changed, uint32_t count)
{
    ColliderSyncState& state = *static_cast<ColliderSyncState*>(userData);
    const ColliderShapeTable& table = *state.table;
    ColliderSyncRangeOutput& out = state.ranges[rangeIndex];
    // A capacity of 0 marks the first batch of this range in a sync, as the outputs are new each
    // time; later batches keep the room already taken.
    if (out.pendingBounds.capacity() == 0)
    {
        // Most syncs move few shapes, a level load or a moved parent many: room for a good share
        // of the table, so that large syncs grow the list only a few times.
        out.pendingBounds.reserve(std::min<size_t>(table.Size(), 4096));
    }
    const Transform* owners[TransformChangeDispatch::kBatchSize];
    for (uint32_t i = 0; i < count; ++i)
    {
        // A slot without a transform object is remembered as null and passed over by the two later
        // loops.
        owners[i] = TransformAt(transforms[i]);
        if (owners[i] != nullptr)
            table.PrefetchFirst(owners[i]);
    }
    int32_t heads[TransformChangeDispatch::kBatchSize];
    for (uint32_t i = 0; i < count; ++i)
    {
        // Stays -1 for transforms without an owner, for rescaled ones and for those that did not
        // move, which keeps them out of the placing loop.
        heads[i] = -1;
        if (owners[i] == nullptr)
            continue;
        // Scale is tested before movement. A transform with both bits is not placed here, because
        // its old shape would get the pose and then be rebuilt; it goes to the main thread with
        // rescaledMoved set to true.
        if ((changed[i] & state.scaleBit) != 0)
        {
            out.rescaled.push_back(transforms[i]);
            out.rescaledMoved.push_back((changed[i] & state.moveBit) != 0);
            continue;
        }
        if ((changed[i] & state.moveBit) == 0)
            continue;
        heads[i] = table.First(owners[i]);
        if (heads[i] >= 0)
            __builtin_prefetch(&table.At(heads[i]));
    }
    PlacedStatics& placed = state.placed[rangeIndex];
    for (uint32_t i = 0; i < count; ++i)
    {
        if (heads[i] < 0)
            continue;
        const ColliderShapeTable::Entry& entry = table.At(heads[i]);
        const TransformHierarchy& h = *transforms[i].hierarchy;
        const uint32_t index = transforms[i].index;
        // The short path needs a single entry, on a static actor, without an offset, on a
        // transform without a parent. PlaceRootStatic stands last because it stores the pose: it
        // must run only when all other conditions hold. If it refuses a non-finite pose, the
        // general path runs and records the collider for reporting.
        if (entry.next >= 0 || entry.staticActor == nullptr || !entry.identityOffset || h.parentIndex[index] >= 0 ||
            !PlaceRootStatic(entry, h.localTRS[index], placed, out))
            PlaceColliderShapes(table, heads[i], transforms[i], placed, out);
    }
    // Empties the buffer at the end of each batch, so no pose is left behind when the collection
    // ends, whichever batch was the last of its range.
    placed.Write(out);
}

// Moves the shapes of the colliders on changed transforms: the change collection itself finds
// each moved transform's shapes, computes their poses and writes them into the static actors;
// then the main thread gives the kit scene the actors whose boxes are pending, rebuilds rescaled
// geometry, reports poses that are not finite and lets colliders on bodies follow.
void SyncColliderShapes(TransformChangeDispatch& dispatch, uint64_t colliderSystems)
{
    // The caller has already checked that the scene exists and that one of these systems has
    // changes pending.
    const PhysicsTransformSystems& s = g_State.systems;
    ColliderSyncState state;
    state.table = &GetColliderShapeTable();
    state.scaleBit = Bit(s.colliderScale);
    state.moveBit = Bit(s.colliderMove);
    // The loops below read all ranges without waiting, so they depend on this call returning only
    // when the whole collection is done.
    dispatch.ForEachChangedTransform(colliderSystems, &SyncColliderBatch, &state);

    PhysicsKit::Scene* scene = GetPhysicsScene();
    // The scene hears of the written actors before any collider rebuilds its shape (and so may
    // release its actor).
    for (ColliderSyncRangeOutput& range : state.ranges)
        scene->addPendingBounds(range.pendingBounds.data(), static_cast<uint32_t>(range.pendingBounds.size()));
    // The first range's output and buffer serve again for shapes the main thread places. Its
    // bounds list was handed over just above and is emptied, or those actors would be added a
    // second time. Followers and non-finite colliders found now join its other lists, which are
    // read further down.
    ColliderSyncRangeOutput& first = state.ranges[0];
    first.pendingBounds.resize_uninitialized(0);
    PlacedStatics& placed = state.placed[0];
    for (ColliderSyncRangeOutput& range : state.ranges)
    {
        for (size_t k = 0; k < range.rescaled.size(); ++k)
        {
            // A new scale gives new geometry (rare): the list's type indices pick the colliders
            // without touching the other components.
            Transform* transform = TransformAt(range.rescaled[k]);
            // Earlier rebuilds in this loop may have run engine code, so the object is looked up
            // now and skipped if it is gone.
            GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
            if (go == nullptr)
                continue;
            const dynamic_array<ComponentPair>& components = go->GetComponentArray();
            for (size_t c = 0; c < components.size(); ++c)
            {
                if (components[c].component != nullptr && components[c].IsType(ClassType::Collider))
                    static_cast<Collider*>(components[c].component)->ScaleChanged();
            }
            // The chain is looked up after the rebuilds, since these may have replaced the static
            // actors it names. A transform that changed in scale alone keeps its pose and needs no
            // placing.
            if (range.rescaledMoved[k])
                PlaceColliderShapes(*state.table, state.table->First(transform), range.rescaled[k], placed, first);
        }
    }
    // Flushes what the rescaled shapes left in the buffer; only then does the first list hold all
    // the actors that the next line hands over.
    placed.Write(first);
    scene->addPendingBounds(first.pendingBounds.data(), static_cast<uint32_t>(first.pendingBounds.size()));
    for (ColliderSyncRangeOutput& range : state.ranges)
    {
        for (Collider* collider : range.nonFinite)
            collider->UpdateStaticActorPose(); // reports the pose and keeps the old one
    }
    for (ColliderSyncRangeOutput& range : state.ranges)
    {
        for (Collider* collider : range.followers)
            collider->TransformChanged(false);
    }
}

// Turns one system's interest in a transform on or off. The flag hierarchySystem chooses between
// the two dispatchers, whose handle numbers are separate, so passing the wrong flag would address
// an unrelated system.
void SetInterest(Transform& transform, int system, bool hierarchySystem, bool on)
{
    // A negative handle means the system is not registered, for example while there is no scene.
    if (system < 0)
        return;
    // Interest is stored with the hierarchy, so switching on creates one if needed. Switching off
    // does not, as a transform without a hierarchy has no interest to remove.
    if (on)
        transform.EnsureHierarchy();
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (hierarchySystem)
    {
        TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch();
        // Asked first so that an interest that already has the wanted value is not written again.
        if (hierarchy != nullptr && hierarchy->IsSystemInterested(*access.hierarchy, access.index, system) != on)
            hierarchy->SetSystemInterested(*access.hierarchy, access.index, system, on);
        return;
    }
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch != nullptr && dispatch->IsSystemInterested(*access.hierarchy, access.index, system) != on)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, system, on);
}

// The stored form of the world bounds ("AABB": "m_Center", "m_Extent").
struct WorldBoundsForm
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The strings are the stored field names. Renaming one would break the match with data
        // already saved.
        transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
        transfer.Transfer(m_Extent, "m_Extent", kMetaVectorValue);
    }
};
} // namespace PhysicsManagerDetail

// ---- seams ------------------------------------------------------------------------------------

PhysicsStepSeam SetPhysicsStepSeam(PhysicsStepSeam seam)
{
    // Like the two setters after it, this returns the hook it replaces, so that a caller can put
    // it back when done. Null restores the default.
    PhysicsStepSeam previous = PhysicsManagerDetail::g_StepSeam;
    PhysicsManagerDetail::g_StepSeam = seam;
    return previous;
}

PhysicsClockSource SetPhysicsClockSource(PhysicsClockSource source)
{
    PhysicsClockSource previous = PhysicsManagerDetail::g_ClockSource;
    PhysicsManagerDetail::g_ClockSource = source;
    return previous;
}

PhysicsClock GetPhysicsClock()
{
    using namespace PhysicsManagerDetail;
    return g_ClockSource != nullptr ? g_ClockSource() : ReadTimeManager();
}

bool IsPhysicsWorldPlaying()
{
    return PhysicsManagerDetail::g_PlayingQuery != nullptr ? PhysicsManagerDetail::g_PlayingQuery() : IsWorldPlaying();
}

PhysicsPlayingQuery SetPhysicsPlayingQuery(PhysicsPlayingQuery query)
{
    PhysicsPlayingQuery previous = PhysicsManagerDetail::g_PlayingQuery;
    PhysicsManagerDetail::g_PlayingQuery = query;
    return previous;
}

// ---- the module's kit objects -----------------------------------------------------------------

bool IsPhysicsInitialized()
{
    // True also when the kit failed to load; code that needs a scene has to test GetPhysicsScene
    // instead.
    return PhysicsManagerDetail::g_State.initialized;
}

PhysicsKit::Physics* GetPhysicsKit()
{
    return PhysicsManagerDetail::g_State.physics;
}

PhysicsKit::Scene* GetPhysicsScene()
{
    // The pointer changes whenever CreatePhysicsScene runs, for instance after a scene unload, so
    // it should be fetched anew rather than kept.
    return PhysicsManagerDetail::g_State.scene;
}

PhysicsKit::Material* GetDefaultKitMaterial()
{
    return PhysicsManagerDetail::g_State.defaultMaterial;
}

const PhysicsTransformSystems& GetPhysicsTransformSystems()
{
    return PhysicsManagerDetail::g_State.systems;
}

void InitializePhysics()
{
    using namespace PhysicsManagerDetail;
    // Both are tested because a failed load leaves the foundation null while initialized is true;
    // either one alone is enough to refuse a second run.
    if (g_State.foundation != nullptr || g_State.initialized)
        return;
    CreateRaycastInterface();
    // The second string of each pair is the name of a stored field. The first is another name
    // under which data may carry the value, misspelling included. They are matched as text, so
    // they must stay letter for letter.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    g_State.foundation = PhysicsKit::Foundation::create(PhysicsKit::kPhysicsKitVersion, GetPhysicsKitAllocator(), GetPhysicsErrorStream());
    // A failed load is logged and the setup goes on: the phases, the unload callback and the
    // interest map are still put in place, and later code finds null kit pointers and does
    // nothing.
    if (g_State.foundation == nullptr)
        ReportLogMessage("Couldn't load physics", 0, __FILE__, __LINE__, kCouldNotLoadMode, 0, 0, nullptr);
    else
        g_State.foundation->setErrorLevel(PhysicsKit::kErrorMaskAll & ~(PhysicsKit::kErrorDebugWarning | PhysicsKit::kErrorPerformanceWarning));

    if (g_State.foundation != nullptr)
    {
        // The physics object is built on the foundation, so it is tried only when that exists, and
        // CleanupPhysics releases the two in reverse order.
        g_State.physics = PhysicsKit::Physics::create(*g_State.foundation, PhysicsKit::TolerancesScale());
        if (g_State.physics == nullptr)
            ReportLogMessage("Couldn't load physics", 0, __FILE__, __LINE__, kCouldNotLoadMode, 0, 0, nullptr);
    }
    if (g_State.physics != nullptr)
    {
        // A first scene with fixed settings, so that colliders have somewhere to go before a
        // manager exists. With broadphase type 0 the box and the subdivision count are not used.
        // RecreateSceneIfEmpty later builds one from the manager's settings.
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), 1);
        if (g_State.scene != nullptr)
            CreateControllerManager(*g_State.scene);
        CreatePhysicsKitCooking();
    }

    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // Three slots work together: the pre-step slot puts simulated poses back on transforms, the
    // simulation slot runs the step, and the post-step slot writes the blended poses for display.
    loop.phases[kPlayerLoopPhysicsSimulationSlot] = &PhysicsFixedUpdateStep;
    loop.phases[kPlayerLoopPhysicsPostStepSlot] = &PhysicsInterpolationStep;
    loop.phases[kPlayerLoopPhysicsPreStepSlot] = &PhysicsResetInterpolationStep;

    CallbackArray& unloaded = EngineCallbackLists::Get().sceneObjectsUnloaded;
    // The check keeps the callback from being listed twice, which would rebuild the scene twice
    // for each unload.
    if (!unloaded.IsRegistered(&PhysicsManager::RecreateSceneIfEmpty))
        unloaded.Register(&PhysicsManager::RecreateSceneIfEmpty);

    g_State.initialized = true;
    // Interest counting starts here; adding, removing and asking are ignored while this map is
    // null.
    g_State.interestCounts = ONDREL_NEW(InterestCountMap, kMemPhysics)(kMemPhysics);
}

void CleanupPhysics()
{
    using namespace PhysicsManagerDetail;
    g_State.initialized = false;
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // Each slot is cleared only if it still holds this module's function, so a replacement
    // installed by others stays in place.
    if (loop.phases[kPlayerLoopPhysicsSimulationSlot] == &PhysicsFixedUpdateStep)
        loop.phases[kPlayerLoopPhysicsSimulationSlot] = nullptr;
    if (loop.phases[kPlayerLoopPhysicsPostStepSlot] == &PhysicsInterpolationStep)
        loop.phases[kPlayerLoopPhysicsPostStepSlot] = nullptr;
    if (loop.phases[kPlayerLoopPhysicsPreStepSlot] == &PhysicsResetInterpolationStep)
        loop.phases[kPlayerLoopPhysicsPreStepSlot] = nullptr;
    EngineCallbackLists::Get().sceneObjectsUnloaded.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    if (g_State.foundation != nullptr)
    {
        // Released from the dependent objects towards the base: controllers, scene, cooking,
        // default material, physics, foundation. Each of them was made from one released after it,
        // so the order must not be turned round.
        ReleaseControllerManager();
        // DestroyPhysicsScene may still have to fetch the results of a running step; without this
        // the manager could receive events while the module is going down.
        if (g_State.scene != nullptr)
            g_State.scene->setSimulationEventCallback(nullptr);
        DestroyPhysicsScene();
        ReleasePhysicsKitCooking();
        if (g_State.defaultMaterial != nullptr)
            g_State.defaultMaterial->release();
        g_State.defaultMaterial = nullptr;
        if (g_State.physics != nullptr)
            g_State.physics->release();
        g_State.physics = nullptr;
        g_State.foundation->release();
        g_State.foundation = nullptr;
    }
    // Outside the branch above because the map is created even when the kit did not load.
    if (g_State.interestCounts != nullptr)
        ONDREL_DELETE(g_State.interestCounts, kMemPhysics);
    g_State.interestCounts = nullptr;
    DestroyRaycastInterface();
}

void CreatePhysicsScene(bool adaptiveForce, bool persistentContacts, int broadphaseType, int contactPairsMode, const AABB& worldBounds,
    int subdivisions)
{
    using namespace PhysicsManagerDetail;
    // Without a loaded kit there is nothing to create, and the scene pointer stays null.
    if (g_State.physics == nullptr)
        return;
    // Any earlier scene is dropped with what it holds; nothing is carried over. Callers therefore
    // make sure that it is empty, as RecreateSceneIfEmpty does by counting actors.
    DestroyPhysicsScene();
    PhysicsKit::SceneDesc desc(g_State.physics->getTolerancesScale());
    desc.gravity = PhysicsKit::Vec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysicsKitJobDispatcher();
    desc.flags = PhysicsKit::kSceneContinuousCollision;
    if (adaptiveForce)
        desc.flags |= PhysicsKit::kSceneAdaptiveForce;
    // The mode is a pair of bits: 0 adds neither kind of pair, 1 kinematic against kinematic, 2
    // kinematic against static, 3 both.
    if ((contactPairsMode & 2) != 0)
        desc.flags |= PhysicsKit::kSceneKinematicStaticPairs;
    if ((contactPairsMode & 1) != 0)
        desc.flags |= PhysicsKit::kSceneKinematicKinematicPairs;
    if (persistentContacts)
        desc.flags |= PhysicsKit::kScenePersistentContacts;
    // Any stored value other than 1 falls back to type 0.
    desc.broadPhaseType = broadphaseType == 1 ? 1 : 0;
    g_State.scene = g_State.physics->createScene(desc);
    // On failure the transform systems stay unregistered and the scene pointer null, so syncs and
    // steps return early.
    if (g_State.scene == nullptr)
        return;

    if (broadphaseType == 1)
    {
        // The region grid over x and z (up axis y); the kit holds at most 256 regions.
        const int n = std::clamp(subdivisions, 1, PhysicsManager::kMaxWorldSubdivisions);
        const Vector3f lo = worldBounds.GetMin();
        const Vector3f hi = worldBounds.GetMax();
        // Cuts the box into n by n columns over its full height. With x from -250 to 250 and n =
        // 4, dx is 125, and column i = 1 covers -125 to 0. The right edge of one column and the
        // left edge of the next come from the same expression, so no gap opens between them.
        const float dx = (hi.x - lo.x) / static_cast<float>(n);
        const float dz = (hi.z - lo.z) / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < n; ++k)
            {
                PhysicsKit::Bounds3 region;
                region.minimum = PhysicsKit::Vec3(lo.x + dx * static_cast<float>(i), lo.y, lo.z + dz * static_cast<float>(k));
                region.maximum = PhysicsKit::Vec3(lo.x + dx * static_cast<float>(i + 1), hi.y, lo.z + dz * static_cast<float>(k + 1));
                g_State.scene->addBroadPhaseRegion(region);
            }
        }
    }
    // Controllers are tied to a scene, so they have to be set up again for the new one before
    // anything uses them.
    RecreateControllerManager(*g_State.scene);
    // No visual debugger is offered: nothing here opens a connection or a file.
    g_State.scene->setGravity(PhysicsKit::Vec3(0.0f, -9.81f, 0.0f));
    // The default material outlives the scene: DestroyPhysicsScene leaves it alone and only
    // CleanupPhysics releases it. An existing one is set back to the starting values in place, so
    // pointers to it stay valid. ApplyDefaultMaterial then replaces these values when a manager
    // applies its settings.
    if (g_State.defaultMaterial != nullptr)
    {
        g_State.defaultMaterial->setStaticFriction(1.0f);
        g_State.defaultMaterial->setDynamicFriction(1.0f);
        g_State.defaultMaterial->setRestitution(0.01f);
    }
    else
    {
        g_State.defaultMaterial = g_State.physics->createMaterial(1.0f, 1.0f, 0.01f);
    }
    // Last, so that the handles exist only together with a scene; the early returns above leave
    // them unregistered.
    RegisterTransformSystems();
}

void DestroyPhysicsScene()
{
    using namespace PhysicsManagerDetail;
    if (g_State.scene == nullptr)
        return;
    // Stops the change systems first, so that no transform change is collected for a scene that is
    // going away.
    UnregisterTransformSystems();
    // A step still under way is waited for and closed before the release, because the kit's
    // workers may be using the scene.
    if (g_State.scene->isSimulating())
        g_State.scene->fetchResults(true);
    g_State.scene->release();
    g_State.scene = nullptr;
}

// ---- collider interest counts -----------------------------------------------------------------

int GetColliderInterestCount(int32_t gameObjectInstanceID)
{
    using namespace PhysicsManagerDetail;
    if (g_State.interestCounts == nullptr)
        return 0;
    const int* count = g_State.interestCounts->Find(gameObjectInstanceID);
    return count != nullptr ? *count : 0;
}

void AddColliderInterest(int32_t gameObjectInstanceID, Transform* transform)
{
    using namespace PhysicsManagerDetail;
    if (g_State.interestCounts == nullptr)
        return;
    // Relies on a new entry starting at 0, which makes the test below recognise the first
    // collider.
    int& count = g_State.interestCounts->FindOrInsert(gameObjectInstanceID);
    // The first collider of a game object switches the transform's interest on, the others only
    // raise the count. Three colliders give counts of 1, 2 and 3 and one round of calls below. A
    // collider without a transform is still counted, so that its later removal balances.
    if (count++ > 0 || transform == nullptr)
        return;
    SetInterest(*transform, g_State.systems.colliderScale, false, true);
    SetInterest(*transform, g_State.systems.colliderMove, false, true);
    SetInterest(*transform, g_State.systems.colliderHierarchy, true, true);
    SetInterest(*transform, g_State.systems.colliderTransformReplaced, true, true);
}

void RemoveColliderInterest(int32_t gameObjectInstanceID, Transform* transform)
{
    using namespace PhysicsManagerDetail;
    if (g_State.interestCounts == nullptr)
        return;
    int* count = g_State.interestCounts->Find(gameObjectInstanceID);
    if (count == nullptr)
        return;
    // Mirrors AddColliderInterest: going from 3 to 2 changes nothing else, going from 1 to 0
    // removes the entry and switches the interest off.
    if (--*count > 0)
        return;
    // Erased before the transform is checked, so the count also goes away when the transform is
    // already gone.
    g_State.interestCounts->Erase(gameObjectInstanceID);
    if (transform == nullptr)
        return;
    SetInterest(*transform, g_State.systems.colliderScale, false, false);
    SetInterest(*transform, g_State.systems.colliderMove, false, false);
    SetInterest(*transform, g_State.systems.colliderHierarchy, true, false);
    SetInterest(*transform, g_State.systems.colliderTransformReplaced, true, false);
}

void SetBodyTransformInterest(IPhysicsBody& body, bool on)
{
    using namespace PhysicsManagerDetail;
    GameObject* go = body.GetBodyComponent().GetGameObject();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    // Unlike collider interest this is not counted: the last call decides, so a caller passes
    // false only when no body on the object needs the changes any more.
    SetInterest(*transform, g_State.systems.body, false, on);
    SetInterest(*transform, g_State.systems.bodyAnimation, false, on);
}

// ---- the filter function ----------------------------------------------------------------------

uint16_t PhysicsFilterShader(uint32_t attributes0, PhysicsKit::FilterData data0, uint32_t attributes1, PhysicsKit::FilterData data1,
    uint16_t& pairFlags, const void*, uint32_t)
{
    // Layers the matrix separates (the layer is word 0's low byte). The matrix row is read
    // directly: this runs on the step's thread, where nothing may be logged.
    bool layersIgnored = false;
    // Without a manager no layer is separated from another.
    if (const PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        // The guard below keeps the shift within 32 bits; a layer number of 32 or more counts as
        // not separated. If row 8 has bit 5 clear, a pair of layers 8 and 5 is ignored. Only the
        // first side's row is read, so the matrix has to be symmetric, or the answer would depend
        // on the order in which the kit names the pair.
        const uint32_t layer1 = data1.word0 & 0xFFu;
        layersIgnored = layer1 < 32u && (manager->GetLayerCollisionMask(static_cast<int>(data0.word0 & 0xFFu)) & (1u << layer1)) == 0;
    }
    // Neither collider may ignore the other (the lists are kept symmetric; either side answers).
    const Collider* collider0 = Collider::FromFilterData(data0);
    const Collider* collider1 = Collider::FromFilterData(data1);
    // A shape whose filter data leads to no collider cannot ignore anything, so the pair is judged
    // by the remaining tests.
    const bool pairIgnored = collider0 != nullptr && collider1 != nullptr && (collider0->IsIgnoring(*collider1) || collider1->IsIgnoring(*collider0));
    // A side without collision detection, two mesh shapes, or an ignored pair: never a pair.
    const uint32_t w0 = data0.word2;
    const uint32_t w1 = data1.word2;
    // On suppression pairFlags is left as the kit passed it in.
    if ((w0 & kColliderFilterNoCollisions) != 0 || (w1 & kColliderFilterNoCollisions) != 0 ||
        ((w0 & kColliderFilterMeshGeometry) != 0 && (w1 & kColliderFilterMeshGeometry) != 0) || layersIgnored || pairIgnored)
        return PhysicsKit::kFilterSuppress;

    // The requested report flags of both sides, then what the pair is: a trigger pair reports
    // touches found and lost, another pair solves contacts; continuous detection where one side
    // is continuous against a static, or continuous-dynamic against a static or dynamic.
    uint32_t flags = (data0.word0 | data1.word0) >> 8;
    // One trigger side is enough. Such a pair then asks for detection and touch reports but not
    // for contact solving, so it reports an overlap without pushing.
    const bool trigger = ((attributes0 | attributes1) & PhysicsKit::kAttributeTrigger) != 0;
    flags |= trigger ? (PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost)
                     : (PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairSolveContact);
    // Each side's word holds what it is and, two bits higher, what it wants continuous detection
    // against. Shifting one side down by two lines its wishes up with the other's kinds. With w0 =
    // 4 and w1 = 1, 4 >> 2 is 1, 1 & 1 is 1, and the pair becomes continuous; with 4 on both
    // sides, 1 & 4 is 0 and it does not. The mask drops bits 2, 3, 14 and 15 of the result.
    if (((((w0 >> 2) & w1) | ((w1 >> 2) & w0)) & 0x3FF3u) != 0)
        flags |= PhysicsKit::kPairDetectContinuousContact | PhysicsKit::kPairSolveContact;
    // The requested flags can be up to 24 bits wide after the shift; the low 16 are what reaches
    // the kit.
    pairFlags = static_cast<uint16_t>(flags);
    return PhysicsKit::kFilterDefault;
}

// ---- the manager ------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabelId label)
    : GlobalGameManager(label), m_StayRemovals(kMemPhysics), m_TouchingRemovals(kMemPhysics), m_TriggerEvents(kMemPhysics), m_CollisionRecords(kMemPhysics), m_CollisionContacts(kMemPhysics), m_LayerCollisionMatrix(label)
{
    // Every layer collides with every other until data or a script says otherwise.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, PhysicsManagerDetail::kAllLayers);
    // Owned by the manager and released in the destructor; the creation may fail, which is why the
    // destructor tests for null.
    m_FastCooker = CreateFastCooker();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        ApplyDefaultMaterial();
        scene->setSimulationEventCallback(nullptr);
        // From here on the scene's events come to this manager, replacing any earlier receiver.
        scene->setSimulationEventCallback(this);
    }
}

PhysicsManager::~PhysicsManager()
{
    if (m_FastCooker != nullptr)
        m_FastCooker->release();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        // Only withdrawn if it is still this object, since a manager created later may have taken
        // over the callback.
        if (scene->getSimulationEventCallback() == this)
            scene->setSimulationEventCallback(nullptr);
    }
}

Object* PhysicsManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(PhysicsManager, label, 16)(label);
}

const TypeRecord* PhysicsManager::GetType() const
{
    return &ClassType::PhysicsManager;
}

void PhysicsManager::CleanupOnMainThread()
{
    // The lists hold links that sit inside the bodies, and the manager does not own them. Every
    // link is taken out here, so that bodies which outlive the manager are not left linked to a
    // list that no longer exists. Each round removes the front link, so the loop ends.
    while (!m_InterpolatedBodies.empty())
        m_InterpolatedBodies.front()->RemoveFromList();
    for (List<IPhysicsBody>& bucket : m_DepthBuckets)
    {
        while (!bucket.empty())
        {
            IPhysicsBody* body = bucket.front()->GetOwner();
            body->depthLink.RemoveFromList();
            // -1 marks a body that is in no depth bucket, the same value RemoveBody leaves.
            body->depthBucket = -1;
        }
    }
    // Warnings not printed by now are dropped.
    m_DeferredWarnings.clear();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        if (scene->getSimulationEventCallback() == this)
            scene->setSimulationEventCallback(nullptr);
    }
    GlobalGameManager::CleanupOnMainThread();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    // Without the kit the settings keep the values they had.
    if (GetPhysicsKit() == nullptr)
        return;
    // The world box and its subdivisions are carried through the reset unchanged.
    const AABB bounds = m_WorldBounds;
    const int subdivisions = m_WorldSubdivisions;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_BounceThreshold = 2.0f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0u);
    // The resize gives a value only to rows it adds, so the fill is needed to overwrite rows that
    // were there already.
    std::fill(m_LayerCollisionMatrix.begin(), m_LayerCollisionMatrix.end(), PhysicsManagerDetail::kAllLayers);
    m_KitErrorReporting = true;
    m_ContactsGeneration = 1;
    m_QueriesHitBackfaces = false;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = bounds;
    m_WorldSubdivisions = subdivisions;
    // The material reference was cleared above, so this sets the kit's material to the fallback
    // values of 0.6 friction and no bounce.
    ApplyDefaultMaterial();
    // The pairs, events and records hold pointers to colliders and shapes, which must not be
    // followed after a reset.
    m_StayTriggerPairs.clear();
    m_TouchingTriggerPairs.clear();
    m_StayRemovals.clear();
    m_TouchingRemovals.clear();
    m_TriggerEvents.clear();
    m_CollisionRecords.clear();
    m_CollisionContacts.clear();
}

void PhysicsManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // Hands the scene the values it keeps a copy of. This runs after loading and also after the
    // scene was replaced, because a new scene starts with a fixed gravity and knows nothing of the
    // stored settings.
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        scene->setGravity(ToKitVec(m_Gravity));
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetPhysicsManagerIfExists() != nullptr)
        ApplyDefaultMaterial();
}

// ---- settings ---------------------------------------------------------------------------------

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // A refused value leaves both the setting and the kit as they were.
    if (!PhysicsManagerDetail::Finite(gravity))
    {
        ErrorStringObject("Gravity must be finite", GetInstanceID());
        return;
    }
    // Stored even without a scene; AfterLoad passes it on when there is one.
    m_Gravity = gravity;
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->setGravity(ToKitVec(gravity));
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    // NaN passes a plain "≤ 0" test; refuse every value that is not a finite positive number.
    if (!(offset > 0.0f) || !std::isfinite(offset))
    {
        ErrorStringObject("The default contact offset must be greater than zero", GetInstanceID());
        return;
    }
    // Only stored for later use; nothing here changes colliders that already exist.
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetClothInterCollisionDistance(float distance)
{
    // Without the kit the call changes nothing. The same holds for the stiffness below.
    if (GetPhysicsKit() != nullptr && distance != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = distance;
}

void PhysicsManager::SetClothInterCollisionStiffness(float stiffness)
{
    if (GetPhysicsKit() != nullptr && stiffness != m_ClothInterCollisionStiffness)
        m_ClothInterCollisionStiffness = stiffness;
}

uint32_t PhysicsManager::GetLayerCollisionMask(int layer) const
{
    // Called from the filter function on the step's thread, so a bad layer number is answered with
    // a full mask instead of a log message. The size is tested too, because loading can leave the
    // matrix with fewer rows until Transfer repairs it.
    if (layer < 0 || layer >= kLayerCount || static_cast<size_t>(layer) >= m_LayerCollisionMatrix.size())
        return PhysicsManagerDetail::kAllLayers;
    return m_LayerCollisionMatrix[layer];
}

bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    // Unlike GetLayerCollisionMask this reports a bad number, and then answers that the layers are
    // not ignored.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // A clear bit means ignored. With layerB = 5 the tested bit is 32, so a row of 0xFFFFFFDF
    // gives true and a full row false.
    return (GetLayerCollisionMask(layerA) & (1u << layerB)) == 0;
}

void PhysicsManager::SetLayerCollisionMask(int layer, uint32_t mask)
{
    // A layer outside the matrix is passed over silently. Just this one row changes: the caller
    // has to set the mirrored bit in the other layer's row as well.
    if (layer >= 0 && static_cast<size_t>(layer) < m_LayerCollisionMatrix.size())
        m_LayerCollisionMatrix[layer] = mask;
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // There is one kit material for the whole module, and it is changed in place, so shapes
    // already using it take on the new values without being touched.
    PhysicsKit::Material* kit = GetDefaultKitMaterial();
    if (kit == nullptr)
        return;
    PhysicMaterialValues values;
    if (ResolvePhysicMaterial(m_DefaultMaterial.GetInstanceID(), values))
    {
        kit->setDynamicFriction(values.dynamicFriction);
        kit->setStaticFriction(values.staticFriction);
        // The bounciness is limited to between 0 and 1, so a value of 1.5 becomes 1.
        kit->setRestitution(std::clamp(values.bounciness, 0.0f, 1.0f));
        // The stored number is brought into 0 to 3 before the cast, so that no value outside the
        // enumeration reaches the kit: 7 becomes 3 and -1 becomes 0.
        kit->setFrictionCombineMode(static_cast<PhysicsKit::CombineMode>(std::clamp(values.frictionCombine, 0, 3)));
        kit->setRestitutionCombineMode(static_cast<PhysicsKit::CombineMode>(std::clamp(values.bounceCombine, 0, 3)));
        return;
    }
    // Used when no material is assigned or the reference cannot be resolved.
    kit->setDynamicFriction(0.6f);
    kit->setStaticFriction(0.6f);
    kit->setRestitution(0.0f);
}

void PhysicsManager::ApplyStoredSettings(const Vector3f& gravity, float sleepThreshold, float contactOffset, int solverIterations,
    int velocityIterations, float clothDistance, float clothStiffness)
{
    // Written directly and not through SetGravity, since Transfer has already replaced a
    // non-finite value; the scene receives it in AfterLoad.
    m_Gravity = gravity;
    const bool kit = GetPhysicsKit() != nullptr;
    if (kit)
    {
        m_SleepThreshold = sleepThreshold;
        // At least one iteration is kept, so a stored 0 becomes 1, and values above the maximum
        // are cut to it.
        m_DefaultSolverIterations = std::clamp(solverIterations, 1, kMaxSolverIterations);
        m_DefaultSolverVelocityIterations = std::clamp(velocityIterations, 1, kMaxSolverIterations);
    }
    // Goes through the setter on purpose: a stored offset that is zero, negative or not finite is
    // refused there with an error, and the earlier value stays.
    SetDefaultContactOffset(contactOffset);
    SetClothInterCollisionDistance(clothDistance);
    SetClothInterCollisionStiffness(clothStiffness);
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // The version written with the data, against which the reading branch checks for older
    // layouts.
    transfer.SetVersion(kClassVersion);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // This pass only cares about references to other objects, and the material is the one
        // setting that holds such a reference.
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // The fields the kit takes are read into copies and applied afterwards.
        Vector3f gravity = m_Gravity;
        // Each copy starts from the present setting, so a field the transfer leaves untouched
        // comes back out as it was.
        float sleepThreshold = m_SleepThreshold;
        float contactOffset = m_DefaultContactOffset;
        int solverIterations = m_DefaultSolverIterations;
        int velocityIterations = m_DefaultSolverVelocityIterations;
        float clothDistance = m_ClothInterCollisionDistance;
        float clothStiffness = m_ClothInterCollisionStiffness;
        TransferField(transfer, gravity, "m_Gravity", kMetaVectorValue);
        TransferField(transfer, m_DefaultMaterial, "m_DefaultMaterial");
        TransferField(transfer, m_BounceThreshold, "m_BounceThreshold");
        TransferField(transfer, sleepThreshold, "m_SleepThreshold");
        TransferField(transfer, contactOffset, "m_DefaultContactOffset");
        TransferField(transfer, solverIterations, "m_DefaultSolverIterations");
        TransferField(transfer, velocityIterations, "m_DefaultSolverVelocityIterations");
        TransferField(transfer, m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        // Data of version 1 stores this flag under another name; the value itself means the same.
        TransferField(transfer, m_QueriesHitTriggers, transfer.IsOldVersion(1) ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
        TransferField(transfer, m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        // Alignment follows a run of small fields. The calls have to stand after the same fields
        // here and in the writing branch, or a reader that goes by position would lose its place.
        transfer.Align();
        TransferField(transfer, clothDistance, "m_ClothInterCollisionDistance");
        TransferField(transfer, clothStiffness, "m_ClothInterCollisionStiffness");
        if (transfer.IsOldVersion(3))
        {
            // This layout stored a bool where a number is kept now: true becomes 1 and false
            // becomes 0. CreatePhysicsScene's persistent contacts are asked for when the number is
            // 1.
            bool persistent = m_ContactsGeneration == 1;
            TransferField(transfer, persistent, "m_EnablePCM");
            m_ContactsGeneration = persistent ? 1 : 0;
        }
        else
        {
            TransferField(transfer, m_ContactsGeneration, "m_ContactsGeneration");
        }
        transfer.Align();
        TransferAlignedArray(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        TransferField(transfer, m_AutoSimulation, "m_AutoSimulation");
        TransferField(transfer, m_AutoSyncTransforms, "m_AutoSyncTransforms");
        TransferField(transfer, m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle");
        transfer.Align();
        TransferField(transfer, m_ContactPairsMode, "m_ContactPairsMode");
        TransferField(transfer, m_BroadphaseType, "m_BroadphaseType");
        // The box goes through a helper so that it appears in the data under the helper's field
        // names; the local copy is turned back into a box afterwards.
        PhysicsManagerDetail::WorldBoundsForm bounds{m_WorldBounds.m_Center, m_WorldBounds.m_Extent};
        TransferField(transfer, bounds, "m_WorldBounds");
        m_WorldBounds = AABB(bounds.m_Center, bounds.m_Extent);
        TransferField(transfer, m_WorldSubdivisions, "m_WorldSubdivisions");

        // Stored data is outside data: what the kit cannot take is repaired here, and told.
        core::string notes;
        // A NaN or infinite gravity would spread into the velocity of every body it acts on.
        if (!PhysicsManagerDetail::Finite(gravity))
        {
            notes += " non-finite gravity reset to (0, -9.81, 0);";
            gravity = Vector3f(0.0f, -9.81f, 0.0f);
        }
        struct FloatField
        {
            float* value;
            float reset;
            const char* name;
        };
        // The contact offset is not in this table because its setter refuses bad values itself.
        // The first entry points at the member, the others at the copies, so the repair must come
        // before ApplyStoredSettings.
        const FloatField floats[] = {{&m_BounceThreshold, 2.0f, "m_BounceThreshold"}, {&sleepThreshold, 0.005f, "m_SleepThreshold"},
            {&clothDistance, 0.0f, "m_ClothInterCollisionDistance"}, {&clothStiffness, 0.0f, "m_ClothInterCollisionStiffness"}};
        for (const FloatField& f : floats)
        {
            if (!std::isfinite(*f.value))
            {
                notes += Format(" non-finite %s reset to %g;", f.name, static_cast<double>(f.reset));
                *f.value = f.reset;
            }
        }
        if (!PhysicsManagerDetail::Finite(m_WorldBounds.m_Center) || !PhysicsManagerDetail::Finite(m_WorldBounds.m_Extent))
        {
            notes += " non-finite m_WorldBounds reset;";
            m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f));
        }
        // Read before the resize, since the message reports how many rows the data had. Rows that
        // were read keep their values; only the missing ones are filled in.
        const size_t rows = m_LayerCollisionMatrix.size();
        if (rows != static_cast<size_t>(kLayerCount))
        {
            notes += Format(" m_LayerCollisionMatrix had %d entries (missing entries collide with every layer, extra ones dropped);",
                static_cast<int>(rows));
            m_LayerCollisionMatrix.resize_initialized(kLayerCount, PhysicsManagerDetail::kAllLayers);
        }
        // All repairs are gathered into one warning, so that a badly damaged object does not log a
        // line for each field.
        if (!notes.empty())
            WarningStringObject(Format("PhysicsManager repaired stored data:%s", notes.c_str()), GetInstanceID());
        ApplyStoredSettings(gravity, sleepThreshold, contactOffset, solverIterations, velocityIterations, clothDistance, clothStiffness);
    }
    else
    {
        // Writes the members directly, with the same field names and order as the reading branch.
        // A new setting has to be added to both, at the same place.
        transfer.Transfer(m_Gravity, "m_Gravity", kMetaVectorValue);
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
        transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
        transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        transfer.Align();
        transfer.Transfer(m_ClothInterCollisionDistance, "m_ClothInterCollisionDistance");
        transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
        transfer.Align();
        TransferAlignedArray(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
        transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
        transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle");
        transfer.Align();
        transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
        transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
        PhysicsManagerDetail::WorldBoundsForm bounds{m_WorldBounds.m_Center, m_WorldBounds.m_Extent};
        transfer.Transfer(bounds, "m_WorldBounds");
        transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

// ---- the step ---------------------------------------------------------------------------------

void PhysicsManager::QueueDeferredWarning(DeferredPhysicsWarning& warning)
{
    // Only the link inside the warning is queued, not a copy, so the warning object must stay
    // alive until it is printed or unlinked.
    m_DeferredWarnings.push_back(warning.link);
}

void PhysicsManager::PrintDeferredWarnings()
{
    while (!m_DeferredWarnings.empty())
    {
        DeferredPhysicsWarning& warning = *m_DeferredWarnings.front()->GetOwner();
        // Taken out before it is printed, which lets the loop come to an end and leaves the
        // warning free to be queued again.
        warning.link.RemoveFromList();
        core::string description = DescribeSceneHierarchyPath(warning.context);
        // Mesh details exist only for colliders, so the type is tested before the cast; a collider
        // without a mesh name gets the plain description.
        if (warning.context != nullptr && warning.context->IsDerivedFrom(&ClassType::Collider))
        {
            if (const char* mesh = static_cast<Collider*>(warning.context)->GetDescribedMeshName())
                description += Format(", Mesh asset path \"\" Mesh name \"%s\"", mesh);
        }
        const core::string text = warning.message + " " + description;
        const int mode = warning.isWarning ? kLogModeWarning : PhysicsManagerDetail::kLogModeDeferredError;
        // 0 stands for a warning that belongs to no object.
        const int32_t instanceID = warning.context != nullptr ? warning.context->GetInstanceID() : 0;
        ReportLogMessage(text, 0, __FILE__, __LINE__, mode, instanceID, 0, nullptr);
    }
}

void PhysicsManager::RecordPreviousPoses()
{
    using namespace PhysicsManagerDetail;
    // The linked list is copied into an array because the jobs find their share by index.
    dynamic_array<PhysicsInterpolationRecord*> records(kMemTempJobAlloc);
    for (ListNode<PhysicsInterpolationRecord>* node = m_InterpolatedBodies.front(); node != nullptr; node = m_InterpolatedBodies.next(*node))
        records.push_back(node->GetOwner());
    PreviousPoseJobData data;
    data.records = records.data();
    const int rangeCount = SplitIntoBlockRangesWithMinIndices(data.ranges, static_cast<int>(records.size()), kPreviousPoseRangeMinimum);
    JobFence fence;
    // With no interpolated body there are no ranges, nothing is scheduled, and the wait below has
    // nothing to wait for.
    if (rangeCount > 0)
        ScheduleJobForEach(fence, &RecordPreviousPoseRange, &data, rangeCount);
    Seam(kPhysicsStepPreviousPoses, rangeCount);
    // The wait is essential for two reasons: the jobs read arrays on this stack frame, and the kit
    // must not start moving actors while their poses are being recorded.
    SyncFence(fence);
}

namespace PhysicsManagerDetail
{
// The write-back reads, for each awake body, a chain of objects that lie apart in memory: the
// body, its kit actor and library body, its game object, the component list, the transform and
// the transform's hierarchy block. A cursor walks the list ahead of the write-back and each later
// stage fetches the next link of a body's chain from what the stage before it fetched, so that
// the write-back finds the chain in cache instead of waiting on each link in turn. Fetching only:
// nothing read here changes what the write-back does.
class WriteBackFetcher
{
public:
    // Runs the ticks for -8 to -1 before the first body, so that the earliest bodies pass through
    // the stages as well. The first of these ticks loads body 0, the last one body 7, and Tick(0)
    // then loads body 8.
    WriteBackFetcher(List<IPhysicsBody>& bodies) : m_Bodies(bodies), m_Cursor(bodies.front())
    {
        for (int k = -kObjectsAhead; k < 0; ++k)
            Tick(k);
    }
    // Called before the write-back of the body with this ordinal.
    void Tick(int index)
    {
        // The kit actor and the game object of the body furthest ahead.
        Entry& first = At(index + kObjectsAhead);
        // Wipes what an earlier body left in this ring slot. Past the end of the list the entry
        // stays empty, so the later stages find null and fetch nothing.
        first = Entry();
        if (m_Cursor != nullptr)
        {
            IPhysicsBody& body = *m_Cursor->GetOwner();
            first.actor = body.GetKitActor();
            first.go = body.GetBodyComponent().GetGameObject();
            if (first.actor != nullptr)
                __builtin_prefetch(first.actor);
            if (first.go != nullptr)
                __builtin_prefetch(&first.go->GetComponentArray());
            // The cursor points several bodies ahead and is kept between ticks, so no body may
            // leave the list while a fetcher is in use. WriteBackBodies sees to that by fetching
            // only when no message can run.
            m_Cursor = m_Bodies.next(*m_Cursor);
        }
        // The library body's pose and the component list.
        if (index + kPoseAhead >= 0)
        {
            // Three ticks after the objects were asked for, so the game object and the actor are
            // likely in cache by now. The stages trail one another: body 6 has its objects fetched
            // at tick -2, its pose at 1, its transform at 3 and its hierarchy at 5, and is written
            // back at 6.
            const Entry& e = At(index + kPoseAhead);
            if (e.actor != nullptr)
                e.actor->prefetchPose();
            if (e.go != nullptr && e.go->GetComponentCount() > 0)
                __builtin_prefetch(e.go->GetComponentArray().data());
        }
        // The transform.
        if (index + kTransformAhead >= 0)
        {
            Entry& e = At(index + kTransformAhead);
            // The lookup reads the component list fetched two ticks earlier, and its result is
            // kept for the last stage.
            e.transform = e.go != nullptr ? e.go->QueryTransform() : nullptr;
            if (e.transform != nullptr)
                __builtin_prefetch(&e.transform->GetTransformAccess());
        }
        // The transform's hierarchy block: its header, then the slot arrays that follow it.
        if (index + kHierarchyAhead >= 0)
        {
            const Entry& e = At(index + kHierarchyAhead);
            if (const TransformHierarchy* hierarchy = e.transform != nullptr ? e.transform->GetTransformAccess().hierarchy : nullptr)
            {
                const char* block = reinterpret_cast<const char*>(hierarchy);
                // Four lines of 64 bytes make 256 bytes. A prefetch beyond the end of a small
                // block does no harm, as it cannot fault.
                for (int line = 0; line < 4; ++line)
                    __builtin_prefetch(block + 64 * line);
            }
        }
    }

private:
    // The distance of each stage from the body being written back.
    static constexpr int kObjectsAhead = 8;
    // Each stage reads what the one before it fetched, so the distances have to keep falling from
    // stage to stage.
    static constexpr int kPoseAhead = 5;
    static constexpr int kTransformAhead = 3;
    static constexpr int kHierarchyAhead = 1;
    // Must be larger than kObjectsAhead, or a new body would overwrite an entry that a later stage
    // still needs.
    static constexpr int kRing = 16;
    struct Entry
    {
        const PhysicsKit::RigidDynamic* actor = nullptr;
        const GameObject* go = nullptr;
        const Transform* transform = nullptr;
    };
    // Maps a body's ordinal to its ring slot: 18 gives 34 % 16 = 2. A power of two lets the
    // unsigned remainder become a simple mask.
    Entry& At(int index) { return m_Ring[static_cast<unsigned>(index + kRing) % kRing]; }

    List<IPhysicsBody>& m_Bodies;
    ListNode<IPhysicsBody>* m_Cursor;
    Entry m_Ring[kRing];
};
} // namespace PhysicsManagerDetail

void PhysicsManager::WriteBackBodies()
{
    // When no class handles the velocity message, no body's game object is asked about it.
    const bool velocityListeners = GetMessageHandler().AnyClassHandles(kDidVelocityChange.messageID);
    // Fetching ahead only while no message can run (a velocity message's handler may take bodies
    // out of the list), and only after a write-back that moved most of its bodies: where most
    // bodies sleep, fetching their chains would cost more than it saves.
    const bool fetchAhead = !velocityListeners && m_WriteBackMoved;
    int walked = 0;
    int moved = 0;
    // Buckets run from shallow to deep, so a parent body is written before the bodies below it.
    // The other way round, moving the parent would carry along a child that was already placed.
    for (int bucket = 0; bucket < kDepthBucketCount; ++bucket)
    {
        List<IPhysicsBody>& bodies = m_DepthBuckets[bucket];
        if (bodies.empty())
            continue;
        PhysicsManagerDetail::Seam(kPhysicsStepWriteBack, bucket);
        std::optional<PhysicsManagerDetail::WriteBackFetcher> fetcher;
        // A new fetcher for each bucket, as it follows one list and counts ordinals from 0.
        if (fetchAhead)
            fetcher.emplace(bodies);
        int index = 0;
        // The next node is taken after the body has been handled. walked counts every body in the
        // lists, including those skipped below.
        for (ListNode<IPhysicsBody>* node = bodies.front(); node != nullptr; node = bodies.next(*node), ++index, ++walked)
        {
            if (fetcher)
                fetcher->Tick(index);
            IPhysicsBody& body = *node->GetOwner();
            PhysicsKit::RigidDynamic* actor = body.GetKitActor();
            if (actor == nullptr)
                continue;
            // Here the transform leads: the actor is put where the transform is, and nothing is
            // written back. The flag is asked for only on kinematic bodies, since the first test
            // ends the condition for the others.
            if (body.IsKinematic() && body.TakeKinematicTargetFlag())
            {
                body.MoveKitActorToTransform(false);
                continue;
            }
            // A sleeping body has not moved, so its transform is right already and no change is
            // raised for it.
            if (actor->isSleeping())
                continue;
            // Before the pose is read below, so that the constrained result is what the transform
            // gets.
            if (body.HasConstraints())
                body.ApplyConstraints();
            GameObject* go = body.GetBodyComponent().GetGameObject();
            Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
            if (transform == nullptr)
                continue;
            const PhysicsKit::Pose pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(PhysicsManagerDetail::ToVector(pose.p), PhysicsManagerDetail::ToQuaternion(pose.q));
            ++moved;
            if (velocityListeners && go->WillHandleMessage(kDidVelocityChange))
            {
                // A local variable passed by address, so a receiver may use it only while the
                // message is being handled.
                Vector3f velocity = PhysicsManagerDetail::ToVector(actor->getLinearVelocity());
                MessageData data;
                data.type = &MessageParameterType::Vector3f;
                data.pointerValue = &velocity;
                go->SendMessageAny(kDidVelocityChange, data);
            }
        }
    }
    // Decides for the next step whether fetching ahead pays. Of 100 bodies, 50 moved gives true
    // and 49 false; with no bodies at all it is true.
    m_WriteBackMoved = 2 * moved >= walked;
}

void PhysicsManager::Simulate(float step)
{
    using namespace PhysicsManagerDetail;
    // Written as a negation so that NaN is refused too, as NaN fails every comparison. Zero and
    // infinite steps are refused with it.
    if (!(step > 0.0f) || !std::isfinite(step))
    {
        WarningStringObject("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.",
            GetInstanceID());
        return;
    }
    // The flag is up while messages are sent. A nested step would refill and clear the queues the
    // outer one is walking through.
    if (m_InSimulation)
    {
        WarningStringObject(
            "Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects therefore the "
            "simulation was not run.",
            GetInstanceID());
        return;
    }
    PrintDeferredWarnings();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    Seam(kPhysicsStepSync);
    // Done before the check for bodies, so that moved colliders reach the kit for queries even
    // when no step is run.
    SyncTransforms();
    // Only static and dynamic bodies make a step worth running (kinematic ones alone do not).
    if (!scene->hasStaticOrDynamicBodies())
        return;

    // From here until the events are done, pairs of removed colliders are only marked and not
    // erased; see RemoveTriggerPairsForCollider.
    m_InSimulation = true;
    // Together with the step length this is what Interpolate measures the display time against.
    m_LastStepTime = GetPhysicsClock().fixedTime;
    m_LastStepLength = step;
    // Must come before the kit runs: afterwards the actors already stand at the new poses and the
    // old ones are lost.
    RecordPreviousPoses();

    CompletionTask& completion = g_State.completionTask;
    completion.Init(*scene);
    Seam(kPhysicsStepKit);
    if (scene->simulate(step, &completion, nullptr, 0, true))
    {
        // This thread holds a reference to the task from Init. It is given back only after the kit
        // has taken the task, so that the task cannot finish early, and it is given back on the
        // failure path too.
        completion.removeReference();
        completion.WaitForCompletion();
        // Closes the step and makes the new poses the ones that are read below. The kit's
        // callbacks only fill queues, so no script runs inside the kit.
        scene->fetchResults(true);
    }
    else
    {
        completion.removeReference();
    }

    WriteBackBodies();
    Seam(kPhysicsStepClearChanges);
    // Between the write-back and the messages on purpose. Moves that scripts make while handling
    // events must stay pending for the next sync; clearing later would lose them.
    ClearWrittenBackChanges();
    Seam(kPhysicsStepEvents);
    ProcessEvents();
    m_InSimulation = false;
}

void PhysicsManager::ProcessEvents()
{
    {
        // Scripts may destroy objects from these messages, but not immediately.
        ScriptCallRestrictionsScope restrict(kDisallowImmediateDestruction);
        // The order shows in the messages: a pair that begins in this step gets its enter message
        // and then a stay message in the same step, while a pair that ended is marked and gets no
        // stay.
        ProcessTriggers();
        ProcessTriggerStay();
        ProcessContacts();
    }
    // Outside the block above because joints are destroyed here after their message; the function
    // sets its own restriction around each send.
    ProcessJointBreaks();
    // Erasing is left to the very end, when no loop walks the pair maps any more.
    PurgeRemovedTriggerPairs();
}

namespace
{
GameObject* BodyOrColliderObject(const Collider& collider)
{
    IPhysicsBody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetBodyComponent().GetGameObject() : collider.GetGameObject();
}

bool HandlesTriggerStay(const GameObject* go)
{
    // Reads the object's message bits, so no script is called to find out.
    return go != nullptr && (go->GetSupportedMessages() & SupportedMessageBit(kStayTrigger)) != 0;
}

void MarkRemoved(std::map<TriggerPairKey, TriggerPairState>& pairs, dynamic_array<TriggerPairKey>& removals, const TriggerPairKey& key)
{
    // Marks the pair instead of erasing it, because a caller may be inside a walk over the map. A
    // pair already marked is not listed again.
    auto it = pairs.find(key);
    if (it != pairs.end() && !it->second.removed)
    {
        it->second.removed = true;
        removals.push_back(key);
    }
}
} // namespace

void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    IPhysicsBody* triggerBody = trigger.GetAttachedRigidbody();
    IPhysicsBody* otherBody = other.GetAttachedRigidbody();
    // A collider disabled by an earlier send of this event has lost its shape: the rest of the
    // event is skipped, as later events of such colliders are.
    auto send = [&message, &trigger, &other](GameObject* to, Collider& argument) {
        // Tested before every send, not once per event, since any receiver may disable one of the
        // two colliders.
        if (to == nullptr || trigger.GetShape() == nullptr || other.GetShape() == nullptr)
            return;
        MessageData data;
        data.type = &ClassType::Collider;
        data.pointerValue = &argument;
        to->SendMessageAny(message, data);
    };
    // Up to four sends. Take a trigger on object A under a body on B, touching a plain collider on
    // D under a body on E: A, E and B each get the message. D gets it only if its collider is a
    // trigger as well. When a collider sits on the body's own object, the later tests keep that
    // object from being told twice.
    send(trigger.GetGameObject(), other);
    GameObject* otherReceiver = otherBody != nullptr ? otherBody->GetBodyComponent().GetGameObject() : other.GetGameObject();
    send(otherReceiver, trigger);
    if (otherReceiver != other.GetGameObject() && other.GetIsTrigger())
        send(other.GetGameObject(), trigger);
    if (triggerBody != nullptr && triggerBody->GetBodyComponent().GetGameObject() != trigger.GetGameObject())
        send(triggerBody->GetBodyComponent().GetGameObject(), other);
}

void PhysicsManager::ProcessTriggers()
{
    // Messages may add or remove trigger events' colliders; each event is read by index.
    for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        // Copied because a message may lead to more events, and growing the array would move its
        // elements.
        const TriggerEvent event = m_TriggerEvents[i];
        // An event whose collider lost its shape since it was queued is dropped.
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr || event.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key(event.trigger->GetShape(), event.other->GetShape());
        const MessageIdentifier* message = nullptr;
        if (event.status == PhysicsKit::kPairNotifyTouchLost)
        {
            // Both maps are marked because a pair can be in both: AddStayPairsForCollider copies
            // entries from the touching map to the stay map.
            MarkRemoved(m_StayTriggerPairs, m_StayRemovals, key);
            MarkRemoved(m_TouchingTriggerPairs, m_TouchingRemovals, key);
            message = &kExitTrigger;
        }
        else if (event.status == PhysicsKit::kPairNotifyTouchFound)
        {
            // Decided once, when the touch begins. Only pairs with a receiver for stay messages go
            // into the map that is walked every step; the others are kept aside, so they cost
            // nothing until AddStayPairsForCollider moves them over.
            const bool stay = HandlesTriggerStay(event.trigger->GetGameObject()) || HandlesTriggerStay(event.other->GetGameObject()) ||
                HandlesTriggerStay(BodyOrColliderObject(*event.other)) || HandlesTriggerStay(BodyOrColliderObject(*event.trigger));
            TriggerPairState state;
            state.trigger = event.trigger;
            state.other = event.other;
            (stay ? m_StayTriggerPairs : m_TouchingTriggerPairs)[key] = state;
            message = &kEnterTrigger;
        }
        if (message != nullptr)
            SendTriggerMessage(*event.trigger, *event.other, *message);
    }
    m_TriggerEvents.clear();
}

void PhysicsManager::ProcessContacts()
{
    // The two arrays run in parallel, and their order is the order of the messages for one record:
    // enter, exit, stay.
    const MessageIdentifier* const messages[3] = {&kEnterContact, &kExitContact, &kStayContact};
    const int events[3] = {PhysicsKit::kPairNotifyTouchFound, PhysicsKit::kPairNotifyTouchLost, PhysicsKit::kPairNotifyTouchPersists};
    const size_t count = m_CollisionRecords.size();
    const InstanceIDMap* instances = GetInstanceIDMap();
    constexpr size_t kObjectsAhead = 4;
    constexpr size_t kListsAhead = 2;
    for (size_t i = 0; i < count; ++i)
    {
        // The receivers of later records are fetched ahead in two stages, the second reading
        // what the first fetched: their game objects with the colliders whose shapes are checked
        // before each send, then their component lists and the instance-map entries a send looks
        // up, so that each send does not wait on memory in turn.
        if (i + kObjectsAhead < count)
        {
            const CollisionRecord& later = m_CollisionRecords[i + kObjectsAhead];
            for (GameObject* ahead : later.receivers)
            {
                if (ahead == nullptr)
                    continue;
                __builtin_prefetch(ahead);
                __builtin_prefetch(&ahead->GetComponentArray());
            }
            // Neither pointer is null, because OnContact drops pairs without two colliders.
            later.colliders[0]->PrefetchShape();
            later.colliders[1]->PrefetchShape();
        }
        if (i + kListsAhead < count)
        {
            for (const GameObject* ahead : m_CollisionRecords[i + kListsAhead].receivers)
            {
                if (ahead == nullptr)
                    continue;
                if (ahead->GetComponentCount() > 0)
                    __builtin_prefetch(ahead->GetComponentArray().data());
                if (instances != nullptr)
                    instances->Prefetch(ahead->GetInstanceID());
            }
        }
        for (int m = 0; m < 3; ++m)
        {
            // One record can carry several events; with both found and lost set, its receivers get
            // an enter and then an exit message.
            if ((m_CollisionRecords[i].events & events[m]) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Looked up by index for each send and not held across messages. The break leaves
                // only the loop over the sides, but the same test ends the remaining message kinds
                // of the record as well.
                CollisionRecord& record = m_CollisionRecords[i];
                // A collider disabled by an earlier message has lost its shape: its record is dropped.
                if (record.colliders[0]->GetShape() == nullptr || record.colliders[1]->GetShape() == nullptr)
                    break;
                GameObject* receiver = record.receivers[side];
                if (receiver == nullptr)
                    continue;
                // Both receivers share the record, and this flag tells which side is looking at
                // it. It is set again for each send, as side 0 may follow side 1 when a record has
                // more than one event.
                record.flipped = side == 1;
                MessageData data;
                data.type = &MessageParameterType::Collision;
                data.pointerValue = &record;
                receiver->SendMessageAny(*messages[m], data);
            }
        }
    }
    // Records refer to their contacts by position in the other array, so the two are emptied
    // together.
    m_CollisionRecords.clear();
    m_CollisionContacts.clear();
}

void PhysicsManager::ProcessTriggerStay()
{
    // Messages sent from this loop may add pairs, which leaves a std::map's iterators valid. They
    // must not erase any, which is why removal only marks entries during a step.
    for (auto& entry : m_StayTriggerPairs)
    {
        TriggerPairState& state = entry.second;
        if (state.removed)
            continue;
        // The key holds the shapes the pair began with. A collider that has since rebuilt or lost
        // its shape no longer matches, so the pair is stale and ends here without an exit message.
        // The test follows the collider pointers, so a collider must be taken out through
        // RemoveTriggerPairsForCollider before it is destroyed.
        if (state.trigger->GetShape() != entry.first.first || state.other->GetShape() != entry.first.second)
        {
            state.removed = true;
            m_StayRemovals.push_back(entry.first);
            continue;
        }
        SendTriggerMessage(*state.trigger, *state.other, kStayTrigger);
    }
}

void PhysicsManager::PurgeRemovedTriggerPairs()
{
    // The flag decides, not the removal lists. A pair lost and found again within one step is
    // still in a list, but its entry was overwritten with a live state and has to stay.
    for (auto it = m_StayTriggerPairs.begin(); it != m_StayTriggerPairs.end();)
        it = it->second.removed ? m_StayTriggerPairs.erase(it) : std::next(it);
    for (auto it = m_TouchingTriggerPairs.begin(); it != m_TouchingTriggerPairs.end();)
        it = it->second.removed ? m_TouchingTriggerPairs.erase(it) : std::next(it);
    m_StayRemovals.clear();
    m_TouchingRemovals.clear();
}

void PhysicsManager::RemoveTriggerPairsForCollider(const Collider& collider)
{
    // Searches by collider because the keys are shapes, and the collider's present shape may not
    // be the one in the key. This walks every pair, so its cost grows with the number of touching
    // triggers.
    auto mark = [&collider](std::map<TriggerPairKey, TriggerPairState>& pairs, dynamic_array<TriggerPairKey>& removals) {
        for (auto& entry : pairs)
        {
            if (!entry.second.removed && (entry.second.trigger == &collider || entry.second.other == &collider))
            {
                entry.second.removed = true;
                removals.push_back(entry.first);
            }
        }
    };
    mark(m_StayTriggerPairs, m_StayRemovals);
    mark(m_TouchingTriggerPairs, m_TouchingRemovals);
    // Outside a step the entries can go at once. During one, a loop may be standing on them, so
    // they wait for the purge at the end of ProcessEvents.
    if (!m_InSimulation)
        PurgeRemovedTriggerPairs();
}

void PhysicsManager::AddStayPairsForCollider(const Collider& collider)
{
    // For an object that starts to handle stay messages while it is already touching something.
    // The entry remains in the touching map as well, and emplace leaves a pair alone that the stay
    // map already has.
    for (const auto& entry : m_TouchingTriggerPairs)
    {
        if (!entry.second.removed && (entry.second.trigger == &collider || entry.second.other == &collider))
            m_StayTriggerPairs.emplace(entry.first, entry.second);
    }
}

void PhysicsManager::SyncTransforms()
{
    using namespace PhysicsManagerDetail;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || GetPhysicsScene() == nullptr)
        return;
    const PhysicsTransformSystems& s = g_State.systems;
    const uint64_t bodySystems = Bit(s.body) | Bit(s.bodyAnimation);
    // Checks the pending bits first, so a call with nothing changed costs almost nothing; this
    // matters because queries may call it often.
    if (bodySystems != 0 && (dispatch->GetPendingSystems() & bodySystems) != 0)
    {
        dynamic_array<TransformAccess> transforms(kMemTempAlloc);
        dynamic_array<uint64_t> changed(kMemTempAlloc);
        dispatch->GetChangedTransformsForSystems(bodySystems, transforms, changed);
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            Transform* transform = TransformAt(transforms[i]);
            IPhysicsBody* body = FindPhysicsBody(transform != nullptr ? transform->GetGameObject() : nullptr);
            // Objects without a body or without an actor are passed over; their change has been
            // consumed all the same.
            if (body == nullptr || body->GetKitActor() == nullptr)
                continue;
            // True when the animation bit is the only body bit set. With handles 2 and 3 for body
            // and animation, a value of 8 qualifies and 12 does not. Every other case passes false
            // below, the same value the write-back uses.
            const bool animationOnly = (changed[i] & bodySystems) == Bit(s.bodyAnimation);
            body->MoveKitActorToTransform(body->IsKinematic() && animationOnly);
        }
    }
    // After the bodies, so that when colliders on bodies are told to follow, their bodies already
    // stand at the new poses.
    const uint64_t colliderSystems = Bit(s.colliderScale) | Bit(s.colliderMove);
    if (colliderSystems != 0 && (dispatch->GetPendingSystems() & colliderSystems) != 0)
    {
        SyncColliderShapes(*dispatch, colliderSystems);
    }
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

float PhysicsManager::Interpolate()
{
    using namespace PhysicsManagerDetail;
    // Moves made since the last sync have to reach the kit first. They would otherwise be
    // overwritten by the poses written below, and their change records lost in the clearing at the
    // end.
    SyncTransforms();
    const double elapsed = GetPhysicsClock().currentTime - m_LastStepTime;
    // Before the first step there is no step length to divide by.
    float t = 0.0f;
    // With the last step at 1.00, a length of 0.02 and a current time of 1.005, t is 0.25. The
    // display thus runs behind the simulation by up to one step, and t stays at 1 when the next
    // step is late.
    if (m_LastStepLength > 0.0f)
        t = std::clamp(static_cast<float>(elapsed / static_cast<double>(m_LastStepLength)), 0.0f, 1.0f);

    struct Entry
    {
        int depth;
        PhysicsInterpolationRecord* record;
        Transform* transform;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    for (ListNode<PhysicsInterpolationRecord>* node = m_InterpolatedBodies.front(); node != nullptr; node = m_InterpolatedBodies.next(*node))
    {
        PhysicsInterpolationRecord* record = node->GetOwner();
        GameObject* go = record->body != nullptr ? record->body->GetBodyComponent().GetGameObject() : nullptr;
        Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
        if (transform != nullptr)
            entries.push_back(Entry{transform->GetDepth(), record, transform});
    }
    // Parents before children, since writing a parent's pose also moves what hangs below it. The
    // sort is stable, so bodies at the same depth keep their list order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });

    for (const Entry& entry : entries)
    {
        PhysicsInterpolationRecord& record = *entry.record;
        PhysicsKit::RigidDynamic* actor = record.body->GetKitActor();
        // Sleeping bodies already show their final pose, and a body marked to be skipped keeps the
        // one it was given.
        if (record.skipThisFrame || actor == nullptr || actor->isSleeping())
            continue;
        const PhysicsKit::Pose pose = actor->getGlobalPose();
        Vector3f position = ToVector(pose.p);
        Quaternionf rotation = ToQuaternion(pose.q);
        const PhysicsInterpolationMode mode = record.body->GetInterpolationMode();
        if (mode == kPhysicsExtrapolate)
        {
            // Extrapolation uses the time passed as it is, without the limit of one step that t
            // has.
            const float dt = static_cast<float>(elapsed);
            position = position + ToVector(actor->getLinearVelocity()) * dt;
            const Vector3f w = ToVector(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            // Below this speed the turn is not worth applying, and dividing by it to get the axis
            // would be unreliable.
            if (speed > 1e-5f)
            {
                // A quaternion takes half the turning angle: 2 radians per second over 0.01
                // seconds turn by 0.02, so half is 0.01.
                const float half = speed * dt * 0.5f;
                const Vector3f axis = w * (1.0f / speed);
                const float s = std::sin(half);
                Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                // The turn is multiplied from the left because the angular velocity is in world
                // axes. Normalizing both times keeps rounding from changing the quaternion's
                // length.
                if (Magnitude(q) > 1e-5f)
                    rotation = Normalize(Normalize(q) * rotation);
            }
        }
        else if (mode == kPhysicsInterpolate)
        {
            // With t = 0.25, a previous x of 0 and a current x of 4, the shown x is 1.
            position = record.previousPosition * (1.0f - t) + position * t;
            rotation = Slerp(record.previousRotation, rotation, t);
        }
        else
        {
            continue;
        }
        entry.transform->SetPositionAndRotation(position, rotation);
    }
    // These poses are for display only. If their changes stayed pending, the next sync would push
    // the blended poses into the kit and pull the bodies back.
    ClearWrittenBackChanges();
    return t;
}

void PhysicsManager::ResetInterpolatedPoses()
{
    // Without interpolated bodies no transform shows a blended pose, so the sync is saved as well.
    if (m_InterpolatedBodies.empty())
        return;
    // For the same reason as in Interpolate: later moves by others must reach the kit before the
    // kit's poses overwrite them.
    SyncTransforms();
    for (ListNode<PhysicsInterpolationRecord>* node = m_InterpolatedBodies.front(); node != nullptr; node = m_InterpolatedBodies.next(*node))
    {
        PhysicsInterpolationRecord& record = *node->GetOwner();
        PhysicsKit::RigidDynamic* actor = record.body != nullptr ? record.body->GetKitActor() : nullptr;
        GameObject* go = record.body != nullptr ? record.body->GetBodyComponent().GetGameObject() : nullptr;
        Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PhysicsKit::Pose pose = actor->getGlobalPose();
        // Puts back the simulated pose, so that code running around the step sees where the body
        // really is and not where it was drawn.
        transform->SetPositionAndRotation(PhysicsManagerDetail::ToVector(pose.p), PhysicsManagerDetail::ToQuaternion(pose.q));
    }
    PhysicsManagerDetail::ClearWrittenBackChanges();
}

// ---- bodies -----------------------------------------------------------------------------------

void PhysicsManager::SetBodyHierarchyDepth(IPhysicsBody& body, int depth)
{
    // The last bucket takes everything from its own depth downwards, so bodies in it are no longer
    // sure to be written parent first; hence the message from that depth on.
    if (depth >= kDepthBucketCount - 1)
    {
        ErrorStringObject("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange",
            body.GetBodyComponent().GetInstanceID());
    }
    // The body is still added, to the first bucket for a negative depth and to the last one for a
    // depth that is too large.
    const int bucket = std::clamp(depth, 0, kDepthBucketCount - 1);
    m_DepthBuckets[bucket].push_back(body.depthLink);
    body.depthBucket = bucket;
}

void PhysicsManager::RemoveBody(IPhysicsBody& body)
{
    // Has to run before a body is destroyed, since the lists are made of links inside the body.
    body.depthLink.RemoveFromList();
    body.depthBucket = -1;
    RemoveInterpolatedBody(body);
}

void PhysicsManager::AddInterpolatedBody(IPhysicsBody& body)
{
    // The record is part of the body, and this pointer leads back from it to its owner; the jobs
    // and the interpolation loops start from the record.
    body.interpolation.body = &body;
    m_InterpolatedBodies.push_back(body.interpolation.link);
}

void PhysicsManager::RemoveInterpolatedBody(IPhysicsBody& body)
{
    body.interpolation.link.RemoveFromList();
}

// ---- kit callbacks ----------------------------------------------------------------------------

void PhysicsManager::OnTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        TriggerEvent event;
        event.status = pair.status;
        // Reading a removed shape's user data is not possible, so this branch uses the two shape
        // pointers merely as a key.
        if ((pair.flags & (PhysicsKit::kReportRemovedShape0 | PhysicsKit::kReportRemovedShape1)) != 0)
        {
            // A removed shape is not read: its colliders come from the pair's live entry.
            const TriggerPairKey key(pair.triggerShape, pair.otherShape);
            TriggerPairState* state = nullptr;
            auto stay = m_StayTriggerPairs.find(key);
            // The stay map is searched first and the touching map only when it has no live entry.
            if (stay != m_StayTriggerPairs.end() && !stay->second.removed)
            {
                state = &stay->second;
                m_StayRemovals.push_back(key);
            }
            else
            {
                auto touching = m_TouchingTriggerPairs.find(key);
                if (touching != m_TouchingTriggerPairs.end() && !touching->second.removed)
                {
                    state = &touching->second;
                    m_TouchingRemovals.push_back(key);
                }
            }
            // No live entry means that the pair has already ended, so a second exit event is not
            // queued.
            if (state == nullptr)
                continue;
            state->removed = true;
            event.trigger = state->trigger;
            event.other = state->other;
        }
        else
        {
            // Each shape's user data holds its collider; a shape without one cannot be reported
            // and is left out.
            event.trigger = static_cast<Collider*>(pair.triggerShape->userData);
            event.other = static_cast<Collider*>(pair.otherShape->userData);
            if (event.trigger == nullptr || event.other == nullptr)
                continue;
        }
        m_TriggerEvents.push_back(event);
    }
}

void PhysicsManager::OnContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count)
{
    // With one actor gone, its user data can no longer be read, so none of the header's pairs are
    // recorded.
    if ((header.flags & (PhysicsKit::kContactHeaderRemovedActor0 | PhysicsKit::kContactHeaderRemovedActor1)) != 0)
        return;
    IPhysicsBody* bodies[2] = {nullptr, nullptr};
    Vector3f velocities[2];
    for (int k = 0; k < 2; ++k)
    {
        PhysicsKit::RigidActor* actor = header.actors[k];
        // Only dynamic actors carry a body. For a static one the body stays null, and the receiver
        // below becomes the collider's own game object.
        if (actor == nullptr || actor->getType() != PhysicsKit::kActorRigidDynamic)
            continue;
        bodies[k] = static_cast<IPhysicsBody*>(actor->userData);
        velocities[k] = FromKitVec(static_cast<PhysicsKit::RigidDynamic*>(actor)->getLinearVelocity());
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::ContactPair& pair = pairs[i];
        if ((pair.flags & (PhysicsKit::kReportRemovedShape0 | PhysicsKit::kReportRemovedShape1)) != 0)
            continue;
        CollisionRecord record;
        record.events = pair.events;
        record.bodies[0] = bodies[0];
        record.bodies[1] = bodies[1];
        record.colliders[0] = static_cast<Collider*>(pair.shapes[0]->userData);
        record.colliders[1] = static_cast<Collider*>(pair.shapes[1]->userData);
        // Keeps up the rule that ProcessContacts depends on: every stored record has two
        // colliders.
        if (record.colliders[0] == nullptr || record.colliders[1] == nullptr)
            continue;
        // The velocity of side 0 as seen from side 1, so (3, 0, 0) against (1, 0, 0) gives (2, 0,
        // 0).
        record.relativeVelocity = velocities[0] - velocities[1];
        for (int k = 0; k < 2; ++k)
            record.receivers[k] = bodies[k] != nullptr ? bodies[k]->GetBodyComponent().GetGameObject() : record.colliders[k]->GetGameObject();
        // The pair's points are the kit's own for the callback: read in place.
        const PhysicsKit::ContactPairPoint* points = pair.contacts;
        const uint32_t extracted = points != nullptr ? pair.contactCount : 0;
        // All records share one contact array and keep a start and a count. With 6 contacts stored
        // and 4 new points, the record covers entries 6 to 9. A position is kept instead of a
        // pointer because the array may move as it grows.
        record.firstContact = m_CollisionContacts.size();
        record.contactCount = extracted;
        // The points' impulses are read only when the pair says that it has them; otherwise the
        // record's sum stays as it began.
        const bool impulses = (pair.flags & PhysicsKit::kReportHasImpulses) != 0;
        for (uint32_t p = 0; p < extracted; ++p)
        {
            CollisionContact contact;
            contact.thisCollider = record.colliders[0];
            contact.otherCollider = record.colliders[1];
            contact.point = FromKitVec(points[p].position);
            contact.normal = FromKitVec(points[p].normal);
            contact.separation = points[p].separation;
            m_CollisionContacts.push_back(contact);
            if (impulses)
                record.impulse += FromKitVec(points[p].impulse);
        }
        m_CollisionRecords.push_back(record);
    }
}

void PhysicsManager::OnConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count)
{
    // A constraint's external reference is its joint's instance id; joints that no longer
    // resolve are forgotten here.
    for (uint32_t i = 0; constraints != nullptr && i < count; ++i)
    {
        // The reference is a number stored in a pointer's place; it is converted back and not
        // followed.
        const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(constraints[i].externalReference));
        if (id != 0 && Object::IDToPointer(id) != nullptr)
            m_BrokenJoints.push_back(id);
    }
}

void PhysicsManager::ProcessJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    // Taken first: a message may break or destroy more joints.
    dynamic_array<int32_t> joints(kMemTempAlloc);
    // Joints that break while these messages are sent go into the emptied member list and are
    // handled by the next call.
    joints.swap(m_BrokenJoints);
    // The break force: the linear force the joint's kit constraint reports, 0 for a joint with
    // no kit constraint (the kit has none yet).
    dynamic_array<float> forces(kMemTempAlloc);
    forces.resize_initialized(joints.size(), 0.0f);
    for (size_t i = 0; i < joints.size(); ++i)
    {
        // Resolved by ID for each joint, as the message for an earlier one may have destroyed it.
        Object* joint = Object::IDToPointer(joints[i]);
        Component* component = joint != nullptr && joint->IsDerivedFrom(&ClassType::Component) ? static_cast<Component*>(joint) : nullptr;
        GameObject* go = component != nullptr ? component->GetGameObject() : nullptr;
        // A joint on an inactive object gets no message and is not destroyed either.
        if (go == nullptr || !go->IsActive())
            continue;
        MessageData data;
        data.type = &MessageParameterType::Float;
        data.floatValue = forces[i];
        {
            // Adds immediate destruction to whatever is already disallowed. The scope ends before
            // the joint is destroyed below.
            ScriptCallRestrictionsScope restrict(GetDisallowedOperations() | kDisallowImmediateDestruction);
            go->SendMessageAny(kJointBreak, data);
        }
        // Looked up a second time because the message may have destroyed the joint; the old
        // pointer must not be used.
        joint = Object::IDToPointer(joints[i]);
        component = joint != nullptr && joint->IsDerivedFrom(&ClassType::Component) ? static_cast<Component*>(joint) : nullptr;
        if (component != nullptr && component->GetGameObject() != nullptr)
            DestroyObjectHighLevel(component);
    }
}

// ---- scene unload -----------------------------------------------------------------------------

void PhysicsManager::RecreateSceneIfEmpty()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (GetPhysicsKit() == nullptr || scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // The pairs and queues are dropped even when the scene turns out to be in use, since the
    // objects just unloaded may be named in them.
    if (manager != nullptr)
    {
        manager->m_StayTriggerPairs.clear();
        manager->m_TouchingTriggerPairs.clear();
        manager->m_StayRemovals.clear();
        manager->m_TouchingRemovals.clear();
        manager->m_TriggerEvents.clear();
        manager->m_CollisionRecords.clear();
        manager->m_CollisionContacts.clear();
        manager->m_BrokenJoints.clear();
    }
    // An open step is finished first, so that the count below is taken on a scene at rest.
    if (scene->isSimulating())
        scene->fetchResults(true);
    // Objects that outlive the unload still have actors here, and replacing the scene would lose
    // them.
    if (scene->getNbActors(PhysicsKit::kActorTypeRigidStatic | PhysicsKit::kActorTypeRigidDynamic) != 0)
        return;
    scene->setSimulationEventCallback(nullptr);
    if (manager != nullptr)
    {
        // The adaptive force, contact, broadphase and world box settings take effect only through
        // this call, so a change to one of them shows after the next unload that leaves the scene
        // empty.
        CreatePhysicsScene(manager->m_EnableAdaptiveForce, manager->m_ContactsGeneration == 1, manager->m_BroadphaseType,
            manager->m_ContactPairsMode, manager->m_WorldBounds, manager->m_WorldSubdivisions);
        if (PhysicsKit::Scene* created = GetPhysicsScene())
            created->setSimulationEventCallback(manager);
        // The new scene has a fixed gravity, and the default material was set back as it was
        // created. This applies the manager's gravity, bounce threshold and material again.
        manager->AfterLoad(0);
    }
    else
    {
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), 1);
    }
}

// ---- lookup and phases ------------------------------------------------------------------------

PhysicsManager* GetPhysicsManagerIfExists()
{
    return GetGameManagerIfExistsAs<PhysicsManager>(PhysicsManager::kManagerIndex, ClassType::PhysicsManager);
}

PhysicsManager& GetPhysicsManager()
{
    // Dereferences the result without a test, so it is only for callers that know the manager
    // exists; the others use GetPhysicsManagerIfExists.
    return *GetPhysicsManagerIfExists();
}

void PhysicsFixedUpdateStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    if (PhysicsManagerDetail::IsPlaying())
    {
        // With automatic simulation off nothing happens in this phase, not even a sync; whoever
        // calls Simulate brings the transforms along with it.
        if (manager->GetAutoSimulation())
            manager->Simulate(GetPhysicsClock().fixedDeltaTime);
    }
    else
    {
        // While not playing, bodies do not move, but the kit still follows edited transforms so
        // that queries find objects where they are shown.
        manager->SyncTransforms();
    }
}

void PhysicsInterpolationStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && PhysicsManagerDetail::IsPlaying())
        manager->Interpolate();
}

void PhysicsResetInterpolationStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Only in a frame in which a fixed step is due. In other frames the blended poses can stay
    // until Interpolate writes the next ones.
    if (manager != nullptr && GetPhysicsClock().fixedStepThisFrame && PhysicsManagerDetail::IsPlaying())
        manager->ResetInterpolatedPoses();
}

IPhysicsBody* FindPhysicsBody(const GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    Component* component = gameObject->QueryComponentByType(ClassType::Rigidbody);
    // The body interface is a separate base, so a cast checked at run time leads from the
    // component to it, and gives null if the component does not have it.
    return component != nullptr ? dynamic_cast<IPhysicsBody*>(component) : nullptr;
}

// ---- materials --------------------------------------------------------------------------------

namespace PhysicsManagerDetail
{
// While this is null no material can be resolved, and ApplyDefaultMaterial uses its fallback
// values.
PhysicMaterialResolver g_MaterialResolver = nullptr;
}

PhysicMaterialResolver SetPhysicMaterialResolver(PhysicMaterialResolver resolver)
{
    PhysicMaterialResolver previous = PhysicsManagerDetail::g_MaterialResolver;
    PhysicsManagerDetail::g_MaterialResolver = resolver;
    return previous;
}

bool ResolvePhysicMaterial(int32_t instanceID, PhysicMaterialValues& values)
{
    // An ID of 0 means that no material is assigned, so the resolver is not asked. On false the
    // caller must not rely on the contents of values.
    if (instanceID == 0 || PhysicsManagerDetail::g_MaterialResolver == nullptr)
        return false;
    return PhysicsManagerDetail::g_MaterialResolver(instanceID, values);
}
