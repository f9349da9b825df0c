// OndrelEngine.OndrelException: the exception the engine raises for misuse of its API that no
// system exception describes. Attached threads.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class OndrelException : public System::SystemException
{
    MR_CLASS(OndrelException, System::SystemException)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String message) { Base::ctor(message); }
};
} // namespace OndrelEngine
