// GenericBehaviourBase<T>: a behaviour base whose one generic operation, Get, fetches the
// component of type T on its own game object, for small behaviours that work on one companion
// component. Each closed T is its own base class. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
template <class T>
class GenericBehaviourBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GenericBehaviourBase, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }

    // The T on this behaviour's game object, or null when it carries none.
    mr::Ref<T> Get() { return GetComponent<T>(); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::GenericBehaviourBase<T>, c)
{
    using B = Brelloq::GenericBehaviourBase<T>;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GenericBehaviourBase`1").GenericInstance({mr::ClassOf<T>()});
    MR_CTOR(c, ctor);
    c.template Method<&B::Get>("Get", mr::Protected);
}
