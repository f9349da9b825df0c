/*
 * Describes five handle wrappers to the managed runtime under their script names. One macro writes
 * every description, because the types differ only in namespace, name and the kind of handle they
 * hold.
 */
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableKinds.h"

// The macro names m_Handle and GetHandle but not their type, so it serves both playable and output
// handles. A type used with it must have both members under these names; a kind with further
// members needs a description of its own.
#define ONDREL_DESCRIBE_PLAYABLE_KIND(Type, nameSpace, name)              \
    MR_DESCRIBE_VALUE(Type, c)                                            \
    {                                                                     \
        c.Name(OndrelEngine::kCoreModuleAssembly, nameSpace, name);       \
        MR_FIELD(c, m_Handle, mr::Private);                               \
        MR_METHOD(c, GetHandle, mr::Public);                              \
    }

ONDREL_DESCRIBE_PLAYABLE_KIND(OndrelEngine::Experimental::Playables::CameraPlayable,
    OndrelEngine::Experimental::Playables::kExperimentalPlayablesNamespace, "CameraPlayable")
ONDREL_DESCRIBE_PLAYABLE_KIND(OndrelEngine::Experimental::Playables::MaterialEffectPlayable,
    OndrelEngine::Experimental::Playables::kExperimentalPlayablesNamespace, "MaterialEffectPlayable")
ONDREL_DESCRIBE_PLAYABLE_KIND(OndrelEngine::Experimental::Playables::TextureMixerPlayable,
    OndrelEngine::Experimental::Playables::kExperimentalPlayablesNamespace, "TextureMixerPlayable")
ONDREL_DESCRIBE_PLAYABLE_KIND(OndrelEngine::Experimental::Playables::TexturePlayableOutput,
    OndrelEngine::Experimental::Playables::kExperimentalPlayablesNamespace, "TexturePlayableOutput")
ONDREL_DESCRIBE_PLAYABLE_KIND(OndrelEngine::Playables::ScriptPlayableOutput, OndrelEngine::Playables::kPlayablesNamespace, "ScriptPlayableOutput")
#undef ONDREL_DESCRIBE_PLAYABLE_KIND
