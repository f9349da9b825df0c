// UsageMilestoneTracker: decides when a player has used the game enough. It adds up play time and
// counts launches across runs in the preference store and, once a configured threshold is passed,
// marks the usage milestone reached; from then on configured situations (quitting, reaching the
// milestone, reporting a listed design or purchase event) set a pending reason, which the game's
// interface reports as a design event. One tracker per process, kept across scene loads. Main
// thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class UsageMilestoneTracker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(UsageMilestoneTracker, OndrelEngine::MonoBehaviour)
public:
    // The triggers of Notify.
    static constexpr int32_t kMilestoneTrigger = 0;
    static constexpr int32_t kQuitTrigger = 1;
    static constexpr int32_t kEventTrigger = 2;
    static constexpr std::u16string_view kPlayTimeKey = u"usage.playTime";
    static constexpr std::u16string_view kLaunchCountKey = u"usage.launchCount";
    static constexpr std::u16string_view kReportPrefix = u"Usage:Reason:";
    static constexpr std::u16string_view kMilestoneReason = u"Milestone";
    static constexpr std::u16string_view kQuitReason = u"Quit";
    static constexpr std::u16string_view kEventReasonPrefix = u"Event:";

    bool milestoneReached;
    bool suppressReasons; // no pending reason is ever stored
    mr::String pendingReason;
    float playTime;       // seconds, over all runs once merged
    int32_t launchCount;  // over all runs once merged

    struct Statics
    {
        mr::Ref<UsageMilestoneTracker> instance;
        bool launchCounted; // this process's launch is in launchCount
    };
    MR_STATICS(Statics)
public:
    void ctor();

    // Forwards to the instance when there is one; eventName may be null (no rule matches then).
    static void Notify(int32_t trigger, int32_t ruleKind, mr::String eventName);
    static void ReachMilestoneNow();
    void ReachMilestone();
    // Reports the design event named by the reason prefix and the pending reason.
    void ReportPendingReason();
    // Merges the stored totals and saves play time and launch count.
    void SaveProgress();

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    // Kept empty for the component's stored interface.
    void OnEnable() {}
    void OnDisable() {}
    void OnValidate() {}
    void Reset() {}
    mr::Enumerator Idle() { co_return; }

private:
    void OnTrigger(int32_t trigger, int32_t ruleKind, mr::String eventName);
    void StoreReason(mr::String reason);
};
} // namespace Brelloq
