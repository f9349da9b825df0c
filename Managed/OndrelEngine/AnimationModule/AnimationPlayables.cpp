// The animation playables' construction checks, null instances and descriptions.
#include "Managed/OndrelEngine/AnimationModule/AnimationPlayables.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine::Animations
{
namespace
{
// Wraps engine playable handles in typed values and keeps one null instance of each of the four
// kinds. A constructor passes its handle through CheckPlayableType before storing it, the
// controller kind by way of SetHandle. The null instances live in one shared struct: each type's
// static constructor fills its own entry, and get_Null makes sure that constructor has run before
// it copies the entry out.
struct AnimationPlayableStatics
{
    AnimationClipPlayable nullClip;
    AnimationMixerPlayable nullMixer;
    AnimationLayerMixerPlayable nullLayerMixer;
    AnimatorControllerPlayable nullController;
};

// A function-local static is built on the first call, so the entries exist whichever static
// constructor or get_Null comes first.
AnimationPlayableStatics& Statics()
{
    static AnimationPlayableStatics statics;
    return statics;
}

// A valid handle of another playable type cannot become a `T`.
template <class T>
void CheckPlayableType(Playables::PlayableHandle& handle, const char* message)
{
    // Validity is tested first, so the type is asked only of a valid handle, and a null or
    // otherwise invalid one passes unchecked. The types must match exactly: a valid mixer handle
    // given to the clip playable throws.
    if (Playables::PlayableHandle::IsValid_Injected(handle) && Playables::PlayableHandle::GetPlayableType_Injected(handle) != mr::TypeOf<T>())
        mr::Throw<System::InvalidCastException>(mr::String::FromUtf8(message));
}
} // namespace

void AnimationClipPlayable::cctor()
{
    // Writes the field directly, with no need for the type check.
    Statics().nullClip.m_Handle = Playables::PlayableHandle::get_Null();
}

void AnimationClipPlayable::ctor(Playables::PlayableHandle handle)
{
    // Runs before the store, so a refused handle never reaches m_Handle.
    CheckPlayableType<AnimationClipPlayable>(handle, "Can't set handle: the playable is not an AnimationClipPlayable.");
    m_Handle = handle;
}

AnimationClipPlayable AnimationClipPlayable::get_Null()
{
    // Triggers cctor if it has not run yet; without this the entry could be read before its handle
    // was set. The result is returned by value, so changing it leaves the shared entry alone.
    mr::EnsureClassInitialized(mr::ClassOf<AnimationClipPlayable>());
    return Statics().nullClip;
}

void AnimationMixerPlayable::cctor()
{
    Statics().nullMixer.m_Handle = Playables::PlayableHandle::get_Null();
}

void AnimationMixerPlayable::ctor(Playables::PlayableHandle handle)
{
    CheckPlayableType<AnimationMixerPlayable>(handle, "Can't set handle: the playable is not an AnimationMixerPlayable.");
    m_Handle = handle;
}

AnimationMixerPlayable AnimationMixerPlayable::get_Null()
{
    mr::EnsureClassInitialized(mr::ClassOf<AnimationMixerPlayable>());
    return Statics().nullMixer;
}

bool AnimationMixerPlayable::Equals(Playables::PlayableHandle other)
{
    // The comparison goes through the virtual Equals, which takes an object, so both sides are
    // boxed. The call works on the box's copy of this value, and the box is unpacked into this
    // value afterwards to carry over a change made during the call.
    mr::Ref<mr::Object> self = mr::Box(*this);
    const bool equal = self->Equals(mr::Box(other));
    *this = mr::Unbox<AnimationMixerPlayable>(self);
    return equal;
}

void AnimationLayerMixerPlayable::cctor()
{
    Statics().nullLayerMixer.m_Handle = Playables::PlayableHandle::get_Null();
}

void AnimationLayerMixerPlayable::ctor(Playables::PlayableHandle handle)
{
    CheckPlayableType<AnimationLayerMixerPlayable>(handle, "Can't set handle: the playable is not an AnimationLayerMixerPlayable.");
    m_Handle = handle;
}

AnimationLayerMixerPlayable AnimationLayerMixerPlayable::get_Null()
{
    mr::EnsureClassInitialized(mr::ClassOf<AnimationLayerMixerPlayable>());
    return Statics().nullLayerMixer;
}

void AnimatorControllerPlayable::cctor()
{
    Statics().nullController.m_Handle = Playables::PlayableHandle::get_Null();
}

void AnimatorControllerPlayable::ctor(Playables::PlayableHandle handle)
{
    // SetHandle tests the current m_Handle before it accepts a new one, so the field must hold the
    // null handle first; a leftover valid value would make construction throw.
    m_Handle = Playables::PlayableHandle::get_Null();
    SetHandle(handle);
}

AnimatorControllerPlayable AnimatorControllerPlayable::get_Null()
{
    mr::EnsureClassInitialized(mr::ClassOf<AnimatorControllerPlayable>());
    return Statics().nullController;
}

void AnimatorControllerPlayable::SetHandle(Playables::PlayableHandle handle)
{
    // The test is on the handle held now, not on whether SetHandle was called before: a playable
    // built with the null handle can still be given a valid one later, and after that a further
    // call throws while the handle stays valid.
    if (Playables::PlayableHandle::IsValid_Injected(m_Handle))
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("Cannot call SetHandle on an AnimatorControllerPlayable that is already used."));
    // An exception here leaves the old, invalid handle in place, so the caller can try again with
    // another one.
    CheckPlayableType<AnimatorControllerPlayable>(handle, "Can't set handle: the playable is not an AnimatorControllerPlayable.");
    m_Handle = handle;
}
} // namespace OndrelEngine::Animations

MR_DESCRIBE_VALUE(OndrelEngine::Animations::AnimationClipPlayable, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, OndrelEngine::Animations::kAnimationsNamespace, "AnimationClipPlayable");
    // This registration ties cctor to the class, so that EnsureClassInitialized in get_Null has
    // something to run.
    c.Class()->m_StaticConstructor = &OndrelEngine::Animations::AnimationClipPlayable::cctor;
    MR_FIELD(c, m_Handle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Animations::AnimationMixerPlayable, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, OndrelEngine::Animations::kAnimationsNamespace, "AnimationMixerPlayable");
    c.Class()->m_StaticConstructor = &OndrelEngine::Animations::AnimationMixerPlayable::cctor;
    MR_FIELD(c, m_Handle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
    // The one playable of the four that describes an Equals of its own; it takes a handle, not
    // another mixer playable.
    MR_METHOD(c, Equals, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Animations::AnimationLayerMixerPlayable, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, OndrelEngine::Animations::kAnimationsNamespace, "AnimationLayerMixerPlayable");
    c.Class()->m_StaticConstructor = &OndrelEngine::Animations::AnimationLayerMixerPlayable::cctor;
    MR_FIELD(c, m_Handle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Animations::AnimatorControllerPlayable, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, OndrelEngine::Animations::kAnimationsNamespace, "AnimatorControllerPlayable");
    c.Class()->m_StaticConstructor = &OndrelEngine::Animations::AnimatorControllerPlayable::cctor;
    MR_FIELD(c, m_Handle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
    // Described for the controller kind alone; the other three take their handle through the
    // constructor.
    MR_METHOD(c, SetHandle, mr::Public);
}
