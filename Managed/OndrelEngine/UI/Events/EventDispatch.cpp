/*
 * Sets up the static state that event dispatch relies on and holds its error paths. The class
 * constructor builds one call object per receiver kind; a sender such as DesktopInputModule picks
 * one through its getter and hands it to Execute with a target and a record. The helpers for a
 * wrong record and for null results throw, while the one for a wrong receiver only logs.
 */
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"

namespace OndrelEngine::UI
{
namespace
{
// A null class is named "null", so the error messages can also be built for a null record or
// entry.
mr::String ClassName(mr::ManagedClass* klass)
{
    return mr::String::FromUtf8(klass != nullptr ? klass->m_Name.c_str() : "null");
}

void ClearReceiverList(mr::Ref<EventDispatch::ReceiverList> list)
{
    list->Clear();
}
} // namespace

void EventDispatch::cctor()
{
    Statics& s = StaticsStorage();
// Each expansion fills one static call, submitCall for SubmitReceiver for instance, with a lambda
// that casts the record to the kind's own type before the receiver's method runs.
#define ONDREL_UI_MAKE_CALL(kind, R, operation, Record, call)                                                                 \
    s.call = mr::New<ReceiverCall<R>>(mr::FromLambda([](mr::Ref<R> receiver, mr::Ref<UiEventRecord> record) {                  \
        receiver->operation(CastRecord<Record>(record));                                                                        \
    }));
    ONDREL_UI_RECEIVER_KINDS(ONDREL_UI_MAKE_CALL)
#undef ONDREL_UI_MAKE_CALL
    s.clearReceiverList = mr::New<System::Action<mr::Ref<ReceiverList>>>(mr::Bind<&ClearReceiverList>());
    // The pool is handed clearReceiverList, so that action has to exist first.
    s.receiverListPool = mr::New<ObjectPool<ReceiverList>>(nullptr, s.clearReceiverList);
    s.ancestorScratch = mr::New<TransformList>(EventDispatchText::kAncestorCapacity);
}

// Lists the object's own transform first, then each parent up to the top: for C under B under A
// the result is C, B, A. Earlier contents are cleared before the null test, so a null or destroyed
// root leaves the list empty.
void EventDispatch::CollectAncestors(mr::Ref<GameObject> root, mr::Ref<TransformList> list)
{
    list->Clear();
    if (IsNull(root))
        return;
    for (mr::Ref<Transform> t = root->get_transform(); !IsNull(t); t = t->get_parent())
        list->Add(t);
}

void EventDispatch::ThrowWrongRecord(mr::Ref<UiEventRecord> record, mr::ManagedClass* expected)
{
    mr::ManagedClass* actual = record.ObjectStart() != nullptr ? record->GetClass() : nullptr;
    mr::Throw<System::ArgumentException>(
        mr::String::Format(mr::String::FromUtf8(EventDispatchText::kWrongRecord), ClassName(actual), ClassName(expected)));
}

void EventDispatch::ThrowNullResults()
{
    mr::Throw<System::ArgumentException>(mr::String::FromUtf8(EventDispatchText::kNullResults),
        mr::String::FromUtf8(EventDispatchText::kResultsParameter));
}

// Logs instead of throwing, so control returns to the caller. The same message goes on the outer
// exception and on the inner InvalidCastException that gives the cause.
void EventDispatch::LogWrongReceiver(mr::Ref<mr::Object> entry, mr::ManagedClass* expected)
{
    mr::String message = mr::String::Format(mr::String::FromUtf8(EventDispatchText::kWrongReceiver), ClassName(expected),
        ClassName(entry.ObjectStart() != nullptr ? entry->GetClass() : nullptr));
    mr::Ref<System::Exception> inner = mr::New<System::InvalidCastException>(message);
    Debug::LogException(mr::New<System::Exception>(message, inner));
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::EventReceiver, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "EventReceiver");
    c.template ImplementsMetadataOnly<OndrelEngine::EventSystems::IEventReceiver>();
}

#define ONDREL_UI_DESCRIBE_RECEIVER(kind, R, operation, Record, call)               \
    MR_DESCRIBE_INTERFACE(OndrelEngine::UI::R, c)                                    \
    {                                                                                \
        c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, #R);   \
        c.template ImplementsMetadataOnly<OndrelEngine::UI::EventReceiver>();        \
        MR_METHOD(c, operation, mr::Public).Virtual();                               \
    }
ONDREL_UI_RECEIVER_KINDS(ONDREL_UI_DESCRIBE_RECEIVER)
#undef ONDREL_UI_DESCRIBE_RECEIVER

MR_DESCRIBE(OndrelEngine::UI::EventDispatch, c)
{
    using OndrelEngine::UI::EventDispatch;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "EventDispatch");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
#define ONDREL_UI_DESCRIBE_CALL(kind, R, operation, Record, call) \
    MR_STATIC_FIELD(c, call, mr::Private);                          \
    c.Property(#call, MR_STATIC_METHOD(c, get_##call, mr::Public).Info(), nullptr);
    // Each kind gets a private field and a public getter; the null setter makes the property
    // read-only.
    ONDREL_UI_RECEIVER_KINDS(ONDREL_UI_DESCRIBE_CALL)
#undef ONDREL_UI_DESCRIBE_CALL
    MR_STATIC_FIELD(c, receiverListPool, mr::Private);
    MR_STATIC_FIELD(c, clearReceiverList, mr::Private);
    MR_STATIC_FIELD(c, ancestorScratch, mr::Private);
    MR_STATIC_METHOD(c, CollectAncestors, mr::Public);
}
