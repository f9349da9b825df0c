/*
 * Sets up analytics for a running game from the switches on one scene component. Awake fills the
 * callout slots and claims the static instance, or destroys its own object when another manager
 * holds it. Start, for the claiming manager only, copies the switches to the feedback console and
 * the shared log forwarder, hooks the engine log and queues the start-up messages. From then on
 * OnLogMessage passes log lines to the forwarder until OnDestroy removes the hook and gives up the
 * instance.
 */
#include "Game/Analytics/AnalyticsManager.h"

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/EventKind.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/FeedbackConsole.h"
#include "Game/Analytics/PerformanceMonitor.h"
#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
// Defaults for a new component. Start copies the log and console switches onward once, so later
// changes to those fields do not reach the forwarder or the console by themselves.
void AnalyticsManager::ctor()
{
    Base::ctor();
    keepAcrossScenes = true;
    sendStartupMessages = true;
    reportSessionTime = true;
    forwardLogs = true;
    maxLogMessages = 10;
    logStackTraces = true;
    logContextMessages = true;
    reportFrameRate = true;
    reportLowFrameRate = true;
    lowFrameRateThreshold = 20;
    lowFrameRateInterval = 1;
    consoleButton = false;
    consoleScreenshot = false;
    editorFlag = true;
}

mr::Ref<AnalyticsManager> AnalyticsManager::get_Instance()
{
    mr::Ref<AnalyticsManager> instance = S().instance;
    // A reference can still be held while its engine object tests false; that counts as no
    // manager, and Awake may then claim the slot for a new one.
    return instance && OndrelEngine::Object::op_Implicit(instance) ? instance : nullptr;
}

void AnalyticsManager::InstallCallouts()
{
    AnalyticsCallouts::Statics& callouts = AnalyticsCallouts::S();
    // Each slot is tested on its own, so a handler that is already installed stays and repeated
    // calls change nothing.
    if (!callouts.milestoneNotify)
        callouts.milestoneNotify = mr::New<AnalyticsCallouts::MilestoneNotify>(mr::Bind<&UsageMilestoneTracker::Notify>());
    if (!callouts.frameRateReport)
        callouts.frameRateReport = mr::New<AnalyticsCallouts::FrameRateReport>(mr::Bind<&PerformanceMonitor::ReportFrameRate>());
}

void AnalyticsManager::Awake()
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    InstallCallouts();
    if (!get_Instance())
    {
        S().instance = this;
        return;
    }
    OndrelEngine::Debug::LogWarning(u"AnalyticsManager: a manager exists already; this one removes its object"_ms, mr::Ref<OndrelEngine::Object>(this));
    OndrelEngine::Object::Destroy(get_gameObject());
}

void AnalyticsManager::Start()
{
    // A second manager has asked for its own destruction in Awake but is not the instance; if its
    // Start still runs, it must stop here or it would hook the log a second time and queue the
    // start-up messages again.
    if (!OndrelEngine::Application::get_isPlaying() || S().instance.ObjectStart() != static_cast<mr::Object*>(this))
        return;
    if (keepAcrossScenes)
        OndrelEngine::Object::DontDestroyOnLoad(get_gameObject());
    mr::Ref<FeedbackConsole> console = GetComponent<FeedbackConsole>();
    if (console)
    {
        console->showButton = consoleButton;
        console->screenshotOption = consoleScreenshot;
    }
    else
    {
        // Without its console the manager still forwards logs and sends its messages.
        OndrelEngine::Debug::LogError(mr::String::Concat(u"AnalyticsManager: no FeedbackConsole on "_ms, ObjectUtil::GetObjectPath(get_transform())),
            mr::Ref<OndrelEngine::Object>(this));
    }
    mr::Ref<AnalyticsServices> services = AppServiceRoot::get_Settings();
    // The settings, the forwarder and, further down, the identity are used without a null test, so
    // the service root must have them ready before Start runs.
    mr::Ref<ErrorReportSettings> forwarder = services->logForwarder;
    forwarder->enabled = forwardLogs;
    forwarder->includeStack = logStackTraces;
    forwarder->forward = logContextMessages;
    forwarder->maxReports = maxLogMessages;
    // The test of logHook keeps one manager from adding two handlers, which would record each log
    // line twice. The handler is stored because OnDestroy needs it for the removal.
    if (forwarder->enabled && !logHook)
    {
        logHook = mr::New<OndrelEngine::Application::LogHandler>(mr::Bind<&AnalyticsManager::OnLogMessage>(mr::Ref<AnalyticsManager>(this)));
        OndrelEngine::Application::AddLogHandler(logHook);
    }
    if (sendStartupMessages)
    {
        // A null list means no messages. Messages queued before the dispatch loop has started wait
        // on the queue's incoming list, behind the first batch of User events.
        mr::Ref<UserIdentity::EventDataList> messages = services->identity->StartupMessages(mr::String::Empty());
        for (int32_t i = 0; messages && i < messages->get_Count(); ++i)
            EventQueue::Enqueue(messages->get_Item(i), EventKind::Message);
    }
}

void AnalyticsManager::OnLogMessage(mr::String message, mr::String stackTrace, OndrelEngine::LogType type)
{
    // Nothing is filtered here; the forwarder gets each line with the log type as its plain
    // number.
    AppServiceRoot::get_Settings()->logForwarder->Record(message, stackTrace, static_cast<int32_t>(type));
}

void AnalyticsManager::OnDestroy()
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    // Only the claiming manager clears the slot, so the end of a rejected duplicate leaves the
    // first manager in charge.
    if (S().instance.ObjectStart() == static_cast<mr::Object*>(this))
        S().instance = nullptr;
    // Only the hook this manager added goes: a second manager that removes itself leaves the
    // first one's in place.
    if (logHook)
    {
        OndrelEngine::Application::RemoveLogHandler(logHook);
        logHook = nullptr;
    }
}

void AnalyticsManager::CreateManagerObject()
{
    // Searches the scene instead of asking get_Instance, so a manager that has not yet claimed the
    // slot in Awake is found too.
    if (OndrelEngine::Object::FindObjectOfType(mr::TypeOf<AnalyticsManager>()))
    {
        OndrelEngine::Debug::LogWarning(u"AnalyticsManager: a manager exists already; no manager object is made"_ms);
        return;
    }
    mr::Ref<OndrelEngine::GameObject> made = mr::New<OndrelEngine::GameObject>(mr::String::FromUtf16(kObjectName.data(), kObjectName.size()));
    made->AddComponent(mr::TypeOf<AnalyticsManager>());
    // Start looks for the console on its own object and logs an error without one, so the console
    // has to be added before the manager's Start runs.
    made->AddComponent(mr::TypeOf<FeedbackConsole>());
    made->AddComponent(mr::TypeOf<PerformanceMonitor>());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnalyticsManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsManager");
    MR_FIELD(c, keepAcrossScenes, mr::Public);
    MR_FIELD(c, sendStartupMessages, mr::Public);
    MR_FIELD(c, reportSessionTime, mr::Public);
    MR_FIELD(c, forwardLogs, mr::Public);
    MR_FIELD(c, maxLogMessages, mr::Public);
    MR_FIELD(c, logStackTraces, mr::Public);
    MR_FIELD(c, logContextMessages, mr::Public);
    MR_FIELD(c, reportFrameRate, mr::Public);
    MR_FIELD(c, reportLowFrameRate, mr::Public);
    MR_FIELD(c, lowFrameRateThreshold, mr::Public);
    MR_FIELD(c, lowFrameRateInterval, mr::Public);
    MR_FIELD(c, consoleButton, mr::Public);
    MR_FIELD(c, consoleScreenshot, mr::Public);
    MR_FIELD(c, editorFlag, mr::Public);
    MR_FIELD(c, logHook, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Instance);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_STATIC_METHOD(c, CreateManagerObject, mr::Public);
    MR_STATIC_METHOD(c, InstallCallouts, mr::Public);
    MR_METHOD(c, OnLogMessage, mr::Private);
}
