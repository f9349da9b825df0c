// DeviceClassEnabler: enables the sibling behaviour on its object only on one device class
// (desktop devices when forDesktop is set, every other device when it is not), decided at start.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class DeviceClassEnabler : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(DeviceClassEnabler, OndrelEngine::MonoBehaviour)
public:
    bool forDesktop;

    void ctor() { Base::ctor(); }
    // The sibling's enabled flag = (the device is a desktop) == forDesktop; without a sibling an
    // error naming the object.
    void Start();
};
} // namespace Brelloq
