// One node of a playable graph: numbered inputs (each a source playable with a blend weight),
// numbered outputs, a local time advanced each frame, a play state with an optional start delay
// and the seam for a managed behaviour's callbacks. The native base of every node kind.
// Created, connected and destroyed on the main thread; an evaluation pass on a job thread
// touches only the time, delay, state and flags of the nodes of its own graph.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"

class IAnimatedPropertyEvaluator;
class PlayableGraph;
struct PlayableFrameInfo;
struct PlayableTraversal;

enum PlayableKind : int32_t
{
    kPlayableKindAnimation = 0,
    kPlayableKindGeneric = 3,
};

enum PlayableState : int32_t
{
    kPlayableStatePaused = 0,
    kPlayableStatePlaying = 1,
    kPlayableStateDelayed = 2,
};

enum TimeWrapMode : int32_t
{
    kTimeWrapHold = 0,
    kTimeWrapLoop = 1,
    kTimeWrapNone = 2,
};

enum PlayableFlags : uint32_t
{
    kPlayableMarkedForDestruction = 0x1,
    kPlayableTimeSetExplicitly = 0x2,
    kPlayablePropagateSetTime = 0x4,
    kPlayableScriptGraphStarted = 0x8,
    kPlayableScriptGraphStopped = 0x10,
    kPlayableTimeContinuous = 0x40,
    kPlayableConnectionsChanged = 0x80,
    kPlayableLooped = 0x100,
    kPlayableReachedDuration = 0x200,
};

// Messages of the count checks: a managed binding raises them as ArgumentException; the native
// call logs them as errors and refuses.
inline constexpr const char* kPlayableNegativeInputCountMessage = "Playable Input Count cannot be a negative number.";
inline constexpr const char* kPlayableNegativeOutputCountMessage = "Playable Output Count cannot be a negative number.";

// The pool class of a playable made through the memory manager directly.
inline constexpr uint8_t kPlayableNotPooled = 0xFF;

class Playable : public ListNode<Playable>
{
public:
    explicit Playable(int32_t kind);
    // A script playable. With an object the playable holds it through a strong handle; with only
    // a class it makes a new object of the class (no constructor runs) and holds that. The
    // object's class is then looked up for its callbacks.
    Playable(int32_t kind, PlayableScriptClass scriptClass, PlayableScriptObject scriptObject);
    Playable(int32_t kind, PlayableScriptObject scriptObject) : Playable(kind, nullptr, scriptObject) {}
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool HasNoScript() const { return m_ScriptCallbackIndex == 0; }
    // Both refuse a negative count with an error (false, nothing changes).
    virtual bool SetInputCount(int count);
    virtual bool SetOutputCount(int count);
    virtual void SetInputWeight(int index, float weight);
    virtual float GetInputWeight(int index) const;
    virtual void PrepareData(PlayableTraversal& traversal);
    virtual void PrepareFrame(PlayableTraversal& traversal);
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    virtual void ProcessFrame(const PlayableFrameInfo& info);
    // The class of the script object, or the managed "Playable" class without one.
    virtual PlayableScriptClass GetScriptClass() const;
    // Node kinds with a managed class of their own also accept that class.
    virtual bool IsOfScriptClass(PlayableScriptClass klass) const;
    virtual void OnPlayerPauseChanged(bool paused);
    virtual void OnPlayStateChanged(int32_t state);
    virtual void Destroy();
    virtual void AdvanceTime(double deltaTime);
    virtual bool SetInput(Playable* source, int index, int port);
    virtual bool SetOutput(Playable* destination, int port);
    virtual void DisconnectInput(int index);
    virtual void DisconnectOutput(int index);

    HPlayable GetHandle();
    HandleNode* GetHandleNode() const { return m_HandleNode; }

    int32_t GetPlayState() const { return m_Delay > 0.0 ? kPlayableStateDelayed : m_PlayState; }
    void Play();
    void Pause();

    int GetInputCount() const { return static_cast<int>(m_Connections->inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_Connections->outputs.size()); }
    const PlayableConnection& GetInput(int index) const { return m_Connections->inputs[index]; }
    const PlayableConnection& GetOutput(int index) const { return m_Connections->outputs[index]; }
    int GetConnectionsSizeClass() const { return m_Connections->sizeClass; }
    size_t GetInputCapacity() const { return m_Connections->inputs.capacity(); }

    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Delay = 0.0;
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = DBL_MAX;
    double m_Speed = 1.0;
    int32_t m_PlayState = kPlayableStatePlaying;
    int32_t m_LastNotifiedState = -1;
    int32_t m_Kind;
    int16_t m_ScriptCallbackIndex = 0;
    PlayableScriptObject m_ScriptObject = nullptr; // the behaviour object, kept alive by m_ScriptObjectHandle
    PlayableGraph* m_Graph = nullptr;
    uint32_t m_Flags = kPlayableConnectionsChanged;
    int32_t m_WrapMode = kTimeWrapNone;
    // The memory pool class of the object (set by NewPooledPlayable), or kPlayableNotPooled.
    uint8_t m_PoolSizeClass = kPlayableNotPooled;

    // Connecting and disconnecting pairs of playables, with the checks and messages of the API.
    static bool Connect(Playable* source, int sourcePort, Playable* destination, int destinationInput);
    static void DisconnectInputAt(Playable* destination, int index);
    static void DisconnectAllInputs(Playable* playable);
    static void DisconnectAllOutputs(Playable* playable);

private:
    void GrowConnections();

    PlayableConnections* m_Connections;
    HandleNode* m_HandleNode = nullptr;

public:
    // Read by script playables only, so kept after the fields every evaluation pass reads.
    // Writes curves onto the script object's fields; made and destroyed by the animation module.
    IAnimatedPropertyEvaluator* m_AnimatedFieldsEvaluator = nullptr;
    ScriptingObjectHandle m_ScriptObjectHandle; // strong while m_ScriptObject is set
};
