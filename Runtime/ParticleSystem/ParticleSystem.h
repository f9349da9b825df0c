// ParticleSystem: the component that emits and simulates particles for its game object. It owns
// its main settings and runtime state, and shares its particle storage and module block with the
// render jobs through the storage's reference count. This file holds the component, its play
// state machine (play, stop, pause through Simulate, clear, deactivation, culling, stop actions)
// and its class registration. Main thread only; every change first waits for the system's job.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

class ParticleSystemModules;
class Renderer;
class Transform;
class BaseRenderer;
struct CameraCullingParameters;
struct TransformAccess;
struct ParticleSystemUpdateData;
struct ParticleSubEmitterLink;
struct SubEmitterEmitRequest;
struct ParticleEmissionState;

// What the renderer's settings ask of the optional particle arrays.
struct ParticleRendererArrayNeeds
{
    bool meshRenderMode = false;
    bool noiseSumStream = false;
    bool noiseImpulseStream = false;
};

class ParticleSystem : public Component
{
public:
    // Simulate flags.
    static constexpr uint32_t kSimulateFixedTimeStep = 1;
    static constexpr uint32_t kSimulateRestart = 2;
    // Update flags.
    static constexpr uint32_t kUpdateFixedTimeStep = 1;
    static constexpr uint32_t kUpdateProcedural = 2;
    // Sub-emitter event kinds.
    static constexpr int kSubEmitterEventBirth = 0;
    static constexpr int kSubEmitterEventCollision = 1;
    static constexpr int kSubEmitterEventDeath = 2;
    // The estimate reserves at most this many particles.
    static constexpr uint64_t kMaxEstimatedParticles = 50000;

    explicit ParticleSystem(MemLabelId label);
    ~ParticleSystem() override;

    // Null when a record could not be allocated (nothing is left behind).
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetFromSiblings() override;
    void Deactivate(int deactivationMode) override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(ParticleSystem)

    // ---- play state ----
    void Play(bool allowPrewarm);
    // The script entries' walks over a transform (and its children with withChildren): every
    // system met is played or simulated unless it is already in `requested`, the sub-emitters of
    // the systems met so far (which their parents drive). Simulate restarts a system's
    // sub-emitters at time 0 first when kSimulateRestart is set.
    static void PlayRecursive(Transform& transform, bool withChildren, dynamic_array<ParticleSystem*>& requested);
    static void SimulateRecursive(Transform& transform, bool withChildren, uint32_t flags, dynamic_array<ParticleSystem*>& requested, float t);
    // Advances (optionally restarting) by time and leaves the system paused (flags kSimulate...).
    void Simulate(uint32_t flags, float time);
    // Removes every particle and queued emission; a system that stopped emitting is stopped.
    void ClearParticles();
    // No further emission; clears at once unless checkEmpty and particles remain.
    void StopEmittingAtEnd(bool checkEmpty);
    bool IsPlaying() const;
    bool IsAliveAt(double time) const;
    bool IsStopped() const;
    bool IsPaused() const { return m_State->playState == kParticleSystemPlayPaused; }

    // The end-of-frame stop of a listed system without particles that stopped emitting: stopped
    // and unlisted; true when its stop action is to run (the caller runs it after its walk).
    bool StopFinishedSystem();
    void RunStopAction();

    // Culling (procedural systems whose renderer is invisible).
    void Cull();
    void RendererBecameVisible();
    void RendererBecameInvisible();

    // ---- manager and jobs ----
    void AddToManager();
    void RemoveFromManager();
    // The manager went away while the system was listed.
    void ForgetManagerIndex() { managerIndex = -1; }
    int32_t GetManagerIndex() const { return managerIndex; }
    // Waits for the system's pending update job (and, with syncRender, for the render jobs).
    void SyncJobs(bool syncRender);
    void SetTransformInterest(bool on);
    // Refreshes the emitter's transform part of the state; a late refresh keeps the simulation
    // matrix this frame used.
    void UpdateTransformSnapshot(bool late = false);
    // Main-thread completion of the frame's update: renderer bounds and culling, the lights
    // callback, interests off once stopped.
    void FinishUpdate();
    // Per camera, with the visible particle renderers: the lights module's per-camera work of
    // each system whose lights module is on (registered while one is).
    static void LightsRenderCallback(BaseRenderer** renderers, int count, const CameraCullingParameters* camera, const Matrix4x4f& worldToView);

    // ---- simulation step (ParticleSystemUpdate.cpp) ----
    // Gathers what the job needs (main thread): sub-emitters, the clock's facts.
    void PrepareUpdate(ParticleSystemUpdateData& data);
    // One update over dt (flags kUpdate...), on a worker or the main thread.
    static void Update(ParticleSystemUpdateData& data, uint32_t flags, int32_t budget, float dt);
    // The job entry: updates and frees the data.
    static void UpdateJob(void* data);
    // Prepare, update and finish on the main thread.
    void UpdateNow(uint32_t flags, float dt);
    static float GetTimeStep(const ParticleSystemUpdateData& data, bool fixed, bool unscaled, float d);
    // delay > 0: delay −= time; time = the part not eaten; delay = max(delay, 0).
    static void ConsumeStartDelay(float& delay, float& time);
    // Allocates a job's data under TempJobAlloc (null when refused); FreeUpdateData releases it.
    static ParticleSystemUpdateData* NewUpdateData();
    static void FreeUpdateData(ParticleSystemUpdateData* data);

    // ---- sub-emitters (SubEmitterTriggers.cpp) ----
    // Spawns particles of a sub-emitter system for a parent particle's event.
    static void EmitFromParent(ParticleSystem& child, const SubEmitterEmitRequest& request);
    // Turns an event of parent particle `index` into requests to one sub-emitter.
    static void TriggerSubEmitter(ParticleEmissionState& random, const ParticleSubEmitterLink& entry, const ParticleSystemUpdateData& data,
        ParticleSystemParticles& particles, int kind, int entryIndex, size_t index, float windowStart, float windowEnd, float eventTime,
        float windowParameter);
    // The death sub-emitters of particle `index`, then its removal (the last particle takes its
    // slot); *count, when given, is decremented.
    static void KillParticleWithDeathSubEmitters(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t index,
        int* count);
    // The parent particle's position and velocity in world space.
    static void GetParticleWorldPositionAndVelocity(const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles,
        size_t index, Vector3f& position, Vector3f& velocity);

    // ---- storage ----
    // Reserves for the estimated count (at most 50000 and "maxNumParticles"), rounded up to a
    // multiple of 32.
    void ReserveForEstimatedCount();
    uint64_t EstimateMaxParticleCount() const;
    // Makes room for k new particles under "maxNumParticles" (ParticleSystemParticles::PrepareEmission).
    size_t PrepareEmission(size_t k, size_t* start);
    // The particles one emission call may still add under "maxNumParticles".
    int32_t GetFreeParticleCapacity() const;
    // Makes the optional arrays the modules and the renderer need present for this update.
    void ConfigureParticleArrays(const ParticleRendererArrayNeeds& needs);
    bool CanUseProceduralMode() const;
    void UpdateBounds();
    // The high end of the start lifetime.
    float GetStartLifetimeHighEnd() const;
    // Procedural stepping: queue an emission, regenerate all particles from the queue.
    void QueueProceduralEmission(size_t rateCount, size_t count, float time, float e);
    void ProceduralUpdate(ParticleSystemUpdateData& data);
    // How much of t has to be simulated (false: nothing would be left, or the times lose
    // precision); sets the cycle time and the emission phase.
    bool ComputeFastForward(float t, float fixedStep, float& timeToSimulate);
    // The longest lifetime chain through the sub-emitters from time x.
    float GetSubEmitterLifetimeChain(float x, int depth) const;
    static constexpr int kMaxSubEmitterDepth = 16;
    // The ParticleSystem an instance id names (null when it does not resolve). Main thread.
    static ParticleSystem* ResolveSubEmitter(int32_t instanceID);

    ParticleSystemParticles& GetParticles() { return *m_Particles; }
    const ParticleSystemParticles& GetParticles() const { return *m_Particles; }
    size_t GetParticleCount() const { return m_Particles->GetParticleCount(); }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    const ParticleSystemModules& GetModules() const { return *m_Modules; }
    ParticleSystemMainSettings& GetMainSettings() { return *m_MainSettings; }
    const ParticleSystemMainSettings& GetMainSettings() const { return *m_MainSettings; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }

    // Drops one reference to a storage and its module block, freeing both with the last one
    // (the system's destructor and each render job call it).
    static void ReleaseParticleData(ParticleSystemParticles* particles, ParticleSystemModules* modules, MemLabelId label);

    // For the particle geometry: the particles' colours as drawn (start colour modulated by the
    // colour modules) into `colors`; whether the texture-sheet animation has frames to hand over;
    // the sheet's tiles (1 and 1 while the module is off); the rotation axes mesh particles read.
    static void ComputeParticleColors(const ParticleSystemModules& modules, uint32_t* colors, const ParticleSystemParticles& particles);
    static bool HasTextureSheetFrames(const ParticleSystemModules& modules);
    static void GetUVTileCount(const ParticleSystemModules& modules, int& tilesX, int& tilesY);
    void EnsureRotationAxis();

    // The transform-change systems of the class (−1 until the class initialisation).
    static int GetTRSInterest();
    static int GetLateTRSInterest();
    static int GetHierarchyInterest();

    int32_t collisionQuality = 0;
    int32_t collisionInterval = 0;
    int32_t collisionCountdown = 0;
    int32_t collisionQueryBudget = 0;
    int32_t managerIndex = -1;
    bool jobPending = false;
    JobFence updateFence;
    // The thread running the system's update right now (none between updates): a value set from
    // that thread must not wait for the update it is part of.
    std::atomic<std::thread::id> updateThread{};
    bool IsUpdatingOnCurrentThread() const { return updateThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // Sub-emitter walks: the walk that last visited the system, and whether it is on the walk's
    // current path (a repeat on the path is a cycle).
    uint32_t walkMark = 0;
    bool onWalkPath = false;
    bool loggedSubEmitterCycle = false;
    // Marks this system's sub-emitters (recursively for unlisted ones) for the frame.
    void MarkSubEmitters(uint32_t walk);
    // A sub-emitter about to be scheduled behind its parent: marked playing and listed.
    void StartAsSubEmitter();

private:
    // The steps of one update (ParticleSystemUpdate.cpp).
    void StepLoop(ParticleSystemUpdateData& data, uint32_t flags, float step);
    void EmitAt(ParticleSystemUpdateData& data, size_t rateCount, size_t count, float time, float e, float pending);
    // Start values and the first partial step of the particles from `first` to the count.
    void InitializeNewParticles(const ParticleSystemUpdateData& data, const float accumulators[2], size_t first,
        float x, float e, float pending, size_t rateCount, int* killCounter, bool world, const Vector3f& emitterVelocity,
        const Matrix4x4f& emitterMatrix);
    void ApplyStartSpeedAndInheritVelocity(size_t first, const Vector3f& emitterVelocity, float x, bool world);
    void UpdateParticlesStep(const ParticleSystemUpdateData& data, size_t first, int* counter, float c);
    void UpdateModules(const ParticleSystemUpdateData& data, size_t from, size_t to, float dt, bool existing);
    void AgeAndKill(const ParticleSystemUpdateData& data, size_t first, float c, int* counter);
    void PostStepModules(const ParticleSystemUpdateData& data, size_t first, float c);
    bool NeedsSizeEachStep() const;
    void ApplySizeModules(size_t first);
    void KillNewDead(const ParticleSystemUpdateData& data, size_t first, int* counter);

    bool IsConstructed() const { return m_State != nullptr && m_MainSettings != nullptr && m_Modules != nullptr && m_Particles != nullptr; }
    Renderer* GetRenderer() const;
    void AutoPrewarm();
    static void OnHierarchyChanged(const TransformAccess* transforms, uint32_t count);
    static void PropagatePlayOnAwake(ParticleSystem& system, bool value);

    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemMainSettings* m_MainSettings = nullptr;
    ParticleSystemState* m_State = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
};

// The time the play state reads as "now": the time manager's current time (0 without one).
double GetParticleSystemNow();
// The player-loop entries of the particle begin- and end-update.
void ParticleSystemBeginUpdateAll();
void ParticleSystemEndUpdateAll();
// Once a loaded scene's objects are awake: a begin-update followed by an end-update, so that the
// systems the scene started are simulated and placed before its first frame.
class LoadIntegrationQueues;
void ParticleSystemUpdateAllAfterSceneLoad(int sceneHandle, LoadIntegrationQueues& queues, int mode);
