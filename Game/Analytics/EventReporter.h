// EventReporter: the analytics facade that reports Design events. Here the object only; its reports come with the
// event queue. Main thread.
#pragma once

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
};
} // namespace Brelloq
