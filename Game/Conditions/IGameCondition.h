// IGameCondition: a boolean condition of the scene (a set of switches, something near) that others
// read and follow: its current state and a subscription for "the state may have changed". Gates,
// mirrors and condition steps consume it; gates and watchers offer it. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class IGameCondition : public virtual mr::Interface
{
public:
    // Subscribes a handler called when the state may have changed.
    virtual void add_Changed(mr::Ref<System::Action<>> handler) = 0;
    virtual void remove_Changed(mr::Ref<System::Action<>> handler) = 0;
    virtual bool get_State() = 0;
};
} // namespace Brelloq
