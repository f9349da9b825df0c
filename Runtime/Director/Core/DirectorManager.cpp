/*
 * Owns the playable graphs and evaluates the playing ones in player-loop phases. Changes to a
 * graph are queued as operations on a shared atomic stack, and ProcessOperations applies them
 * between phases, then rebuilds the per-phase lists if needed. Time must be sampled before the
 * phases that use it: the sampling calls fill the frame or fixed time record and give the graphs
 * new frame counters. RunPhase then applies pending operations, evaluates native graphs in jobs
 * and the others on the calling thread, notifies outputs and runs the phase callbacks. Free
 * functions connect all this to the player loop and engine notifications.
 */
#include "Runtime/Director/Core/DirectorManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Director/Core/HandleNode.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/Format.h"

namespace DirectorManagerState
{
static DirectorManager* s_Director = nullptr;

// Built on first use and separate from the director, so operations can be queued while no director
// exists.
static AtomicStack& Operations()
{
    static AtomicStack stack;
    return stack;
}

// Takes every queued operation off the stack in the order they were queued.
static void TakeQueued(dynamic_array<GraphOp*>& out)
{
    out.clear();
    // PopAll hands the nodes over newest first, hence the reversal below.
    for (AtomicNode* node = Operations().PopAll(); node != nullptr; node = node->Next())
        out.push_back(static_cast<GraphOp*>(node->GetData(0)));
    // `j` starts one past the end, so an empty array needs no size() - 1, which would wrap. With
    // three entries, 0 and 2 are swapped and the loop ends at i = 1, j = 2.
    for (size_t i = 0, j = out.size(); i + 1 < j; ++i, --j)
        std::swap(out[i], out[j - 1]);
}

// The label must stay the one QueueGraphOperation allocates with.
static void FreeOperation(GraphOp* op)
{
    ONDREL_DELETE(op, kMemTempJobAlloc);
}
} // namespace DirectorManagerState

DirectorManager* GetDirectorManagerPtr()
{
    return DirectorManagerState::s_Director;
}

// Calling it again while a director exists changes nothing.
void CreateDirectorManager()
{
    if (DirectorManagerState::s_Director != nullptr)
        return;
    GetConnectionsPool().SetScale(1.0f);
    GetPlayableHandlePool().Prefill(kPlayableHandleNodePrefillCount, kHandleNodePrefillVersion);
    DirectorManagerState::s_Director = ONDREL_NEW_ALIGNED(DirectorManager, kMemDirector, 16)();
}

void DestroyDirectorManager()
{
    DirectorManager* director = DirectorManagerState::s_Director;
    if (director == nullptr)
        return;
    // The global pointer is cleared only after the delete, so code run by the destructor can still
    // reach the director.
    ONDREL_DELETE(director, kMemDirector);
    DirectorManagerState::s_Director = nullptr;
    dynamic_array<GraphOp*> pending(kMemTempAlloc);
    // The destructor drains the stack before it deletes the graphs, so this second drain catches
    // what was queued since. The operations are freed unapplied, as their graphs may be gone.
    DirectorManagerState::TakeQueued(pending);
    for (GraphOp* op : pending)
        DirectorManagerState::FreeOperation(op);
    // The pools are emptied last, once the director's graphs have been deleted.
    GetConnectionsPool().Clear();
    ClearPlayableMemoryPool();
    GetPlayableHandlePool().Clear();
    GetGraphHandlePool().Clear();
    GetOutputHandlePool().Clear();
}

// Only records the request; the graph changes at the next ProcessOperations that is allowed to
// run. The graph is held by bare pointer, so it must live until then.
void QueueGraphOperation(PlayableGraph* graph, int32_t op)
{
    if (graph == nullptr)
        return;
    GraphOp* node = ONDREL_NEW_ALIGNED(GraphOp, kMemTempJobAlloc, 16)();
    node->graph = graph;
    node->op = op;
    // The stack knows only the embedded link; slot 0 leads TakeQueued back to the operation that
    // holds it.
    node->link.SetData(0, node);
    DirectorManagerState::Operations().Push(&node->link);
}

void QueueGraphOperation(HPlayableGraph graph, int32_t op)
{
    QueueGraphOperation(graph.Get(), op);
}

DirectorManager::DirectorManager() = default;

DirectorManager::~DirectorManager()
{
    // Graphs still alive at cleanup go with the director rather than leaking.
    dynamic_array<GraphOp*> pending(kMemTempAlloc);
    // Pending operations are discarded rather than applied because every graph they could move
    // between the lists is about to be deleted.
    DirectorManagerState::TakeQueued(pending);
    for (GraphOp* op : pending)
        DirectorManagerState::FreeOperation(op);
    for (List<PlayableGraph>* list : {&m_PlayingGraphs, &m_StoppedGraphs})
    {
        // Unlinking changes the list, so the loop asks for the first graph again instead of
        // stepping from a deleted one. No destroy pass is run here, unlike for kGraphOpDestroy.
        while (PlayableGraph* graph = DirectorList::First(*list))
        {
            graph->RemoveFromList();
            ONDREL_DELETE(graph, kMemDirector);
        }
    }
}

void DirectorManager::LinkStopped(PlayableGraph& graph)
{
    m_StoppedGraphs.push_back(graph);
}

// Returns true when the per-phase lists no longer match the graphs and need a rebuild. The caller
// must not use `graph` after a destroy.
bool DirectorManager::ApplyOperation(PlayableGraph* graph, int32_t op)
{
    // Gives the notification pass below a fresh id, so that nodes marked by an earlier pass are
    // not taken as already reached.
    graph->IncrementFrameCounter();
    switch (op)
    {
        case kGraphOpPlay:
            // Unlinking first makes this work from either list; playing a graph that already plays
            // moves it to the back.
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphStart, 0, 0, false, 0.0);
            // The notification pass marks the nodes it reached; the next frame pass needs an id
            // of its own.
            graph->IncrementFrameCounter();
            m_PlayingGraphs.push_back(*graph);
            return true;
        case kGraphOpStop:
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphStop, 0, 0, false, 0.0);
            graph->IncrementFrameCounter();
            m_StoppedGraphs.push_back(*graph);
            return true;
        case kGraphOpDestroy:
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphDestroy, 0, 0, false, 0.0);
            graph->DestroyAll();
            // The per-phase lists still point at the graph now, so the true returned here must
            // lead to a rebuild before they are walked again.
            ONDREL_DELETE(graph, kMemDirector);
            return true;
        case kGraphOpRecheckNative:
        {
            // Whether a graph is all native decides between the job list and the main list, so
            // only a changed answer calls for a rebuild.
            const bool before = graph->IsAllNative();
            graph->RecomputeNative();
            return before != graph->IsAllNative();
        }
        case kGraphOpMarkScripted:
            graph->SetAllNative(false);
            return true;
        default:
            ErrorString(Format("Director: unknown graph operation %d", op));
            return false;
    }
}

void DirectorManager::ProcessOperations()
{
    // A nested call, or one made while a phase runs, leaves the queue untouched for a later call.
    // This keeps graphs and lists from changing under a loop that walks them.
    if (m_ProcessingOperations || m_RunningPhase)
        return;
    m_ProcessingOperations = true;
    bool listsChanged = false;
    dynamic_array<GraphOp*> batch(kMemTempAlloc);
    dynamic_array<GraphOp*> deferred(kMemTempAlloc);
    // Applying an operation can queue more, so each cycle takes what the previous one added. The
    // limit ends chains that would keep feeding themselves.
    for (int cycle = 0; cycle < kDirectorMaxOperationCycles; ++cycle)
    {
        DirectorManagerState::TakeQueued(batch);
        if (batch.empty())
            break;
        for (GraphOp* op : batch)
        {
            // A graph cannot be freed while one of its passes runs: its destruction waits.
            if (op->op == kGraphOpDestroy && op->graph->IsInEvaluation())
            {
                deferred.push_back(op);
                continue;
            }
            // The call must stay on the left of the ||: the other way round, the first true would
            // stop the remaining operations of the batch from being applied.
            listsChanged = ApplyOperation(op->graph, op->op) || listsChanged;
            DirectorManagerState::FreeOperation(op);
        }
    }
    // Operations still queued after the last cycle (feedback loops) are cut off; destructions
    // are kept for the next call so no graph leaks.
    DirectorManagerState::TakeQueued(batch);
    int dropped = 0;
    for (GraphOp* op : batch)
    {
        if (op->op == kGraphOpDestroy)
            deferred.push_back(op);
        else
        {
            ++dropped;
            DirectorManagerState::FreeOperation(op);
        }
    }
    if (dropped > 0)
        WarningString(Format("Director: %d graph operations dropped after %d cycles of operations queuing further operations", dropped, kDirectorMaxOperationCycles));
    // Put back only after the last drain; pushed earlier, a waiting destruction would be taken
    // again in every remaining cycle. Pushing in order keeps the order, since TakeQueued reverses
    // the stack.
    for (GraphOp* op : deferred)
        DirectorManagerState::Operations().Push(&op->link);
    // One rebuild covers the whole call, and it happens before any phase can walk the lists again.
    if (listsChanged)
        RebuildLists();
    m_ProcessingOperations = false;
}

// Builds everything from the playing graphs alone, so stopped graphs are neither evaluated nor
// have their outputs passed to callbacks. The entries are bare pointers, valid until a graph is
// next destroyed or moved.
void DirectorManager::RebuildLists()
{
    ++m_RebuildCount;
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobLists[phase].clear_and_free();
        m_MainLists[phase].clear_and_free();
        m_PhaseCallbacks[phase].clear();
    }
    dynamic_array<PlayableOutputProcessEntry> callbacks(kMemTempAlloc);
    for (PlayableGraph* graph = DirectorList::First(m_PlayingGraphs); graph != nullptr; graph = DirectorList::Next(m_PlayingGraphs, *graph))
    {
        // The time record is only a placeholder; EvaluatePhase fills it just before the jobs
        // start.
        GraphJobEntry entry{DirectorTimeRecord(), graph};
        (graph->IsAllNative() ? m_JobLists : m_MainLists)[graph->GetEvaluationPhase()].push_back(entry);
        List<PlayableOutput>& outputs = graph->GetOutputs();
        for (PlayableOutput* output = DirectorList::First(outputs); output != nullptr; output = DirectorList::Next(outputs, *output))
        {
            callbacks.clear();
            output->GetProcessCallbacks(callbacks);
            for (const PlayableOutputProcessEntry& pair : callbacks)
            {
                // The phase becomes an array index below, so entries outside the range are
                // skipped, as are those without a function.
                if (pair.callback == nullptr || pair.phase < 0 || pair.phase >= kDirectorPhaseCount)
                    continue;
                // Outputs are grouped by function, across graphs: three outputs naming the same
                // callback for a phase become one entry with three outputs, and the callback runs
                // once.
                std::vector<PhaseCallbackEntry>& table = m_PhaseCallbacks[pair.phase];
                PhaseCallbackEntry* found = nullptr;
                for (PhaseCallbackEntry& candidate : table)
                    if (candidate.callback == pair.callback)
                        found = &candidate;
                if (found == nullptr)
                {
                    table.push_back(PhaseCallbackEntry{pair.callback, dynamic_array<PlayableOutput*>(kMemDynamicArray)});
                    // The pointer is taken after push_back, which may move the table's elements.
                    found = &table.back();
                }
                found->outputs.push_back(output);
            }
        }
    }
}

void DirectorManager::PurgeAll()
{
    for (PlayableGraph* graph = DirectorList::First(m_PlayingGraphs); graph != nullptr;
         graph = DirectorList::Next(m_PlayingGraphs, *graph))
        graph->PurgeDestroyed();
    // Applies at once whatever the purge queued, provided no phase is running.
    ProcessOperations();
}

void DirectorManager::ResetScriptCache()
{
    // Pending operations go first, so the passes they run are finished before the cached callbacks
    // are dropped.
    ProcessOperations();
    ResetScriptCallbackCache();
}

void DirectorManager::ResetAudioClock()
{
    m_FrameTime.ResetAudioClock();
    m_FixedTime.ResetAudioClock();
}

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    // On resuming, both clocks start over from the current audio clock, so the length of the pause
    // is not mistaken for drift.
    if (!paused)
        ResetAudioClock();
    for (PlayableGraph* graph = DirectorList::First(m_PlayingGraphs); graph != nullptr;
         graph = DirectorList::Next(m_PlayingGraphs, *graph))
    {
        List<Playable>& playables = graph->GetPlayables();
        for (Playable* p = DirectorList::First(playables); p != nullptr; p = DirectorList::Next(playables, *p))
            p->OnPlayerPauseChanged(paused);
    }
}

// ---- Time sources and phases ----

namespace DirectorManagerState
{
static DirectorTimeSample ReadTimeManager()
{
    DirectorTimeSample sample;
    // Without a time manager the sample keeps its default values.
    if (TimeManager* time = GetTimeManager())
    {
        sample.timeScale = time->GetTimeScale();
        sample.gameDelta = time->GetDeltaTime();
        sample.realDelta = time->GetUnscaledDeltaTime();
        sample.fixedDelta = time->GetFixedDeltaTime();
    }
    return sample;
}

static bool ReadDeviceValid()
{
    GfxDevice* device = GetGfxDevice();
    // Having no device counts as valid; only an existing device in an invalid state blocks the
    // pre-render phase.
    return device == nullptr || device->IsValidState();
}

// These three are replaceable through the setters below, which restore the default on null, so the
// callers can call them without a test.
static DirectorTimeSourceFunction s_TimeSource = &ReadTimeManager;
static DirectorConditionFunction s_WorldPlaying = &IsWorldPlayingThisFrame;
static DirectorConditionFunction s_DeviceValid = &ReadDeviceValid;

// Adds `samples` to a position and its fraction accumulator, carrying whole samples over.
static void AdvanceSamplePosition(uint64_t& position, double& fraction, double samples)
{
    const double whole = std::floor(samples);
    position += static_cast<uint64_t>(whole);
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= std::floor(fraction);
    }
}

static void EvaluateGraphWithRecord(PlayableGraph& graph, const DirectorTimeRecord& time, bool nativeOnly)
{
    double delta = 0.0;
    uint64_t clock = time.gameTimeSamplePosition;
    // The update mode selects the delta and the sample clock together. Game-time and real-time
    // graphs share one clock and differ in delta; other modes get zero for both.
    switch (graph.GetUpdateMode())
    {
        case kGraphUpdateAudioClock:
            delta = time.audioDelta;
            clock = time.audioSamplePosition;
            break;
        case kGraphUpdateGameTime:
            delta = time.gameDelta;
            break;
        case kGraphUpdateRealTime:
            delta = time.realDelta;
            break;
        default:
            clock = 0;
            break;
    }
    graph.EvaluatePass(kEvaluationFrameUpdate, clock, time.sampleRate, nativeOnly, delta);
}

// Job body for one list index. It reads the time from its own entry and asks for a native-only
// pass, since it may run on a worker thread.
static void EvaluateGraphJob(void* userData, unsigned index)
{
    GraphJobEntry& entry = static_cast<GraphJobEntry*>(userData)[index];
    EvaluateGraphWithRecord(*entry.graph, entry.time, true);
}
} // namespace DirectorManagerState

// The zeros double as "not set yet" marks: the next SyncAudioClock reads the rate and block size
// again and restarts from the current clock. Time scale, game delta and real delta are kept.
void DirectorTimeRecord::ResetAudioClock()
{
    audioDelta = 0.0f;
    audioSamplePosition = 0;
    audioSampleFraction = 0.0;
    drift = 0.0;
    gameTimeSamplePosition = 0;
    gameTimeSampleFraction = 0.0;
    sampleRate = 0;
    audioBlockSize = 0;
    lastAudioClock = 0;
}

// Advances two sample positions by the real time passed and keeps them near the audio device's
// clock. `realDelta` must already be set for this frame. Without audio the clock fields are
// zeroed, so audio-driven graphs stand still.
void SyncAudioClock(DirectorTimeRecord& record, IAudio* audio)
{
    if (audio == nullptr)
    {
        record.ResetAudioClock();
        return;
    }
    // Rate and block size are read once and kept until a reset, which is why a change of audio
    // output has to go through ResetAudioClock.
    if (record.sampleRate == 0)
        record.sampleRate = static_cast<uint32_t>(audio->GetOutputSampleRate());
    if (record.audioBlockSize == 0)
        record.audioBlockSize = static_cast<uint32_t>(audio->GetDSPBufferSize());
    const uint64_t clock = audio->GetDSPClock();
    if (record.lastAudioClock == 0)
        record.lastAudioClock = clock;

    double samples = static_cast<double>(record.sampleRate) * record.realDelta;
    DirectorManagerState::AdvanceSamplePosition(record.gameTimeSamplePosition, record.gameTimeSampleFraction, samples);
    // The unsigned difference read as signed gives the drift in either direction. This position is
    // not eased back: with a block of 1024, being more than 2048 samples off makes it jump to the
    // clock.
    const int64_t gameDrift = static_cast<int64_t>(clock - record.gameTimeSamplePosition);
    if (static_cast<uint64_t>(gameDrift < 0 ? -gameDrift : gameDrift) > 2ull * record.audioBlockSize)
    {
        record.gameTimeSamplePosition = clock;
        record.gameTimeSampleFraction = 0.0;
    }
    // Position 0 means not started: adopt the clock and advance nothing this time.
    if (record.audioSamplePosition == 0)
    {
        record.audioSampleFraction = 0.0;
        record.drift = 0.0;
        samples = 0.0;
        record.audioSamplePosition = clock;
    }
    // Averages the old drift with the new difference, and only when the clock has moved; an
    // unchanged clock says nothing new about drift.
    if (clock != record.lastAudioClock)
        record.drift = 0.5 * record.drift + 0.5 * static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(clock - record.audioSamplePosition)));
    // Drift within half a block is tolerated. At 48000 Hz, a 1024 block and a delta of 0.02, a
    // drift of 600 exceeds 512 and adds 0.5 * 600 * 0.02 = 6 samples to the 960, so audioDelta
    // becomes 966 / 48000 = 0.020125.
    const double correction = std::fabs(record.drift) > static_cast<double>(record.audioBlockSize / 2) ? 0.5 * record.drift * record.realDelta : 0.0;
    // A large negative correction can stop audio time but not turn it back.
    const double advance = std::max(samples + correction, 0.0);
    DirectorManagerState::AdvanceSamplePosition(record.audioSamplePosition, record.audioSampleFraction, advance);
    // A rate of 0 (audio not running) advances nothing rather than dividing by zero.
    record.audioDelta = record.sampleRate != 0 ? static_cast<float>(advance / record.sampleRate) : 0.0f;
    record.lastAudioClock = clock;
}

void DirectorManager::SetTimeSource(DirectorTimeSourceFunction source)
{
    DirectorManagerState::s_TimeSource = source != nullptr ? source : &DirectorManagerState::ReadTimeManager;
}

void DirectorManager::SetWorldPlayingQuery(DirectorConditionFunction query)
{
    DirectorManagerState::s_WorldPlaying = query != nullptr ? query : &IsWorldPlayingThisFrame;
}

void DirectorManager::SetDeviceValidQuery(DirectorConditionFunction query)
{
    DirectorManagerState::s_DeviceValid = query != nullptr ? query : &DirectorManagerState::ReadDeviceValid;
}

// Both bounds are inclusive. A playing graph sits in one list of one phase, so it gets a single
// new id here.
void DirectorManager::IncrementFrameCounters(int firstPhase, int lastPhase)
{
    for (int phase = firstPhase; phase <= lastPhase; ++phase)
    {
        for (GraphJobEntry& entry : m_JobLists[phase])
            entry.graph->IncrementFrameCounter();
        for (GraphJobEntry& entry : m_MainLists[phase])
            entry.graph->IncrementFrameCounter();
    }
}

void DirectorManager::SampleFrameTime()
{
    GetConnectionsPool().Refill();
    const DirectorTimeSample sample = DirectorManagerState::s_TimeSource();
    m_FrameTime.timeScale = sample.timeScale;
    m_FrameTime.gameDelta = sample.gameDelta;
    m_FrameTime.realDelta = sample.realDelta;
    // Has to follow the assignment of realDelta, which drives the sample positions.
    SyncAudioClock(m_FrameTime, GetIAudio());
    IncrementFrameCounters(kDirectorPhaseUpdate, kDirectorPhasePreRender);
}

void DirectorManager::SampleFixedTime()
{
    const DirectorTimeSample sample = DirectorManagerState::s_TimeSource();
    m_FixedTime.timeScale = sample.timeScale;
    // The fixed step takes the place of the game delta, so game-time graphs advance by it in the
    // fixed phases. The audio clock is not synced here.
    m_FixedTime.gameDelta = sample.fixedDelta;
    m_FixedTime.realDelta = sample.realDelta;
    IncrementFrameCounters(kDirectorPhaseFixedUpdate, kDirectorPhaseFixedPostPhysics);
}

void DirectorManager::EvaluatePhase(int phase)
{
    // Relies on the fixed phases being numbered before all the others.
    const DirectorTimeRecord& time = phase <= kDirectorPhaseFixedPostPhysics ? m_FixedTime : m_FrameTime;
    dynamic_array<GraphJobEntry>& jobs = m_JobLists[phase];
    if (!jobs.empty())
    {
        // Each job gets its own copy of the record, so the entries must be filled before
        // scheduling.
        for (GraphJobEntry& entry : jobs)
            entry.time = time;
        JobFence fence;
        ScheduleJobForEach(fence, &DirectorManagerState::EvaluateGraphJob, jobs.data(), static_cast<int>(jobs.size()));
        // Waits for the jobs before the main-thread graphs are evaluated; the list's storage must
        // stay in place until then.
        SyncFence(fence);
    }
    for (GraphJobEntry& entry : m_MainLists[phase])
        DirectorManagerState::EvaluateGraphWithRecord(*entry.graph, time, false);
    // Outputs are notified only after both groups have been evaluated, so a notification sees the
    // finished results of the phase.
    for (GraphJobEntry& entry : jobs)
        entry.graph->NotifyOutputs();
    for (GraphJobEntry& entry : m_MainLists[phase])
        entry.graph->NotifyOutputs();
}

void DirectorManager::RunPhase(int phase)
{
    // Checked first because the phase indexes the list arrays.
    if (phase < 0 || phase >= kDirectorPhaseCount)
    {
        ErrorString(Format("Director: invalid phase %d", phase));
        return;
    }
    // Must precede m_RunningPhase, which would make it return at once. The lists walked below are
    // then up to date.
    ProcessOperations();
    // Operations queued from here on (scripts, callbacks) wait for the next processing point, so
    // the lists and graphs stay put while they are walked.
    m_RunningPhase = true;
    EvaluatePhase(phase);
    for (PhaseCallbackEntry& entry : m_PhaseCallbacks[phase])
        entry.callback(entry.outputs, phase);
    m_RunningPhase = false;
}

// ---- Player-loop callbacks and start-up ----

namespace DirectorManagerState
{
// Skips the phase, its pending operations included, when there is no director or the world is not
// playing.
static void RunGatedPhase(int phase)
{
    if (s_Director != nullptr && s_WorldPlaying())
        s_Director->RunPhase(phase);
}

static void InitializeDirector(void*)
{
    CreateDirectorManager();
    RegisterDirectorPlayerLoopCallbacks(GetPlayerLoopCallbacks());
    RegisterDirectorNotificationCallbacks(EngineCallbackLists::Get());
}

static void CleanupDirector(void*)
{
    DestroyDirectorManager();
}

// Constructing this static object hands the two functions to the runtime's start-up and cleanup.
static RegisterRuntimeInitializeAndCleanup s_DirectorRegistration(&InitializeDirector, &CleanupDirector);
} // namespace DirectorManagerState

void DirectorResetScriptCache()
{
    // The script cache exists apart from the director and is cleared even when there is none.
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->ResetScriptCache();
    else
        ResetScriptCallbackCache();
}

void DirectorResetAudioClock()
{
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->ResetAudioClock();
}

// The IsRegistered tests let this run again without adding a callback twice.
void RegisterDirectorNotificationCallbacks(EngineCallbackLists& lists)
{
    // The two lists of the object release run the operations its destructions queued (a graph's
    // destroy among them) while the director is still there; loaded assemblies replace the
    // classes the script cache is keyed by.
    for (CallbackArray* list : {&lists.assembliesLoaded, &lists.beforeReleaseAllObjects, &lists.afterReleaseAllObjects})
        if (!list->IsRegistered(&DirectorResetScriptCache))
            list->Register(&DirectorResetScriptCache);
    if (!lists.audioClockReset.IsRegistered(&DirectorResetAudioClock))
        lists.audioClockReset.Register(&DirectorResetAudioClock);
}

// Not gated on the world playing, so the time record and frame counters advance even when the
// phases are skipped.
void DirectorSampleFrameTime()
{
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->SampleFrameTime();
}

void DirectorSampleFixedTime()
{
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->SampleFixedTime();
}

void DirectorFixedUpdatePhase() { DirectorManagerState::RunGatedPhase(kDirectorPhaseFixedUpdate); }
void DirectorFixedPostPhysicsPhase() { DirectorManagerState::RunGatedPhase(kDirectorPhaseFixedPostPhysics); }
void DirectorUpdatePhase() { DirectorManagerState::RunGatedPhase(kDirectorPhaseUpdate); }
void DirectorAnimationBeginPhase() { DirectorManagerState::RunGatedPhase(kDirectorPhaseAnimationBegin); }
void DirectorAnimationEndPhase() { DirectorManagerState::RunGatedPhase(kDirectorPhaseAnimationEnd); }

void DirectorProcessOperations()
{
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->ProcessOperations();
}

void DirectorLateUpdatePhase()
{
    DirectorManagerState::RunGatedPhase(kDirectorPhaseLateUpdate);
    // Runs even when the phase above was skipped, so destroyed playables are still purged and
    // queued operations applied.
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->PurgeAll();
}

void DirectorPreRenderPhase()
{
    DirectorManager* director = GetDirectorManagerPtr();
    // Gated on rendering and the device instead of on the world playing.
    if (director != nullptr && IsRenderingEnabled() && DirectorManagerState::s_DeviceValid())
        director->RunPhase(kDirectorPhasePreRender);
}

// Overwrites whatever the slots held. The slots refer to plain functions that look the director up
// on each call, so they may stay in place after it is destroyed.
void RegisterDirectorPlayerLoopCallbacks(PlayerLoopCallbacks& callbacks)
{
    callbacks.phases[kPlayerLoopPlayablesPrepareSlot] = &DirectorSampleFrameTime;
    callbacks.phases[kPlayerLoopPlayablesFixedPrepareSlot] = &DirectorSampleFixedTime;
    callbacks.phases[kPlayerLoopPlayablesStage0Slot] = &DirectorFixedUpdatePhase;
    callbacks.phases[kPlayerLoopPlayablesStage1Slot] = &DirectorFixedPostPhysicsPhase;
    callbacks.phases[kPlayerLoopPlayablesStage2Slot] = &DirectorUpdatePhase;
    callbacks.phases[kPlayerLoopPlayablesStage3Slot] = &DirectorAnimationBeginPhase;
    callbacks.phases[kPlayerLoopPlayablesStage4Slot] = &DirectorAnimationEndPhase;
    callbacks.phases[kPlayerLoopPlayablesEndUpdateSlot] = &DirectorProcessOperations;
    callbacks.phases[kPlayerLoopPlayablesLateSlot] = &DirectorLateUpdatePhase;
    callbacks.phases[kPlayerLoopPlayablesStage6Slot] = &DirectorPreRenderPhase;
}
