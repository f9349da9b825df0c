// DeviceIdCache: the device identifier the analytics services send, worked out once. Under the
// configuration's anonymous switch none is needed or made. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class DeviceIdCache : public mr::Object
{
    MR_CLASS(DeviceIdCache, mr::Object)
public:
    mr::String cachedId;

    void ctor()
    {
        Base::ctor();
        cachedId = mr::String::Empty();
    }
    // The cached identifier; when it is empty and the configuration is not anonymous (or there is
    // no configuration), the device's identifier is taken first.
    mr::String GetId();
};
} // namespace Brelloq
