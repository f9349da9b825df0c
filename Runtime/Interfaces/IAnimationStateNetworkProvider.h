// The animation module's state provider for networked animation, published through SetIAnimationStateNetworkProvider.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
};
