// The script side of playable assets: PlayableAsset (a script object whose subclasses create a
// playable for a graph and report their duration) with the two static hooks the engine calls by
// name, the binding defaults of PlayableBinding, and PlayableBehaviour, the base of script
// playable behaviours. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"

namespace OndrelEngine::Playables
{
struct PlayableBinding
{
    mr::String m_StreamName;
    mr::Ref<OndrelEngine::Object> m_SourceObject;

    static void cctor();
    // An empty array.
    static mr::Array<PlayableBinding> get_None();
    // +infinity.
    static double get_DefaultDuration();
};

class PlayableAsset : public ScriptableObject
{
    MR_CLASS(PlayableAsset, ScriptableObject)
public:
    void ctor() { Base::ctor(); }

    // The playable of this asset in `graph`; script subclasses implement it (the base gives the null playable).
    virtual Playable CreatePlayable(PlayableGraph graph, mr::Ref<GameObject> owner);
    // In seconds; PlayableBinding's DefaultDuration unless a subclass says otherwise.
    virtual double get_duration();

    // Called by the engine by name. A null or destroyed asset writes the null playable without
    // calling the script; otherwise the asset's CreatePlayable. The 16-byte Playable goes to `result`.
    static void Internal_CreatePlayable(mr::Ref<PlayableAsset> asset, PlayableGraph graph, mr::Ref<GameObject> go, mr::IntPtr result);
    // The asset's duration as a double at `result`; a null asset throws NullReferenceException.
    static void Internal_GetPlayableAssetDuration(mr::Ref<PlayableAsset> asset, mr::IntPtr result);
};

class PlayableBehaviour : public mr::Object
{
    MR_CLASS(PlayableBehaviour, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // A member-wise copy: a new instance of the same class with every field's value.
    virtual mr::Ref<mr::Object> Clone();
};
} // namespace OndrelEngine::Playables
