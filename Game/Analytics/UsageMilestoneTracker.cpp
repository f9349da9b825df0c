/*
 * Keeps running totals of play time and launches and turns them into one milestone flag, which
 * opens the way for pending reasons. Awake claims the static instance and merges the stored
 * totals, Update adds frame time, and pausing or quitting saves again. Every path to the milestone
 * goes through ReachMilestone, and every reason passes from OnTrigger to StoreReason, where a
 * later reason replaces an earlier one. The flag is not written to the preferences, so each run
 * has to reach the milestone anew, while the totals carry over.
 */
#include "Game/Analytics/UsageMilestoneTracker.h"

#include <cmath>

#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Services/AppServiceRoot.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
mr::String UsageText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// A stored total that is missing reads 0; one of another type, negative or not a number reads 0
// with a warning (the next save writes over it).
float StoredPlayTime()
{
    mr::String key = UsageText(UsageMilestoneTracker::kPlayTimeKey);
    if (!OndrelEngine::PlayerPrefs::HasKey(key))
        return 0.0f;
    // The key exists here, so the default of -1 comes back only when the value cannot be read as a
    // float; it then fails the range test below and takes the warning path.
    const float stored = OndrelEngine::PlayerPrefs::GetFloat(key, -1.0f);
    // The finite test also rejects infinity, which would otherwise win the merge in SaveProgress
    // and pass any play time threshold.
    if (std::isfinite(stored) && stored >= 0.0f)
        return stored;
    OndrelEngine::Debug::LogWarning(u"UsageMilestoneTracker: the stored play time is not a time of 0 or more; 0 is used"_ms);
    return 0.0f;
}

int32_t StoredLaunchCount()
{
    mr::String key = UsageText(UsageMilestoneTracker::kLaunchCountKey);
    if (!OndrelEngine::PlayerPrefs::HasKey(key))
        return 0;
    // As with the play time, -1 stands for an unreadable value, since a real count is 0 or more.
    const int32_t stored = OndrelEngine::PlayerPrefs::GetInt(key, -1);
    if (stored >= 0)
        return stored;
    OndrelEngine::Debug::LogWarning(u"UsageMilestoneTracker: the stored launch count is not a count of 0 or more; 0 is used"_ms);
    return 0;
}
} // namespace

void UsageMilestoneTracker::ctor()
{
    Base::ctor();
    pendingReason = mr::String::Empty();
}

void UsageMilestoneTracker::Notify(int32_t trigger, int32_t ruleKind, mr::String eventName)
{
    mr::Ref<UsageMilestoneTracker> instance = S().instance;
    if (instance)
        instance->OnTrigger(trigger, ruleKind, eventName);
}

void UsageMilestoneTracker::ReachMilestoneNow()
{
    mr::Ref<UsageMilestoneTracker> instance = S().instance;
    if (instance)
        instance->ReachMilestone();
}

void UsageMilestoneTracker::ReachMilestone()
{
    if (milestoneReached)
        return;
    AppServiceRoot::DebugLog(u"UsageMilestoneTracker: the usage milestone is reached"_ms);
    // The flag must be set before OnTrigger, which drops every trigger while it is false. It also
    // makes later calls return early, so the milestone reason is stored at most once per tracker.
    milestoneReached = true;
    OnTrigger(kMilestoneTrigger, 0, nullptr);
}

void UsageMilestoneTracker::OnTrigger(int32_t trigger, int32_t ruleKind, mr::String eventName)
{
    // Triggers that come before the milestone are dropped, not queued: a listed event reported too
    // early leaves no reason behind.
    if (!milestoneReached)
        return;
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (!config)
        return;
    switch (trigger)
    {
    case kMilestoneTrigger:
        if (config->reasonOnMilestone)
            StoreReason(UsageText(kMilestoneReason));
        break;
    case kQuitTrigger:
        if (config->reasonOnQuit)
            StoreReason(UsageText(kQuitReason));
        break;
    case kEventTrigger:
    {
        if (!eventName || !config->reasonRules)
            break;
        // The scan does not stop at the first match, but every match has the same event name, so
        // duplicate rules only store the same reason again. A rule for "Shop" gives "Event:Shop".
        for (int32_t i = 0; i < config->reasonRules->get_Count(); ++i)
        {
            mr::Ref<ReasonRule> rule = config->reasonRules->get_Item(i);
            if (rule && rule->kind == ruleKind && mr::String::Equals(rule->eventName, eventName))
                StoreReason(mr::String::Concat(UsageText(kEventReasonPrefix), rule->eventName));
        }
        break;
    }
    default:
        break;
    }
}

void UsageMilestoneTracker::StoreReason(mr::String reason)
{
    // Suppression blocks new reasons only; one that is already pending stays.
    if (suppressReasons)
        return;
    AppServiceRoot::DebugLog(mr::String::Concat(u"UsageMilestoneTracker: pending reason "_ms, reason));
    pendingReason = reason;
}

void UsageMilestoneTracker::ReportPendingReason()
{
    // With "Quit" pending the event is "Usage:Reason:Quit"; with nothing pending it is the bare
    // prefix. The reason is not cleared, so a second call reports it again.
    AppServiceRoot::get_Settings()->events->ReportEvent(mr::String::Concat(UsageText(kReportPrefix), pendingReason ? pendingReason : mr::String::Empty()));
}

void UsageMilestoneTracker::SaveProgress()
{
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (!config)
        return;
    bool wrote = false;
    if (config->trackPlayTime)
    {
        const float stored = StoredPlayTime();
        // The larger total wins. On the first save of a run with 300 stored and 0 in memory,
        // playTime becomes 300 and later frames add to it; at the next save memory is ahead and is
        // written as it stands. Adding the two instead would count the earlier time again at every
        // save.
        if (stored > playTime)
            playTime = stored;
        OndrelEngine::PlayerPrefs::SetFloat(UsageText(kPlayTimeKey), playTime);
        wrote = true;
    }
    Statics& s = S();
    // The static flag limits the count to one per process, however many times pause and quit call
    // this method.
    if (config->trackLaunches && !s.launchCounted)
    {
        const int32_t stored = StoredLaunchCount();
        // The stored count must be merged before the increment: with 4 stored, launchCount goes
        // from 0 to 4 and then to 5.
        if (stored > launchCount)
            launchCount = stored;
        s.launchCounted = true;
        ++launchCount;
        OndrelEngine::PlayerPrefs::SetInt(UsageText(kLaunchCountKey), launchCount);
        // The comparison is strict: with a threshold of 5, the fifth launch does not reach the
        // milestone and the sixth does. Later runs stay above the threshold and reach it again at
        // their first save.
        if (launchCount > config->launchThreshold)
            ReachMilestone();
        OndrelEngine::PlayerPrefs::Save();
    }
    else if (wrote)
    {
        OndrelEngine::PlayerPrefs::Save();
    }
}

void UsageMilestoneTracker::Awake()
{
    Statics& s = S();
    // The second test asks the engine whether the object still exists, so a leftover reference to
    // a destroyed tracker does not block a new one.
    if (s.instance && OndrelEngine::Object::op_Implicit(s.instance))
    {
        OndrelEngine::Debug::LogWarning(u"UsageMilestoneTracker: a tracker exists already; this one removes its object"_ms, mr::Ref<OndrelEngine::Object>(this));
        OndrelEngine::Object::Destroy(get_gameObject());
        return;
    }
    // The instance is published before the callouts are installed, so an event forwarded through
    // Notify finds its tracker.
    s.instance = this;
    // The reporters reach the tracker through the pipeline's callout.
    AnalyticsManager::InstallCallouts();
    OndrelEngine::Object::DontDestroyOnLoad(get_gameObject());
    SaveProgress();
}

void UsageMilestoneTracker::Start()
{
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (config && config->milestoneAtStart)
        ReachMilestone();
}

void UsageMilestoneTracker::Update()
{
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (!config || !config->trackPlayTime)
        return;
    playTime += OndrelEngine::Time::get_deltaTime();
    // Once past the threshold this holds on every frame; ReachMilestone's early return makes the
    // repeats harmless. Unlike the launch count, an equal value is enough here.
    if (playTime >= static_cast<float>(config->playTimeThreshold))
        ReachMilestone();
}

void UsageMilestoneTracker::OnDestroy()
{
    Statics& s = S();
    // A duplicate removed by Awake also gets here, and it must not clear the reference to the
    // tracker that stays.
    if (s.instance.ObjectStart() == static_cast<mr::Object*>(this))
        s.instance = nullptr;
}

void UsageMilestoneTracker::OnApplicationPause(bool paused)
{
    // Saving on the way into the pause keeps the totals even if the application is ended while in
    // the background.
    if (paused)
        SaveProgress();
}

void UsageMilestoneTracker::OnApplicationQuit()
{
    // The save goes first because it can itself reach the milestone, and the quit trigger counts
    // only after that. A quit reason then replaces the milestone reason.
    SaveProgress();
    Notify(kQuitTrigger, 0, nullptr);
}
} // namespace Brelloq

// OnTrigger and StoreReason have no entry here; they are internal steps behind the described
// methods.
MR_DESCRIBE(Brelloq::UsageMilestoneTracker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UsageMilestoneTracker");
    MR_FIELD(c, milestoneReached, mr::Private);
    MR_FIELD(c, suppressReasons, mr::Public);
    MR_FIELD(c, pendingReason, mr::Private);
    MR_FIELD(c, playTime, mr::Private);
    MR_FIELD(c, launchCount, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_STATIC_FIELD(c, launchCounted, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Notify, mr::Public);
    MR_STATIC_METHOD(c, ReachMilestoneNow, mr::Public);
    MR_METHOD(c, ReachMilestone, mr::Public);
    MR_METHOD(c, ReportPendingReason, mr::Public);
    MR_METHOD(c, SaveProgress, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, OnApplicationPause, mr::Private);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnValidate, mr::Private);
    MR_METHOD(c, Reset, mr::Private);
    MR_METHOD(c, Idle, mr::Private);
}
