// GuidedSequence: walks the player through the guided steps of the current scene entry. For each
// step it shows the localised text its name's number picks, lights the indicator its code picks,
// runs its companion behaviour around the step and waits for a tap (or the back key) to go on;
// after the last step it runs the closing behaviour on its own object. A delayed reveal (steps of
// revealTargets) follows each shown step unless the player goes on first. Main thread.
#pragma once

#include <string_view>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Guide/StepList.h"
#include "Game/Input/TapSequenceDetector.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace GuidedSequenceText
{
// Between an entry name's number and the rest of it.
inline constexpr char16_t kNumberSeparator = u'.';
// The text key of entry number n: the prefix, then n.
inline constexpr std::u16string_view kTextKeyPrefix = u"guide.step.";
inline constexpr std::u16string_view kContinueFlag = u"guide.continued";
inline constexpr std::u16string_view kQuickClicksFlag = u"guide.quickclicks";
inline constexpr std::u16string_view kNoItemName = u"(no entry)";
} // namespace GuidedSequenceText

class GuidedSequence : public GameBehaviourBase
{
    MR_CLASS(GuidedSequence, GameBehaviourBase)
public:
    using BehaviourList = System::Collections::Generic::List<mr::Ref<GameBehaviourBase>>;
    using ProgressKeys = System::Collections::Generic::Dictionary<int32_t, mr::String>;

    mr::Ref<GameBehaviourBase> companion;
    // Seconds waited after showing a step before its companion runs again.
    float entryDelay;
    mr::Ref<OndrelEngine::GameObject> indicatorIdle;
    mr::Ref<OndrelEngine::GameObject> indicatorCode3;
    mr::Ref<OndrelEngine::GameObject> indicatorCode2;
    mr::Ref<OndrelEngine::GameObject> indicatorCode5;
    // Seconds of game time between showing a step and its reveal.
    float revealDelay;
    mr::Ref<BehaviourList> revealTargets;
    bool enabledHook;
    mr::Ref<StepList> steps;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;
    mr::Ref<Task> revealTask;
    // A missing companion has been reported for this run.
    bool reportedNoCompanion;

    struct Statics
    {
        mr::Ref<TapSequenceDetector> tapDetector;
        mr::Ref<ProgressKeys> progressKeys;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    // Switches the four indicators on.
    void OnInitialized() override;
    // The current entry's steps; false (logged) without a current entry.
    bool CanActivate() override;
    bool IsStepDone(mr::Ref<mr::Object> argument) override { return false; }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;

    void ShowEntry(mr::Ref<StepList> list, int32_t index);
    // Shows the text of entry number n (and records its progress flag); false when it is shown
    // already.
    bool ShowText(int32_t number);
    void StartReveal();
    void StopReveal();
    // A single tap ended this frame (its progress flag recorded), else the back key.
    static bool ContinueRequested();
    // Five quick clicks completed this frame (their progress flag recorded).
    static bool QuickClicksDetected();
    // The number before the separator of a step name; -1 (logged) when there is none.
    static int32_t NumberOf(mr::String name);

private:
    static mr::Enumerator Sequence(mr::Ref<GuidedSequence> self);
    static mr::Enumerator RevealAfterDelay(mr::Ref<GuidedSequence> self);
    // The companion's flag handler; a missing companion is reported once and skipped.
    bool SwitchCompanion(bool on);
    // The behaviour on this object that closes the sequence (the first other step behaviour).
    mr::Ref<GameBehaviourBase> FindClosingStep();
};
} // namespace Brelloq
