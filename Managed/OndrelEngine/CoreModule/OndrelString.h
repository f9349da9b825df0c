// OndrelEngine.OndrelString: the module's shared formatting routine, the class library's
// composite formatting of a format text and an argument array. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace OndrelEngine
{
class OndrelString : public mr::Object
{
    MR_CLASS(OndrelString, mr::Object)
public:
    static mr::String Format(mr::String format, mr::Array<mr::Ref<mr::Object>> args) { return mr::String::Format(format, args); }
};
} // namespace OndrelEngine
