/*
 * Carries out the activations of the two relays and the flag setter, and describes their types to
 * the managed runtime. The relays are reached through EventStep, whose CanActivate calls Fire and
 * catches what a listener throws. The flag setter overrides CanActivate itself, so an exception
 * out of its report passes on to the activation.
 */
#include "Game/Behaviours/EventRelays.h"

#include "Game/Services/CloudSyncController.h"

namespace Brelloq
{
void EventRelay::Fire()
{
    // A relay without an event does nothing here, and its activation is still accepted by
    // EventStep.
    if (onAction)
        onAction->Invoke();
}

void IntEventRelay::Fire()
{
    if (onValue)
        onValue->Invoke(eventValue);
}

bool FlagSetterBehaviour::CanActivate()
{
    // A name missing from the scene data is the empty name: the flag under the bare prefix.
    CloudSyncController::GetCurrent()->ReportAchievement(flagName ? flagName : mr::String(u""_ms));
    return true;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::IntValueEvent, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IntValueEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EventRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventRelay");
    MR_FIELD(c, onAction, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Fire, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::IntEventRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IntEventRelay");
    MR_FIELD(c, eventValue, mr::Public);
    MR_FIELD(c, onValue, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Fire, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::FlagSetterBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FlagSetterBehaviour");
    MR_FIELD(c, flagName, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
