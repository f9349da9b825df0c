// ServiceState: the application's service-state singleton, which the start-up makes sure exists
// before anything else. Here the least the start-up needs: the class, kept across scene loads;
// its state comes with the game services. Main thread.
#pragma once

#include "Game/Singletons/PersistentSingleton.h"

namespace Brelloq
{
class ServiceState : public PersistentSingleton<ServiceState>
{
    MR_CLASS(ServiceState, PersistentSingleton<ServiceState>)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
