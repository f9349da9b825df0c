// Playable kinds of the engine whose graph nodes this build does not make: the camera, material
// effect and texture mixer playables, and the script and texture outputs. Each is its handle and
// nothing more, so scripts and the engine's class cache find the types; none does graph work.
// Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"

namespace OndrelEngine::Experimental::Playables
{
inline constexpr const char* kExperimentalPlayablesNamespace = "OndrelEngine.Experimental.Playables";

struct CameraPlayable
{
    OndrelEngine::Playables::PlayableHandle m_Handle;
    OndrelEngine::Playables::PlayableHandle GetHandle() const { return m_Handle; }
};

struct MaterialEffectPlayable
{
    OndrelEngine::Playables::PlayableHandle m_Handle;
    OndrelEngine::Playables::PlayableHandle GetHandle() const { return m_Handle; }
};

struct TextureMixerPlayable
{
    OndrelEngine::Playables::PlayableHandle m_Handle;
    OndrelEngine::Playables::PlayableHandle GetHandle() const { return m_Handle; }
};

struct TexturePlayableOutput
{
    OndrelEngine::Playables::PlayableOutputHandle m_Handle;
    OndrelEngine::Playables::PlayableOutputHandle GetHandle() const { return m_Handle; }
};
} // namespace OndrelEngine::Experimental::Playables

namespace OndrelEngine::Playables
{
struct ScriptPlayableOutput
{
    PlayableOutputHandle m_Handle;
    PlayableOutputHandle GetHandle() const { return m_Handle; }
};
} // namespace OndrelEngine::Playables
