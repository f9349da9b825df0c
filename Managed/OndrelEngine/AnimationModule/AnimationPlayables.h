// The animation playables as scripts hold them (OndrelEngine.Animations): a clip playable, a
// mixer playable, a layer mixer playable and an animator controller playable, each its playable
// handle. A wrapper takes
// only a handle of its own playable type (InvalidCastException otherwise) or an invalid one; the
// controller playable is set once (InvalidOperationException when its handle is already valid).
// Each type keeps a null instance, made from the null handle. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"

namespace OndrelEngine::Animations
{
inline constexpr const char* kAnimationsNamespace = "OndrelEngine.Animations";

struct AnimationClipPlayable
{
    using Self = AnimationClipPlayable;
    Playables::PlayableHandle m_Handle;

    static void cctor();
    void ctor(Playables::PlayableHandle handle);
    static AnimationClipPlayable get_Null();
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
};

struct AnimationMixerPlayable
{
    using Self = AnimationMixerPlayable;
    Playables::PlayableHandle m_Handle;

    static void cctor();
    void ctor(Playables::PlayableHandle handle);
    static AnimationMixerPlayable get_Null();
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    // This wrapper's boxed equality applied to the boxed handle (a wrapper is never its handle).
    bool Equals(Playables::PlayableHandle other);
};

// The layer mixer's wrapper: the engine's class table names it, so that a layer mixer answers
// with its own managed class rather than the base playable's.
struct AnimationLayerMixerPlayable
{
    using Self = AnimationLayerMixerPlayable;
    Playables::PlayableHandle m_Handle;

    static void cctor();
    void ctor(Playables::PlayableHandle handle);
    static AnimationLayerMixerPlayable get_Null();
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
};

struct AnimatorControllerPlayable
{
    using Self = AnimatorControllerPlayable;
    Playables::PlayableHandle m_Handle;

    static void cctor();
    // Starts from the null handle, then takes `handle`.
    void ctor(Playables::PlayableHandle handle);
    static AnimatorControllerPlayable get_Null();
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    void SetHandle(Playables::PlayableHandle handle);
};
} // namespace OndrelEngine::Animations
