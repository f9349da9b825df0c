// StepSequence: runs a list of steps (each entry a step and a delay) in order. As its own step it
// starts the entries one after another from where it stands (an entry with a negative delay is
// waited for before the next starts) and then waits until none runs; a run (completion) starts
// the rest at once and completes them all. With oneAtATime a pass starts one entry and keeps its
// place; at the end of a pass it starts over at the first entry, or with pingPong turns back.
// Entries without a step are reported at set-up and skipped. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Util/FloatRange.h"

namespace Brelloq
{
class SequenceEntry : public mr::Object
{
    MR_CLASS(SequenceEntry, mr::Object)
public:
    mr::Ref<GameBehaviourBase> step;
    // Seconds before the step starts; negative: a waiting pass waits for this step (it starts at
    // once).
    float delay;
    void ctor() { Base::ctor(); }
    void ctor(mr::Ref<GameBehaviourBase> entryStep, float entryDelay)
    {
        Base::ctor();
        step = entryStep;
        delay = entryDelay;
    }
};

class StepSequence : public GameBehaviourBase
{
    MR_CLASS(StepSequence, GameBehaviourBase)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<SequenceEntry>>;

    mr::Ref<EntryList> entries;
    bool pingPong;
    bool oneAtATime;
    // A random extra delay in this range is added to every entry at set-up.
    FloatRange extraDelay;
    bool runnable;
    // The entry started last; -1 before the first.
    int32_t index;
    // +1 or -1.
    int32_t direction;

    void ctor()
    {
        entries = mr::New<EntryList>();
        runnable = true;
        index = -1;
        direction = 1;
        Base::ctor();
    }

    void OnInitialized() override { Prepare(); }
    // A restart stops a running pass (it is not completed); then every entry is prepared.
    virtual void Prepare();
    // A missing step is reported; otherwise the step's speed is multiplied by the sequence's and the
    // random extra delay is added to the entry's.
    void PrepareEntry(mr::Ref<SequenceEntry> entry);
    bool get_Runnable() { return runnable; }
    // A forced activation completes the sequence when it is runnable.
    bool CompleteWhenForced() override { return runnable; }
    // Moves on, starts the entries from there at once, then completes every entry's step.
    void Run(mr::Ref<mr::Object> argument);
    void ApplyCompletion(mr::Ref<mr::Object> argument) override { Run(argument); }
    // index += direction; whether it is valid.
    bool Advance();
    // At the end of a pass (or of every pass without oneAtATime): pingPong turns back, else the
    // next pass starts at 0. Then the base's end of step.
    void OnStepTaskFinished(bool stoppedByHand) override;
    bool IsValidIndex(int32_t at);
    // The entries from the current place, in the direction; with wait, an entry with a negative
    // delay is waited for.
    mr::Ref<System::Collections::IEnumerator> StartFrom(mr::Ref<mr::Object> argument, bool wait);
    // StartFrom with waiting, then frames while any entry's step runs.
    mr::Ref<System::Collections::IEnumerator> Routine(mr::Ref<mr::Object> argument);
    GameBehaviourBase::StepSequence StepBody(mr::Ref<mr::Object> argument) override { return Routine(argument); }
    // Whether an entry's step runs now.
    bool AnyEntryRunning();
};

// A StepSequence built from two parallel arrays: the steps and their delays (empty: all 0).
// Arrays of different lengths log one error and leave the sequence empty.
class ArrayStepSequence : public StepSequence
{
    MR_CLASS(ArrayStepSequence, StepSequence)
public:
    mr::Array<mr::Ref<GameBehaviourBase>> steps;
    mr::Array<float> delays;

    void ctor() { Base::ctor(); }
    void Prepare() override;
};
} // namespace Brelloq
