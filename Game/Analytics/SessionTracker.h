// SessionTracker: the invisible behaviour, kept across scene loads, that hosts the analytics and
// service coroutines. Here its host role (Run); the session duties come with the analytics work.
// Main thread.
#pragma once

#include "Game/Singletons/PersistentSingleton.h"

namespace Brelloq
{
class SessionTracker : public PersistentSingleton<SessionTracker>
{
    MR_CLASS(SessionTracker, PersistentSingleton<SessionTracker>)
public:
    void ctor() { Base::ctor(); }
    void Run(mr::Enumerator routine) { StartCoroutine(routine); }
};
} // namespace Brelloq
