// PersistentSingleton<T>: a Singleton<T> whose holder object survives scene loads. Its wake-up
// stores the instance like Singleton<T>'s, then keeps the game object (PersistentObjects::Keep)
// and calls OnPersistentAwake; so a holder found or created by EnsureInstance is stored and
// persistent before the getter returns. It shares Singleton<T>'s statics. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Game/Util/PersistentObjects.h"

namespace Brelloq
{
template <class T>
class PersistentSingleton : public Singleton<T>
{
    MR_CLASS(PersistentSingleton, Singleton<T>)
public:
    void ctor()
    {
        mr::EnsureClassInitialized(mr::ClassOf<Singleton<T>>());
        Base::ctor();
    }
    void Awake()
    {
        Base::Awake();
        PersistentObjects::Keep(this->get_gameObject());
        OnPersistentAwake();
    }
    virtual void OnPersistentAwake() {}
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::PersistentSingleton<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PersistentSingleton`1").GenericInstance({mr::ClassOf<T>()});
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnPersistentAwake, mr::Protected).Virtual();
}
