/*
 * Implements the node of a playable graph: its links to other playables, its local time and its
 * optional script object. Links are stored on both ends, as an input entry in the destination and
 * an output entry in the source, and the static connect and disconnect functions keep the two in
 * step. The arrays sit in a pooled block that is swapped for a larger one as inputs are appended.
 * Time moves either by an explicit set or by the per-frame advance, and flags carry the outcome
 * from one to the other. Script callbacks go through an index looked up when the script object is
 * attached.
 */
#include "Runtime/Director/Core/Playable.h"

#include <cmath>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Utilities/Format.h"

Playable::Playable(int32_t kind) : ListNode<Playable>(this), m_Kind(kind)
{
    // Starts in the smallest size class with one unconnected output, so port 0 exists from the
    // beginning.
    m_Connections = GetConnectionsPool().Acquire(0);
    m_Connections->outputs.push_back(PlayableConnection{});
}

Playable::Playable(int32_t kind, PlayableScriptClass scriptClass, PlayableScriptObject scriptObject) : Playable(kind)
{
    IPlayableScriptHost* host = GetPlayableScriptHost();
    // A given script object is used as it is; a new one is made only when just the class is known.
    // With neither, the playable stays native and no error is logged.
    if (scriptObject == nullptr && scriptClass != nullptr)
    {
        if (host != nullptr)
            scriptObject = host->NewObject(scriptClass);
        if (scriptObject == nullptr)
            ErrorString("Playable: the script object of the behaviour class could not be created; the playable runs without script");
    }
    if (scriptObject == nullptr)
        return;
    m_ScriptObject = scriptObject;
    // The strong handle keeps the managed object alive for as long as the raw pointer beside it is
    // used.
    m_ScriptObjectHandle.AcquireStrong(scriptObject);
    if (host != nullptr)
        m_ScriptCallbackIndex = LookupScriptCallbacks(host->GetObjectClass(scriptObject));
}

Playable::~Playable()
{
    m_ScriptObjectHandle.Release();
    GetConnectionsPool().Release(m_Connections);
    m_Connections = nullptr;
    // Does nothing if no handle was ever asked for; otherwise the version advances and handles
    // still held elsewhere become invalid.
    ReleaseHandleNode(m_HandleNode, GetPlayableHandlePool());
}

HPlayable Playable::GetHandle()
{
    // The node is acquired on the first call, so playables that are never named from outside cost
    // none.
    return GetOrCreateHandle(m_HandleNode, GetPlayableHandlePool(), this);
}

void Playable::Play()
{
    m_PlayState = kPlayableStatePlaying;
    m_Delay = 0.0;
}

void Playable::Pause()
{
    m_PlayState = kPlayableStatePaused;
    m_Delay = 0.0;
}

static bool SetPlayableConnectionCount(dynamic_array<PlayableConnection>& entries, int count, const char* negativeMessage)
{
    if (count < 0)
    {
        // A script's count is refused with the managed exception; a native caller (no managed
        // code to catch it) gets the same text as an error.
        if (Scripting::IsManagedCodeCalling())
            Scripting::RaiseArgumentException("%s", negativeMessage);
        ErrorString(negativeMessage);
        return false;
    }
    entries.reserve(static_cast<size_t>(count));
    entries.resize_initialized(static_cast<size_t>(count), PlayableConnection{});
    return true;
}

bool Playable::SetInputCount(int count)
{
    return SetPlayableConnectionCount(m_Connections->inputs, count, kPlayableNegativeInputCountMessage);
}

bool Playable::SetOutputCount(int count)
{
    return SetPlayableConnectionCount(m_Connections->outputs, count, kPlayableNegativeOutputCountMessage);
}

void Playable::SetInputWeight(int index, float weight)
{
    // The comparison is also false for NaN, so negative and NaN weights are ignored just like a
    // bad index, and the old weight stays.
    if (weight >= 0.0f && index >= 0 && index < GetInputCount())
        m_Connections->inputs[index].weight = weight;
}

float Playable::GetInputWeight(int index) const
{
    // The setter refuses negative weights, which lets -1 stand for an invalid index.
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[index].weight;
}

// The base operations call the behaviour's methods; for native nodes they do nothing.
void Playable::PrepareData(PlayableTraversal& traversal)
{
    if (m_ScriptObject != nullptr)
        FireScriptCallback(*this, kScriptPrepareData, &traversal);
}

void Playable::PrepareFrame(PlayableTraversal& traversal)
{
    if (m_ScriptObject == nullptr)
        return;
    // Animated fields are evaluated at the current local time before the callback, so the script's
    // PrepareFrame runs after them.
    if (m_AnimatedFieldsEvaluator != nullptr)
        m_AnimatedFieldsEvaluator->Evaluate(m_ScriptObject, static_cast<float>(m_Time));
    FireScriptCallback(*this, kScriptPrepareFrame, &traversal);
}

void Playable::ProcessFrame(const PlayableFrameInfo& info)
{
    // The traversal lives on this stack frame, so nothing may keep its address after the callback
    // returns. The cast is needed because it holds a non-const frame info pointer.
    PlayableTraversal traversal{const_cast<PlayableFrameInfo*>(&info), this, nullptr, info.deltaTime, info.weight, false};
    FireScriptCallback(*this, kScriptProcessFrame, &traversal, info.userObject);
}

PlayableScriptClass Playable::GetScriptClass() const
{
    IPlayableScriptHost* host = GetPlayableScriptHost();
    if (m_ScriptObject != nullptr && host != nullptr)
        return host->GetObjectClass(m_ScriptObject);
    return GetCoreScriptingClasses().playable;
}

bool Playable::IsOfScriptClass(PlayableScriptClass klass) const
{
    // Compares for the exact class: a base class of the script object's class does not match, and
    // null never does.
    return klass != nullptr && klass == GetScriptClass();
}

void Playable::OnPlayerPauseChanged(bool) {}
void Playable::OnPlayStateChanged(int32_t) {}

void Playable::Destroy()
{
    // Both callbacks run first, while the script object and its callback index are still in place;
    // the code below clears them.
    RunScriptGraphStop(*this);
    FireScriptCallback(*this, kScriptOnPlayableDestroy, nullptr);
    if (m_AnimatedFieldsEvaluator != nullptr)
    {
        // Without the animation module nothing made an evaluator that it would have to free.
        if (IAnimation* animation = GetIAnimation())
            animation->DestroyAnimatedPropertyEvaluator(&m_AnimatedFieldsEvaluator);
        m_AnimatedFieldsEvaluator = nullptr;
    }
    if (m_ScriptObject != nullptr)
    {
        m_ScriptObjectHandle.Release();
        m_ScriptObject = nullptr;
        m_ScriptCallbackIndex = 0;
        // Handles taken before this point stop matching at once, although the node stays with this
        // playable until the destructor releases it.
        if (m_HandleNode != nullptr)
            m_HandleNode->version = NextHandleVersion(m_HandleNode->version);
    }
}

void Playable::SetTime(double time)
{
    // Only the first set since the last advance records the previous time. With time at 1, setting
    // 3 and then 5 leaves the previous time at 1, so the whole jump stays visible.
    if ((m_Flags & kPlayableTimeSetExplicitly) == 0)
        m_PreviousTime = m_Time;
    m_Time = time;
    m_Flags |= kPlayableTimeSetExplicitly;
    if ((m_Flags & kPlayablePropagateSetTime) != 0)
    {
        // The same absolute time goes to each connected input, which passes it further only if its
        // own propagate flag is set.
        for (const PlayableConnection& input : m_Connections->inputs)
            if (input.HoldsPlayable())
                input.playable->SetTime(time);
    }
}

void Playable::AdvanceTime(double deltaTime)
{
    // These two flags describe the latest advance only, so they are cleared even when the time was
    // set explicitly.
    m_Flags &= ~(kPlayableLooped | kPlayableReachedDuration);
    const bool setExplicitly = (m_Flags & kPlayableTimeSetExplicitly) != 0;
    // An explicitly set time is taken as this frame's time: the delta is not added, and the flag
    // is cleared below so that the next advance moves on normally.
    if (!setExplicitly)
    {
        m_PreviousTime = m_Time;
        switch (m_WrapMode)
        {
            case kTimeWrapNone:
                m_Time = std::min(m_Time + deltaTime, m_Duration);
                break;
            case kTimeWrapLoop:
            {
                const double s = m_Time + deltaTime;
                // With a duration of 2, time 1.5 and a delta of 0.75, the sum 2.25 wraps to 0.25.
                // A sum equal to the duration wraps to 0. A duration of nearly zero gives 0
                // directly, because fmod by zero would yield NaN.
                if (m_Duration <= s)
                    m_Time = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(s, m_Duration);
                else
                    m_Time = s;
                // A wrap shows as a time that did not grow: 0.25 after 1.5 sets the flag.
                if (!(m_Time > m_PreviousTime))
                    m_Flags |= kPlayableLooped;
                break;
            }
            case kTimeWrapHold:
                m_Time = std::min(m_Time + deltaTime, m_Duration);
                // Exact equality is reliable here because min returns the duration itself once the
                // sum reaches it.
                if (m_Time == m_Duration)
                    m_Flags |= kPlayableReachedDuration;
                break;
            default:
                m_Time += deltaTime;
                break;
        }
    }
    m_Flags &= ~(kPlayableTimeSetExplicitly | kPlayableTimeContinuous);
    if (!setExplicitly)
        m_Flags |= kPlayableTimeContinuous;
}

void Playable::GrowConnections()
{
    PlayableConnections* old = m_Connections;
    // Below the last size class the entries move to a block of the next class and m_Connections
    // changes, so references into the old arrays must not be used afterwards. In the last class
    // the arrays grow inside the same block.
    if (old->sizeClass >= kPlayableConnectionLastClass)
    {
        old->inputs.reserve(old->inputs.capacity() * 2);
        old->outputs.reserve(old->outputs.capacity() * 2);
        return;
    }
    PlayableConnections* grown = GetConnectionsPool().Acquire(old->sizeClass + 1);
    grown->inputs.assign(old->inputs.begin(), old->inputs.end());
    grown->outputs.assign(old->outputs.begin(), old->outputs.end());
    m_Connections = grown;
    // The old block goes back to the pool only after both arrays are copied out of it.
    GetConnectionsPool().Release(old);
}

bool Playable::SetInput(Playable* source, int index, int port)
{
    // Here the port is the source's output port, remembered so that a later disconnect can find
    // the other end.
    if (port == -1)
        port = 0;
    dynamic_array<PlayableConnection>& inputs = m_Connections->inputs;
    if (index == -1)
    {
        // Grows one entry early: with a capacity of 4, the append that would bring the size from 3
        // to 4 already triggers it.
        if (inputs.size() + 1 >= inputs.capacity())
            GrowConnections();
        // Goes through m_Connections again, because growing may have replaced the block that the
        // local reference points into.
        m_Connections->inputs.push_back(PlayableConnection{1.0f, source, port});
    }
    else if (index >= 0 && index < GetInputCount())
    {
        PlayableConnection& entry = inputs[index];
        // A slot holding the marker is reserved and cannot be overwritten. In other slots the
        // source and port are replaced while the weight is kept.
        if (entry.playable == kPlayableConnectionMarker)
            return false;
        entry.playable = source;
        entry.port = port;
    }
    else
        return false;
    m_Flags |= kPlayableConnectionsChanged;
    return true;
}

bool Playable::SetOutput(Playable* destination, int port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayableConnection& entry = m_Connections->outputs[port];
    // An occupied port must be cleared first, by passing null, before it can name another
    // destination.
    if (entry.HoldsPlayable() && destination != nullptr)
    {
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port));
        return false;
    }
    entry.playable = destination;
    m_Flags |= kPlayableConnectionsChanged;
    return true;
}

void Playable::DisconnectInput(int index)
{
    // The unsigned casts turn a negative index into a huge value, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetInputCount()))
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", index));
        return;
    }
    m_Connections->inputs[index] = PlayableConnection{1.0f, nullptr, -1};
    m_Flags |= kPlayableConnectionsChanged;
}

void Playable::DisconnectOutput(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetOutputCount()))
    {
        ErrorString(Format("Attempt to disconnect invalid output (%d)", index));
        return;
    }
    PlayableConnection& entry = m_Connections->outputs[index];
    entry.weight = 1.0f;
    entry.playable = nullptr;
    m_Flags |= kPlayableConnectionsChanged;
}

bool Playable::Connect(Playable* source, int sourcePort, Playable* destination, int destinationInput)
{
    // Every playable here has a single output port: -1 names it on both sides.
    if (sourcePort == -1)
        sourcePort = 0;
    if (destination != nullptr && destination != kPlayableConnectionMarker)
    {
        // The output side goes first because it refuses an occupied port, and at that point the
        // destination is still untouched. If the input side then fails, the output is cleared
        // again, so no half-made link remains.
        if (source != nullptr && !source->SetOutput(destination, sourcePort))
            return false;
        if (!destination->SetInput(source, destinationInput, sourcePort))
        {
            if (source != nullptr)
                source->SetOutput(nullptr, sourcePort);
            return false;
        }
        return true;
    }
    // The marker is not a real playable, so only the source's output records it. A null
    // destination changes nothing and still counts as success.
    if (destination == kPlayableConnectionMarker && source != nullptr)
        return source->SetOutput(kPlayableConnectionMarker, sourcePort);
    return true;
}

void Playable::DisconnectInputAt(Playable* destination, int index)
{
    if (index < 0 || index >= destination->GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", index));
        return;
    }
    // This must be a copy: disconnecting resets the slot to a null playable and port -1, which
    // would lose the way back to the source's output.
    const PlayableConnection entry = destination->GetInput(index);
    destination->DisconnectInput(index);
    if (entry.HoldsPlayable() && entry.port != -1)
        entry.playable->DisconnectOutput(entry.port);
}

void Playable::DisconnectAllInputs(Playable* playable)
{
    // Disconnecting clears slots in place without shrinking the array, so the indices stay valid
    // during the loop.
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (playable->GetInput(i).HoldsPlayable())
            DisconnectInputAt(playable, i);
}

void Playable::DisconnectAllOutputs(Playable* playable)
{
    for (int o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* destination = playable->GetOutput(o).playable;
        if (destination == nullptr || destination == kPlayableConnectionMarker)
            continue;
        bool found = false;
        // The output entry does not say which input it feeds, so the destination's inputs are
        // searched for this playable. Disconnecting the match also clears the output port stored
        // in that input.
        for (int i = 0; i < destination->GetInputCount(); ++i)
        {
            if (destination->GetInput(i).playable == playable)
            {
                DisconnectInputAt(destination, i);
                found = true;
                break;
            }
        }
        // A destination that no longer names this playable leaves a dangling output: clear it.
        if (!found)
            playable->DisconnectOutput(o);
    }
}
