/*
 * Drives the per-frame update of the particle systems in the manager's list.
 * ParticleSystemBeginUpdateAll refreshes transform snapshots, picks out the root systems, shares
 * out collision queries and schedules jobs in which a sub-emitter waits for the parent that spawns
 * into it. ParticleSystemEndUpdateAll then waits for those jobs, finishes their results on the
 * main thread, drops finished systems and runs their stop actions. The two halves are tied
 * together by jobPending and updateFence on the systems, while walkEpoch supplies the marks that
 * keep the sub-emitter walks finite. Begin has to come before End, and both return at once when no
 * manager is installed.
 */
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

#include <algorithm>
#include <ctime>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
ParticleSystemManager* g_ParticleSystemManager = nullptr;

// One row of a root system's scheduling list.
struct ParticleSystemHierarchyEntry
{
    ParticleSystem* system;
    JobFence* dependency; // the fence this system's job waits for (null for the root)
    int32_t depth;
};

// Collision interval of each quality: high and medium query every frame, low one frame in five.
constexpr int32_t kCollisionIntervals[3] = {0, 0, 4};
constexpr int kJobsPerKick = 100;

// SyncJobs compares this value with zero to detect a pause, so a system on unscaled time keeps
// finishing its updates while the scaled delta is 0.
float FrameDeltaFor(const ParticleSystemManager& manager, const ParticleSystem& system)
{
    return system.GetMainSettings().useUnscaledTime ? manager.unscaledDeltaTime : manager.deltaTime;
}

// Must be asked before the countdown is advanced for the frame, because a countdown of 0 is what
// marks this frame as a query frame.
bool WantsWorldCollisionQueries(ParticleSystem& system)
{
    const CollisionModule& collision = system.GetModules().collision;
    GameObject* go = system.GetGameObject();
    return collision.enabled && collision.type == 1 && system.collisionCountdown == 0 && go != nullptr && go->IsActive();
}

// Appends the sub-emitters reachable from the system depth first, so a parent stands in the list
// before its children. ScheduleHierarchy relies on that order: a parent's fence has to be set
// before a child's job is made to depend on it.
void CollectSubEmitterHierarchy(ParticleSystem& system, int32_t depth, uint32_t walk, dynamic_array<ParticleSystemHierarchyEntry>& list)
{
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return;
    // Set only while the recursion is below this system. It tells a real cycle (A to B to A) from
    // a system that two parents merely share: both are met twice, but only the cycle meets a
    // system still on the path and logs the warning, once per system.
    system.onWalkPath = true;
    for (const ParticleSubEmitterEntry& entry : sub.subEmitters)
    {
        ParticleSystem* child = ParticleSystem::ResolveSubEmitter(entry.emitter);
        if (child == nullptr || child == &system)
            continue;
        if (child->walkMark == walk)
        {
            // Visited in this walk already: a chain that comes back is cut here, so the system
            // runs behind the parent that reached it first.
            if (child->onWalkPath && !child->loggedSubEmitterCycle)
            {
                child->loggedSubEmitterCycle = true;
                WarningStringObject("Sub-emitters form a cycle; the cycle is cut where it comes back", child->GetInstanceID());
            }
            continue;
        }
        // Marked before recursing, so that a chain leading back to this child finds the mark and
        // stops instead of recursing forever.
        child->walkMark = walk;
        for (ParticleSystemHierarchyEntry& existing : list)
            if (existing.system == child && existing.depth < depth)
                existing.system = nullptr;
        // The entry keeps a pointer to the parent's fence rather than its value, because the
        // parent's job is not scheduled yet and the fence gets its value only later in
        // ScheduleHierarchy.
        list.push_back(ParticleSystemHierarchyEntry{child, &system.updateFence, depth});
        CollectSubEmitterHierarchy(*child, depth + 1, walk, list);
    }
    system.onWalkPath = false;
}

// The links lie in one array as three consecutive runs: birth, collision, death. They are
// compacted in place and the run lengths rewritten to match. With counts 2, 1, 1 and the second
// birth link dropped, the array shrinks from 4 to 3 links and the counts become 1, 1, 1.
void KeepScheduledSubEmitters(ParticleSystemUpdateData& data, ParticleSystem& parent, const dynamic_array<ParticleSystemHierarchyEntry>& list)
{
    int32_t* counts[3] = {&data.birthCount, &data.collisionCount, &data.deathCount};
    size_t kept = 0;
    size_t index = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        const int32_t n = *counts[kind];
        int32_t keptOfKind = 0;
        for (int32_t k = 0; k < n; ++k, ++index)
        {
            const ParticleSubEmitterLink link = data.subEmitters[index];
            bool scheduled = false;
            // Being in the list is not enough: the entry must also wait for this very parent. A
            // sub-emitter reached first through another parent depends on that one's fence and
            // could run at the same time as this parent's job.
            for (const ParticleSystemHierarchyEntry& entry : list)
                scheduled = scheduled || (entry.system == link.system && entry.dependency == &parent.updateFence);
            if (!scheduled)
                continue;
            // The write position can't overtake the read position, as kept grows at most once per
            // link read, so no unread link is overwritten.
            data.subEmitters[kept++] = link;
            ++keptOfKind;
        }
        *counts[kind] = keptOfKind;
    }
    data.subEmitters.resize_uninitialized(kept);
}

// Schedules one root and the sub-emitters below it. The list is scratch storage reused from root
// to root, while fences gathers across all roots the jobs that the caller must wait for before it
// goes on.
void ScheduleHierarchy(ParticleSystemManager& manager, ParticleSystem& root, dynamic_array<ParticleSystemHierarchyEntry>& list,
    JobBatchDispatcher& dispatcher, dynamic_array<JobFence*>& fences, double now)
{
    list.clear();
    list.push_back(ParticleSystemHierarchyEntry{&root, nullptr, 0});
    // A fresh mark per root makes the marks of earlier walks stale without having to reset them on
    // the systems.
    const uint32_t walk = ++manager.walkEpoch;
    root.walkMark = walk;
    CollectSubEmitterHierarchy(root, 0, walk, list);
    for (size_t i = 0; i < list.size(); ++i)
    {
        ParticleSystem* system = list[i].system;
        if (system == nullptr)
            continue;
        // Entry 0 is the root, which emits by itself. The others are started if need be and kept
        // from emitting on their own, so that they can count as finished in
        // ParticleSystemEndUpdateAll once their particles are gone.
        if (i > 0)
        {
            system->StartAsSubEmitter();
            system->GetState().stopEmitting = true;
            system->GetState().stopTime = now;
        }
        ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
        if (data == nullptr)
            continue;
        system->PrepareUpdate(*data);
        data->deltaTime = FrameDeltaFor(manager, *system);
        // Only sub-emitters scheduled behind this system may receive its particles: a link the
        // walk cut (a cycle, or a system reached first through another parent) is dropped, so
        // that no job writes a storage whose own job may still run.
        KeepScheduledSubEmitters(*data, *system, list);
        // Links kept here point to systems further down the list, whose jobs this walk has not
        // scheduled yet. A pending job therefore comes from elsewhere, for example from another
        // root that shares the sub-emitter, and it must end before this system's job is scheduled.
        for (const ParticleSubEmitterLink& link : data->subEmitters)
            if (link.system->jobPending)
            {
                ErrorStringObject("Sub-emitters must be children of the system that spawns them", system->GetInstanceID());
                // The flag is cleared directly instead of through SyncJobs, so FinishUpdate and
                // its script messages don't run in the middle of scheduling. The flag is set again
                // when the walk reaches that system.
                link.system->jobPending = false;
                // The job waited for may still sit in the dispatcher's batch, so the batch is
                // kicked before the wait.
                dispatcher.KickJobs();
                SyncFence(link.system->updateFence);
            }
        system->jobPending = true;
        dispatcher.ScheduleJobDepends(system->updateFence, &ParticleSystem::UpdateJob, data,
            list[i].dependency != nullptr ? *list[i].dependency : JobFence());
        const ParticleSystemModules& modules = system->GetModules();
        // Systems with triggers or world collisions are waited for within
        // ParticleSystemBeginUpdateAll; the other jobs may run on until something syncs them.
        if (modules.trigger.enabled || (modules.collision.enabled && modules.collision.type == 1))
            fences.push_back(&system->updateFence);
    }
}

// The systems on the changed transforms' game objects: the previous emitter position is the
// current one, then the snapshot is refreshed.
void RefreshSnapshots(const dynamic_array<TransformAccess>& changed, bool late)
{
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy != nullptr ? access.hierarchy->transformObjects[access.index] : nullptr;
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        Component* component = go != nullptr ? go->QueryComponentByType(ClassType::ParticleSystem) : nullptr;
        if (component == nullptr)
            continue;
        ParticleSystem& system = *static_cast<ParticleSystem*>(component);
        // The old position has to be saved first, since an early refresh overwrites localToWorld.
        system.GetState().previousEmitterPosition = system.GetState().localToWorld.GetPosition();
        system.UpdateTransformSnapshot(late);
    }
}

// Gathers the transforms whose systems need a new snapshot: those reported as changed, plus those
// of systems that are dirty or depend on some other object.
void UpdateChangedTransforms(ParticleSystemManager& manager)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (dispatch != nullptr && ParticleSystem::GetTRSInterest() >= 0)
        dispatch->GetChangedTransforms(ParticleSystem::GetTRSInterest(), changed);
    for (ParticleSystem* system : manager.systems)
    {
        ParticleSystemState& state = system->GetState();
        // Done for all listed systems, so one that did not move ends up with equal previous and
        // current positions and shows no motion this frame.
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        const bool custom = system->GetMainSettings().moveWithTransform == 2;
        const ShapeModule& shape = system->GetModules().shape;
        // A shape that takes its mesh from a renderer, or a custom simulation space, depends on an
        // object that can move while the system's own transform stays still. No change would be
        // reported for the system then, so it is refreshed each time.
        const bool meshShape = shape.enabled && ((shape.type == 13 && shape.m_MeshRenderer != 0) || (shape.type == 14 && shape.m_SkinnedMeshRenderer != 0));
        Transform* transform = system->GetGameObject() != nullptr ? system->GetGameObject()->QueryTransform() : nullptr;
        if (transform == nullptr)
            continue;
        bool add = false;
        if (state.transformDirty)
        {
            state.transformDirty = false;
            add = true;
        }
        else
            add = meshShape || custom;
        if (add)
            changed.push_back(transform->GetTransformAccess());
    }
    // Sorting brings equal entries together, which std::unique needs. A transform can be listed
    // twice, once as reported and once as added above, and a second refresh would lose the motion:
    // going from x = 1 to x = 3, the first pass stores 1 as previous position, a second would
    // store 3.
    std::sort(changed.begin(), changed.end(), [](const TransformAccess& a, const TransformAccess& b) {
        return a.hierarchy != b.hierarchy ? a.hierarchy < b.hierarchy : a.index < b.index;
    });
    changed.erase(std::unique(changed.begin(), changed.end(),
                      [](const TransformAccess& a, const TransformAccess& b) { return a.hierarchy == b.hierarchy && a.index == b.index; }),
        changed.end());
    RefreshSnapshots(changed, false);
}

// Picks up transforms that changed after the early pass. Only nextLocalToWorld and the values
// derived from the emitter move on; localToWorld stays as it was until the next early refresh.
void LateTransformUpdate()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || ParticleSystem::GetLateTRSInterest() < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(ParticleSystem::GetLateTRSInterest(), changed);
    RefreshSnapshots(changed, true);
}
} // namespace

ParticleSystemManager::ParticleSystemManager() : ParticleSystemManager(static_cast<uint32_t>(std::time(nullptr)))
{
}

ParticleSystemManager::ParticleSystemManager(uint32_t seed) : systems(kMemManager), random(seed)
{
    systems.reserve(kInitialCapacity);
}

// The engine's callback lists outlive the manager, so the entries that FinishUpdate adds are taken
// out here. The visible-renderer entry is there only if a system with lights has been finished,
// hence the check.
ParticleSystemManager::~ParticleSystemManager()
{
    ClearFenceWithoutSync(geometryJobFence);
    ClearFenceWithoutSync(trailJobFence);
    auto& lights = EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem];
    if (lights.IsRegistered(&ParticleSystem::LightsRenderCallback))
        lights.Unregister(&ParticleSystem::LightsRenderCallback);
    UnregisterLightCullingCallback(&CollectParticleLights);
    // Systems still listed forget their place, so that a later manager starts clean.
    for (ParticleSystem* system : systems)
        system->ForgetManagerIndex();
}

void ParticleSystemManager::SyncAll()
{
    // Walked by index with the size read anew on each pass, because finishing a system can run
    // scripts, and the list may grow and move its storage meanwhile.
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->SyncJobs(false);
}

void ParticleSystemManager::SyncRenderJobs()
{
    // A device that is not threaded hands out no fence ids (0), but the jobs still read the
    // storage the next update writes: their job fences are waited for in every case.
    geometryCPUFence = 0;
    SyncFence(geometryJobFence);
    trailCPUFence = 0;
    SyncFence(trailJobFence);
}

// Highest-quality systems get a query for each particle outside the budget. The rest first get an
// equal share capped by their particle count, then what is left over goes out in list order. For a
// budget of 100 and systems of 10, 50 and 80 particles the share is 33: the first round gives 10,
// 33, 33 and leaves 24, the second adds 0, 17 and 7, ending at 10, 50, 40.
void ParticleSystemManager::DistributeCollisionBudget(int32_t budget)
{
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        const int32_t quality = system->GetModules().collision.quality;
        if (quality != system->collisionQuality)
        {
            system->collisionQuality = quality;
            // A new quality restarts the rhythm, so a switch to low waits four frames before its
            // first query. Values outside the table count as interval 0, a query in every frame.
            system->collisionInterval = system->collisionCountdown = quality >= 0 && quality < 3 ? kCollisionIntervals[quality] : 0;
        }
        system->collisionQueryBudget = 0;
        if (WantsWorldCollisionQueries(*system))
        {
            if (quality == 0)
                system->collisionQueryBudget = static_cast<int32_t>(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            else
                shared.push_back(system);
        }
        // The countdown advances even for systems that want no queries now, so it keeps its rhythm
        // while collisions are off or the object is inactive.
        system->collisionCountdown = system->collisionCountdown > 0 ? system->collisionCountdown - 1 : system->collisionInterval;
    }
    // Also guards the division by the number of sharing systems below.
    if (shared.empty())
        return;
    // A negative budget is clamped to a share of 0, and the remainder is clamped to 0 in the first
    // round.
    const int64_t share = std::max<int64_t>(budget / static_cast<int64_t>(shared.size()), 0);
    int64_t remainder = budget;
    for (ParticleSystem* system : shared)
    {
        const int64_t given = std::min<int64_t>(share, static_cast<int64_t>(system->GetParticleCount()));
        system->collisionQueryBudget = static_cast<int32_t>(given);
        remainder = std::max<int64_t>(remainder - given, 0);
    }
    for (ParticleSystem* system : shared)
    {
        const int64_t more = std::min<int64_t>(static_cast<int64_t>(system->GetParticleCount()) - system->collisionQueryBudget, remainder);
        system->collisionQueryBudget += static_cast<int32_t>(std::max<int64_t>(more, 0));
        remainder -= std::max<int64_t>(more, 0);
    }
}

ParticleSystemManager* GetParticleSystemManager()
{
    return g_ParticleSystemManager;
}

// Nothing is deleted here: the previous manager is handed back so that the caller can restore or
// dispose of it.
ParticleSystemManager* SetParticleSystemManager(ParticleSystemManager* manager)
{
    ParticleSystemManager* previous = g_ParticleSystemManager;
    g_ParticleSystemManager = manager;
    return previous;
}

// ---- the system's side of the manager -----------------------------------------------------------

ParticleSystem* ParticleSystem::ResolveSubEmitter(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(&ClassType::ParticleSystem) ? static_cast<ParticleSystem*>(object) : nullptr;
}

// Flags the direct sub-emitters so that ParticleSystemBeginUpdateAll does not take them as roots.
// A listed child isn't followed here, because the caller's loop over the list visits it anyway.
void ParticleSystem::MarkSubEmitters(uint32_t walk)
{
    const SubModule& sub = m_Modules->sub;
    if (!sub.enabled)
        return;
    walkMark = walk;
    for (const ParticleSubEmitterEntry& entry : sub.subEmitters)
    {
        ParticleSystem* child = ResolveSubEmitter(entry.emitter);
        if (child == nullptr || child == this)
            continue;
        ParticleSystemState& state = child->GetState();
        state.stopEmitting = true;
        state.invalidateProcedural = true;
        state.isSubEmitter = true;
        // Unlisted sub-emitters are walked for their own sub-emitters; a repeat ends the walk.
        if (child->managerIndex < 0 && child->walkMark != walk)
            child->MarkSubEmitters(walk);
    }
}

// An inactive object is left alone. A system already playing skips the state change but is still
// passed to AddToManager, since it has to be listed to be synced and finished at the end of the
// frame.
void ParticleSystem::StartAsSubEmitter()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    if (m_State->playState != kParticleSystemPlayPlaying)
    {
        m_State->playState = kParticleSystemPlayPlaying;
        m_State->stopEmitting = true;
        SetTransformInterest(true);
    }
    AddToManager();
}

void ParticleSystem::SyncJobs(bool syncRender)
{
    if (jobPending)
    {
        // Cleared before finishing, because FinishUpdate can call scripts: if one of them syncs
        // this system again, the result is not finished a second time.
        jobPending = false;
        SyncFence(updateFence);
        ParticleSystemManager* manager = GetParticleSystemManager();
        // A paused frame keeps the job's result as it is: no messages, culling or interest change.
        if (manager != nullptr && FrameDeltaFor(*manager, *this) != 0.0f)
            FinishUpdate();
    }
    if (syncRender)
        if (ParticleSystemManager* manager = GetParticleSystemManager())
            manager->SyncRenderJobs();
}

// Main-thread half of an update, run from SyncJobs once the job is done.
void ParticleSystem::FinishUpdate()
{
    ParticleSystemParticles& p = *m_Particles;
    // The trigger lists go to scripts (which may not destroy objects at once meanwhile); then no
    // particle stays beyond its death mark and the lists are emptied.
    if (m_Modules->trigger.enabled && m_GameObject != nullptr)
    {
        {
            // The inner block ends the restriction as soon as the message has been delivered.
            ScriptCallRestrictionsScope restrictions(kDisallowImmediateDestruction);
            MessageData data;
            m_GameObject->SendMessageAny(kParticleTriggerEvent, data);
        }
        for (float& age : p.agePercent)
            age = std::min(age, 100.00001f);
    }
    p.triggerInside.clear();
    p.triggerOutside.clear();
    p.triggerEnter.clear();
    p.triggerExit.clear();
    if (Renderer* renderer = GetRenderer())
    {
        // The bounds the job computed reach the renderer with the next transform update.
        static_cast<ParticleSystemRenderer*>(renderer)->BoundsChanged();
        // The culled flag keeps the notice from being repeated for a system that already knows it
        // is out of sight.
        if (!m_State->culled && !renderer->IsVisibleInScene() && renderer->IsInScene())
            RendererBecameInvisible();
    }
    if (m_Modules->lights.enabled)
    {
        // The renderer-type entry makes cameras list their visible particle renderers; the light
        // gathering then asks those systems for their lights.
        auto& list = EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem];
        if (!list.IsRegistered(&ParticleSystem::LightsRenderCallback))
            list.Register(&ParticleSystem::LightsRenderCallback); // a full list logs and refuses
        RegisterLightCullingCallback(&CollectParticleLights);
    }
    if (IsStopped())
        SetTransformInterest(false);
}

void ParticleSystem::LightsRenderCallback(BaseRenderer**, int, const CameraCullingParameters*, const Matrix4x4f&)
{
    // Nothing per camera: the entry's presence has the camera list its visible particle
    // renderers before its lights are gathered.
}

// Computes the matrices the simulation works with. The scaling mode decides where scale goes: the
// whole parent chain into the emitter matrix, only into the shape, or just the transform's own
// scale into the matrix.
void ParticleSystem::UpdateTransformSnapshot(bool late)
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    Matrix4x4f emitter;
    switch (settings.scalingMode)
    {
        case 0: // hierarchy
            state.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
            emitter = transform->GetLocalToWorldMatrix();
            state.emitterScale = transform->GetLossyScale();
            break;
        case 2: // shape
            state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
            emitter.SetTR(position, rotation);
            state.shapeScale = transform->GetLossyScale();
            break;
        default: // local
            state.emitterScale = transform->GetLocalScale();
            state.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
            emitter.SetTR(position, rotation);
            emitter.Scale(state.emitterScale);
            break;
    }
    state.emitterRotation = rotation;
    Matrix4x4f next = emitter;
    state.emitterToSimulation = Matrix3x3f(emitter);
    // With a custom space, particles are simulated relative to another transform, so emitter
    // directions are first taken to world space and then back through that transform's inverse. If
    // the custom transform is scaled by 2 and the emitter by 1, emitterToSimulation scales by 0.5.
    // An id that doesn't resolve to a transform leaves the identity, which means world space.
    if (settings.moveWithTransform == 2)
    {
        Matrix4x4f custom = MathConstants::Identity4x4();
        if (Object* object = Object::IDToPointer(settings.moveWithCustomTransform);
            object != nullptr && object->IsDerivedFrom(&ClassType::Transform))
            custom = static_cast<Transform*>(object)->GetLocalToWorldMatrix();
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(custom, inverse);
        Matrix4x4f inSimulation;
        MultiplyMatrices3x4(inverse, emitter, inSimulation);
        state.emitterToSimulation = Matrix3x3f(inSimulation);
        next = custom;
    }
    state.nextLocalToWorld = next;
    state.localRotation = rotation;
    if (!late)
        state.localToWorld = state.nextLocalToWorld;
    // Inverted from localToWorld and not from the next matrix, so the two stay a matching pair
    // after a late refresh too.
    InvertMatrix4x4Affine(state.localToWorld, state.worldToLocal);
}

// ---- player-loop entries ------------------------------------------------------------------------

void ParticleSystemBeginUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
        UpdateChangedTransforms(*manager);
    // Without a time manager the deltas keep their last values.
    if (TimeManager* time = GetTimeManagerIfExists())
    {
        manager->deltaTime = time->GetDeltaTime();
        manager->unscaledDeltaTime = time->GetUnscaledDeltaTime();
    }
    // The flag is rebuilt from scratch each frame: cleared on the whole list first, then set
    // through the parents, so a system that lost its parent becomes a root again.
    for (ParticleSystem* system : manager->systems)
        system->GetState().isSubEmitter = false;
    const uint32_t markWalk = ++manager->walkEpoch;
    for (size_t i = 0; i < manager->systems.size(); ++i)
        manager->systems[i]->MarkSubEmitters(markWalk);

    // The roots, copied: scheduling lists sub-emitters that start playing.
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    for (ParticleSystem* system : manager->systems)
        if (!system->GetState().isSubEmitter)
            roots.push_back(system);
    // Pending transform changes are brought into 2D physics before jobs are scheduled, so that
    // collision queries don't meet outdated bodies.
    if (!roots.empty())
        if (IPhysics2D* physics2D = GetIPhysics2D(); physics2D != nullptr && physics2D->GetAutoSyncTransforms())
            physics2D->AutoSyncTransforms();

    const QualitySettings* quality = GetQualitySettingsIfExists();
    manager->DistributeCollisionBudget(quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);

    dynamic_array<ParticleSystemHierarchyEntry> list(kMemTempAlloc);
    list.reserve(16);
    dynamic_array<JobFence*> fences(kMemTempAlloc);
    JobBatchDispatcher dispatcher(0, kJobsPerKick);
    manager->SyncRenderJobs();
    const double now = GetParticleSystemNow();
    for (ParticleSystem* root : roots)
        ScheduleHierarchy(*manager, *root, list, dispatcher, fences, now);
    // Hands over what the dispatcher still holds; the waits below need those jobs to have been
    // started.
    dispatcher.KickJobs();
    // The fences are left uncleared and jobPending stays set, so SyncJobs still finishes these
    // systems later.
    for (size_t i = fences.size(); i-- > 0;)
        SyncFenceNoClear(*fences[i]);
    // The forces of the frame's particle collisions reach the bodies here, on the main thread.
    IRaycast* raycast = GetIRaycast();
    IPhysics2D* physics2D = GetIPhysics2D();
    for (ParticleSystem* system : manager->systems)
    {
        ParticleSystemState& state = system->GetState();
        if (!state.colliderForces.empty() && raycast != nullptr)
            raycast->ApplyParticleForces(state.colliderForces);
        if (!state.colliderForces2D.empty() && physics2D != nullptr)
            physics2D->ApplyParticleForces(state.colliderForces2D);
        // Emptied even when no physics interface took them, so that old forces are not applied in
        // a later frame.
        state.colliderForces.clear();
        state.colliderForces2D.clear();
    }
}

// Runs both halves back to back, so the jobs it schedules for listed systems are also finished
// before it returns. The arguments are not used.
void ParticleSystemUpdateAllAfterSceneLoad(int, LoadIntegrationQueues&, int)
{
    ParticleSystemBeginUpdateAll();
    ParticleSystemEndUpdateAll();
}

void ParticleSystemEndUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    // Stop actions run after the walk: a script called from one may destroy systems of the list.
    dynamic_array<int32_t> stopped(kMemTempAlloc);
    for (size_t i = 0; i < manager->systems.size();)
    {
        ParticleSystem* system = manager->systems[i];
        system->SyncJobs(false);
        // Read after the sync, so the count is the one the job left behind. A system without
        // particles stays listed as long as it may still emit.
        if (system->GetParticleCount() > 0 || !system->GetState().stopEmitting)
        {
            ++i;
            continue;
        }
        // Finished: it leaves the list (the last one takes index i).
        if (system->StopFinishedSystem())
            stopped.push_back(system->GetInstanceID());
        // Advances only if the system is still in its place. With A, B, C listed and A removed, C
        // moves to index 0 and must be checked next, so i stays; if A was not removed, moving on
        // keeps the loop from repeating forever.
        if (i < manager->systems.size() && manager->systems[i] == system)
            ++i;
    }
    for (int32_t id : stopped)
        if (Object* object = Object::IDToPointer(id); object != nullptr && object->IsDerivedFrom(&ClassType::ParticleSystem))
            static_cast<ParticleSystem*>(object)->RunStopAction();
    LateTransformUpdate();
}
