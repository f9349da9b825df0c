// ParticleSystem: the component that emits and simulates particles for its game object. It owns
// its main settings and runtime state, and shares its particle storage and module block with the
// render jobs through the storage's reference count. This file holds the component, its play
// state machine (play, stop, pause through Simulate, clear, deactivation, culling, stop actions)
// and its class registration. Main thread only; every change first waits for the system's job.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

class ParticleSystemModules;
class Renderer;
struct TransformAccess;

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

    // The end-of-frame stop of a listed system without particles that stopped emitting: stopped,
    // unlisted, then its stop action.
    void StopFinishedSystem();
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
    void UpdateTransformSnapshot();

    // ---- storage ----
    // Reserves for the estimated count (at most 50000 and "maxNumParticles"), rounded up to a
    // multiple of 32.
    void ReserveForEstimatedCount();
    uint64_t EstimateMaxParticleCount() const;
    // Makes room for k new particles under "maxNumParticles" (ParticleSystemParticles::PrepareEmission).
    size_t PrepareEmission(size_t k, size_t* start);
    // Makes the optional arrays the modules and the renderer need present for this update.
    void ConfigureParticleArrays(const ParticleRendererArrayNeeds& needs);
    bool CanUseProceduralMode() const;
    void UpdateBounds();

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

private:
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
