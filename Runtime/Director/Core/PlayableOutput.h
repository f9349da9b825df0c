// The end of a playable graph: names one source playable whose tree the graph evaluates and
// tells the director which process callbacks run for it in which phases. Concrete outputs
// decide what the evaluated tree drives. Main thread, except the hooks an evaluation pass on a
// job thread calls for its own graph.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Director/Core/HPlayableOutput.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"

class Playable;
class PlayableGraph;
struct PlayableFrameInfo;

// A process callback receives every output of its phase that registered it, and the phase.
using PlayableOutputProcessCallback = void (*)(const dynamic_array<PlayableOutput*>& outputs, int phase);

struct PlayableOutputProcessEntry
{
    PlayableOutputProcessCallback callback;
    int phase;
};

class PlayableOutput : public ListNode<PlayableOutput>
{
public:
    // The creator allocates the output (label "Director") and links it into the graph.
    PlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    virtual ~PlayableOutput() = default;
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual void OnDestroy() {}
    virtual int32_t GetAcceptedKind() const = 0;
    virtual void GetProcessCallbacks(dynamic_array<PlayableOutputProcessEntry>& callbacks) = 0;
    // Refuses (false, source kept) a playable whose kind is neither generic nor accepted; none
    // stores the null handle and leaves the changed flag alone.
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnObjectDestroyed(void*) {}
    virtual void SetSourceOutputPort(int32_t port) { m_SourceOutputPort = port; }
    virtual void OnSourceChanged() = 0;
    virtual void OnPrepareFrame(const PlayableFrameInfo&) {}
    // The managed "PlayableOutput" class; output kinds with a class of their own accept it too.
    virtual PlayableScriptClass GetScriptClass() const;
    virtual bool IsOfScriptClass(PlayableScriptClass klass) const;

    // Invalidates the output's handle; the graph unlinks and frees it afterwards.
    void Destroy();

    HPlayableOutput GetHandle();
    // The source when its handle is valid and it is not marked for destruction.
    Playable* GetSourcePlayable() const;
    // The source whenever its handle is valid.
    Playable* GetSourceAnimationPlayable() const { return m_Source.Get(); }
    const HPlayable& GetSourceHandle() const { return m_Source; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    int32_t GetSourceOutputPort() const { return m_SourceOutputPort; }
    bool IsChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }

private:
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    HPlayable m_Source;
    float m_Weight = 1.0f;
    uint32_t m_NameHash;
    int32_t m_SourceOutputPort = -1;
    bool m_Changed = false;
};
