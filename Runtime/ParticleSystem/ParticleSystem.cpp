/*
 * Drives a particle system component from creation to teardown: it builds the records, decides
 * when the system plays, stops or is culled, and keeps it on the manager's update list only while
 * it needs updating. Play fills in the run state and lists the system; StopFinishedSystem, Cull
 * and Deactivate take it off again. State flags link these paths: restartPending makes the next
 * Play start afresh, stopEmitting lets live particles run out, and culled marks a system whose
 * missed time is simulated later. Particle storage and modules can be shared with jobs, so code
 * that clears or tears them down syncs the jobs first. Class-wide setup publishes the manager, the
 * loop callbacks and the transform interests, and CleanupClass withdraws them.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Registration happens as a side effect of initialising this constant; the record carries the
// object size and the functions through which the class is produced, set up and torn down.
const bool kParticleSystemAttached = AttachClassImplementation(ClassType::ParticleSystem,
    ClassImplementation{&ParticleSystem::Produce, static_cast<int32_t>(sizeof(ParticleSystem)), &ParticleSystem::InitializeClass, nullptr,
        &ParticleSystem::CleanupClass});

// Translation, rotation and scale changes.
constexpr uint32_t kParticleTransformChanges = TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange |
    TransformChangeDispatch::kScaleChange;

// Interest ids handed out by the dispatchers; -1 means not registered, and SetTransformInterest
// skips such an id.
int g_TRSInterest = -1;
int g_LateTRSInterest = -1;
int g_HierarchyInterest = -1;
// The dispatchers that issued the ids above. An id has meaning only for its own dispatcher, so
// both cleanup and SetTransformInterest compare these with the current one before using an id.
TransformChangeDispatch* g_InterestDispatch = nullptr;
TransformHierarchyChangeDispatch* g_InterestHierarchyDispatch = nullptr;
// The manager created by InitializeClass, held apart from the published pointer so that cleanup
// withdraws and frees only the one made here.
ParticleSystemManager* g_ClassManager = nullptr;

// Allocates raw memory and constructs the record in place, passing it the label as well. Returns
// null when the allocation fails. The result must go back through DeleteParticleRecord with the
// same label, not through delete.
template<class T>
T* NewParticleRecord(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T(label) : nullptr;
}

// Counterpart of NewParticleRecord: runs the destructor by hand, then frees under the label given
// at allocation. Null is accepted, which lets the destructor handle a component that was only
// partly built.
template<class T>
void DeleteParticleRecord(T* record, MemLabelId label)
{
    if (record == nullptr)
        return;
    record->~T();
    FreeMemory(record, label);
}

// Integer division drops the remainder after the bias is added: with a multiple of 32, 33 gives 64
// / 32 * 32 = 64, 32 stays 32 and 0 stays 0. The multiple must not be zero.
size_t RoundUpTo(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

// The clock behind stopTime and cullTime. IsAliveAt and RendererBecameVisible subtract those
// stamps from it, so they must all come from here. Without a time manager it reads 0.
double GetParticleSystemNow()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// ---- records ------------------------------------------------------------------------------------

ParticleSystemMainSettings::ParticleSystemMainSettings(MemLabelId label) : startDelay(label)
{
    // Reset does not touch this field, so it needs its own starting value here.
    moveWithCustomTransform = 0;
    Reset(0);
}

// Restores the defaults and returns the result of resetting the start delay curve. Because
// autoRandomSeed comes back on, the seed passed in lasts only until a Play that restarts the
// system draws a new one from the manager.
bool ParticleSystemMainSettings::Reset(uint32_t seed)
{
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = seed;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kParticleSystemStopActionNone;
    moveWithTransform = 0;
    scalingMode = 1;
    return startDelay.Reset(kMinMaxCurveConstant, 0.0f);
}

// Clamps to 0..100: 250 becomes 100 and -1 becomes 0. NaN fails the comparison and also becomes 0.
void ParticleSystemMainSettings::SetSimulationSpeed(float speed)
{
    simulationSpeed = speed > 0.0f ? std::min(speed, 100.0f) : 0.0f;
}

// ---- component ----------------------------------------------------------------------------------

ParticleSystem::ParticleSystem(MemLabelId label) : Component(label)
{
    // In this order, each under the component's label; Produce throws the component away when one
    // is missing.
    m_State = NewParticleRecord<ParticleSystemState>(label);
    // Each step runs only if the one before it succeeded, so a failed allocation leaves the later
    // records unbuilt, and existing particle storage implies that the other three records exist.
    if (m_State != nullptr)
        m_MainSettings = NewParticleRecord<ParticleSystemMainSettings>(label);
    if (m_MainSettings != nullptr)
        m_Modules = ParticleSystemModules::Create(label);
    if (m_Modules != nullptr)
        m_Particles = NewParticleRecord<ParticleSystemParticles>(label);
}

// State and settings belong to the component alone and are deleted outright. Storage and modules
// go through the reference count, since a job may still hold them; if the storage was never built,
// nothing can share the modules and they are destroyed directly.
ParticleSystem::~ParticleSystem()
{
    const MemLabelId label = GetMemoryLabel();
    DeleteParticleRecord(m_State, label);
    DeleteParticleRecord(m_MainSettings, label);
    m_State = nullptr;
    m_MainSettings = nullptr;
    if (m_Particles != nullptr)
        ReleaseParticleData(m_Particles, m_Modules, label);
    else
        ParticleSystemModules::Destroy(m_Modules, label);
    m_Particles = nullptr;
    m_Modules = nullptr;
}

// Drops one reference, and whoever drops the last frees modules and storage together. With the
// component and one job holding on, the first release frees nothing and the second frees both. The
// modules have no count of their own, so they must not be destroyed apart from the storage. The
// label has to be the component's, under which both were allocated.
void ParticleSystem::ReleaseParticleData(ParticleSystemParticles* particles, ParticleSystemModules* modules, MemLabelId label)
{
    if (particles == nullptr || particles->ReleaseReference() != 0)
        return;
    ParticleSystemModules::Destroy(modules, label);
    DeleteParticleRecord(particles, label);
}

Object* ParticleSystem::Produce(MemLabelId label, ObjectCreationMode)
{
    void* memory = AllocateMemory(sizeof(ParticleSystem), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    ParticleSystem* system = new (memory) ParticleSystem(label);
    // Placement new does not report a missing record, so it is checked here. The destructor is
    // called explicitly to release whatever was built before the raw memory is returned.
    if (!system->IsConstructed())
    {
        system->~ParticleSystem();
        FreeMemory(memory, label);
        return nullptr;
    }
    return system;
}

const TypeRecord* ParticleSystem::GetType() const
{
    return &ClassType::ParticleSystem;
}

int ParticleSystem::GetTRSInterest()
{
    return g_TRSInterest;
}

int ParticleSystem::GetLateTRSInterest()
{
    return g_LateTRSInterest;
}

int ParticleSystem::GetHierarchyInterest()
{
    return g_HierarchyInterest;
}

// Sets up what instances rely on: the manager must be published before AddToManager can list a
// system, and the interest ids must exist before SetTransformInterest can subscribe a transform.
// If a dispatcher is absent its ids stay -1 and systems simply go without those notifications.
void ParticleSystem::InitializeClass()
{
    RegisterAllowNameConversion("ParticleSystem", "speed", "simulationSpeed");
    ShapeModule::RegisterMeshMessages();
    RegisterParticleSystemPropertyBinding();
    void* memory = AllocateMemory(sizeof(ParticleSystemManager), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory != nullptr)
    {
        g_ClassManager = new (memory) ParticleSystemManager();
        SetParticleSystemManager(g_ClassManager);
        SetIParticleSystem(g_ClassManager);
    }
    g_InterestDispatch = GetTransformChangeDispatch();
    if (g_InterestDispatch != nullptr)
    {
        g_TRSInterest = g_InterestDispatch->RegisterSystem("gParticleSystemTRSInterest", kParticleTransformChanges);
        g_LateTRSInterest = g_InterestDispatch->RegisterSystem("gParticleSystemLateTRSInterest", kParticleTransformChanges);
    }
    g_InterestHierarchyDispatch = GetTransformHierarchyChangeDispatch();
    if (g_InterestHierarchyDispatch != nullptr)
        g_HierarchyInterest = g_InterestHierarchyDispatch->RegisterSystem("gParticleSystemHierarchyInterest",
            TransformHierarchyChangeDispatch::kHierarchyChildrenChanged, &ParticleSystem::OnHierarchyChanged);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.phases[kPlayerLoopParticlesUpdateSlot] = &ParticleSystemBeginUpdateAll;
    loop.phases[kPlayerLoopParticlesFinishSlot] = &ParticleSystemEndUpdateAll;
    auto& afterAwake = EngineCallbackLists::Get().afterAwake;
    // The check keeps the callback from being listed twice if the class is initialised again.
    if (!afterAwake.IsRegistered(&ParticleSystemUpdateAllAfterSceneLoad))
        afterAwake.Register(&ParticleSystemUpdateAllAfterSceneLoad);
}

// Undoes InitializeClass, but only where the registration is still its own: a loop slot or manager
// pointer that something else has since replaced is left alone. The manager is unpublished before
// it is destroyed, so the global pointers never refer to freed memory.
void ParticleSystem::CleanupClass()
{
    ReleaseParticleSystemPropertyBinding();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    if (loop.phases[kPlayerLoopParticlesUpdateSlot] == &ParticleSystemBeginUpdateAll)
        loop.phases[kPlayerLoopParticlesUpdateSlot] = nullptr;
    if (loop.phases[kPlayerLoopParticlesFinishSlot] == &ParticleSystemEndUpdateAll)
        loop.phases[kPlayerLoopParticlesFinishSlot] = nullptr;
    auto& afterAwake = EngineCallbackLists::Get().afterAwake;
    if (afterAwake.IsRegistered(&ParticleSystemUpdateAllAfterSceneLoad))
        afterAwake.Unregister(&ParticleSystemUpdateAllAfterSceneLoad);
    if (g_ClassManager != nullptr)
    {
        if (GetParticleSystemManager() == g_ClassManager)
            SetParticleSystemManager(nullptr);
        if (GetIParticleSystem() == g_ClassManager)
            SetIParticleSystem(nullptr);
        g_ClassManager->~ParticleSystemManager();
        FreeMemory(g_ClassManager, kMemManager);
        g_ClassManager = nullptr;
    }
    if (g_InterestDispatch != nullptr && g_InterestDispatch == GetTransformChangeDispatch())
    {
        g_InterestDispatch->UnregisterSystem(g_TRSInterest);
        g_InterestDispatch->UnregisterSystem(g_LateTRSInterest);
    }
    if (g_InterestHierarchyDispatch != nullptr && g_InterestHierarchyDispatch == GetTransformHierarchyChangeDispatch())
        g_InterestHierarchyDispatch->UnregisterSystem(g_HierarchyInterest);
    // Back to the unregistered values, so a component that outlives the class setup finds no id to
    // use and a later InitializeClass starts clean.
    g_TRSInterest = g_LateTRSInterest = g_HierarchyInterest = -1;
    g_InterestDispatch = nullptr;
    g_InterestHierarchyDispatch = nullptr;
}

// Jobs are finished first because they read the modules cleaned up below. Leaving the list next
// ensures that the manager keeps no pointer to a component that is going away. The base class
// cleanup comes last.
void ParticleSystem::CleanupOnMainThread()
{
    SyncJobs(true);
    RemoveFromManager();
    m_Modules->shape.Cleanup();
    m_Modules->lights.Cleanup();
    Component::CleanupOnMainThread();
}

void ParticleSystem::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    if (mode == 16 || mode == 0 || m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    // The modules take in the loaded settings before Play, which reseeds them and reserves storage
    // from their values.
    m_Modules->initial.AfterLoad(*this, *m_MainSettings);
    m_Modules->shape.AfterLoad(*this, *m_MainSettings);
    m_Modules->noise.AfterLoad(*this, *m_MainSettings);
    m_Modules->force.AfterLoad(*m_MainSettings);
    m_Modules->collision.AfterLoad(*m_MainSettings);
    m_Modules->lights.AfterLoad(*m_MainSettings);
    m_State->invalidateProcedural = false;
    m_State->keep3DRotation = false;
    m_State->keep3DSize = false;
    if (IsWorldPlaying() && m_MainSettings->playOnAwake)
        Play(true);
    // Covers a system that did not go through Play here but already has particles or is playing.
    // AddToManager ignores one that is already listed.
    if (GetParticleCount() > 0 || IsPlaying())
        AddToManager();
}

void ParticleSystem::CheckConsistency()
{
    ParticleSystemMainSettings& s = *m_MainSettings;
    // Written as a negated comparison so that NaN is replaced by the minimum too; a plain
    // less-than test would let it through.
    if (!(s.lengthInSec >= 0.0001f))
        s.lengthInSec = 0.0001f;
    s.lengthInSec = std::min(s.lengthInSec, 100000.0f);
    s.SetSimulationSpeed(s.simulationSpeed);
    s.CheckConsistency();
    // The emission module is checked against the cycle length, so the length must already be
    // clamped at this point.
    m_Modules->emission.CheckConsistency(s.lengthInSec);
    m_Modules->shape.CheckConsistency();
    m_Modules->uv.CheckConsistency();
}

// A particle system needs a renderer beside it, so one is added if the object has none; a failure
// is logged and the reset carries on. Without a manager the seed is 0.
void ParticleSystem::ResetFromSiblings()
{
    if (m_GameObject != nullptr && m_GameObject->QueryComponentByType(ClassType::ParticleSystemRenderer) == nullptr)
    {
        core::string error;
        if (AddComponentChecked(m_GameObject, &ClassType::ParticleSystemRenderer, nullptr, &error) == nullptr)
            LogString(Format("%s", error.c_str()));
    }
    ParticleSystemManager* manager = GetParticleSystemManager();
    m_MainSettings->Reset(manager != nullptr ? manager->NextRandomSeed() : 0);
    m_Modules->ResetAll();
}

void ParticleSystem::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    SyncJobs(true);
    m_State->restartPending = true;
    // Must be set before ClearParticles, which moves the play state to stopped only when emission
    // has ended. With restartPending also set, the next Play begins a new run instead of resuming.
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleSystemNow();
    ClearParticles();
    RemoveFromManager();
    SetTransformInterest(false);
}


// ---- play state ---------------------------------------------------------------------------------

void ParticleSystem::Play(bool allowPrewarm)
{
    // Serves both a fresh start and a resume. restartPending selects the block that reseeds and
    // zeroes the clocks; without it the system carries on from its present cycle time and random
    // state.
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    ReserveForEstimatedCount();
    ParticleSystemState& state = *m_State;
    ParticleSystemMainSettings& settings = *m_MainSettings;
    ParticleSystemManager* manager = GetParticleSystemManager();

    if (state.isSubEmitter)
    {
        // Driven by its parent's job: only marked playing and listed.
        if (state.playState == kParticleSystemPlayPlaying)
            return;
        state.playState = kParticleSystemPlayPlaying;
        state.restartPending = true;
        AddToManager();
        if (settings.autoRandomSeed && manager != nullptr)
            settings.randomSeed = manager->NextRandomSeed();
        return;
    }

    if (state.restartPending)
    {
        // The seed is chosen before anything draws from it: the start delay, the state's generator
        // and the modules' ResetSeed calls below all depend on it. With autoRandomSeed off the
        // stored seed is kept, so each run repeats the same sequence.
        if (settings.autoRandomSeed && manager != nullptr)
            settings.randomSeed = manager->NextRandomSeed();
        state.playState = kParticleSystemPlayPlaying;
        if (settings.prewarm)
        {
            if (allowPrewarm)
                AutoPrewarm();
        }
        else
        {
            const float r = GenerateParticleRandom(settings.randomSeed, 0);
            state.startDelayRemaining = settings.startDelay.Evaluate(0.0f, r);
        }
        state.cycleTime = 0.0f;
        state.loopCount = 0;
        state.invalidateProcedural = false;
        state.keep3DRotation = false;
        state.keep3DSize = false;
        // Decided once per restart, after the invalidation flag is cleared; Cull relies on the
        // answer to tell whether the system may skip updates.
        state.supportsProcedural = CanUseProceduralMode();
        state.accumulatedTime = 0.0f;
        state.emissionAccumulators[0] = state.emissionAccumulators[1] = 0.0f;
        state.random.SetSeed(settings.randomSeed);
        m_Modules->initial.ResetSeed(settings);
        m_Modules->shape.ResetSeed(settings);
        m_Modules->noise.ResetSeed(settings);
        m_Modules->force.ResetSeed(settings);
        m_Modules->collision.ResetSeed(settings);
        m_Modules->lights.ResetSeed(settings);
    }

    state.playState = kParticleSystemPlayPlaying;
    state.stopEmitting = false;
    state.firstUpdate = true;
    UpdateTransformSnapshot();
    SetTransformInterest(true);

    if (state.restartPending && state.supportsProcedural && !state.invalidateProcedural)
        UpdateBounds();

    if (state.culled && state.supportsProcedural && !state.invalidateProcedural)
    {
        // Stays out of the update: a culled procedural system is caught up when it becomes visible.
        state.culled = false;
        // Cull returns at once while the flag is set, which is why it was cleared just above.
        // Calling it again stamps a new cullTime, so the later catch-up counts from this Play and
        // not from the earlier cull.
        Cull();
    }
    else
        AddToManager();
}

// Only a looping system is warmed up; for any other this does nothing.
void ParticleSystem::AutoPrewarm()
{
    if (m_MainSettings->looping)
        Simulate(kSimulateRestart | kSimulateFixedTimeStep, 0.0f);
}

// Empties storage after the jobs using it have finished. The play state changes only if emission
// has already ended, so clearing a system that is still emitting leaves it playing. Bounds are
// recomputed last, from the emptied storage.
void ParticleSystem::ClearParticles()
{
    SyncJobs(true);
    ParticleSystemState& state = *m_State;
    m_Particles->ResetParticleData();
    state.emissionRecords.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    if (state.stopEmitting)
        state.playState = kParticleSystemPlayStopped;
    UpdateBounds();
}

// With checkEmpty, live particles and pending emission records are left to run out, and
// StopFinishedSystem ends the run once the count reaches zero. Without it everything is cleared at
// once.
void ParticleSystem::StopEmittingAtEnd(bool checkEmpty)
{
    ParticleSystemState& state = *m_State;
    state.restartPending = true;
    state.stopEmitting = true;
    state.stopTime = GetParticleSystemNow();
    if (!checkEmpty || (GetParticleCount() == 0 && state.emissionRecords.empty()))
        ClearParticles();
}

// Predicts, without simulating, whether a culled system could still have particles. For a one-shot
// of length 5 and lifetime 3 culled at cycle time 2, six seconds later gives 6 + 2 = 8, which is
// not above 5 + 3, so it is still alive; any later and it is not. A system that stopped emitting
// is given one lifetime after stopTime.
bool ParticleSystem::IsAliveAt(double time) const
{
    const ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const double lifetime = m_Modules->initial.startLifetime.scalar;
    if (!settings.looping && time - state.cullTime + state.cycleTime > settings.lengthInSec + lifetime)
        return false;
    if (state.stopEmitting && time - state.stopTime > lifetime)
        return false;
    return true;
}

bool ParticleSystem::IsPlaying() const
{
    // A culled system gets no updates, so its stored play state can lag behind; the elapsed time
    // decides whether the run has ended in the meantime.
    if (m_State->culled && !IsAliveAt(GetParticleSystemNow()))
        return false;
    return m_State->playState == kParticleSystemPlayPlaying;
}

bool ParticleSystem::IsStopped() const
{
    if (m_State->culled)
        return !IsAliveAt(GetParticleSystemNow()) || m_State->playState == kParticleSystemPlayStopped;
    return m_State->playState == kParticleSystemPlayStopped;
}

// Ends the run once emission has stopped and the last particle is gone. The result says whether a
// stop action is due, not whether the system stopped: without an action, for a sub-emitter or
// outside play mode it returns false even after stopping. Delisting moves the manager's last
// system into this slot, so a caller walking the list must allow for that.
bool ParticleSystem::StopFinishedSystem()
{
    if (GetParticleCount() != 0 || !m_State->stopEmitting)
        return false;
    m_State->playState = kParticleSystemPlayStopped;
    RemoveFromManager();
    return m_MainSettings->stopAction != kParticleSystemStopActionNone && !m_State->isSubEmitter && IsWorldPlaying();
}

void ParticleSystem::RunStopAction()
{
    if (m_GameObject == nullptr)
        return;
    switch (m_MainSettings->stopAction)
    {
        case kParticleSystemStopActionNone:
            return;
        case kParticleSystemStopActionDisable:
            // This and the destroy case act on the whole game object, so its other components are
            // affected as well.
            m_GameObject->SetActive(false);
            return;
        case kParticleSystemStopActionDestroy:
            // At the delayed-call manager's next pass, never within this frame's update.
            DestroyObjectDelayed(m_GameObject, -100.0f);
            return;
        case kParticleSystemStopActionCallback:
        {
            MessageData data;
            m_GameObject->SendMessageAny(kParticleSystemStopped, data);
            return;
        }
        default:
            ErrorStringObject("Unexpected ParticleSystemStopAction", GetInstanceID());
            return;
    }
}

Renderer* ParticleSystem::GetRenderer() const
{
    if (m_GameObject == nullptr)
        return nullptr;
    return static_cast<Renderer*>(m_GameObject->QueryComponentByType(ClassType::ParticleSystemRenderer));
}

// Takes a playing system out of the updates until it is seen again. That only works for procedural
// systems, whose missed time can be simulated afterwards, and only in play mode with a renderer in
// a scene. cullTime marks where the catch-up will start.
void ParticleSystem::Cull()
{
    ParticleSystemState& state = *m_State;
    Renderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->IsInScene() || state.culled || !state.supportsProcedural || state.invalidateProcedural ||
        !IsWorldPlaying())
        return;
    state.culled = true;
    state.cullTime = GetParticleSystemNow();
    RemoveFromManager();
}

void ParticleSystem::RendererBecameInvisible()
{
    Cull();
}

// Brings a culled system up to date. If its run ended while hidden it is cleared; otherwise the
// missed time is simulated and Play puts it back on the update list.
void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (!IsPlaying() || !IsWorldPlaying())
        return;
    const double now = GetParticleSystemNow();
    if (!IsAliveAt(now))
    {
        state.restartPending = true;
        state.stopEmitting = true;
        state.stopTime = now;
        ClearParticles();
        return;
    }
    const bool savedStopEmitting = state.stopEmitting;
    const double savedStopTime = state.stopTime;
    const float length = m_MainSettings->lengthInSec;
    const bool looping = m_MainSettings->looping;
    // A looping system needs only the remainder of its cycle: 12 seconds hidden with a length of 5
    // simulates 2. A one-shot needs the full time.
    auto wrap = [length, looping](double t) { return static_cast<float>(looping ? std::fmod(t, double(length)) : t); };
    const double elapsed = now - state.cullTime;
    // Emission ended while hidden, so the gap is split at that moment. Culled at 10, stopped at 12
    // and visible at 15: 2 seconds run with emission on, then 3 with it off. One pass would either
    // emit too long or not at all.
    if (state.stopTime > state.cullTime)
    {
        const double emitting = state.stopTime - state.cullTime;
        state.stopEmitting = false;
        Simulate(kSimulateFixedTimeStep, wrap(emitting));
        state.stopEmitting = true;
        Simulate(kSimulateFixedTimeStep, wrap(elapsed - emitting));
    }
    else if (elapsed > 0.0)
        Simulate(kSimulateFixedTimeStep, wrap(elapsed));
    // Play would treat a pending restart as a new run, reseeding and zeroing the cycle just
    // simulated, so the flag is hidden during the call. Play also turns emission back on, which is
    // why the saved stop values are put back afterwards.
    const bool restart = state.restartPending;
    state.restartPending = false;
    Play(false);
    state.restartPending = restart;
    state.stopEmitting = savedStopEmitting;
    state.stopTime = savedStopTime;
}

// ---- manager and jobs ---------------------------------------------------------------------------

void ParticleSystem::AddToManager()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    // managerIndex is the system's position in the list, or -1 when unlisted, so repeated calls do
    // not add a duplicate.
    if (managerIndex >= 0 || manager == nullptr)
        return;
    managerIndex = static_cast<int32_t>(manager->systems.size());
    manager->systems.push_back(this);
}

// Removes in constant time by moving the last entry into the gap, so list order is not kept:
// taking B from A, B, C, D leaves A, D, C, with D's index set to 1.
void ParticleSystem::RemoveFromManager()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (managerIndex < 0 || manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    const size_t index = static_cast<size_t>(managerIndex);
    if (index < systems.size() && systems[index] == this)
    {
        systems[index] = systems.back();
        systems[index]->managerIndex = static_cast<int32_t>(index);
        systems.pop_back();
    }
    // Must follow the swap: when this system is itself the last entry, the swap writes its old
    // index back.
    managerIndex = -1;
}

// Subscribes or unsubscribes this object's transform for both movement interests and for child
// changes. Does nothing without a transform or hierarchy.
void ParticleSystem::SetTransformInterest(bool on)
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch(); dispatch != nullptr && dispatch == g_InterestDispatch)
    {
        if (g_TRSInterest >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, g_TRSInterest, on);
        if (g_LateTRSInterest >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, g_LateTRSInterest, on);
    }
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
        dispatch != nullptr && dispatch == g_InterestHierarchyDispatch && g_HierarchyInterest >= 0)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, g_HierarchyInterest, on);
}

// A changed child list may have brought in new children, so each affected system pushes its own
// playOnAwake down again.
void ParticleSystem::OnHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        Transform* transform = access.hierarchy != nullptr ? access.hierarchy->transformObjects[access.index] : nullptr;
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        Component* component = go != nullptr ? go->QueryComponentByType(ClassType::ParticleSystem) : nullptr;
        if (component != nullptr)
        {
            ParticleSystem& system = *static_cast<ParticleSystem*>(component);
            PropagatePlayOnAwake(system, system.m_MainSettings->playOnAwake);
        }
    }
}

// Recursion continues only through children that have a particle system themselves. A system below
// a plain object is not reached from here and keeps its own value.
void ParticleSystem::PropagatePlayOnAwake(ParticleSystem& system, bool value)
{
    system.m_MainSettings->playOnAwake = value;
    Transform* transform = system.m_GameObject != nullptr ? system.m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (int c = 0; c < transform->GetChildrenCount(); ++c)
    {
        GameObject* child = transform->GetChild(c)->GetGameObject();
        if (Component* component = child != nullptr ? child->QueryComponentByType(ClassType::ParticleSystem) : nullptr)
            PropagatePlayOnAwake(*static_cast<ParticleSystem*>(component), value);
    }
}

// ---- storage ------------------------------------------------------------------------------------

void ParticleSystem::ReserveForEstimatedCount()
{
    // Reserves the smaller of the particle limit and the capped estimate, rounded up to a block of
    // 32: a limit of 1000 with an estimate of 50 reserves 64.
    const uint64_t estimate = std::min<uint64_t>(EstimateMaxParticleCount(), kMaxEstimatedParticles);
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(m_Modules->initial.GetMaxNumParticles()), estimate);
    m_Particles->Reserve(RoundUpTo(static_cast<size_t>(n), 32));
}

// The count can exceed the limit, for instance after the limit is lowered: 300 live against 100
// gives 0, where the unsigned subtraction would wrap to a huge number.
int32_t ParticleSystem::GetFreeParticleCapacity() const
{
    const size_t capacity = static_cast<size_t>(std::max(m_Modules->initial.GetMaxNumParticles(), 0));
    const size_t count = GetParticleCount();
    return count < capacity ? static_cast<int32_t>(capacity - count) : 0;
}

size_t ParticleSystem::PrepareEmission(size_t k, size_t* start)
{
    return m_Particles->PrepareEmission(static_cast<size_t>(m_Modules->initial.GetMaxNumParticles()), k, start);
}

// Matches the optional per-particle streams to the enabled modules and the renderer's needs. Only
// 3D rotation, 3D size and trail history are dropped here when no longer wanted; the other streams
// stay once they have been added.
void ParticleSystem::ConfigureParticleArrays(const ParticleRendererArrayNeeds& needs)
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemModules& m = *m_Modules;
    const ParticleSystemState& state = *m_State;
    if (needs.meshRenderMode)
        p.EnsureRotationAxis();
    const bool rotation3D = m.initial.rotation3D || (m.shape.enabled && m.shape.alignToDirection) ||
        (m.rotation.enabled && m.rotation.separateAxes) || (m.rotationBySpeed.enabled && m.rotationBySpeed.separateAxes);
    // The keep flag holds on to the per-axis data even when no module asks for it, until AfterLoad
    // or a restarting Play clears the flag. 3D size below follows the same rule.
    if (rotation3D)
        p.Ensure3DRotation();
    else if (!state.keep3DRotation)
        p.Clear3DRotation();
    if (m.rotation.enabled || m.rotationBySpeed.enabled)
        p.EnsureAngularVelocity();
    const bool size3D = m.initial.size3D || (m.size.enabled && m.size.separateAxes) || (m.sizeBySpeed.enabled && m.sizeBySpeed.separateAxes);
    if (size3D)
        p.Ensure3DSize();
    else if (!state.keep3DSize)
        p.Clear3DSize();
    const bool noiseSize = m.noise.enabled && m.noise.sizeAmount.scalar > 0.0f;
    if (m.size.enabled || m.sizeBySpeed.enabled || noiseSize)
        p.EnsureSize();
    if (m.inheritVelocity.enabled && m.inheritVelocity.m_Mode == InheritVelocityModule::kModeInitial)
        p.EnsureInitialVelocity();
    if (m.noise.enabled && needs.noiseSumStream)
        p.EnsureNoiseSum();
    // Noise that changes size needs the impulse stream even when the renderer does not ask for it.
    if (m.noise.enabled && (needs.noiseImpulseStream || noiseSize))
        p.EnsureNoiseImpulse();
    // A constant modifier of exactly 1 leaves speeds unchanged, so no stream is spent on it.
    if (m.velocity.enabled && !(m.velocity.speedModifier.minMaxState == kMinMaxCurveConstant && m.velocity.speedModifier.scalar == 1.0f))
        p.EnsureSpeedModifier();
    if (m.lights.enabled)
        p.EnsureLightBits();
    // History is stored only for per-particle trails; in any other mode, or with trails off, it is
    // released.
    if (m.trail.enabled && m.trail.mode == TrailModule::kModePerParticle)
        p.EnsureTrailHistory();
    else
        p.ClearTrailHistory();
    for (int stream = 0; stream < CustomDataModule::kStreamCount; ++stream)
        if (m.customData.enabled && m.customData.modes[stream] != 0)
            p.EnsureCustomData(stream);
    if (m.trail.enabled && m.trail.splitSubEmitterRibbons)
        p.EnsureRibbonGroup();
}

