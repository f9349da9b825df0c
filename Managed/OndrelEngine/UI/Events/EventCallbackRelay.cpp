#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"

#include <algorithm>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"

namespace OndrelEngine::UI
{
namespace
{
// The one call's own invoke, with everything it calls that can be inlined inlined (the delegate's
// call of its single target included), so that the relay's loop reaches the target in one call.
[[gnu::flatten]] [[gnu::always_inline]] inline void RelayInvokeOnly(EventCallbackEntry::RelayCall* call, mr::Ref<UiEventRecord> record)
{
    call->InvokeCallback(record);
}

// Makes the call an entry's last run found, when it still stands: the callback's prepared list is
// the one that run found, unchanged, and its only call is of the event's own call class. The call
// is then made directly, as the event's own run would make it. False when the entry needs a full
// run instead. Both the relay's loop and the entry's Run come through here.
[[gnu::always_inline]] inline bool RunRememberedCall(EventCallbackEntry* entry, mr::Ref<UiEventRecord> record)
{
    EventCallbackEvent* event = entry->callback.get();
    Events::InvokableCallList* calls = event->calls.get();
    if (event->callsDirty || calls == nullptr || calls->m_NeedsUpdate) [[unlikely]]
        return false;
    Events::CallList* list = calls->m_ExecutingCalls.get();
    EventCallbackEntry::RelayCall* only = entry->runCall.get();
    if (list == nullptr || list != entry->runList.get() || list->_version != entry->runVersion || only == nullptr) [[unlikely]]
        return false;
    RelayInvokeOnly(only, record);
    // What a listener's own invoke of this event added to the list.
    if (list->_size > 1) [[unlikely]]
        event->RunCalls(mr::Ref<Events::CallList>(list), 1, record);
    return true;
}

// Runs one entry whose callback is present: the remembered call inline, anything else through
// the entry's full run (the remembered call is not checked twice).
inline void RelayRunEntry(EventCallbackEntry* entry, mr::Ref<UiEventRecord> record)
{
    if (!RunRememberedCall(entry, record))
        entry->RunPrepared(record);
}

// Whether any of four entries is missing, and whether any has this kind, each as one test.
inline bool RelayAnyMissing(EventCallbackEntry* a, EventCallbackEntry* b, EventCallbackEntry* c, EventCallbackEntry* d)
{
    return (a == nullptr) | (b == nullptr) | (c == nullptr) | (d == nullptr);
}
inline bool RelayAnyOfKind(EventCallbackEntry* a, EventCallbackEntry* b, EventCallbackEntry* c, EventCallbackEntry* d, int32_t kind)
{
    return (a->kindId == kind) | (b->kindId == kind) | (c->kindId == kind) | (d->kindId == kind);
}
} // namespace

void EventCallbackEntry::Run(mr::Ref<UiEventRecord> record)
{
    if (!RunRememberedCall(this, record))
        RunPrepared(record);
}

void EventCallbackEntry::RunPrepared(mr::Ref<UiEventRecord> record)
{
    EventCallbackEvent* event = callback.get();
    mr::Ref<Events::CallList> list = event->PreparedCalls();
    runList = list;
    runVersion = list->_version;
    runCall = nullptr;
    if (list->get_Count() == 1)
    {
        mr::Ref<Events::EventCallBase> only = list->get_Item(0);
        if (only.ObjectStart() != nullptr && only.ObjectStart()->GetClass() == EventCallbackEvent::TypedCallClass())
            runCall = mr::Ref<RelayCall>::FromObject(only.ObjectStart());
    }
    event->RunCalls(list, 0, record);
}

mr::Ref<EventCallbackRelay::EntryList> EventCallbackRelay::get_triggers()
{
    if (entries.ObjectStart() == nullptr)
        entries = mr::New<EntryList>();
    return entries;
}

void EventCallbackRelay::Execute(int32_t relayId, mr::Ref<UiEventRecord> record)
{
    mr::Ref<EntryList> list = get_triggers();
    const intptr_t count = list->get_Count();
    // A listener may remove entries (or replace the list): the live count bounds the walk, and
    // the list is read again after each call. Entries are tested four at a time while none of the
    // four is missing or of this kind, so that the walk makes two tests per four entries; a
    // block holding either is walked one entry at a time, each entry read when it is reached.
    intptr_t limit = std::min<intptr_t>(count, list->get_Count());
    const mr::Ref<EventCallbackEntry>* items = list->_items.Data();
    intptr_t i = 0;
    while (i < limit)
    {
        // Whole blocks while none of the four is missing or of this kind.
        while (limit - i >= 4)
        {
            const mr::Ref<EventCallbackEntry>* block = items + i;
            EventCallbackEntry* a = block[0].get();
            EventCallbackEntry* b = block[1].get();
            EventCallbackEntry* c = block[2].get();
            EventCallbackEntry* d = block[3].get();
            if (RelayAnyMissing(a, b, c, d) || RelayAnyOfKind(a, b, c, d, relayId))
                break;
            i += 4;
        }
        // The block that held one (or the last few entries), one at a time.
        const intptr_t blockEnd = std::min(i + 4, limit);
        for (; i < blockEnd && i < limit; ++i)
        {
            EventCallbackEntry* entry = items[i].get();
            if (entry == nullptr || entry->kindId != relayId || entry->callback.ObjectStart() == nullptr)
                continue;
            mr::Ref<EventCallbackEntry> held = items[i];
            RelayRunEntry(held.get(), record);
            limit = std::min<intptr_t>(count, list->get_Count());
            items = list->_items.Data();
        }
    }
}

#define ONDREL_RELAY_RECEIVER(kind, receiver, operation, recordType, call) \
    void EventCallbackRelay::operation(mr::Ref<recordType> record) \
    { \
        Execute(kind, mr::Ref<UiEventRecord>(record)); \
    }
ONDREL_UI_RECEIVER_KINDS(ONDREL_RELAY_RECEIVER)
#undef ONDREL_RELAY_RECEIVER
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::EventCallbackEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "EventCallbackEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::EventCallbackEntry, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "EventCallbackEntry").Serializable();
    MR_FIELD(c, kindId, mr::Public);
    MR_FIELD(c, callback, mr::Public);
    MR_FIELD(c, runList, mr::Private).NonSerialized();
    MR_FIELD(c, runVersion, mr::Private).NonSerialized();
    MR_FIELD(c, runCall, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
}

#define ONDREL_RELAY_IMPLEMENTS(kind, receiver, operation, recordType, call) c.Implements<OndrelEngine::UI::receiver>();
#define ONDREL_RELAY_METHOD(kind, receiver, operation, recordType, call) MR_METHOD(c, operation, mr::Public).Virtual();

MR_DESCRIBE(OndrelEngine::UI::EventCallbackRelay, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "EventCallbackRelay");
    ONDREL_UI_RECEIVER_KINDS(ONDREL_RELAY_IMPLEMENTS)
    c.Implements<OndrelEngine::UI::EventReceiver>();
    c.Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, entries, mr::Private).Attr<SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, triggers);
    MR_METHOD(c, Execute, mr::Public).Virtual();
    ONDREL_UI_RECEIVER_KINDS(ONDREL_RELAY_METHOD)
}
#undef ONDREL_RELAY_IMPLEMENTS
#undef ONDREL_RELAY_METHOD
