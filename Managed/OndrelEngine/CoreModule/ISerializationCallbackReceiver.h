// OndrelEngine.ISerializationCallbackReceiver: script objects that tidy their fields around
// serialization implement it; the script-field serializer calls it. Main or loading thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class ISerializationCallbackReceiver : public virtual mr::Interface
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};
} // namespace OndrelEngine
