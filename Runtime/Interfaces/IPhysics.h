// The 3D physics module's interface object, published through SetIPhysics.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

class IPhysics
{
public:
    virtual ~IPhysics() {}
    // The managed collision object for a contact a message carries (null without one).
    virtual ScriptingObjectPtr ConvertContactToMono(void* contact) { return nullptr; }
};
