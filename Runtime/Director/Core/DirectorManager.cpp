#include "Runtime/Director/Core/DirectorManager.h"

#include "Runtime/Director/Core/HandleNode.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/Format.h"

namespace DirectorManagerState
{
static DirectorManager* s_Director = nullptr;

static AtomicStack& Operations()
{
    static AtomicStack stack;
    return stack;
}

// Takes every queued operation off the stack in the order they were queued.
static void TakeQueued(dynamic_array<GraphOp*>& out)
{
    out.clear();
    for (AtomicNode* node = Operations().PopAll(); node != nullptr; node = node->Next())
        out.push_back(static_cast<GraphOp*>(node->GetData(0)));
    for (size_t i = 0, j = out.size(); i + 1 < j; ++i, --j)
        std::swap(out[i], out[j - 1]);
}

static void FreeOperation(GraphOp* op)
{
    ONDREL_DELETE(op, kMemTempJobAlloc);
}
} // namespace DirectorManagerState

DirectorManager* GetDirectorManagerPtr()
{
    return DirectorManagerState::s_Director;
}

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
    ONDREL_DELETE(director, kMemDirector);
    DirectorManagerState::s_Director = nullptr;
    dynamic_array<GraphOp*> pending(kMemTempAlloc);
    DirectorManagerState::TakeQueued(pending);
    for (GraphOp* op : pending)
        DirectorManagerState::FreeOperation(op);
    GetConnectionsPool().Clear();
    GetPlayableHandlePool().Clear();
    GetGraphHandlePool().Clear();
    GetOutputHandlePool().Clear();
}

void QueueGraphOperation(PlayableGraph* graph, int32_t op)
{
    if (graph == nullptr)
        return;
    GraphOp* node = ONDREL_NEW_ALIGNED(GraphOp, kMemTempJobAlloc, 16)();
    node->graph = graph;
    node->op = op;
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
    DirectorManagerState::TakeQueued(pending);
    for (GraphOp* op : pending)
        DirectorManagerState::FreeOperation(op);
    for (List<PlayableGraph>* list : {&m_PlayingGraphs, &m_StoppedGraphs})
    {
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

bool DirectorManager::ApplyOperation(PlayableGraph* graph, int32_t op)
{
    graph->IncrementFrameCounter();
    switch (op)
    {
        case kGraphOpPlay:
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphStart, 0, 0, false, 0.0);
            m_PlayingGraphs.push_back(*graph);
            return true;
        case kGraphOpStop:
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphStop, 0, 0, false, 0.0);
            m_StoppedGraphs.push_back(*graph);
            return true;
        case kGraphOpDestroy:
            graph->RemoveFromList();
            graph->EvaluatePass(kEvaluationGraphDestroy, 0, 0, false, 0.0);
            graph->DestroyAll();
            ONDREL_DELETE(graph, kMemDirector);
            return true;
        case kGraphOpRecheckNative:
        {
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
    if (m_ProcessingOperations)
        return;
    m_ProcessingOperations = true;
    bool listsChanged = false;
    dynamic_array<GraphOp*> batch(kMemTempAlloc);
    dynamic_array<GraphOp*> deferred(kMemTempAlloc);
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
    for (GraphOp* op : deferred)
        DirectorManagerState::Operations().Push(&op->link);
    if (listsChanged)
        RebuildLists();
    m_ProcessingOperations = false;
}

void DirectorManager::RebuildLists()
{
    ++m_RebuildCount;
}

void DirectorManager::PurgeAll()
{
    for (PlayableGraph* graph = DirectorList::First(m_PlayingGraphs); graph != nullptr;
         graph = DirectorList::Next(m_PlayingGraphs, *graph))
        graph->PurgeDestroyed();
    ProcessOperations();
}

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    for (PlayableGraph* graph = DirectorList::First(m_PlayingGraphs); graph != nullptr;
         graph = DirectorList::Next(m_PlayingGraphs, *graph))
    {
        List<Playable>& playables = graph->GetPlayables();
        for (Playable* p = DirectorList::First(playables); p != nullptr; p = DirectorList::Next(playables, *p))
            p->OnPlayerPauseChanged(paused);
    }
}
