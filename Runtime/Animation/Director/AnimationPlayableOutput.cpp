/*
 * Connects a graph's source tree to the animator behind m_Target and keeps that animator's list of
 * bound outputs in step. A change of source, port or target runs as a bracket: Unbind while the
 * old pair is still in place, then the change, then Rebind with the new pair. The two pass
 * callbacks are shared by all outputs, and their phases are picked anew whenever
 * GetProcessCallbacks is called.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace
{
PlayableOutputProcessCallback g_StateMachinePass = nullptr;
PlayableOutputProcessCallback g_WritePass = nullptr;
} // namespace

AnimationPlayableOutput::AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}

void AnimationPlayableOutput::SetPassCallbacks(PlayableOutputProcessCallback stateMachinePass, PlayableOutputProcessCallback writePass)
{
    g_StateMachinePass = stateMachinePass;
    g_WritePass = writePass;
}

PlayableScriptClass AnimationPlayableOutput::GetScriptClass() const
{
    if (AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded())
        if (classes->animationPlayableOutput != nullptr)
            return classes->animationPlayableOutput;
    return PlayableOutput::GetScriptClass();
}

bool AnimationPlayableOutput::IsOfScriptClass(PlayableScriptClass klass) const
{
    return klass != nullptr && (klass == GetScriptClass() || PlayableOutput::IsOfScriptClass(klass));
}

void AnimationPlayableOutput::GetProcessCallbacks(dynamic_array<PlayableOutputProcessEntry>& callbacks)
{
    // Both passes are registered or neither, so a write pass cannot be scheduled without its
    // state-machine pass.
    if (g_StateMachinePass == nullptr || g_WritePass == nullptr)
        return;
    int stateMachinePhase = kDirectorPhaseUpdate, writePhase = kDirectorPhaseLateUpdate;
    if (IsWorldPlaying())
    {
        // An output without a target counts as mode 0. In a playing world mode 1 gives the fixed
        // update and post-physics phases; a mode outside 0 to 2 adds no entry.
        const int mode = m_Target != nullptr ? m_Target->GetUpdateMode() : 0;
        if (mode == 0 || mode == 2)
        {
            stateMachinePhase = kDirectorPhaseAnimationBegin;
            writePhase = kDirectorPhaseAnimationEnd;
        }
        else if (mode == 1)
        {
            stateMachinePhase = kDirectorPhaseFixedUpdate;
            writePhase = kDirectorPhaseFixedPostPhysics;
        }
        else
        {
            return;
        }
    }
    callbacks.push_back(PlayableOutputProcessEntry{g_StateMachinePass, stateMachinePhase});
    callbacks.push_back(PlayableOutputProcessEntry{g_WritePass, writePhase});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    // Unbind must come first because it tests the present source handle, which the base call may
    // replace. Rebind also runs when the base call fails, so an output that still has a source is
    // listed again.
    Unbind();
    const bool result = PlayableOutput::SetSourcePlayable(playable);
    Rebind();
    return result;
}

void AnimationPlayableOutput::OnObjectDestroyed(void* object)
{
    // The key is compared, not the target pointer, because a target may name another object as its
    // destruction key. Unbind still calls into the target here.
    if (m_Target == nullptr || object != m_Target->GetDestructionKey())
        return;
    Unbind();
    m_Target = nullptr;
    Rebind();
}

void AnimationPlayableOutput::SetSourceOutputPort(int32_t port)
{
    Unbind();
    PlayableOutput::SetSourceOutputPort(port);
    Rebind();
}

void AnimationPlayableOutput::OnSourceChanged()
{
    if (m_Target != nullptr)
        m_Target->SourceChanged(GetSourcePlayable(), GetSourceOutputPort());
}

void AnimationPlayableOutput::ReleaseOutput()
{
    Unbind();
    // Released, the output waits for its graph's purge: it no longer speaks to the animator,
    // which may be gone by then.
    m_Target = nullptr;
    Destroy();
}

void AnimationPlayableOutput::SetTarget(AnimationOutputTarget* target)
{
    Unbind();
    m_Target = target;
    Rebind();
}

void AnimationPlayableOutput::Unbind()
{
    if (GetSourceHandle().IsValid() && m_Target != nullptr)
        m_Target->RemoveBoundOutput(this);
}

void AnimationPlayableOutput::Rebind()
{
    if (GetSourcePlayable() != nullptr && m_Target != nullptr)
        m_Target->AddBoundOutput(this);
}
