// The 2D physics module's interface object, published through SetIPhysics2D.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
};
