// System.Activator: a new object of a type through its parameterless constructor.
// Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace System {

class Activator : public mr::Object {
    MR_CLASS(Activator, mr::Object)
public:
    // Runs the type's own parameterless ".ctor"; value types without one give a zeroed box.
    // MissingMethodException when there is none, or for abstract classes and interfaces;
    // the constructor's exception comes as the inner exception of TargetInvocationException.
    static mr::Ref<mr::Object> CreateInstance(mr::Ref<Type> type);
    template <class T> static mr::HandleOfT<T> CreateInstance() { return mr::Cast<T>(CreateInstance(mr::TypeOf<T>())); }
};

}  // namespace System
