/*
 * Walks a list of entries with one shared cursor, index, that moves by direction. The step body
 * drains StartFrom with waiting and then idles until no entry's step runs, while completion goes
 * through Run, which moves the cursor on, starts what is left without waiting and completes the
 * steps of the whole list. OnStepTaskFinished then sets the cursor or the direction for the next
 * pass. Prepare has to run before any of this, since it makes sure the list exists and adjusts
 * each entry.
 */
#include "Game/Steps/StepSequence.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator StartFromSteps(mr::Ref<StepSequence> self, mr::Ref<mr::Object> argument, bool wait)
{
    if (self->entries->get_Count() == 0)
        co_return;
    // The cursor is off the list before the first pass and after a pingPong turn, so one move
    // brings it back on. With three entries, -1 and direction 1 give 0; after a full forward pass
    // the cursor is 3, the direction becomes -1 and the next pass starts at 2.
    if (!self->IsValidIndex(self->index))
    {
        if (!self->IsValidIndex(self->index + self->direction))
            co_return;
        self->index += self->direction;
    }
    for (;;)
    {
        mr::Ref<SequenceEntry> entry = self->entries->get_Item(self->index);
        mr::Ref<GameBehaviourBase> step = entry ? entry->step : nullptr;
        if (step)
        {
            const bool mustWait = entry->delay < 0.0f;
            step->Activate(argument, mustWait ? 0.0f : entry->delay);
            if (wait && mustWait)
                while (step && step->get_IsRunning())
                    co_yield nullptr;
        }
        self->index += self->direction;
        if (!self->IsValidIndex(self->index) || self->oneAtATime)
            co_return;
    }
}

mr::Enumerator RoutineSteps(mr::Ref<StepSequence> self, mr::Ref<mr::Object> argument)
{
    {
        mr::Ref<System::Collections::IEnumerator> inner = self->StartFrom(argument, true);
        // Runs when the block is left, also when this coroutine is destroyed while suspended, so
        // the inner pass does not outlive the outer one.
        mr::Finally dispose([inner] {
            if (mr::Ref<System::IDisposable> disposable = mr::As<System::IDisposable>(mr::Ref<mr::Object>::FromObject(inner.ObjectStart())))
                disposable->Dispose();
        });
        while (inner->MoveNext())
        {
            mr::Ref<mr::Object> value = inner->get_Current();
            co_yield value;
        }
    }
    // Entries with a delay of 0 or more were not waited for above, so their steps may still be
    // running here.
    while (self->AnyEntryRunning())
        co_yield nullptr;
}
} // namespace

void StepSequence::Prepare()
{
    completeOnRestart = false;
    const int32_t count = entries ? entries->get_Count() : 0;
    if (!entries)
        entries = mr::New<EntryList>();
    for (int32_t i = 0; i < count; ++i)
        PrepareEntry(entries->get_Item(i));
}

void StepSequence::PrepareEntry(mr::Ref<SequenceEntry> entry)
{
    if (!entry || !entry->step)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"StepSequence: an entry has no step in "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // Both changes are made in place, so preparing an entry twice compounds them: with a sequence
    // speed of 2 the step's speed ends up multiplied by 4. A delay of -0.2 with an extra of 0.5
    // becomes 0.3, and the entry is no longer waited for.
    entry->step->speed *= speed;
    entry->delay += OndrelEngine::Random::Range(extraDelay.min, extraDelay.max);
}

void StepSequence::Run(mr::Ref<mr::Object> argument)
{
    LogDebug(mr::Ref<mr::Object>(u"StepSequence: run"_ms));
    // While a waiting pass is held at entry 1 the cursor is still 1, so moving on first keeps that
    // entry from being started again.
    if (Advance())
    {
        mr::Ref<System::Collections::IEnumerator> starting = StartFrom(argument, false);
        // Without waiting the routine reaches no yield, so the first MoveNext starts all it is
        // going to start and the loop body stays empty.
        while (starting->MoveNext())
        {
        }
    }
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<SequenceEntry> entry = entries->get_Item(i);
        if (entry && entry->step)
            entry->step->Complete();
    }
}

bool StepSequence::Advance()
{
    index += direction;
    return IsValidIndex(index);
}

void StepSequence::OnStepTaskFinished(bool stoppedByHand)
{
    // With oneAtATime a cursor still on the list already stands on the next entry and is kept. It
    // is settled before the base's end of step runs.
    if (!oneAtATime || !IsValidIndex(index))
    {
        if (pingPong)
            direction = -direction;
        else
            index = 0;
    }
    Base::OnStepTaskFinished(stoppedByHand);
}

bool StepSequence::IsValidIndex(int32_t at)
{
    return entries && at >= 0 && at < entries->get_Count();
}

mr::Ref<System::Collections::IEnumerator> StepSequence::StartFrom(mr::Ref<mr::Object> argument, bool wait)
{
    return StartFromSteps(mr::Ref<StepSequence>(this), argument, wait);
}

mr::Ref<System::Collections::IEnumerator> StepSequence::Routine(mr::Ref<mr::Object> argument)
{
    return RoutineSteps(mr::Ref<StepSequence>(this), argument);
}

bool StepSequence::AnyEntryRunning()
{
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<SequenceEntry> entry = entries->get_Item(i);
        if (entry && entry->step && entry->step->get_IsRunning())
            return true;
    }
    return false;
}

void ArrayStepSequence::Prepare()
{
    const int32_t count = steps ? steps.get_Length() : 0;
    if (!delays || delays.get_Length() == 0)
        delays = mr::Array<float>::New(count);
    if (delays.get_Length() != count)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ArrayStepSequence: the steps and the delays differ in length in "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // Appends, so entries already in the list come first, and a second call would add the arrays
    // again.
    for (int32_t i = 0; i < count; ++i)
        entries->Add(mr::New<SequenceEntry>(steps[i].Get(), static_cast<float>(delays[i])));
    Base::Prepare();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SequenceEntry, c)
{
    using E = Brelloq::SequenceEntry;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SequenceEntry").Serializable();
    MR_FIELD(c, step, mr::Public);
    MR_FIELD(c, delay, mr::Public);
    // The constructor is overloaded, so a cast has to pick the signature for each registration.
    c.template Method<static_cast<void (E::*)()>(&E::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (E::*)(mr::Ref<Brelloq::GameBehaviourBase>, float)>(&E::ctor)>(".ctor", mr::Public);
}

MR_DESCRIBE(Brelloq::StepSequence, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepSequence");
    MR_FIELD(c, entries, mr::Public);
    MR_FIELD(c, pingPong, mr::Public);
    MR_FIELD(c, oneAtATime, mr::Public);
    MR_FIELD(c, extraDelay, mr::Public);
    MR_FIELD(c, runnable, mr::Public);
    MR_FIELD(c, index, mr::Private);
    MR_FIELD(c, direction, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, Prepare, mr::Protected).Virtual();
    MR_METHOD(c, PrepareEntry, mr::Public);
    MR_PROPERTY_GET(c, Runnable);
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
    MR_METHOD(c, Run, mr::Public);
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, Advance, mr::Public);
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
    MR_METHOD(c, IsValidIndex, mr::Public);
    MR_METHOD(c, StartFrom, mr::Public);
    MR_METHOD(c, Routine, mr::Public);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, AnyEntryRunning, mr::Public);
}

MR_DESCRIBE(Brelloq::ArrayStepSequence, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ArrayStepSequence");
    MR_FIELD(c, steps, mr::Public);
    MR_FIELD(c, delays, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Prepare, mr::Protected).Virtual();
}
