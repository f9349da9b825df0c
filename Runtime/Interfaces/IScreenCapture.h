// An optional screen capture run by the present step. No module of this engine provides one.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IScreenCapture
{
public:
    virtual ~IScreenCapture() {}
};
