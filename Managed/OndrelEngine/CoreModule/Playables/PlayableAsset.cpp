// The playable asset hooks, the binding defaults and PlayableBehaviour's copy, with their
// descriptions.
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableAsset.h"

#include <cstring>
#include <limits>

namespace OndrelEngine::Playables
{
namespace
{
// Both values are filled in by PlayableBinding::cctor, so code outside it goes through
// PlayableBindingStaticsInitialized and not the bare storage.
struct PlayableBindingStatics
{
    mr::Array<PlayableBinding> none;
    double defaultDuration;
};

PlayableBindingStatics& PlayableBindingStaticsStorage()
{
    // A function-local static is built on the first call, so its use does not depend on the order
    // in which other translation units initialise their globals.
    static PlayableBindingStatics statics;
    return statics;
}

const PlayableBindingStatics& PlayableBindingStaticsInitialized()
{
    // Initialisation must come before the read. The cctor takes the bare storage accessor instead,
    // because it runs as part of this initialisation and must not ask for it again.
    mr::EnsureClassInitialized(mr::ClassOf<PlayableBinding>());
    return PlayableBindingStaticsStorage();
}
} // namespace

void PlayableBinding::cctor()
{
    PlayableBindingStatics& statics = PlayableBindingStaticsStorage();
    statics.none = mr::Array<PlayableBinding>::New(0);
    statics.defaultDuration = std::numeric_limits<double>::infinity();
}

mr::Array<PlayableBinding> PlayableBinding::get_None()
{
    return PlayableBindingStaticsInitialized().none;
}

double PlayableBinding::get_DefaultDuration()
{
    return PlayableBindingStaticsInitialized().defaultDuration;
}

Playable PlayableAsset::CreatePlayable(PlayableGraph, mr::Ref<GameObject>)
{
    // The graph and owner are ignored here; a subclass override is what makes a real node.
    return Playable::get_Null();
}

double PlayableAsset::get_duration()
{
    return PlayableBinding::get_DefaultDuration();
}

void PlayableAsset::Internal_CreatePlayable(mr::Ref<PlayableAsset> asset, PlayableGraph graph, mr::Ref<GameObject> go, mr::IntPtr result)
{
    // op_Equality also counts a destroyed asset as null, which a plain pointer test would miss.
    // Otherwise the virtual call reaches the script subclass's override.
    const Playable playable = Object::op_Equality(asset, nullptr) ? Playable::get_Null() : asset->CreatePlayable(graph, go);
    // `result` is an address held as an integer. The caller must provide room for
    // sizeof(Playable), 16 bytes, and memcpy asks for no particular alignment.
    std::memcpy(reinterpret_cast<void*>(result.m_Value), &playable, sizeof(playable));
}

void PlayableAsset::Internal_GetPlayableAssetDuration(mr::Ref<PlayableAsset> asset, mr::IntPtr result)
{
    // The duration is read before `result` is touched, so an exception from the getter leaves the
    // caller's buffer unwritten.
    const double duration = asset->get_duration();
    std::memcpy(reinterpret_cast<void*>(result.m_Value), &duration, sizeof(duration));
}

mr::Ref<mr::Object> PlayableBehaviour::Clone()
{
    // The runtime class, not PlayableBehaviour, gives the size, so a subclass instance is copied
    // with its own fields too.
    mr::ManagedClass* klass = GetClass();
    mr::Object* copy = mr::Allocate(klass);
    // Everything after the two header words; the copy keeps its own header.
    const size_t header = sizeof(mr::Object);
    // m_InstanceSize counts the header, so it is subtracted: with a 16-byte header and a 40-byte
    // instance, 24 bytes are copied from offset 16. References are copied as they are, so both
    // objects then share what they point to.
    std::memcpy(reinterpret_cast<char*>(copy) + header, reinterpret_cast<const char*>(this) + header, klass->m_InstanceSize - header);
    return mr::Ref<mr::Object>(copy);
}
} // namespace OndrelEngine::Playables

MR_DESCRIBE_VALUE(OndrelEngine::Playables::PlayableBinding, c)
{
    using OndrelEngine::Playables::PlayableBinding;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableBinding");
    // Without this entry the cctor would not run on class initialisation, and DefaultDuration
    // would read 0 from the zeroed storage instead of infinity.
    c.Class()->m_StaticConstructor = &PlayableBinding::cctor;
    MR_FIELD(c, m_StreamName, mr::Private);
    MR_FIELD(c, m_SourceObject, mr::Private);
    MR_PROPERTY_GET(c, None);
    MR_PROPERTY_GET(c, DefaultDuration);
}

MR_DESCRIBE(OndrelEngine::Playables::PlayableAsset, c)
{
    using OndrelEngine::Playables::PlayableAsset;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableAsset");
    // The flag is OR-ed in so that attributes already set on the class are kept.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreatePlayable, mr::Public).Virtual();
    MR_PROPERTY_GET(c, duration);
    MR_STATIC_METHOD(c, Internal_CreatePlayable, mr::Internal);
    MR_STATIC_METHOD(c, Internal_GetPlayableAssetDuration, mr::Internal);
}

MR_DESCRIBE(OndrelEngine::Playables::PlayableBehaviour, c)
{
    using OndrelEngine::Playables::PlayableBehaviour;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableBehaviour");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Clone, mr::Public).Virtual();
}
