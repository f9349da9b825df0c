// The director: single owner of every playable graph. Keeps the playing graphs in per-phase
// lists, evaluates them at seven fixed points of the player loop (all-native graphs as parallel
// jobs, the others on the main thread), runs the process callbacks the outputs register, applies
// the graph operations (play, stop, destroy and native-flag changes) that any thread may queue
// through a lock-free stack, samples the time sources once per frame and per fixed step, and owns
// the process-wide connection and handle pools. Operations are queued from any thread;
// everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Threads/AtomicNode.h"

class IAudio;
class PlayableGraph;
struct PlayerLoopCallbacks;

// The time sources of one frame or fixed step.
struct DirectorTimeRecord
{
    float timeScale = 1.0f;
    float gameDelta = 0.0f;
    float realDelta = 0.0f;
    float audioDelta = 0.0f;
    uint64_t audioSamplePosition = 0;
    double audioSampleFraction = 0.0;
    double drift = 0.0;
    uint64_t gameTimeSamplePosition = 0;
    double gameTimeSampleFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t audioBlockSize = 0;
    uint64_t lastAudioClock = 0;

    // Zeroes every audio field (audio delta to last audio clock).
    void ResetAudioClock();
};

struct GraphJobEntry
{
    DirectorTimeRecord time;
    PlayableGraph* graph;
};

// What the time manager says about the current frame or step.
struct DirectorTimeSample
{
    float timeScale = 1.0f;
    float gameDelta = 0.0f;
    float realDelta = 0.0f;
    float fixedDelta = 0.0f;
};
using DirectorTimeSourceFunction = DirectorTimeSample (*)();
using DirectorConditionFunction = bool (*)();

// Brings a record's audio fields up to the audio clock (all zero without an audio interface).
void SyncAudioClock(DirectorTimeRecord& record, IAudio* audio);

enum GraphOpCode : int32_t
{
    kGraphOpPlay = 0,
    kGraphOpStop = 1,
    kGraphOpDestroy = 2,
    kGraphOpRecheckNative = 3,
    kGraphOpMarkScripted = 4,
};

// A pending operation (label "TempJobAlloc", 16-byte aligned).
struct alignas(16) GraphOp
{
    AtomicNode link; // the stack link; its first payload word points back at the operation
    PlayableGraph* graph;
    int32_t op;
};

// Operation processing runs at most this many cycles of operations queued by operations.
inline constexpr int kDirectorMaxOperationCycles = 10;

struct EngineCallbackLists;

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void LinkStopped(PlayableGraph& graph);

    // The player-loop steps, in frame order.
    void SampleFrameTime();
    void SampleFixedTime();
    void RunPhase(int phase);
    void ProcessOperations();
    // Purges the destroyed playables of every playing graph, then processes operations.
    void PurgeAll();
    void SetPaused(bool paused);
    // Forgets the audio clock of both time records, as resuming does.
    void ResetAudioClock();
    // Runs the queued operations, then empties the script callback cache (a new generation).
    void ResetScriptCache();
    bool IsPaused() const { return m_Paused; }

    List<PlayableGraph>& GetPlayingGraphs() { return m_PlayingGraphs; }
    List<PlayableGraph>& GetStoppedGraphs() { return m_StoppedGraphs; }
    // How many times the phase lists were rebuilt (diagnostics and tests).
    uint32_t GetRebuildCount() const { return m_RebuildCount; }
    const DirectorTimeRecord& GetFrameTime() const { return m_FrameTime; }
    const DirectorTimeRecord& GetFixedTime() const { return m_FixedTime; }
    const dynamic_array<GraphJobEntry>& GetJobList(int phase) const { return m_JobLists[phase]; }
    const dynamic_array<GraphJobEntry>& GetMainList(int phase) const { return m_MainLists[phase]; }

    // Seams of the frame driver: null restores the time manager, the player's world-playing flag
    // and the graphics device's state query.
    static void SetTimeSource(DirectorTimeSourceFunction source);
    static void SetWorldPlayingQuery(DirectorConditionFunction query);
    static void SetDeviceValidQuery(DirectorConditionFunction query);

private:
    struct PhaseCallbackEntry
    {
        PlayableOutputProcessCallback callback;
        dynamic_array<PlayableOutput*> outputs;
    };

    void RebuildLists();
    bool ApplyOperation(PlayableGraph* graph, int32_t op);
    void EvaluatePhase(int phase);
    void IncrementFrameCounters(int firstPhase, int lastPhase);

    DirectorTimeRecord m_FrameTime;
    DirectorTimeRecord m_FixedTime;
    dynamic_array<GraphJobEntry> m_JobLists[kDirectorPhaseCount];
    dynamic_array<GraphJobEntry> m_MainLists[kDirectorPhaseCount];
    std::vector<PhaseCallbackEntry> m_PhaseCallbacks[kDirectorPhaseCount];
    bool m_RunningPhase = false;

    List<PlayableGraph> m_PlayingGraphs;
    List<PlayableGraph> m_StoppedGraphs;
    uint32_t m_RebuildCount = 0;
    bool m_ProcessingOperations = false;
    bool m_Paused = false;
};

// The director of the running engine, or null before start-up and after cleanup.
DirectorManager* GetDirectorManagerPtr();
// Creates the director with its pools (the 128 playable handle nodes made ahead), and destroys
// it: graphs still alive are destroyed, the operation stack is emptied and the pools freed.
void CreateDirectorManager();
void DestroyDirectorManager();

// Queues an operation for the graph of a valid handle (any thread); invalid handles queue
// nothing. The pointer form is for the graph's own destruction, whose handle is already gone.
void QueueGraphOperation(HPlayableGraph graph, int32_t op);
void QueueGraphOperation(PlayableGraph* graph, int32_t op);

// The ten player-loop callbacks (each does nothing without a director), and the one call that
// writes them into the player loop's table. Phases 0 to 5 run only while the world plays this
// frame (the purge after phase 5 always runs); phase 6 only on rendering frames while the
// graphics device is in a valid state.
void DirectorSampleFrameTime();
void DirectorSampleFixedTime();
void DirectorFixedUpdatePhase();
void DirectorFixedPostPhysicsPhase();
void DirectorUpdatePhase();
void DirectorAnimationBeginPhase();
void DirectorAnimationEndPhase();
void DirectorProcessOperations();
void DirectorLateUpdatePhase();
void DirectorPreRenderPhase();
void RegisterDirectorPlayerLoopCallbacks(PlayerLoopCallbacks& callbacks);

// The script cache reset as an engine notification: the director's ResetScriptCache, or the
// cache reset alone when there is no director.
void DirectorResetScriptCache();
// The director's audio-clock reset as an engine notification (nothing without a director).
void DirectorResetAudioClock();
// Registers, once each, the cache reset on the list that runs when the script assemblies have
// been loaded and on the two lists of the engine's object release, and the audio-clock reset on
// the list the audio module runs when its clock restarts.
void RegisterDirectorNotificationCallbacks(EngineCallbackLists& lists);
