/*
 * Registers the three drag interfaces and the target component with the managed runtime under
 * their names in the game assembly.
 */
#include "Game/Interaction/InteractionTarget.h"

MR_DESCRIBE_INTERFACE(Brelloq::IDragStart, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IDragStart");
    MR_METHOD(c, DragStarted, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(Brelloq::IDragMove, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IDragMove");
    MR_METHOD(c, DragMove, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(Brelloq::IBusyState, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IBusyState");
    MR_METHOD(c, IsBusy, mr::Public).Virtual();
}

// No drag interface is listed for this base type, so a handle that casts a plain target to one
// gets null.
MR_DESCRIBE(Brelloq::InteractionTarget, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InteractionTarget");
    MR_CTOR(c, ctor);
}
