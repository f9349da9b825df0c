// EventQueue: where every analytics event waits to be sent. Events collect in three lists
// (`sending`, the batch in flight or the next one; `incoming`, what arrives while a batch is in
// flight, and everything but User events until the service has acknowledged the first batch;
// `retry`, the events of failed groups, capped at `maxRetained`). A dispatch loop, started by the
// first counted acknowledgement, hands `sending` to the web report sender every `sendInterval`
// seconds and counts what came back in the configuration's statistics. A permanent refusal by the
// service stops the queue until Resume. Main thread (the batchDelivered event may be combined
// from any thread).
#pragma once

#include "Game/Analytics/EventKeys.h"
#include "Game/Analytics/EventKind.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
// One queued event: its kind, its data (owned by the queue once handed over) and the game time
// it was queued at.
struct QueuedEvent
{
    EventKind kind;
    mr::Ref<EventData> data;
    float time;
};

class EventQueue : public mr::Object
{
    MR_CLASS(EventQueue, mr::Object)
public:
    using EventList = System::Collections::Generic::List<QueuedEvent>;
    using Delivered = System::Action<mr::Ref<EventList>, bool>;
    using Failed = System::Action<mr::Ref<EventList>>;
    static constexpr int32_t kMaxRetained = 800;
    static constexpr float kUserIdWait = 10.0f;
    static constexpr float kInFlightWait = 0.5f;

    struct Statics
    {
        mr::Event<System::Action<>> batchDelivered;
        int32_t maxRetained;
        mr::Ref<EventList> sending;
        mr::Ref<EventList> incoming;
        mr::Ref<EventList> retry;
        bool inFlight;
        int32_t acknowledged;
        bool stopped;
        bool loopStarted;
        mr::Ref<Delivered> deliveredCallback;
        mr::Ref<Failed> failedCallback;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    // The class-wide state as the class initialiser leaves it (a new run).
    static void Reset();

    // Stamps the time and appends the event (dropped while stopped, or inside the editor with
    // sending there switched off).
    static void Enqueue(mr::Ref<EventData> data, EventKind kind);
    static void Stop();
    static void Resume();
    static void add_batchDelivered(mr::Ref<System::Action<>> handler);
    static void remove_batchDelivered(mr::Ref<System::Action<>> handler);

    static void OnBatchDelivered(mr::Ref<EventList> events, bool counted);
    // Null events: the service refused the account for good.
    static void OnBatchFailed(mr::Ref<EventList> events);
    // Replays the offline store when the service is back, then hands `sending` to the sender.
    static void SendBatch();
    // The dispatch loop, run on the analytics host.
    static mr::Enumerator DispatchLoop();

    // Keeps the first maxRetained of list: design events first, each group newest first.
    static void TrimRetained(mr::Ref<EventList> list, int32_t maxRetained);
};
} // namespace Brelloq
