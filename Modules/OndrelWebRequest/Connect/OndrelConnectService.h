// The player session tracker: turns the engine's start, pause, resume and quit notices into
// player sessions (a random id, a count kept in the preferences store, the play time), tells
// the engine's session-state list and the managed analytics session class of every change, and
// owns the cloud user id and the epoch clock of event time stamps. One process-wide instance,
// made at engine start-up; main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

class IConnectClock;

class OndrelConnectService
{
public:
    enum SessionState : int32_t
    {
        kSessionStopped = 0,
        kSessionStarted = 1,
        kSessionPaused = 2,
        kSessionResumed = 3,
    };
    /// A pause longer than this ends the session.
    static constexpr uint64_t kSessionGapMilliseconds = 1800000;

    explicit OndrelConnectService(IConnectClock* clock = nullptr);
    ~OndrelConnectService();
    OndrelConnectService(const OndrelConnectService&) = delete;
    OndrelConnectService& operator=(const OndrelConnectService&) = delete;

    /// The process's tracker: made with its notification hooks (once), destroyed with them removed.
    static void Create();
    static void Destroy();
    static OndrelConnectService* Get();

    void InstallHooks();
    void RemoveHooks();

    void SetState(int32_t newState);
    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetSessionCount() const { return m_SessionCount; }
    /// The finished stretches plus the running one (while started or resumed).
    uint64_t GetPlayTime() const;

    /// Cached; else the stored one; else one found in an older install's "values"; else new.
    const core::string& GetCloudUserId();
    /// Wall-clock milliseconds advanced by the monotonic clock from the first call on.
    uint64_t GetEpochMilliseconds();

    /// The session id the generator gives for this clock reading (low 32 bits used).
    static uint64_t NewSessionId(uint64_t monotonicNanoseconds);

    /// Tells the managed session class; by default its static "CallSessionStateChanged" when the
    /// scripts define it. Tests replace it.
    using ManagedNotice = void (*)(int32_t state, uint64_t sessionId, uint64_t playTime, bool newSession);
    static ManagedNotice SetManagedNotice(ManagedNotice notice);

    /// Preference keys.
    static constexpr const char* kSessionCountKey = "ondrel.player_session_count";
    static constexpr const char* kSessionIdKey = "ondrel.player_sessionid";
    static constexpr const char* kCloudUserIdKey = "ondrel.cloud_userid";

private:
    bool FindArchivedUserId(core::string& out) const;

    IConnectClock* m_Clock;
    bool m_HooksInstalled = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionCount = 0;
    uint64_t m_PlayTime = 0;
    uint64_t m_LastStartTime = 0;
    uint64_t m_LastPauseTime = 0;
    core::string m_CloudUserId;
    bool m_EpochStarted = false;
    uint64_t m_EpochStartMonotonic = 0;
    uint64_t m_EpochStartWall = 0;
};
