// MessageReporter: the analytics facade that reports Message events: a severity (sent as its
// name) and a text, in the current area. The log forwarding reports through its own form (text
// first, the level as an int); both build the same event. Holds no state. Main thread.
#pragma once

#include "Game/Analytics/EventKind.h"
#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class MessageReporter : public mr::Object
{
    MR_CLASS(MessageReporter, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Keys 36 (the level's name), 12 (text), 7 (area).
    void Report(MessageLevel level, mr::String text);
    // The log forwarding's form.
    void Report(mr::String text, int32_t level) { Report(static_cast<MessageLevel>(level), text); }
};
} // namespace Brelloq
