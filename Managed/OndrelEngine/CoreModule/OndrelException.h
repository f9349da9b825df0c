// OndrelEngine.OndrelException: the exception the engine raises for misuse of its API that no
// system exception describes; its result code is 0x80004003. Attached threads.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class OndrelException : public System::SystemException
{
    MR_CLASS(OndrelException, System::SystemException)
public:
    static constexpr int32_t kResult = static_cast<int32_t>(0x80004003u);

    // The module's default message.
    void ctor();
    void ctor(mr::String message);
    void ctor(mr::Ref<System::Runtime::Serialization::SerializationInfo> info, System::Runtime::Serialization::StreamingContext context)
    {
        Base::ctor(info, context);
    }
};
} // namespace OndrelEngine
