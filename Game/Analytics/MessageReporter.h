// MessageReporter: the analytics facade that reports Message events (a text at a level). Here its report, recorded until
// the event queue exists. Main thread.
#pragma once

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
    // Recorded as "MessageReporter.Report <level> <text>" (the game's CallRecord).
    void Report(mr::String text, int32_t level);
};
} // namespace Brelloq
