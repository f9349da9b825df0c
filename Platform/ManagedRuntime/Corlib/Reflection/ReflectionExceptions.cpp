// Descriptions of the reflection exceptions.
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace mr {
template <class E> void DescribeReflectionExceptionConstructors(ClassBuilder<E>& c)
{
    using X = System::Exception;
    c.template Method<static_cast<void (X::*)()>(&X::ctor)>(".ctor", Public);
    c.template Method<static_cast<void (X::*)(String)>(&X::ctor)>(".ctor", Public);
    c.template Method<static_cast<void (X::*)(String, Ref<X>)>(&X::ctor)>(".ctor", Public);
}
}  // namespace mr

#define MR_DESCRIBE_REFLECTION_EXCEPTION(Space, E, SpaceText)                 \
    MR_DESCRIBE(Space::E, c)                                                  \
    {                                                                         \
        c.Name(mr::kCorlibImageName, SpaceText, #E).Serializable();           \
        mr::DescribeReflectionExceptionConstructors(c);                       \
    }

MR_DESCRIBE_REFLECTION_EXCEPTION(System, TypeLoadException, "System")
MR_DESCRIBE_REFLECTION_EXCEPTION(System, FieldAccessException, "System")
MR_DESCRIBE_REFLECTION_EXCEPTION(System::Reflection, TargetException, "System.Reflection")
MR_DESCRIBE_REFLECTION_EXCEPTION(System::Reflection, TargetInvocationException, "System.Reflection")
MR_DESCRIBE_REFLECTION_EXCEPTION(System::Reflection, TargetParameterCountException, "System.Reflection")
MR_DESCRIBE_REFLECTION_EXCEPTION(System::Reflection, AmbiguousMatchException, "System.Reflection")

#undef MR_DESCRIBE_REFLECTION_EXCEPTION
