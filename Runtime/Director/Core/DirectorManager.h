// The director: single owner of every playable graph. Keeps the playing and stopped graphs,
// applies the graph operations (play, stop, destroy and native-flag changes) that any thread may
// queue through a lock-free stack, and owns the process-wide connection and handle pools.
// Operations are queued from any thread; everything else runs on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/LinkedList.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Threads/AtomicNode.h"

class PlayableGraph;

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

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void LinkStopped(PlayableGraph& graph);
    void ProcessOperations();
    // Purges the destroyed playables of every playing graph, then processes operations.
    void PurgeAll();
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }

    List<PlayableGraph>& GetPlayingGraphs() { return m_PlayingGraphs; }
    List<PlayableGraph>& GetStoppedGraphs() { return m_StoppedGraphs; }
    // How many times the phase lists were rebuilt (diagnostics and tests).
    uint32_t GetRebuildCount() const { return m_RebuildCount; }

private:
    void RebuildLists();
    bool ApplyOperation(PlayableGraph* graph, int32_t op);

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
