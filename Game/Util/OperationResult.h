// OperationResult<T>: what the online-service wrappers hand to their completion callbacks, an
// error text (empty on success) and a value (the success flag for the bool instance). Any
// attached thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
template <class T>
class OperationResult : public mr::Object
{
    MR_CLASS(OperationResult, mr::Object)
public:
    mr::String error;
    T value;

    void ctor(T result) { ctor(result, mr::String::Empty()); }
    void ctor(T result, mr::String errorText)
    {
        Base::ctor();
        error = errorText;
        value = result;
    }

    mr::String get_Error() { return error; }
    void set_Error(mr::String text) { error = text; }
    T get_Value() { return value; }
    void set_Value(T result) { value = result; }
    // Neither missing nor empty.
    bool get_HasError() { return error.ObjectStart() != nullptr && error.get_Length() > 0; }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::OperationResult<T>, c)
{
    using R = Brelloq::OperationResult<T>;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "OperationResult`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, error, mr::Private);
    MR_FIELD(c, value, mr::Private);
    c.template Method<static_cast<void (R::*)(T)>(&R::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (R::*)(T, mr::String)>(&R::ctor)>(".ctor", mr::Public);
    MR_PROPERTY(c, Error);
    MR_PROPERTY(c, Value);
    MR_PROPERTY_GET(c, HasError);
}
