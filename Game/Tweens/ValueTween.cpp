/*
 * Drives a tween frame by frame and holds the error reports of the ValueTween template.
 * TweenSequence is a hand-written iterator: MoveNext guards Step, which takes a position from the
 * transition, yields an end-of-frame wait, and writes that position to the owner on the next call.
 * The owner supplies the rate, the starting progress and the restart.
 */
#include "Game/Tweens/ValueTween.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace ValueTweenDetail
{
void LogNoInterpolator(mr::Ref<GameBehaviourBase> tween)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ValueTween: no interpolation for the value type; tween "_ms,
                                      mr::String::FromUtf8(std::to_string(tween->GetInstanceID()).c_str()))),
        mr::Ref<OndrelEngine::Object>(tween));
}

void LogNoTarget(mr::Ref<GameBehaviourBase> tween)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ValueTween: nothing to animate on "_ms, tween->get_name())),
        mr::Ref<OndrelEngine::Object>(tween));
}
} // namespace ValueTweenDetail

void TweenSequence::ctor(mr::Ref<ITweenOwner> tween)
{
    Base::ctor();
    owner = tween;
    state = kNotStarted;
}

mr::Ref<System::Collections::IEnumerator> TweenSequence::GetEnumerator()
{
    // Moving to kStart marks this object as handed out, so a second call gets a fresh sequence
    // with its own state.
    if (state == kNotStarted)
    {
        state = kStart;
        return mr::Ref<System::Collections::IEnumerator>(this);
    }
    return mr::Ref<System::Collections::IEnumerator>(mr::New<TweenSequence>(owner).get());
}

bool TweenSequence::MoveNext()
{
    try
    {
        return Step();
    }
    catch (...)
    {
        // After an exception the transition is released and the state is final, so a later
        // MoveNext returns false instead of resuming half a step.
        DisposeTransition();
        state = kFinished;
        throw;
    }
}

bool TweenSequence::Step()
{
    switch (state)
    {
    case kNotStarted: // stepped without an enumeration first, as a step body is
    case kStart:
    case kRestart:
    {
        // Only the magnitude of the sequence speed counts: a factor of 2 over -0.5 gives a rate of
        // 4. A factor of 1 over 0 gives infinity, which the check below rejects along with a zero
        // or negative factor.
        const float rate = owner->SpeedFactor() / std::fabs(owner->SequenceSpeed());
        if (!(std::isfinite(rate) && rate > 0.0f))
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(
                u"ValueTween: the sequence rate (speed factor over the sequence speed) is not a finite number above 0; the sequence ends"_ms));
            state = kFinished;
            current = nullptr;
            return false;
        }
        // Starts from the owner's current progress, so a tween at 0.4 covers only the remaining
        // 0.6.
        transition = EaseUtil::Progress(kTransitionKind, rate, owner->Progress())->GetEnumeratorTyped();
        break;
    }
    case kWaiting:
        // Writes the value taken before the wait, and must run before the transition moves on and
        // replaces it.
        owner->SetProgress(kept);
        break;
    default:
        return false;
    }
    if (transition->MoveNext())
    {
        kept = transition->get_CurrentTyped();
        if (!endOfFrame)
            endOfFrame = mr::New<OndrelEngine::WaitForEndOfFrame>();
        current = mr::Ref<mr::Object>(endOfFrame);
        state = kWaiting;
        return true;
    }
    DisposeTransition();
    // The last value was written earlier in this same call, so a ValueTween owner at exactly 1
    // goes back to 0 here, where a looping tween's next transition begins.
    owner->Restart();
    current = nullptr;
    if (!owner->IsOneShot())
    {
        // Returns true with a null current; the next call reads the rate again, so a changed speed
        // takes effect from the next pass.
        state = kRestart;
        return true;
    }
    state = kFinished;
    return false;
}

void TweenSequence::DisposeTransition()
{
    // The field is cleared before Dispose runs, so a throw or a nested call cannot dispose the
    // same transition twice.
    mr::Ref<System::Collections::Generic::IEnumerator<float>> ended = transition;
    transition = nullptr;
    if (ended)
        ended->Dispose();
}

void TweenSequence::Dispose()
{
    DisposeTransition();
    state = kFinished;
    current = nullptr;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TweenEasingOverride, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenEasingOverride").Serializable();
    MR_FIELD(c, enabled, mr::Public);
    MR_FIELD(c, primaryEasing, mr::Public);
    MR_FIELD(c, alternateEasing, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::TweenSequence, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenSequence").Sealed();
    c.Implements<System::Collections::IEnumerable>();
    c.Implements<System::Collections::IEnumerator>();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, owner, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, transition, mr::Private);
    MR_FIELD(c, kept, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, endOfFrame, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, GetEnumerator, mr::Public).Virtual();
}
