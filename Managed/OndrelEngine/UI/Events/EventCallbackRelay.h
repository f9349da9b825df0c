// OndrelEngine.UI.EventCallbackRelay: a component that turns UI events into stored callbacks
// without code. It receives all seventeen event kinds and, for each event, invokes the callbacks
// of its entries configured for that kind. The relay ids are the kind numbers of the receiver
// interfaces (0 pointer enter ... 16 cancel; ONDREL_UI_RECEIVER_KINDS), which stored entries keep as
// plain integers, so the numbering never changes. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/UI/Events/ReceiverInterfaces.h"

namespace OndrelEngine::UI
{
// The stored callback of one entry; its listeners receive the event record.
class EventCallbackEvent : public Events::OndrelEvent<mr::Ref<UiEventRecord>>
{
    MR_CLASS(EventCallbackEvent, Events::OndrelEvent<mr::Ref<UiEventRecord>>)
public:
    void ctor() { Base::ctor(); }
};

class EventCallbackEntry : public mr::Object
{
    MR_CLASS(EventCallbackEntry, mr::Object)
public:
    static constexpr int32_t kDefaultKind = 4; // click

    using RelayCall = Events::EventCall<mr::Ref<UiEventRecord>>;

    int32_t kindId;
    mr::Ref<EventCallbackEvent> callback;
    // What the last run found, never stored: the callback's prepared list, that list's version
    // then, and its only call when that is of the event's own call class. While the list is the
    // same and unchanged (no listener added or removed since), the next run goes to that call.
    mr::Ref<Events::CallList> runList;
    int32_t runVersion;
    mr::Ref<RelayCall> runCall;

    void ctor()
    {
        Base::ctor();
        kindId = kDefaultKind;
        callback = mr::New<EventCallbackEvent>();
    }
    // Invokes the callback (present) with the record, as its Invoke does.
    void Run(mr::Ref<UiEventRecord> record);
    // Run's full path, for a caller that has found the remembered call no longer stands: prepares
    // the list, remembers what it found, and runs every call.
    void RunPrepared(mr::Ref<UiEventRecord> record);
};

class EventCallbackRelay : public MonoBehaviour,
                           public PointerEnterReceiver,
                           public PointerExitReceiver,
                           public PointerPressReceiver,
                           public PointerReleaseReceiver,
                           public PointerClickReceiver,
                           public PotentialDragReceiver,
                           public DragStartReceiver,
                           public DragReceiver,
                           public DragEndReceiver,
                           public DropReceiver,
                           public ScrollReceiver,
                           public SelectedUpdateReceiver,
                           public SelectReceiver,
                           public DeselectReceiver,
                           public MoveReceiver,
                           public SubmitReceiver,
                           public CancelReceiver
{
    MR_CLASS(EventCallbackRelay, MonoBehaviour)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<EventCallbackEntry>>;

    mr::Ref<EntryList> entries; // null until first read through triggers

    void ctor() { Base::ctor(); }

    // The entry list, created empty (and kept) when there is none.
    mr::Ref<EntryList> get_triggers();
    void set_triggers(mr::Ref<EntryList> value) { entries = value; }

    // Invokes, in list order, the callbacks of the entries for this relay id. Listeners may change
    // the list meanwhile: entries added are not run this time, and the walk stops at the live end.
    virtual void Execute(int32_t relayId, mr::Ref<UiEventRecord> record);

#define ONDREL_RELAY_RECEIVER(kind, receiver, operation, recordType, call) void operation(mr::Ref<recordType> record) override;
    ONDREL_UI_RECEIVER_KINDS(ONDREL_RELAY_RECEIVER)
#undef ONDREL_RELAY_RECEIVER
};
} // namespace OndrelEngine::UI
