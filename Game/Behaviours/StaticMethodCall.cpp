/*
 * Does the reflection work shared by the instances of the StaticMethodCall template. Find resolves
 * the name at start and hands back the method with its parameter count; Call uses both at each
 * activation.
 */
#include "Game/Behaviours/StaticMethodCall.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq::StaticMethodCallDetail
{
mr::Ref<System::Reflection::MethodInfo> Find(mr::Ref<GameBehaviourBase> behaviour, mr::Ref<System::Type> type, mr::String name, int32_t& parameterCount)
{
    using System::Reflection::BindingFlags;
    // A null name skips the lookup and ends in the error below. On failure parameterCount is left
    // as it was, which does no harm because the template tests the method first.
    mr::Ref<System::Reflection::MethodInfo> found = name ? type->GetMethod(name, BindingFlags::Static | BindingFlags::Public) : nullptr;
    if (found)
    {
        parameterCount = found->GetParameters().get_Length();
        return found;
    }
    mr::Array<mr::Ref<mr::Object>> parts = mr::Array<mr::Ref<mr::Object>>::New(5);
    parts[0] = mr::Ref<mr::Object>(u"StaticMethodCall: no public static method "_ms);
    parts[1] = mr::Ref<mr::Object>(type->get_FullName());
    parts[2] = mr::Ref<mr::Object>(u"."_ms);
    parts[3] = mr::Ref<mr::Object>(name);
    parts[4] = mr::Ref<mr::Object>(u"; activating it calls nothing"_ms);
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(parts)), mr::Ref<OndrelEngine::Object>(behaviour));
    return nullptr;
}

void Call(mr::Ref<System::Reflection::MethodInfo> method, int32_t parameterCount, int32_t argument, mr::Ref<GameBehaviourBase> behaviour)
{
    // The array never holds more than one element: 0 parameters give length 0, 1 gives 1 and 3
    // also give 1.
    mr::Array<mr::Ref<mr::Object>> arguments = mr::Array<mr::Ref<mr::Object>>::New(parameterCount == 0 ? 0 : 1);
    if (parameterCount != 0)
        arguments[0] = mr::Box(argument);
    try
    {
        // The first argument is null because a static method has no instance.
        method->Invoke(nullptr, arguments);
    }
    catch (const mr::MirrakExceptionWrapper& exception)
    {
        // The exception stops here, so the template's Invoke still returns true.
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(exception.Get()), mr::Ref<OndrelEngine::Object>(behaviour));
    }
}
} // namespace Brelloq::StaticMethodCallDetail
