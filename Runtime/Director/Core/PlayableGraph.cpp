/*
 * Owns the playables and outputs of one graph and runs its evaluation. A pass starts at the source
 * of each output and walks down through the inputs, carrying play state, speed, weight and delay
 * from parent to child; the frame id stamped on a node keeps it from being prepared twice.
 * Evaluate adds the output notification, the process callbacks and the purge to that pass.
 * Destruction is deferred: playables are disconnected and queued at once but freed in
 * PurgeDestroyed. Play, stop and graph destruction are passed on as queued operations.
 */
#include "Runtime/Director/Core/PlayableGraph.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

static const char* const kPlayableGraphRecursionMessage = "A PlayableGraph is being directly or indirectly evaluated recursively.";

PlayableGraph::PlayableGraph() : ListNode<PlayableGraph>(this), m_DestroyQueue(kMemDirector), m_PurgeScratch(kMemDirector) {}

PlayableGraph::~PlayableGraph()
{
    // A graph freed without its director pass still frees everything it owns.
    if (!m_Playables.empty() || !m_Outputs.empty() || !m_DestroyQueue.empty())
        DestroyAll();
    ReleaseHandleNode(m_HandleNode, GetGraphHandlePool());
}

HPlayableGraph PlayableGraph::GetHandle()
{
    // A graph waiting for its destruction hands out no new handles.
    if (m_DestroyRequested)
        return HPlayableGraph::Null();
    return GetOrCreateHandle(m_HandleNode, GetGraphHandlePool(), this);
}

// The flag makes GetHandle return null from now on, so no new handle node can be made after this
// one is released.
void PlayableGraph::InvalidateHandle()
{
    m_DestroyRequested = true;
    ReleaseHandleNode(m_HandleNode, GetGraphHandlePool());
}

void PlayableGraph::SetAllNative(bool allNative)
{
    if (allNative)
        m_Flags |= kPlayableGraphAllNative;
    else
        m_Flags &= static_cast<uint8_t>(~kPlayableGraphAllNative);
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // A graph still marked native is searched for a scripted node, so the mark is settled before
    // the play operation is queued. The search can only clear the mark; RecomputeNative can set it
    // again.
    if (IsAllNative())
    {
        for (Playable* p = DirectorList::First(m_Playables); p != nullptr; p = DirectorList::Next(m_Playables, *p))
        {
            if (!p->HasNoScript())
            {
                SetAllNative(false);
                break;
            }
        }
    }
    // A manual graph queues nothing and is only flagged as playing; Stop has no such exception.
    if (m_UpdateMode != kGraphUpdateManual)
        QueueGraphOperation(GetHandle(), kGraphOpPlay);
    m_Flags |= kPlayableGraphPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    QueueGraphOperation(GetHandle(), kGraphOpStop);
    m_Flags &= static_cast<uint8_t>(~kPlayableGraphPlaying);
}

void PlayableGraph::SetUpdateMode(int32_t mode)
{
    if (mode < kGraphUpdateAudioClock || mode > kGraphUpdateManual)
    {
        ErrorString(Format("PlayableGraph: invalid update mode %d", mode));
        return;
    }
    // Only the stop operation is queued; the playing flag keeps its value.
    if (mode == kGraphUpdateManual)
        QueueGraphOperation(GetHandle(), kGraphOpStop);
    m_UpdateMode = mode;
}

void PlayableGraph::SetEvaluationPhase(int32_t phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
    {
        ErrorString(Format("PlayableGraph: invalid evaluation phase %d", phase));
        return;
    }
    // While the graph plays, a valid new phase is ignored without a message.
    if (!IsPlaying() && phase != m_EvaluationPhase)
        m_EvaluationPhase = phase;
}

void PlayableGraph::AddPlayable(Playable* playable)
{
    m_Playables.push_back(*playable);
    ++m_PlayableCount;
    playable->m_Graph = this;
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    m_Outputs.push_back(*output);
}

void PlayableGraph::MarkScripted()
{
    // Tested before the mark is cleared, so the operation is queued only on the change from native
    // to scripted; with the two steps swapped it would not be queued at all.
    if (IsPlaying() && IsAllNative())
        QueueGraphOperation(GetHandle(), kGraphOpMarkScripted);
    SetAllNative(false);
}

void PlayableGraph::RequestNativeRecheck()
{
    if (IsPlaying())
        QueueGraphOperation(GetHandle(), kGraphOpRecheckNative);
}

void PlayableGraph::RecomputeNative()
{
    // A graph without playables counts as all native.
    bool allNative = true;
    for (Playable* p = DirectorList::First(m_Playables); p != nullptr; p = DirectorList::Next(m_Playables, *p))
        allNative = allNative && p->HasNoScript();
    SetAllNative(allNative);
}

// Cuts the connections at once but leaves the object allocated and linked in m_Playables until
// PurgeDestroyed, so a caller that is walking the list can still step on from it.
void PlayableGraph::DestroyPlayable(HPlayable handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr)
        return;
    Playable::DisconnectAllInputs(playable);
    Playable::DisconnectAllOutputs(playable);
    playable->m_Flags |= kPlayableMarkedForDestruction;
    m_DestroyQueue.push_back(handle);
}

// Queues inputs before the node itself: for A fed by B fed by C the order is C, B, A. The descent
// has to come before DestroyPlayable, which cuts the inputs it follows. An input that also feeds a
// node outside the subgraph is destroyed too, since its other outputs are not looked at.
void PlayableGraph::MarkSubtreeForDestruction(Playable* playable)
{
    // Marked before its inputs are walked, so a cycle back to it ends the descent.
    playable->m_Flags |= kPlayableMarkedForDestruction;
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayableConnection& input = playable->GetInput(i);
        if (input.HoldsPlayable() && (input.playable->m_Flags & kPlayableMarkedForDestruction) == 0)
            MarkSubtreeForDestruction(input.playable);
    }
    DestroyPlayable(playable->GetHandle());
}

void PlayableGraph::DestroySubgraph(HPlayable handle)
{
    Playable* root = handle.Get();
    // A root already marked is in the queue or about to be, so it is not queued a second time.
    if (root == nullptr || (root->m_Flags & kPlayableMarkedForDestruction) != 0)
        return;
    Playable::DisconnectAllOutputs(root);
    MarkSubtreeForDestruction(root);
}

// Combines the parent's effective state with the child's own. A child with delay 0.5 is delayed
// under a playing or a paused parent; with delay 0 it takes its own state under a playing parent
// and is paused under a paused one. A delayed parent makes the child delayed whatever its own
// state.
int32_t PlayableChildState(int32_t parentState, const Playable& child)
{
    if (parentState == kPlayableStatePaused)
        return child.m_Delay > 0.0 ? kPlayableStateDelayed : kPlayableStatePaused;
    if (parentState == kPlayableStatePlaying)
        return child.m_Delay > 0.0 ? kPlayableStateDelayed : child.m_PlayState;
    return parentState;
}

namespace PlayableGraphPass
{
struct Visitor
{
    // Stays false once a scripted node is met, until RunEvaluatePass resets it for the next
    // output.
    bool allNative = true;
};

// Reports graph start and stop and changes of the effective play state to the node and its
// behaviour.
static void NotifyState(Playable& playable, PlayableTraversal& traversal)
{
    const int32_t type = traversal.info->evaluationType;
    const bool script = playable.m_ScriptObject != nullptr;
    // Graph start is reported before the state change and graph stop after it, so a behaviour gets
    // its state changes between the two.
    if (script && (type == kEvaluationGraphStart || type == kEvaluationEvaluate))
        RunScriptGraphStart(playable);
    const int32_t state = traversal.info->effectivePlayState;
    // The last notified state begins at -1, which is no play state, so the first pass to reach a
    // node always reports one.
    if (state != playable.m_LastNotifiedState)
    {
        playable.m_LastNotifiedState = state;
        playable.OnPlayStateChanged(state);
        if (script)
            RunScriptStateChange(playable, state, traversal);
    }
    if (script && type == kEvaluationGraphStop)
        RunScriptGraphStop(playable);
}

// Returns false for a node already visited under this frame id, and the caller then leaves its
// inputs alone. A node with two parents is thus advanced once, with the values of the path that
// reaches it first.
static bool PrepareNode(PlayableTraversal& traversal)
{
    PlayableFrameInfo& info = *traversal.info;
    Playable& playable = *traversal.playable;
    const int32_t type = info.evaluationType;
    // These passes only notify; time and delay stay as they are.
    if (type == kEvaluationGraphStart || type == kEvaluationGraphStop || type == kEvaluationGraphDestroy)
    {
        // Each node is notified once per pass, so a cycle made through Connect ends here too.
        if (info.frameId == playable.m_LastVisitedFrame)
            return false;
        playable.m_LastVisitedFrame = info.frameId;
        NotifyState(playable, traversal);
        return true;
    }
    if (info.frameId == playable.m_LastVisitedFrame)
        return false;
    playable.m_LastVisitedFrame = info.frameId;

    // Under a delayed parent neither the node's time nor its own delay moves.
    if (info.parentPlayState == kPlayableStateDelayed)
    {
        NotifyState(playable, traversal);
        playable.PrepareData(traversal);
    }
    else
    {
        if (info.parentPlayState == kPlayableStatePlaying && playable.m_Delay > 0.0)
        {
            // The delay runs at the parent's speed. With delay 0.3, delta 0.5 and parent speed 2,
            // remaining is 0.3 - 1.0 = -0.7 and the delay is over. The local delta becomes 0.7 / 2
            // = 0.35, and with an own speed of 1.5 the node advances by 0.35 * 3 = 1.05. A
            // positive delay can only run out when delta times speed is positive, so the divisor
            // is not zero.
            const double remaining = playable.m_Delay - traversal.localDeltaTime * info.parentEffectiveSpeed;
            if (remaining <= 0.0)
            {
                playable.m_PlayState = kPlayableStatePlaying;
                playable.m_Delay = 0.0;
                // The part of the frame after the delay ran out.
                traversal.localDeltaTime = -remaining / info.parentEffectiveSpeed;
                info.effectivePlayState = kPlayableStatePlaying;
            }
            else
            {
                playable.m_Delay = remaining;
                // The inputs inherit this delta, so no time passes below a node that is still
                // waiting.
                traversal.localDeltaTime = 0.0;
            }
        }
        // Also taken under a paused parent, where the delay is kept without being counted down.
        if (playable.m_Delay > 0.0)
        {
            NotifyState(playable, traversal);
            playable.PrepareData(traversal);
        }
        else
        {
            if (info.effectivePlayState == kPlayableStatePlaying)
            {
                // Time moves before the notification and PrepareFrame, so both see the time of
                // this frame.
                playable.AdvanceTime(traversal.localDeltaTime * info.effectiveSpeed);
                if (traversal.parent == nullptr)
                    info.rootTime = playable.GetTime();
            }
            NotifyState(playable, traversal);
            if (info.effectivePlayState == kPlayableStatePlaying)
                playable.PrepareFrame(traversal);
        }
    }
    // The flag is consumed here and handed up through traversal.changed to the output that started
    // the walk.
    if ((playable.m_Flags & kPlayableConnectionsChanged) != 0)
    {
        traversal.changed = true;
        playable.m_Flags &= ~kPlayableConnectionsChanged;
    }
    return true;
}

static void Visit(PlayableTraversal& traversal, Visitor& visitor)
{
    PlayableFrameInfo& info = *traversal.info;
    Playable& playable = *traversal.playable;
    // The source of an output has no parent node, so the pass stands in for one: parent speed 1,
    // no parent delay, and the state chosen for the pass combined with the node's own.
    if (traversal.parent == nullptr)
    {
        info.rootTime = playable.GetTime();
        info.weight = info.effectiveWeight = traversal.weight;
        info.effectiveParentDelay = 0.0;
        info.parentEffectiveSpeed = 1.0f;
        info.effectivePlayState = PlayableChildState(info.effectivePlayState, playable);
        info.effectiveSpeed = static_cast<float>(playable.m_Speed);
    }
    visitor.allNative = visitor.allNative && playable.HasNoScript();
    // In a native-only pass the first scripted node ends the walk for this output: allNative stays
    // false, so nodes reached later return here as well. This comes before PrepareNode, so the
    // scripted node is neither stamped nor advanced, while nodes visited earlier have already
    // moved.
    if (!visitor.allNative && info.nativeOnly != 0)
        return;
    if (!PrepareNode(traversal))
        return;

    // All nodes of the walk share one info, and each child overwrites it. The parent's values are
    // copied so that the second input starts from them and not from what the first subtree left
    // behind.
    const int32_t parentState = info.effectivePlayState;
    const float parentSpeed = info.effectiveSpeed;
    const float parentWeight = info.effectiveWeight;
    const double parentDelay = info.effectiveParentDelay;
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        const PlayableConnection& entry = playable.GetInput(i);
        if (!entry.HoldsPlayable())
            continue;
        Playable& input = *entry.playable;
        info.weight = entry.weight;
        // Weights multiply down the path: an input of weight 0.4 under a node of effective weight
        // 0.5 gets 0.2.
        info.effectiveWeight = parentWeight * entry.weight;
        info.effectiveParentDelay = parentDelay + parentSpeed * playable.m_Delay;
        info.parentPlayState = parentState;
        info.parentEffectiveSpeed = parentSpeed;
        info.effectivePlayState = PlayableChildState(parentState, input);
        info.effectiveSpeed = parentSpeed * static_cast<float>(input.m_Speed);
        PlayableTraversal child{traversal.info, &input, &playable, traversal.localDeltaTime, entry.weight, false};
        Visit(child, visitor);
        traversal.changed = traversal.changed || child.changed;
    }
}
} // namespace PlayableGraphPass

void PlayableGraph::EvaluatePass(int32_t type, uint64_t audioClock, uint32_t sampleRate, bool nativeOnly, double deltaTime)
{
    // A set guard means this graph is already being evaluated, for example from a callback. The
    // pass is refused, since a nested one would reuse the same frame id and move delays and times
    // in mid-walk.
    if (m_InEvaluation != 0)
    {
        ErrorString(kPlayableGraphRecursionMessage);
        return;
    }
    m_InEvaluation = 1;
    RunEvaluatePass(type, audioClock, sampleRate, nativeOnly, deltaTime);
    m_InEvaluation = 0;
}

void PlayableGraph::RunEvaluatePass(int32_t type, uint64_t audioClock, uint32_t sampleRate, bool nativeOnly, double deltaTime)
{
    PlayableFrameInfo info;
    info.frameId = m_FrameCounter;
    info.deltaTime = deltaTime;
    info.audioClock = audioClock;
    info.sampleRate = sampleRate;
    // Stop and destroy passes start from paused, so nodes without a delay are told of the pause,
    // and on a stop their behaviours hear of it before the graph stop.
    info.effectivePlayState = (type == kEvaluationGraphStop || type == kEvaluationGraphDestroy) ? kPlayableStatePaused : kPlayableStatePlaying;
    info.evaluationType = type;
    info.nativeOnly = nativeOnly ? 1 : 0;
    m_LastDelta = deltaTime;
    // Nodes are reached only through outputs, so without one there is nothing to walk.
    if (m_Outputs.empty())
    {
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
        return;
    }
    PlayableGraphPass::Visitor visitor;
    for (PlayableOutput* output = DirectorList::First(m_Outputs); output != nullptr; output = DirectorList::Next(m_Outputs, *output))
    {
        output->OnPrepareFrame(info);
        Playable* source = output->GetSourcePlayable();
        if (source == nullptr)
            continue;
        // Each output walks with its own copy, because Visit writes state, speed and weight into
        // it.
        PlayableFrameInfo walkInfo = info;
        PlayableTraversal root{&walkInfo, source, nullptr, deltaTime, 1.0f, false};
        visitor.allNative = true;
        PlayableGraphPass::Visit(root, visitor);
        if (!visitor.allNative && nativeOnly)
            MarkScripted();
        if (root.changed)
            output->SetChanged(true);
    }
}

void PlayableGraph::NotifyOutputs()
{
    for (PlayableOutput* output = DirectorList::First(m_Outputs); output != nullptr; output = DirectorList::Next(m_Outputs, *output))
    {
        if (output->IsChanged())
        {
            // Cleared after the hook, so a change flagged on this output during the hook is
            // dropped with it.
            output->OnSourceChanged();
            output->SetChanged(false);
        }
    }
}

// The order matters: the prepare pass settles times and states, outputs learn of changed sources,
// process callbacks run on the result, and the purge comes last so that playables destroyed in a
// callback stay allocated until the callbacks are done.
void PlayableGraph::Evaluate(double deltaTime)
{
    if (m_InEvaluation != 0)
    {
        ErrorString(kPlayableGraphRecursionMessage);
        return;
    }
    // Held through the process pass, so a process callback cannot evaluate this graph again.
    m_InEvaluation = 1;
    ++m_FrameCounter;
    RunEvaluatePass(kEvaluationEvaluate, 0, 0, false, deltaTime);
    NotifyOutputs();
    RunProcessPass();
    m_InEvaluation = 0;
    PurgeDestroyed();
    // A later pass under the same id would take the nodes visited above as done and skip them.
    ++m_FrameCounter;
}

// Sorts the outputs' callbacks by phase, then calls each distinct callback once per phase with all
// the outputs that registered it. If outputs 1, 2 and 3 register A, B and A for one phase, A gets
// 1 and 3 in one call and then B gets 2.
void PlayableGraph::RunProcessPass()
{
    struct BucketEntry
    {
        PlayableOutputProcessCallback callback;
        PlayableOutput* output;
    };
    dynamic_array<BucketEntry> buckets[kDirectorPhaseCount] = {
        dynamic_array<BucketEntry>(kMemTempAlloc), dynamic_array<BucketEntry>(kMemTempAlloc),
        dynamic_array<BucketEntry>(kMemTempAlloc), dynamic_array<BucketEntry>(kMemTempAlloc),
        dynamic_array<BucketEntry>(kMemTempAlloc), dynamic_array<BucketEntry>(kMemTempAlloc),
        dynamic_array<BucketEntry>(kMemTempAlloc)};
    dynamic_array<PlayableOutputProcessEntry> callbacks(kMemTempAlloc);
    for (PlayableOutput* output = DirectorList::First(m_Outputs); output != nullptr; output = DirectorList::Next(m_Outputs, *output))
    {
        callbacks.clear();
        output->GetProcessCallbacks(callbacks);
        for (const PlayableOutputProcessEntry& entry : callbacks)
        {
            if (entry.phase < 0 || entry.phase >= kDirectorPhaseCount)
            {
                ErrorString(Format("PlayableOutput registered a process callback for invalid phase %d", entry.phase));
                continue;
            }
            buckets[entry.phase].push_back(BucketEntry{entry.callback, output});
        }
    }
    dynamic_array<PlayableOutput*> gathered(kMemTempAlloc);
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        dynamic_array<BucketEntry>& bucket = buckets[phase];
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            const PlayableOutputProcessCallback callback = bucket[i].callback;
            if (callback == nullptr)
                continue;
            gathered.clear();
            for (size_t j = i; j < bucket.size(); ++j)
            {
                if (bucket[j].callback == callback)
                {
                    gathered.push_back(bucket[j].output);
                    // Null marks an entry as gathered, so the outer loop passes over it later; an
                    // entry registered with a null callback is passed over the same way.
                    bucket[j].callback = nullptr;
                }
            }
            callback(gathered, phase);
        }
    }
}

void PlayableGraph::PurgeDestroyed()
{
    for (PlayableOutput* output = DirectorList::First(m_Outputs); output != nullptr; output = DirectorList::Next(m_Outputs, *output))
    {
        // Done ahead of the empty-queue return, so outputs without a live source are reset on
        // every purge.
        if (output->GetSourcePlayable() == nullptr)
            output->SetSourcePlayable(nullptr);
    }
    if (m_DestroyQueue.empty())
        return;
    // The queue is walked from a kept second array (the two swap), so that a frame's purge
    // allocates nothing once both have grown; Destroy hooks may queue more meanwhile.
    dynamic_array<HPlayable> queue(std::move(m_PurgeScratch));
    // After the swap DestroyPlayable appends to the other array, so a hook cannot disturb the loop
    // below; what it queues waits for the next purge.
    queue.swap(m_DestroyQueue);
    for (const HPlayable& handle : queue)
    {
        Playable* playable = handle.Get();
        // DestroyAll can queue a playable that is already queued, so an entry may no longer
        // resolve when its turn comes.
        if (playable == nullptr)
            continue;
        playable->Destroy();
        playable->RemoveFromList();
        --m_PlayableCount;
        FreePlayableObject(playable);
    }
    queue.clear();
    m_PurgeScratch = std::move(queue);
}

// Playables go before outputs. Queuing does not unlink a node, so the first loop can step on from
// each one.
void PlayableGraph::DestroyAll()
{
    for (Playable* p = DirectorList::First(m_Playables); p != nullptr; p = DirectorList::Next(m_Playables, *p))
        DestroyPlayable(p->GetHandle());
    PurgeDestroyed();
    // Anything still linked (added by a Destroy hook during the purge) is freed as well.
    while (Playable* p = DirectorList::First(m_Playables))
    {
        p->Destroy();
        p->RemoveFromList();
        --m_PlayableCount;
        FreePlayableObject(p);
    }
    DestroyOutputs();
}

void PlayableGraph::DestroyOutputs()
{
    // Collected first, because deleting an output while walking the list would destroy the link
    // the walk needs next.
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (PlayableOutput* output = DirectorList::First(m_Outputs); output != nullptr; output = DirectorList::Next(m_Outputs, *output))
        outputs.push_back(output);
    for (PlayableOutput* output : outputs)
    {
        output->Destroy();
        output->RemoveFromList();
        ONDREL_DELETE(output, kMemDirector);
    }
}

PlayableGraph* CreateGraph()
{
    PlayableGraph* graph = ONDREL_NEW(PlayableGraph, kMemDirector)();
    // Without a director the graph is still returned, linked to no list.
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->LinkStopped(*graph);
    return graph;
}

void DestroyGraph(HPlayableGraph handle)
{
    PlayableGraph* graph = handle.Get();
    if (graph == nullptr)
        return;
    // The handle stops resolving at once, while the object lives on until the queued operation
    // runs. The operation therefore takes the pointer.
    graph->InvalidateHandle();
    QueueGraphOperation(graph, kGraphOpDestroy);
}
