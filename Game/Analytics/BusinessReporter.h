// BusinessReporter: the analytics facade that reports Business events. Here the object only; its reports come with
// the event queue. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class BusinessReporter : public mr::Object
{
    MR_CLASS(BusinessReporter, mr::Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
