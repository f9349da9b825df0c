// A playable graph: owns its playables and outputs, runs the evaluation pass that walks the tree
// below each output (advancing local times, counting down start delays, computing effective
// weight, speed and play state and reporting play-state changes) and the manual evaluation with
// its process pass. A graph is evaluated by one thread at a time (the main thread, or one job of
// the director's per-phase batch); creation, destruction, connection changes and `Evaluate`
// happen on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Director/Core/HPlayableGraph.h"

class Playable;
class PlayableOutput;

// Walking the graph's intrusive lists by owner: null past the end.
namespace DirectorList
{
template <class T>
T* First(const List<T>& list)
{
    typename List<T>::Node* node = list.front();
    return node != nullptr ? node->GetOwner() : nullptr;
}
template <class T>
T* Next(const List<T>& list, const T& element)
{
    typename List<T>::Node* node = list.next(element);
    return node != nullptr ? node->GetOwner() : nullptr;
}
} // namespace DirectorList

enum GraphUpdateMode : int32_t
{
    kGraphUpdateAudioClock = 0,
    kGraphUpdateGameTime = 1,
    kGraphUpdateRealTime = 2,
    kGraphUpdateManual = 3,
};

enum DirectorPhase : int32_t
{
    kDirectorPhaseFixedUpdate = 0,
    kDirectorPhaseFixedPostPhysics = 1,
    kDirectorPhaseUpdate = 2,
    kDirectorPhaseAnimationBegin = 3,
    kDirectorPhaseAnimationEnd = 4,
    kDirectorPhaseLateUpdate = 5,
    kDirectorPhasePreRender = 6,
    kDirectorPhaseCount = 7,
};

enum EvaluationType : int32_t
{
    kEvaluationFrameUpdate = 0,
    kEvaluationGraphStart = 1,
    kEvaluationGraphStop = 2,
    kEvaluationEvaluate = 3,
    kEvaluationGraphDestroy = 4,
};

enum PlayableGraphFlags : uint8_t
{
    kPlayableGraphPlaying = 0x1,
    kPlayableGraphAllNative = 0x4,
};

// The record handed down one evaluation pass.
struct PlayableFrameInfo
{
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    double rootTime = 0.0;
    uint64_t audioClock = 0;
    uint32_t sampleRate = 0;
    void* userObject = nullptr;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float parentEffectiveSpeed = 1.0f;
    int32_t parentPlayState = 1;
    float effectiveSpeed = 1.0f;
    int32_t effectivePlayState = 1;
    int32_t evaluationType = kEvaluationFrameUpdate;
    int32_t nativeOnly = 0;
};

// One visited node of a pass (on the stack).
struct PlayableTraversal
{
    PlayableFrameInfo* info;
    Playable* playable;
    Playable* parent;
    double localDeltaTime;
    float weight;
    bool changed;
};

class PlayableGraph : public ListNode<PlayableGraph>
{
public:
    PlayableGraph();
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // The first call creates the handle node and belongs to the main thread (Play makes it).
    HPlayableGraph GetHandle();

    void Play();
    void Stop();
    void SetUpdateMode(int32_t mode);
    void SetEvaluationPhase(int32_t phase);
    void AddPlayable(Playable* playable);
    // Called by the creator of an output (the output's constructor links itself).
    void AddOutput(PlayableOutput* output);
    void MarkScripted();
    void RequestNativeRecheck();
    void RecomputeNative();
    void DestroyPlayable(HPlayable handle);
    void DestroySubgraph(HPlayable handle);

    void EvaluatePass(int32_t type, uint64_t audioClock, uint32_t sampleRate, bool nativeOnly, double deltaTime);
    void NotifyOutputs();
    void Evaluate(double deltaTime);

    void PurgeDestroyed();
    void DestroyAll();
    void DestroyOutputs();

    bool IsPlaying() const { return (m_Flags & kPlayableGraphPlaying) != 0; }
    bool IsAllNative() const { return (m_Flags & kPlayableGraphAllNative) != 0; }
    bool IsInEvaluation() const { return m_InEvaluation != 0; }
    void SetAllNative(bool allNative);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    int32_t GetEvaluationPhase() const { return m_EvaluationPhase; }
    uint64_t GetFrameCounter() const { return m_FrameCounter; }
    void IncrementFrameCounter() { ++m_FrameCounter; }
    int32_t GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDelta() const { return m_LastDelta; }
    uint8_t GetFlags() const { return m_Flags; }
    List<Playable>& GetPlayables() { return m_Playables; }
    List<PlayableOutput>& GetOutputs() { return m_Outputs; }
    HandleNode* GetHandleNode() const { return m_HandleNode; }
    // Releases the graph's handle node at once: every handle taken before becomes invalid and
    // no new one is handed out (the graph waits for its destruction).
    void InvalidateHandle();

private:
    void RunEvaluatePass(int32_t type, uint64_t audioClock, uint32_t sampleRate, bool nativeOnly, double deltaTime);
    void RunProcessPass();
    void MarkSubtreeForDestruction(Playable* playable);

    HandleNode* m_HandleNode = nullptr;
    int32_t m_UpdateMode = kGraphUpdateAudioClock;
    uint64_t m_FrameCounter = 0xdeadbeef;
    int32_t m_EvaluationPhase = kDirectorPhaseUpdate;
    int32_t m_PlayableCount = 0;
    double m_LastDelta = 0.0;
    List<Playable> m_Playables;
    dynamic_array<HPlayable> m_DestroyQueue;
    dynamic_array<HPlayable> m_PurgeScratch; // the purge's working copy, kept for its capacity
    List<PlayableOutput> m_Outputs;
    uint8_t m_Flags = kPlayableGraphAllNative;
    uint8_t m_InEvaluation = 0;
    bool m_DestroyRequested = false;
};

// A new graph, linked at the end of the director's stopped list when the director exists.
PlayableGraph* CreateGraph();
// Invalidates the handle and queues the graph's destruction; invalid handles are ignored.
void DestroyGraph(HPlayableGraph handle);

// The helpers of the evaluation pass, public for the director and the tests.
int32_t PlayableChildState(int32_t parentState, const Playable& child);
