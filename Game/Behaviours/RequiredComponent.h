// RequiredComponent<T>: a behaviour that needs a T component on its own object: it takes it at
// start and logs one error when there is none. Its steps hold the interaction lock. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
namespace RequiredComponentDetail
{
void LogMissing(mr::Ref<GameBehaviourBase> behaviour, mr::Ref<System::Type> type);
} // namespace RequiredComponentDetail

template <class T>
class RequiredComponent : public GameBehaviourBase
{
    MR_CLASS(RequiredComponent, GameBehaviourBase)
public:
    mr::Ref<T> component;

    void ctor() { Base::ctor(); }
    void Start()
    {
        component = this->template GetComponent<T>();
        if (!component)
            RequiredComponentDetail::LogMissing(mr::Ref<GameBehaviourBase>(this), mr::TypeOf<T>());
        lockInteraction = true;
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::RequiredComponent<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RequiredComponent`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, component, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
