// TimeManager: the project-wide manager that owns the game clock. Once per frame the player
// loop advances the frame ("dynamic") time from the monotonic clock, scaled by the time scale and
// limited by the maximum allowed timestep; between the frame phases it takes fixed steps until
// the fixed time has caught up. Every reader of the game's time reads it here. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"

// One record of time values; the manager keeps three.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;     // seconds: this frame or fixed step
    double m_LastFrameTime = 0.0;    // seconds: the previous frame or fixed step
    double m_UnscaledTime = 0.0;     // real seconds since start-up at this frame or step
    float m_DeltaTime = 0.0f;        // scaled seconds advanced by this frame or step
    float m_UnscaledDeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_SmoothingWeight = 0.0f;  // 0 right after a reset or pause
    float m_InvDeltaTime = 0.0f;     // 1 / delta, or 1 when the delta is not above 0.00001
};

// The clock the time manager reads: monotonic seconds.
using TimeManagerClock = double (*)();
// Replaces the clock (tests and the shell's virtual display-link clock); null restores the
// start-up clock. Returns the previous one.
TimeManagerClock SetTimeManagerClock(TimeManagerClock clock);
TimeManagerClock GetTimeManagerClock();

class TimeManager final : public GlobalGameManager, public IDelayedCallClock
{
public:
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kMinFixedTimestep = 0.0001f;
    static constexpr float kMaxFixedTimestep = 10.0f;
    static constexpr float kMaxTimeScale = 100.0f;

    explicit TimeManager(MemLabelId label);
    ~TimeManager() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    // Repairs stored values: NaN fields take their Reset value, the fixed timestep is clamped to
    // [0.0001, 10], both maxima are raised to at least it, the time scale is kept in [0, 100],
    // and the fixed record's smoothed and inverse step follow the repaired timestep.
    void CheckConsistency() override;
    void Reset() override;

    // Advances the frame time once per frame (the player loop's time phase).
    virtual void Update();
    // Takes one fixed step if one is due; false (and the frame record active again) when none is.
    bool StepFixedTime();
    bool IsFixedStepDue() const;
    // Restarts all clocks; the next fixed-step request succeeds without advancing.
    void ResetTime(bool playing);
    // After a scene load: the next frame does not advance, the one after advances 0.02 x scale.
    void DidLoadLevel();
    void DidChangePause(bool paused);
    // Accepts 0 to 100; anything else (NaN included) is reported and changes nothing.
    void SetTimeScale(float scale);
    double GetRealtimeSinceStartup() const;

    // IDelayedCallClock: the fixed, frame and active clocks and the frame count.
    double GetFixedTime() override { return m_FixedTime.m_CurFrameTime; }
    double GetFrameTime() override { return m_DynamicTime.m_CurFrameTime; }
    double GetCurTime() override { return m_ActiveTime.m_CurFrameTime; }
    int32_t GetFrameCount() override { return m_FrameCount; }

    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.m_UnscaledTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.m_UnscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedCurTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetFixedUnscaledDeltaTime() const { return m_FixedTime.m_UnscaledDeltaTime; }
    double GetDynamicCurTime() const { return m_DynamicTime.m_CurFrameTime; }
    float GetDynamicUnscaledDeltaTime() const { return m_DynamicTime.m_UnscaledDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    bool IsUsingFixedTimeStep() const { return m_IsInFixedStep; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    float GetMaximumParticleTimestep() const { return m_MaximumParticleTimestep; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(TimeManager)

private:
    TimeHolder m_FixedTime;    // its delta time is the fixed timestep
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;   // a copy of the fixed record during fixed steps, else of the frame record
    bool m_SkipNextAdvance = false;
    bool m_FirstFrameAfterPause = false;
    bool m_FirstFixedStepPending = false;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;       // clock reading at which the frame time would be 0
    double m_StartupTime = 0.0;    // clock reading at the last reset
    double m_LevelLoadOffset = 0.0;
    bool m_IsInFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
};

// The manager in slot 7 of the manager table, or null.
TimeManager* GetTimeManager();
TimeManager* GetTimeManagerIfExists();
// The tree wind's time source: the time manager's current time, 0 without a manager.
float GetTimeManagerCurTimeForWind();
