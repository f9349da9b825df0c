// The global-illumination runtime's interface object, published through SetIEnlighten.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IEnlighten
{
public:
    virtual ~IEnlighten() {}
};
