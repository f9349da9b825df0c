// The audio module's interface object, published through SetIAudio.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IAudio
{
public:
    virtual ~IAudio() {}
};
