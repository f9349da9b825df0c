// OndrelEngine.Events.InvokableCallList: an event's persistent and runtime calls and the run list
// merged from them (persistent first, each in its order), rebuilt only after a change and handed
// out as the same list object each time. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/EventCalls.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine::Events
{
using CallList = System::Collections::Generic::List<mr::Ref<EventCallBase>>;

class InvokableCallList : public mr::Object
{
    MR_CLASS(InvokableCallList, mr::Object)
public:
    mr::Ref<CallList> m_PersistentCalls;
    mr::Ref<CallList> m_RuntimeCalls;
    mr::Ref<CallList> m_ExecutingCalls;
    bool m_NeedsUpdate;

    void ctor();
    void AddPersistentInvokableCall(mr::Ref<EventCallBase> call);
    void AddListener(mr::Ref<EventCallBase> call);
    // Removes every runtime call whose Find(targetObj, method) holds.
    void RemoveListener(mr::Ref<mr::Object> targetObj, MethodInfoRef method);
    // Runtime calls only.
    void Clear();
    void ClearPersistent();
    mr::Ref<CallList> PrepareInvoke();
    int32_t Count() { return m_PersistentCalls->get_Count() + m_RuntimeCalls->get_Count(); }
};
} // namespace OndrelEngine::Events
