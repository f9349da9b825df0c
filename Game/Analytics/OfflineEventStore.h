// OfflineEventStore: where analytics batches wait while the service is unavailable. Here its file
// name only; the store comes with the report transport. Main thread.
#pragma once

#include <string_view>

#include "Game/Analytics/EventQueue.h"
#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class OfflineEventStore : public mr::Object
{
    MR_CLASS(OfflineEventStore, mr::Object)
public:
    static constexpr std::u16string_view kFileName = u"analytics.offline";
    mr::String fileName;

    void ctor();
    // The stored events, to be sent again (none until the store is built).
    mr::Ref<EventQueue::EventList> TakeAll() { return mr::New<EventQueue::EventList>(); }
};
} // namespace Brelloq
