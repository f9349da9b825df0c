/*
 * Leads the player through the current scene entry's steps, one text and one indicator at a time.
 * CanActivate stores the entry's step list, and Sequence, the coroutine behind StepBody, then
 * walks it: show a step, start the delayed reveal, wait for a tap or the back button, and go on.
 * The reveal runs as its own task beside the sequence, so StopReveal has to end it before the next
 * step is shown. A companion is switched on before each change of step and off after it, and at
 * the end another behaviour on the same object takes over.
 */
#include "Game/Guide/GuidedSequence.h"

#include <charconv>
#include <string>

#include "Game/Config/GameConfig.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/ListUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
mr::String GuideText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// Indicators are optional: one that fails the engine's object test is passed over.
void SetIndicator(mr::Ref<OndrelEngine::GameObject> indicator, bool on)
{
    if (OndrelEngine::Object::op_Implicit(indicator))
        indicator->SetActive(on);
}

void RecordProgress(std::u16string_view flag)
{
    CloudSyncController::GetCurrent()->ReportAchievement(GuideText(flag));
}
} // namespace

void GuidedSequence::cctor()
{
    Statics& statics = StaticsStorage();
    statics.tapDetector = mr::New<TapSequenceDetector>(5, 0.2f);
    // Maps step numbers to progress flags. ShowText reports the flag when such a step is shown;
    // numbers without an entry report nothing.
    statics.progressKeys = mr::New<ProgressKeys>();
    statics.progressKeys->set_Item(7, u"guide.seen.7"_ms);
    statics.progressKeys->set_Item(8, u"guide.seen.8"_ms);
    statics.progressKeys->set_Item(32, u"guide.seen.32"_ms);
}

void GuidedSequence::ctor()
{
    revealDelay = 1.0f;
    enabledHook = true;
    revealTargets = mr::New<BehaviourList>();
    Base::ctor();
}

// All indicators start lit; the first ShowEntry that changes the text narrows them down to the one
// matching its code.
void GuidedSequence::OnInitialized()
{
    SetIndicator(indicatorIdle, true);
    SetIndicator(indicatorCode3, true);
    SetIndicator(indicatorCode2, true);
    SetIndicator(indicatorCode5, true);
}

bool GuidedSequence::CanActivate()
{
    mr::Ref<SceneEntry> item = SceneEntry::get_Current();
    if (!item)
    {
        OndrelEngine::Debug::LogError(u"GuidedSequence: there is no current entry to guide through"_ms, mr::Ref<OndrelEngine::Object>(this));
        return false;
    }
    // Besides answering, this hands the list to Sequence, which reads steps and not the current
    // entry.
    steps = item->steps;
    return true;
}

// Reads the digits in front of the first separator, so a name made of 7, the separator and more
// text gives 7. A name without a separator, with nothing before it or with a number too large for
// int32_t is logged and gives -1.
int32_t GuidedSequence::NumberOf(mr::String name)
{
    std::u16string_view units = name.View();
    const size_t at = units.find(GuidedSequenceText::kNumberSeparator);
    // Eleven characters are enough for the longest int32_t, -2147483648.
    if (at != std::u16string_view::npos && at > 0 && at < 12)
    {
        std::string digits;
        // A character outside ASCII becomes '?', which stops from_chars early, and the check on
        // end then refuses the whole name.
        for (char16_t c : units.substr(0, at))
            digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        int32_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size())
            return number;
    }
    OndrelEngine::Debug::LogError(mr::String::Concat(u"GuidedSequence: a step name without its number: "_ms, name ? name : u"(none)"_ms));
    return -1;
}

// The result tells ShowEntry whether to update the indicators: false only when the label already
// shows this very text. Progress is reported before that check, so a repeated text still counts.
bool GuidedSequence::ShowText(int32_t number)
{
    mr::String flag;
    if (S().progressKeys->TryGetValue(number, flag))
        CloudSyncController::GetCurrent()->ReportAchievement(flag);
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    const int32_t width = config ? config->textWrapWidth : 25;
    mr::String key = mr::String::Concat(GuideText(GuidedSequenceText::kTextKeyPrefix), mr::String::Format(u"{0}"_ms, number));
    mr::String text = LocalizationManager::GetText(key, width);
    // Without a label there is nothing to compare, and true lets the indicators follow the step
    // anyway.
    if (!OndrelEngine::Object::op_Implicit(label))
        return true;
    if (mr::String::Equals(label->get_Text(), text))
        return false;
    label->set_Text(text);
    return true;
}

void GuidedSequence::ShowEntry(mr::Ref<StepList> list, int32_t index)
{
    if (!list || !ListUtil::IsValidIndex(list->names, index))
        return;
    if (!ShowText(NumberOf(list->names->get_Item(index))))
        return;
    // A step without a code (the two lists of a step list can differ in length) lights nothing.
    const int32_t code = list->codes && index < list->codes->get_Count() ? list->codes->get_Item(index) : -1;
    // Every indicator is set, not just the matching one, so the previous step's light goes out. A
    // code of 2 lights one and darkens the rest; a code with no indicator, such as -1, darkens
    // them all.
    SetIndicator(indicatorIdle, code == 0);
    SetIndicator(indicatorCode3, code == 3);
    SetIndicator(indicatorCode2, code == 2);
    SetIndicator(indicatorCode5, code == 5);
}

void GuidedSequence::StartReveal()
{
    // One reveal at a time: a second call during the delay neither restarts it nor adds another.
    if (TaskUtil::IsRunning(revealTask))
        return;
    revealTask = mr::New<Task>(RevealAfterDelay(this), false, true);
}

void GuidedSequence::StopReveal()
{
    // The task is stopped first so that it cannot activate targets after they have been skipped
    // below.
    TaskUtil::StopIfRunning(revealTask);
    if (!revealTargets)
        return;
    for (int32_t i = 0; i < revealTargets->get_Count(); ++i)
        if (mr::Ref<GameBehaviourBase> target = revealTargets->get_Item(i); OndrelEngine::Object::op_Implicit(target))
            target->Skip();
}

// A tap is recorded as progress, while the back button continues without a record.
bool GuidedSequence::ContinueRequested()
{
    if (GameUtil::IsSingleTapEnded())
    {
        RecordProgress(GuidedSequenceText::kContinueFlag);
        return true;
    }
    return UiScreenManager::IsBackPressed();
}

bool GuidedSequence::QuickClicksDetected()
{
    if (!S().tapDetector->Poll())
        return false;
    RecordProgress(GuidedSequenceText::kQuickClicksFlag);
    return true;
}

// True means the companion exists and was switched, so callers may then use it without a further
// check. Its absence is logged once per run, since Sequence clears the flag at its start.
bool GuidedSequence::SwitchCompanion(bool on)
{
    if (!OndrelEngine::Object::op_Implicit(companion))
    {
        if (!reportedNoCompanion)
        {
            reportedNoCompanion = true;
            OndrelEngine::Debug::LogError(u"GuidedSequence: no companion to run around the steps"_ms, mr::Ref<OndrelEngine::Object>(this));
        }
        return false;
    }
    companion->set_State(on);
    return true;
}

// Takes the first behaviour on this game object that is not this one, comparing object addresses.
// Null when it is alone, and Sequence then simply ends.
mr::Ref<GameBehaviourBase> GuidedSequence::FindClosingStep()
{
    mr::Array<mr::Ref<GameBehaviourBase>> found = get_gameObject()->GetComponents<GameBehaviourBase>();
    for (int32_t i = 0; i < found.get_Length(); ++i)
        if (mr::Ref<GameBehaviourBase> step = found.Data()[i]; step.ObjectStart() != static_cast<mr::Object*>(this))
            return step;
    return nullptr;
}

GameBehaviourBase::StepSequence GuidedSequence::StepBody(mr::Ref<mr::Object> argument)
{
    return Sequence(this);
}

mr::Enumerator GuidedSequence::RevealAfterDelay(mr::Ref<GuidedSequence> self)
{
    const float until = OndrelEngine::Time::get_time() + self->revealDelay;
    // Yielding before the test gives up at least one frame even when revealDelay is 0, which
    // leaves StopReveal a chance to act first.
    do
        co_yield nullptr;
    while (OndrelEngine::Time::get_time() < until);
    if (!self->revealTargets)
        co_return;
    for (int32_t i = 0; i < self->revealTargets->get_Count(); ++i)
        if (mr::Ref<GameBehaviourBase> target = self->revealTargets->get_Item(i); OndrelEngine::Object::op_Implicit(target))
            target->Activate();
}

mr::Enumerator GuidedSequence::Sequence(mr::Ref<GuidedSequence> self)
{
    // Every wait yields at least one frame, so one tap never answers two waits.
    self->reportedNoCompanion = false;
    // A local reference keeps this run on one list even if CanActivate stores another meanwhile.
    mr::Ref<StepList> list = self->steps;
    const int32_t n = list ? list->get_Count() : 0;
    if (n == 0)
    {
        mr::Ref<SceneEntry> item = SceneEntry::get_Current();
        OndrelEngine::Debug::LogError(mr::String::Concat(u"GuidedSequence: no steps to guide through in "_ms,
                                          item && item->id ? item->id : GuideText(GuidedSequenceText::kNoItemName)),
            mr::Ref<OndrelEngine::Object>(self));
        co_return;
    }
    // The first step is shown without the companion and waits a fixed second; later ones wait
    // entryDelay.
    self->ShowEntry(list, 0);
    float until = OndrelEngine::Time::get_time() + 1.0f;
    do
        co_yield nullptr;
    while (OndrelEngine::Time::get_time() < until);
    self->StartReveal();
    do
        co_yield nullptr;
    while (!ContinueRequested());
    for (int32_t i = 1; i < n; ++i)
    {
        // With no companion the loop is not entered and the step changes at once.
        if (self->SwitchCompanion(true))
            while (self->companion->get_IsRunning())
                co_yield nullptr;
        // The old reveal ends before the new text appears, so nothing belonging to the previous
        // step stays up beside it.
        self->StopReveal();
        self->ShowEntry(list, i);
        until = OndrelEngine::Time::get_time() + self->entryDelay;
        do
            co_yield nullptr;
        while (OndrelEngine::Time::get_time() < until);
        if (self->SwitchCompanion(false))
            while (self->companion->get_IsRunning())
                co_yield nullptr;
        self->StartReveal();
        do
            co_yield nullptr;
        while (!ContinueRequested());
    }
    // The last step's reveal is still open here, since the loop only closes the one before each
    // new step.
    self->StopReveal();
    mr::Ref<GameBehaviourBase> closing = self->FindClosingStep();
    if (!closing)
        co_return;
    closing->Activate();
    // Waiting keeps this sequence running until the closing behaviour has finished too.
    while (closing->get_IsRunning())
        co_yield nullptr;
}
} // namespace Brelloq

// The step list, the reveal task and the log flag belong to a single run and are therefore kept
// out of serialisation.
MR_DESCRIBE(Brelloq::GuidedSequence, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GuidedSequence");
    MR_FIELD(c, companion, mr::Public);
    MR_FIELD(c, entryDelay, mr::Public);
    MR_FIELD(c, indicatorIdle, mr::Public);
    MR_FIELD(c, indicatorCode3, mr::Public);
    MR_FIELD(c, indicatorCode2, mr::Public);
    MR_FIELD(c, indicatorCode5, mr::Public);
    MR_FIELD(c, revealDelay, mr::Public);
    MR_FIELD(c, revealTargets, mr::Public);
    MR_FIELD(c, enabledHook, mr::Public);
    MR_FIELD(c, steps, mr::Private).NonSerialized();
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, revealTask, mr::Private).NonSerialized();
    MR_FIELD(c, reportedNoCompanion, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, tapDetector, mr::Private);
    MR_STATIC_FIELD(c, progressKeys, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, ShowEntry, mr::Public);
    MR_METHOD(c, ShowText, mr::Public);
    MR_METHOD(c, StartReveal, mr::Public);
    MR_METHOD(c, StopReveal, mr::Public);
    MR_STATIC_METHOD(c, ContinueRequested, mr::Public);
    MR_STATIC_METHOD(c, QuickClicksDetected, mr::Public);
    MR_STATIC_METHOD(c, NumberOf, mr::Public);
}
