// Closures: the managed object that keeps a delegate's lambda by value. All closures share one
// class record ("System.Runtime.CompilerServices.Closure"); each object is as large as its lambda.
// Made by delegates (FromLambda) on any attached thread; never changed afterwards.
#pragma once

#include "Platform/ManagedRuntime/ManagedException.h"

namespace mr {

class ClosureObject : public Object {
    MR_CLASS(ClosureObject, Object)
};

template <class L> class Closure : public ClosureObject {
public:
    explicit Closure(L lambda) : m_Lambda(std::move(lambda)) {}
    L m_Lambda;
};

void FinishClosure(Object* closure);  // gives it the closure class

template <class L> Object* NewClosure(L lambda)
{
    static_assert(std::is_trivially_destructible_v<L>, "a closure holds only managed references and plain values");
    static_assert(alignof(L) <= 16, "closure captures are at most 16-byte aligned");
    Closure<L>* closure = ::new (AllocateObjectMemory(sizeof(Closure<L>))) Closure<L>(std::move(lambda));
    FinishClosure(closure);
    return closure;
}

}  // namespace mr
