/*
 * Registers the behaviour's name, constructor and overridable Run with the managed runtime.
 */
#include "Game/Behaviours/EmptyBehaviourBase.h"

MR_DESCRIBE(Brelloq::EmptyBehaviourBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyBehaviourBase");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Run, mr::Public).Virtual();
}
