// StaticMethodCall<T>: calls a public static method of T, chosen by name in the scene, when the
// behaviour is activated: with no argument when the method takes none, otherwise with `argument`
// (boxed int). A name that matches no method logs one error at start (and the activation then
// calls nothing); an exception of the call is logged as an error. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/BindingFlags.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace Brelloq
{
namespace StaticMethodCallDetail
{
mr::Ref<System::Reflection::MethodInfo> Find(mr::Ref<GameBehaviourBase> behaviour, mr::Ref<System::Type> type, mr::String name, int32_t& parameterCount);
void Call(mr::Ref<System::Reflection::MethodInfo> method, int32_t parameterCount, int32_t argument, mr::Ref<GameBehaviourBase> behaviour);
} // namespace StaticMethodCallDetail

template <class T>
class StaticMethodCall : public GameBehaviourBase
{
    MR_CLASS(StaticMethodCall, GameBehaviourBase)
public:
    mr::String methodName;
    int32_t argument;
    mr::Ref<System::Reflection::MethodInfo> method;
    int32_t parameterCount;

    void ctor() { Base::ctor(); }
    void Start() { method = StaticMethodCallDetail::Find(mr::Ref<GameBehaviourBase>(this), mr::TypeOf<T>(), methodName, parameterCount); }
    // The call; true in every case.
    bool Invoke()
    {
        if (method)
            StaticMethodCallDetail::Call(method, parameterCount, argument, mr::Ref<GameBehaviourBase>(this));
        return true;
    }
    bool CanActivate() override { return Invoke(); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::StaticMethodCall<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StaticMethodCall`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, methodName, mr::Public);
    MR_FIELD(c, argument, mr::Public);
    MR_FIELD(c, method, mr::Private);
    MR_FIELD(c, parameterCount, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Invoke, mr::Public);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
