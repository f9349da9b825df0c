// WebReportSender: sends analytics batches to the reporting service. Here its two keys (the
// account key and the secret, which the configuration hands over) and its outbox: the enabled
// switch, the pending entry reports (key and count), the pending collection with its sending and
// busy flags, and the post, recorded until the report transport exists (a post stays outstanding
// until one of its callbacks runs). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Game/Analytics/EventQueue.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class WebReportSender : public mr::Object
{
    MR_CLASS(WebReportSender, mr::Object)
public:
    using EntryCounts = System::Collections::Generic::Dictionary<mr::String, int32_t>;
    using Collection = System::Collections::Generic::List<mr::String>;

    mr::String gameKey;
    mr::String secretKey;
    bool enabled;
    mr::Ref<EntryCounts> pendingEntries;
    mr::Ref<Collection> pending;
    bool isSending;
    bool isBusy;

    void ctor();
    void SetKeys(mr::String game, mr::String secret)
    {
        gameKey = game;
        secretKey = secret;
    }
    // Recorded: "WebReportSender.Prepare", "WebReportSender.ReportEntry <key> <count>",
    // "WebReportSender.Post <items>".
    void Prepare();
    void ReportEntry(mr::String key, int32_t count);
    void Post(mr::Ref<Collection> collection, mr::Ref<System::Action<>> onSuccess, mr::Ref<System::Action<>> onFailure, mr::String a, mr::String b);
    // Groups the events by kind and posts one request per group (recorded as
    // "WebReportSender.Send <events>" until the transport is built).
    void Send(mr::Ref<EventQueue::EventList> events, mr::Ref<EventQueue::Delivered> delivered, mr::Ref<EventQueue::Failed> failed, bool silent,
        mr::String key, mr::String secret);
};
} // namespace Brelloq
