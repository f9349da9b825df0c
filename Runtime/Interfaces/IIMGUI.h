// The immediate-mode GUI module's interface object, published through SetIIMGUI.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IIMGUI
{
public:
    virtual ~IIMGUI() {}
};
