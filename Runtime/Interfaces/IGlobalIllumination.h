// The realtime global-illumination runtime's interface object, published through
// SetIGlobalIllumination. Abstract: the module that fills the slot derives from it and adds the
// operations its readers call; while the slot is empty there is no realtime GI. Reached through
// ModuleInterfaces.h; main thread.
#pragma once

class IGlobalIllumination
{
public:
    virtual ~IGlobalIllumination() {}
};
