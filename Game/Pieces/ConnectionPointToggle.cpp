/*
 * Switches a connection point's enabled flag on each activation, using the point set in the scene
 * or else the one found on its own object at start.
 */
#include "Game/Pieces/ConnectionPointToggle.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void ConnectionPointToggle::Start()
{
    if (IsLive(point))
        return;
    point = GetComponent<ConnectionPoint>();
    if (IsLive(point))
        return;
    point = nullptr;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ConnectionPointToggle: no connection point to switch"_ms), mr::Ref<OndrelEngine::Object>(this));
    set_enabled(false);
}

bool ConnectionPointToggle::CanActivate()
{
    // The flip happens in the question itself, so asking twice puts the flag back.
    if (IsLive(point))
        point->isEnabled = !point->isEnabled;
    return true;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ConnectionPointToggle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectionPointToggle");
    MR_FIELD(c, point, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
