// SessionTracker: the invisible behaviour, kept across scene loads, that hosts the analytics and
// service coroutines (Run), and makes a new session id when the application returns from pause
// (with the configuration's newSessionOnResume). Main thread.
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
    // Nothing to do at start; the host only runs what it is given.
    void Start() {}
    void OnApplicationPause(bool paused);
};
} // namespace Brelloq
