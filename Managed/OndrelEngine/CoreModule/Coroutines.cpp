#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

#include <cstring>
#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace OndrelEngine
{
void Coroutine::Finalize()
{
    if (m_Ptr.m_Value != 0)
        MR_ICALL("OndrelEngine.Coroutine::ReleaseCoroutine", void (*)(mr::IntPtr))(m_Ptr);
}

void SetupCoroutine::InvokeMoveNext(mr::Ref<System::Collections::IEnumerator> enumerator, mr::IntPtr returnValueAddress)
{
    if (returnValueAddress.m_Value == 0)
        mr::Throw<System::ArgumentException>(u"Return value address cannot be 0."_ms);
    bool* result = reinterpret_cast<bool*>(returnValueAddress.m_Value);
    *result = enumerator->MoveNext();
}

mr::Ref<mr::Object> SetupCoroutine::InvokeMember(mr::Ref<mr::Object> behaviour, mr::String name, mr::Ref<mr::Object> variable)
{
    if (!behaviour.ObjectStart() || !name)
        mr::Throw<System::ArgumentNullException>(u"behaviour"_ms);
    const std::string methodName = name.ToUtf8();
    MirrakClass* klass = mirrak_object_get_class(behaviour.ObjectStart());
    const MirrakMethod* method = nullptr;
    for (MirrakClass* c = klass; c != nullptr && method == nullptr; c = mirrak_class_get_parent(c))
        method = mirrak_class_get_method_from_name(c, methodName.c_str(), 1);
    if (method == nullptr)
        mr::Throw<System::MissingMethodException>(mr::String::FromUtf8(("Method '" + methodName + "' not found.").c_str()));
    MirrakClass* parameter = mirrak_class_from_mirrak_type(mirrak_method_get_param(method, 0));
    MirrakObject* argument = variable.ObjectStart();
    MirrakClass* given = argument != nullptr ? mirrak_object_get_class(argument) : nullptr;
    if (argument != nullptr && parameter != nullptr && !mirrak_class_is_assignable_from(parameter, given))
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(
            (std::string("Object of type '") + mirrak_class_get_name(given) + "' cannot be converted to type '" + mirrak_class_get_name(parameter) + "'.")
                .c_str()));
    void* arguments[1] = {argument};
    if (argument != nullptr && mirrak_class_is_valuetype(parameter))
        arguments[0] = mirrak_object_unbox(argument);
    MirrakObject* result = mirrak_runtime_invoke(method, behaviour.ObjectStart(), arguments, nullptr);
    return mr::Ref<mr::Object>::FromObject(result);
}
} // namespace OndrelEngine

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE(OndrelEngine::YieldInstruction, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "YieldInstruction");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForSeconds, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForSeconds").Sealed();
    MR_FIELD(c, m_Seconds, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForFixedUpdate, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForFixedUpdate").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForEndOfFrame, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForEndOfFrame").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Coroutine, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Coroutine").Sealed().HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Private);
}

MR_DESCRIBE(OndrelEngine::SetupCoroutine, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "SetupCoroutine");
    MR_STATIC_METHOD(c, InvokeMoveNext, mr::Public);
    MR_STATIC_METHOD(c, InvokeMember, mr::Public);
}
