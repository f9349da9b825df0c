// UserEventBuilder: builds the analytics User event. Here the object only; the event comes with the event builders. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class UserEventBuilder : public mr::Object
{
    MR_CLASS(UserEventBuilder, mr::Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
