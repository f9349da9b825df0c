/*
 * Collects analytics events and sends them one batch at a time. Enqueue places an event on sending
 * or incoming; SendBatch hands sending to the services' sender, whose answers return through
 * OnBatchDelivered and OnBatchFailed. Once the whole batch is answered, incoming becomes the next
 * sending, and failed events wait on retry. The first counted delivery starts DispatchLoop, which
 * repeats SendBatch at the configured interval until the queue is stopped. The methods share their
 * state through the class's statics.
 */
#include "Game/Analytics/EventQueue.h"

#include <algorithm>

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kStopNote = u"EventQueue: stopped";
constexpr std::u16string_view kResumeNote = u"EventQueue: resumed";
constexpr std::u16string_view kUserIdWarning = u"EventQueue: waiting for the game to set the user id";
constexpr std::u16string_view kReplayNote = u"EventQueue: replayed the offline events";
constexpr std::u16string_view kSendNote = u"EventQueue: sending a batch";
constexpr std::u16string_view kLoopNote = u"EventQueue: the dispatch loop started";
constexpr std::u16string_view kCompleteNote = u"EventQueue: batch complete";
constexpr std::u16string_view kRefusedNote = u"EventQueue: the service refused the account; analytics stop";
constexpr std::u16string_view kTrimNote = u"EventQueue: kept the newest events within the cap";

// The result can be null; callers test it before they read a setting or a counter.
mr::Ref<AnalyticsConfig> QueueConfig()
{
    return AppServiceRoot::get_Instance();
}

void CountKind(mr::Ref<AnalyticsConfig> config, EventKind kind, bool delivered)
{
    switch (kind)
    {
    case EventKind::User:
        ++(delivered ? config->deliveredUser : config->failedUser);
        break;
    case EventKind::Design:
        ++(delivered ? config->deliveredDesign : config->failedDesign);
        break;
    case EventKind::Business:
        ++(delivered ? config->deliveredBusiness : config->failedBusiness);
        break;
    case EventKind::Message:
        ++(delivered ? config->deliveredMessage : config->failedMessage);
        break;
    }
}
} // namespace

void EventQueue::cctor()
{
    Statics& s = StaticsStorage();
    s.maxRetained = kMaxRetained;
    s.sending = mr::New<EventList>();
    s.incoming = mr::New<EventList>();
    s.retry = mr::New<EventList>();
}

// Running cctor again restores the cap and replaces the three lists, so waiting events are dropped
// along with the subscribers. With loopStarted cleared, events other than User are held back again
// until a batch is delivered.
void EventQueue::Reset()
{
    Statics& s = S();
    s.batchDelivered.Set(nullptr);
    s.inFlight = false;
    s.acknowledged = 0;
    s.stopped = false;
    s.loopStarted = false;
    s.deliveredCallback = nullptr;
    s.failedCallback = nullptr;
    cctor();
}

void EventQueue::Enqueue(mr::Ref<EventData> data, EventKind kind)
{
    Statics& s = S();
    if (s.stopped)
        return;
    mr::Ref<AnalyticsConfig> config = QueueConfig();
    // Without a config, events are queued in the editor as well; only a config that turns sending
    // off drops them.
    if (OndrelEngine::Application::get_isEditor() && config && !config->sendInEditor)
        return;
    const float time = OndrelEngine::Time::get_time();
    // While a batch is in flight everything goes to incoming, because answers are counted against
    // the size of sending, which must not grow meanwhile. Before the loop has started, only User
    // events go to sending, so they form the first batch. After that an idle queue puts every kind
    // on sending.
    mr::Ref<EventList> list = (kind != EventKind::User && !s.loopStarted) || s.inFlight ? s.incoming : s.sending;
    list->Add(QueuedEvent{kind, data, time});
    // A batch that never completes (missing keys, a refusal in flight) must not let the events
    // waiting behind it grow without bound.
    if (list == s.incoming && s.incoming->get_Count() > s.maxRetained)
    {
        TrimRetained(s.incoming, s.maxRetained);
        AppServiceRoot::DebugLog(TextOf(kTrimNote));
    }
}

void EventQueue::Stop()
{
    AppServiceRoot::DebugLog(TextOf(kStopNote));
    // Events already queued stay on their lists; Enqueue drops new ones, and the loop ends when it
    // next tests the flag.
    S().stopped = true;
}

void EventQueue::Resume()
{
    Statics& s = S();
    // Without this return, resuming a queue that is not stopped would start a second loop beside
    // the first.
    if (!s.stopped)
        return;
    AppServiceRoot::DebugLog(TextOf(kResumeNote));
    s.stopped = false;
    AppServiceRoot::StartRoutine(DispatchLoop());
}

void EventQueue::add_batchDelivered(mr::Ref<System::Action<>> handler)
{
    S().batchDelivered.Add(handler);
}

void EventQueue::remove_batchDelivered(mr::Ref<System::Action<>> handler)
{
    S().batchDelivered.Remove(handler);
}

void EventQueue::OnBatchDelivered(mr::Ref<EventList> events, bool counted)
{
    Statics& s = S();
    const int32_t count = events ? events->get_Count() : 0;
    // A batch may be answered in parts. With 5 events on sending, a part of 3 leaves the batch
    // open (3 < 5) and a further part of 2 closes it. Failed parts count too, since OnBatchFailed
    // ends by calling this method.
    s.acknowledged += count;
    if (counted)
    {
        // Subscribers run before the lists are swapped and while the batch is still marked in
        // flight, so an event they enqueue lands on incoming and joins the next batch.
        s.batchDelivered.Invoke();
        if (mr::Ref<AnalyticsConfig> config = QueueConfig())
        {
            config->deliveredEvents += count;
            for (int32_t i = 0; i < count; ++i)
                CountKind(config, events->get_Item(i).kind, true);
        }
        if (!s.loopStarted)
        {
            // Set first, so that a later counted part does not start another loop. If the routine
            // begins running at once, it finds the batch still in flight and waits, leaving the
            // swap below to finish.
            s.loopStarted = true;
            AppServiceRoot::StartRoutine(DispatchLoop());
            AppServiceRoot::DebugLog(TextOf(kLoopNote));
        }
    }
    if (s.acknowledged >= s.sending->get_Count())
    {
        AppServiceRoot::DebugLog(TextOf(kCompleteNote));
        s.sending = s.incoming;
        s.incoming = mr::New<EventList>();
        if (counted)
        {
            // Failed events rejoin behind the newer ones, and only when the part that closes the
            // batch was delivered; after a failed closing part they stay on retry.
            s.sending->AddRange(s.retry->ToArray());
            s.retry = mr::New<EventList>();
        }
        s.acknowledged = 0;
        s.inFlight = false;
    }
}

void EventQueue::OnBatchFailed(mr::Ref<EventList> events)
{
    Statics& s = S();
    // A null list stands for a refused account: the queue stops, and nothing is counted or put on
    // retry.
    if (!events)
    {
        AppServiceRoot::DebugLog(TextOf(kRefusedNote));
        s.stopped = true;
        return;
    }
    const int32_t count = events->get_Count();
    mr::Ref<AnalyticsConfig> config = QueueConfig();
    if (config)
    {
        config->failedEvents += count;
        for (int32_t i = 0; i < count; ++i)
            CountKind(config, events->get_Item(i).kind, false);
        AppServiceRoot::StartRoutine(config->StartServiceCheck(false));
    }
    s.retry->AddRange(events->ToArray());
    if (s.retry->get_Count() > s.maxRetained)
        TrimRetained(s.retry, s.maxRetained);
    // Passing false lets the failed part close the batch without notifying subscribers, raising
    // the delivered counters or starting the loop.
    OnBatchDelivered(events, false);
}

void EventQueue::TrimRetained(mr::Ref<EventList> list, int32_t maxRetained)
{
    const int32_t count = list->get_Count();
    if (count <= maxRetained)
        return;
    // A negative cap keeps nothing. A list that was cut ends in keep order, not in order of
    // arrival.
    const int32_t kept = std::max(0, maxRetained);
    // Design events first; within each group the newest (larger time) first.
    const auto keptBefore = [](const QueuedEvent& a, const QueuedEvent& b) {
        const bool designA = a.kind == EventKind::Design;
        const bool designB = b.kind == EventKind::Design;
        if (designA != designB)
            return designA;
        return a.time > b.time;
    };
    // Behind a batch that never completes each new event arrives on a list the last trim left
    // in keep order: placing that one event where the stable sort would put it (after every
    // event it does not go before) gives the same list without sorting and copying it again.
    bool ordered = kept > 0 && count == kept + 1;
    for (int32_t i = 1; ordered && i < kept; ++i)
        ordered = !keptBefore(list->get_Item(i), list->get_Item(i - 1));
    if (ordered)
    {
        const QueuedEvent added = list->get_Item(kept);
        int32_t position = kept;
        // Example with a cap of 3: Design at 5, Design at 2, Business at 9, and a new Design at 4.
        // The new event passes the Business event and the Design at 2 and stops at position 1,
        // giving Design 5, 4, 2; the Business event is lost. If it passes nothing, position stays
        // 3 and the new event itself is removed.
        while (position > 0 && keptBefore(added, list->get_Item(position - 1)))
            --position;
        for (int32_t i = kept - 1; i > position; --i)
            list->set_Item(i, list->get_Item(i - 1));
        if (position < kept)
            list->set_Item(position, added);
        list->RemoveAt(kept);
        return;
    }
    // A managed copy: the collector sees the events' data while the list is refilled.
    mr::Array<QueuedEvent> events = list->ToArray();
    // Stability keeps events of equal rank and time in the order they had on the list.
    std::stable_sort(events.Data(), events.Data() + count, keptBefore);
    list->Clear();
    for (int32_t i = 0; i < kept; ++i)
        list->Add(events[i]);
}

void EventQueue::SendBatch()
{
    Statics& s = S();
    mr::Ref<AnalyticsConfig> config = QueueConfig();
    mr::Ref<AnalyticsServices> services = AppServiceRoot::get_Settings();
    if (s.loopStarted)
    {
        // The report and the replay come before the count below, so with no batch in flight the
        // events they enqueue still go out in this batch. Replayed events get the current time,
        // not the time they were first queued.
        AnalyticsCallouts::ReportFrameRate();
        if (config && config->storeOffline && config->serviceAvailable)
        {
            mr::Ref<EventList> stored = services->offlineStore->TakeAll();
            for (int32_t i = 0; i < stored->get_Count(); ++i)
            {
                QueuedEvent event = stored->get_Item(i);
                Enqueue(event.data, event.kind);
            }
            AppServiceRoot::DebugLog(TextOf(kReplayNote));
        }
    }
    if (s.sending->get_Count() > 0 && !s.inFlight && !s.stopped)
    {
        // Set before Send: if the sender answers inside the call, OnBatchDelivered clears the
        // flag, and setting it afterwards would block later batches.
        s.inFlight = true;
        AppServiceRoot::DebugLog(TextOf(kSendNote));
        // The two callbacks are made on the first send and used again until Reset clears them.
        if (!s.deliveredCallback)
            s.deliveredCallback = mr::New<Delivered>(mr::FromLambda([](mr::Ref<EventList> events, bool counted) { OnBatchDelivered(events, counted); }));
        if (!s.failedCallback)
            s.failedCallback = mr::New<Failed>(mr::FromLambda([](mr::Ref<EventList> events) { OnBatchFailed(events); }));
        services->sender->Send(s.sending, s.deliveredCallback, s.failedCallback, false, mr::String::Empty(), mr::String::Empty());
    }
}

mr::Enumerator EventQueue::DispatchLoop()
{
    for (;;)
    {
        // Tested once per pass, so a stop during one of the waits is noticed later; SendBatch
        // tests the flag itself before it sends.
        if (S().stopped)
            co_return;
        for (;;)
        {
            mr::Ref<AnalyticsConfig> config = QueueConfig();
            // With customUserId on, nothing is sent until the identity has a user id. The config
            // is read again on each try, so switching the option off ends the wait too.
            if (!config || !config->customUserId || !mr::String::IsNullOrEmpty(AppServiceRoot::get_Settings()->identity->GetUserId()))
                break;
            AppServiceRoot::LogWarning(TextOf(kUserIdWarning));
            co_yield mr::New<OndrelEngine::WaitForSeconds>(kUserIdWait);
        }
        while (S().inFlight)
            co_yield mr::New<OndrelEngine::WaitForSeconds>(kInFlightWait);
        SendBatch();
        mr::Ref<AnalyticsConfig> config = QueueConfig();
        co_yield mr::New<OndrelEngine::WaitForSeconds>(config ? config->sendInterval : 10.0f);
    }
}
} // namespace Brelloq

// The lists hold events as values: changing a local copy leaves the list as it was, which is why
// TrimRetained writes back with set_Item.
MR_DESCRIBE_VALUE(Brelloq::QueuedEvent, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "QueuedEvent");
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, data, mr::Public);
    MR_FIELD(c, time, mr::Public);
}

MR_DESCRIBE(Brelloq::EventQueue, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventQueue");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, batchDelivered, mr::Private);
    MR_STATIC_FIELD(c, maxRetained, mr::Public);
    MR_STATIC_FIELD(c, sending, mr::Public);
    MR_STATIC_FIELD(c, incoming, mr::Public);
    MR_STATIC_FIELD(c, retry, mr::Public);
    MR_STATIC_FIELD(c, inFlight, mr::Public);
    MR_STATIC_FIELD(c, acknowledged, mr::Public);
    MR_STATIC_FIELD(c, stopped, mr::Public);
    MR_STATIC_FIELD(c, loopStarted, mr::Public);
    MR_STATIC_FIELD(c, deliveredCallback, mr::Private);
    MR_STATIC_FIELD(c, failedCallback, mr::Private);
    MR_STATIC_METHOD(c, Enqueue, mr::Public);
    MR_STATIC_METHOD(c, Stop, mr::Public);
    MR_STATIC_METHOD(c, Resume, mr::Public);
    MR_STATIC_METHOD(c, add_batchDelivered, mr::Public);
    MR_STATIC_METHOD(c, remove_batchDelivered, mr::Public);
    MR_STATIC_METHOD(c, OnBatchDelivered, mr::Public);
    MR_STATIC_METHOD(c, OnBatchFailed, mr::Public);
    MR_STATIC_METHOD(c, SendBatch, mr::Public);
    MR_STATIC_METHOD(c, DispatchLoop, mr::Public);
}
