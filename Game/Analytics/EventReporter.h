// EventReporter: the analytics facade that reports Design events: an event id with an optional
// value, in the current area (the configuration's area override, else the active scene's name
// at the call). Queued with the event queue; a reason rule of kind 0 with the same id may give
// the usage milestone a pending reason. Holds no state. Main thread.
#pragma once

#include "Game/Analytics/EventKeys.h"
#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class EventReporter : public mr::Object
{
    MR_CLASS(EventReporter, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Keys 5 (id) and 7 (area).
    void ReportEvent(mr::String eventId);
    // Keys 5, 7 and 6 (the value, 0 included).
    void ReportEvent(mr::String eventId, float value);

    // The area written into events: the configuration's override when not empty, else the active
    // scene's name.
    static mr::String CurrentArea();
    // Sets key index of data to value.
    static void Put(mr::Ref<EventData> data, int32_t index, mr::Ref<mr::Object> value) { data->set_Item(EventKeys::Key(index), value); }
};
} // namespace Brelloq
