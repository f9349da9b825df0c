// The constructors every exception class describes: (), (message), (message, inner) and the
// protected deserialization one, all as System.Exception's members. Used inside MR_DESCRIBE.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace mr {

template <class E> void DescribeExceptionConstructors(ClassBuilder<E>& c)
{
    using X = System::Exception;
    using Info = Ref<System::Runtime::Serialization::SerializationInfo>;
    c.template Method<static_cast<void (X::*)()>(&X::ctor)>(".ctor", Public);
    c.template Method<static_cast<void (X::*)(String)>(&X::ctor)>(".ctor", Public);
    c.template Method<static_cast<void (X::*)(String, Ref<X>)>(&X::ctor)>(".ctor", Public);
    c.template Method<static_cast<void (X::*)(Info, System::Runtime::Serialization::StreamingContext)>(&X::ctor)>(".ctor", Protected);
}

}  // namespace mr
