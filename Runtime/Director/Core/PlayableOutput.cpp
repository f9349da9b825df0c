#include "Runtime/Director/Core/PlayableOutput.h"

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Mono/CoreScriptingClasses.h"

PlayableOutput::PlayableOutput(uint32_t nameHash, PlayableGraph* graph)
    : ListNode<PlayableOutput>(this), m_Graph(graph), m_NameHash(nameHash)
{
    // This runs before the derived constructor, so a virtual call on the output from AddOutput
    // would not reach the concrete class.
    if (graph != nullptr)
        graph->AddOutput(this);
}

// Holds the source by handle, not by pointer, so GetSourcePlayable can yield null once that handle
// is invalid.
bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = HPlayable::Null();
        return true;
    }
    if (playable->m_Kind != kPlayableKindGeneric && playable->m_Kind != GetAcceptedKind())
        return false;
    m_Changed = true;
    m_Source = playable->GetHandle();
    return true;
}

// The hook runs first, while the output's handle is still valid.
void PlayableOutput::Destroy()
{
    OnDestroy();
    ReleaseHandleNode(m_HandleNode, GetOutputHandlePool());
}

HPlayableOutput PlayableOutput::GetHandle()
{
    return GetOrCreateHandle(m_HandleNode, GetOutputHandlePool(), this);
}

// A source marked for destruction already counts as gone here, although its handle still resolves.
Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Get();
    if (source == nullptr || (source->m_Flags & kPlayableMarkedForDestruction) != 0)
        return nullptr;
    return source;
}

PlayableScriptClass PlayableOutput::GetScriptClass() const
{
    return GetCoreScriptingClasses().playableOutput;
}

bool PlayableOutput::IsOfScriptClass(PlayableScriptClass klass) const
{
    return klass != nullptr && klass == GetScriptClass();
}
