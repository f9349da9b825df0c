// The bindings of OndrelEngine.Animation, its state enumerator and their descriptions.
#include "Managed/OndrelEngine/AnimationModule/Animation.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using AnimationRef = mr::Ref<Animation>;

// Forwards the animation's queries and its play call to the engine through internal calls named by
// their managed signatures, and builds the walk over the states on two of them. The enumerator
// keeps no list of its own: MoveNext moves an index and checks it against GetStateCount, and
// get_Current fetches the state through GetStateAtIndex, so a caller steps once before the first
// read.
bool AnimationStateEnumerator::MoveNext()
{
    // Read before the index moves, so the exception for a null m_Outer leaves the position as it
    // was.
    const int32_t count = m_Outer->GetStateCount();
    // Moves even past the end: with two states the index goes 0, 1, then 2 with false, and further
    // calls keep counting up until Reset.
    ++m_CurrentIndex;
    return m_CurrentIndex < count;
}

mr::Ref<mr::Object> AnimationStateEnumerator::get_Current()
{
    // No range check here: before the first step this passes -1, which the engine refuses.
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

bool Animation::get_isPlaying()
{
    return MR_ICALL("OndrelEngine.Animation::get_isPlaying()", bool (*)(AnimationRef))(AnimationRef(this));
}

bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    // The mode crosses as its 32-bit value, so StopAll arrives as 4, while the signature text
    // names the managed enum.
    return MR_ICALL("OndrelEngine.Animation::PlayDefaultAnimation(OndrelEngine.PlayMode)", bool (*)(AnimationRef, int32_t))(AnimationRef(this),
        static_cast<int32_t>(mode));
}

int32_t Animation::GetClipCount()
{
    return MR_ICALL("OndrelEngine.Animation::GetClipCount()", int32_t (*)(AnimationRef))(AnimationRef(this));
}

mr::Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    return MR_ICALL("OndrelEngine.Animation::GetStateAtIndex(System.Int32)", mr::Ref<AnimationState> (*)(AnimationRef, int32_t))(AnimationRef(this), index);
}

int32_t Animation::GetStateCount()
{
    return MR_ICALL("OndrelEngine.Animation::GetStateCount()", int32_t (*)(AnimationRef))(AnimationRef(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::PlayMode, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "PlayMode");
    c.Value("StopSameLayer", OndrelEngine::PlayMode::StopSameLayer).Value("StopAll", OndrelEngine::PlayMode::StopAll);
}

MR_DESCRIBE(OndrelEngine::AnimationStateEnumerator, c)
{
    using OndrelEngine::Animation;
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "AnimationStateEnumerator").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, m_Outer, mr::Private);
    MR_FIELD(c, m_CurrentIndex, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::Animation, c)
{
    using OndrelEngine::Animation;
    using OndrelEngine::PlayMode;
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "Animation").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, isPlaying);
    // Play is overloaded, so each entry spells out its signature to pick one.
    MR_METHOD_SIG(c, Play, mr::Public, bool());
    MR_METHOD_SIG(c, Play, mr::Public, bool(PlayMode));
    MR_METHOD(c, PlayDefaultAnimation, mr::Private);
    MR_METHOD(c, GetClipCount, mr::Public);
    MR_METHOD(c, GetStateAtIndex, mr::Internal);
    MR_METHOD(c, GetStateCount, mr::Internal);
    MR_METHOD(c, EnumerateStates, mr::Internal);
    MR_METHOD(c, GetEnumerator, mr::Public);
}
