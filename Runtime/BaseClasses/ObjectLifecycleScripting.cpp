/*
 * Holds the single pointer through which callers reach the scripting layer, starting at a
 * do-nothing object so the getter can dereference it unchecked.
 */
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"

namespace
{
class NoObjectLifecycleScripting final : public IObjectLifecycleScripting
{
};
NoObjectLifecycleScripting g_NoObjectLifecycleScripting;
IObjectLifecycleScripting* g_ObjectLifecycleScripting = &g_NoObjectLifecycleScripting;
} // namespace

IObjectLifecycleScripting& GetObjectLifecycleScripting()
{
    return *g_ObjectLifecycleScripting;
}

IObjectLifecycleScripting* SetObjectLifecycleScripting(IObjectLifecycleScripting* scripting)
{
    // The default is reported as null, and passing that null back in reinstates it.
    IObjectLifecycleScripting* previous =
        g_ObjectLifecycleScripting == &g_NoObjectLifecycleScripting ? nullptr : g_ObjectLifecycleScripting;
    g_ObjectLifecycleScripting = scripting != nullptr ? scripting : &g_NoObjectLifecycleScripting;
    return previous;
}
