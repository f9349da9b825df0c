// Singleton<T>: a behaviour of which the scene holds at most one live instance, reached through
// LockedSingletonInstance, which finds it among the loaded objects or creates a holder object for
// it. T names itself: class AppFlowManager : public Singleton<AppFlowManager>. Each closed T keeps
// its own instance; the most recently woken T component wins, and a destroyed one tests empty, so
// the next access finds or makes another. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Monitor.h"

namespace Brelloq
{
namespace SingletonDetail
{
// The non-generic steps: the holder object, and the texts of the logged messages.
mr::Ref<OndrelEngine::Component> CreateHolder(mr::Ref<System::Type> type);
void LogSeveralLoaded(mr::Ref<mr::Object> kept);
void LogCreated(mr::Ref<OndrelEngine::Component> created);
void WarnNoInstance(mr::Ref<System::Type> type, mr::Ref<mr::Object> context);
} // namespace SingletonDetail

template <class T>
class Singleton : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Singleton, OndrelEngine::MonoBehaviour)
public:
    struct Statics
    {
        mr::Ref<T> instance;
        mr::Ref<mr::Object> instanceLock;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().instanceLock = mr::New<mr::Object>(); }
    void ctor() { Base::ctor(); }

    // The instance, found or created on first use, under the per-T lock; may still be empty.
    static mr::Ref<T> LockedSingletonInstance()
    {
        mr::Lock guard(S().instanceLock);
        if (!S().instance)
            EnsureInstance(true);
        return S().instance;
    }

    // Whether the stored instance is alive; never finds or creates.
    static bool SingletonExists() { return static_cast<bool>(S().instance); }

    // Fills the instance when it is empty: the first loaded T (an error when there are several;
    // the others stay), else a new holder (an error naming it when logCreation is set).
    static void EnsureInstance(bool logCreation)
    {
        if (S().instance)
            return;
        mr::Array<mr::Ref<T>> found = OndrelEngine::Object::FindObjectsOfType<T>();
        if (found.get_Length() > 0)
        {
            S().instance = found[0].Get();
            if (found.get_Length() > 1)
                SingletonDetail::LogSeveralLoaded(mr::Ref<mr::Object>(S().instance));
            return;
        }
        mr::Ref<T> created = CreateInstance();
        if (logCreation)
            SingletonDetail::LogCreated(mr::Ref<OndrelEngine::Component>(created));
    }

    // A new game object named after T with a T component; its Awake stores it.
    static mr::Ref<T> CreateInstance() { return mr::Cast<T>(mr::Ref<mr::Object>(SingletonDetail::CreateHolder(mr::TypeOf<T>()))); }

    // The action on the instance when one exists; otherwise a warning naming T and the context.
    static void WithInstance(mr::Ref<System::Action<mr::Ref<T>>> action, mr::Ref<mr::Object> context)
    {
        if (SingletonExists())
            action->Invoke(LockedSingletonInstance());
        else
            SingletonDetail::WarnNoInstance(mr::TypeOf<T>(), context);
    }

    // The engine's wake-up: stores this component, replacing what was stored.
    void Awake()
    {
        S().instance = mr::Ref<T>(static_cast<T*>(this));
        OnSingletonAwake();
    }
    virtual void OnSingletonAwake() {}
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::Singleton<T>, c)
{
    using S = Brelloq::Singleton<T>;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Singleton`1").GenericInstance({mr::ClassOf<T>()});
    c.StaticField("instance", &S::StaticsStorage().instance, mr::Private);
    c.StaticField("instanceLock", &S::StaticsStorage().instanceLock, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, LockedSingletonInstance, mr::Public);
    MR_STATIC_METHOD(c, SingletonExists, mr::Public);
    MR_STATIC_METHOD(c, EnsureInstance, mr::Public);
    MR_STATIC_METHOD(c, CreateInstance, mr::Public);
    MR_STATIC_METHOD(c, WithInstance, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnSingletonAwake, mr::Protected).Virtual();
}
