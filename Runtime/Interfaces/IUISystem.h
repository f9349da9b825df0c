// The canvas module's interface object, published through SetIUISystem. The canvas manager
// derives from it; the core only keeps it and hands it out. Reached through ModuleInterfaces.h;
// main thread.
#pragma once

class IUISystem
{
public:
    // A hook the core may call; the canvas manager's does nothing.
    virtual void Hook() {}
    virtual ~IUISystem() {}
};
