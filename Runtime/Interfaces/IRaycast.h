// The 3D physics raycast interface, published by the physics manager through SetRaycastInterface.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IRaycast
{
public:
    virtual ~IRaycast() {}
};
