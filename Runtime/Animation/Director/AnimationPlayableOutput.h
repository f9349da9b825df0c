// The output that connects a playable graph to an animator: the animator evaluates the output's
// source tree in its two passes. The output keeps its target's list of bound outputs true to the
// pairs (output, target) that have a source, removing and re-adding itself whenever its source,
// port or target changes, and tells the director in which phases the animator's state-machine and
// write passes run for it. Main thread.
#pragma once

#include "Runtime/Director/Core/PlayableOutput.h"

class AnimationPlayableOutput;
class Playable;

/// What the output needs of the animator it drives.
class AnimationOutputTarget
{
public:
    virtual void AddBoundOutput(AnimationPlayableOutput* output) = 0;
    virtual void RemoveBoundOutput(AnimationPlayableOutput* output) = 0;
    /// 0 normal, 1 animate physics, 2 unscaled time.
    virtual int GetUpdateMode() const = 0;
    /// The source tree or its port changed (source null when the handle is invalid).
    virtual void SourceChanged(Playable* source, int port) = 0;
    /// The object whose destruction notification ends the target.
    virtual const void* GetDestructionKey() const { return this; }

protected:
    ~AnimationOutputTarget() = default;
};

class AnimationPlayableOutput final : public PlayableOutput
{
public:
    /// Links itself into the graph's outputs; no target.
    AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph);

    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;
    int32_t GetAcceptedKind() const override { return 0; }
    void GetProcessCallbacks(dynamic_array<PlayableOutputProcessEntry>& callbacks) override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnObjectDestroyed(void* object) override;
    void SetSourceOutputPort(int32_t port) override;
    void OnSourceChanged() override;

    /// Unbind and forget the target, then the base output's destruction.
    void ReleaseOutput();

    AnimationOutputTarget* GetTarget() const { return m_Target; }
    void SetTarget(AnimationOutputTarget* target);

    /// The animator's two passes, registered once by the animator's module (none: the output
    /// registers no callbacks).
    static void SetPassCallbacks(PlayableOutputProcessCallback stateMachinePass, PlayableOutputProcessCallback writePass);

private:
    void Unbind();
    void Rebind();

    AnimationOutputTarget* m_Target = nullptr;
};
